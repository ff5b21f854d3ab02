#pragma once
// Internal to TqyDBGrid.
// Cell painting (the row colouring) and the cell editors.

#include <QPointer>
#include <QStyledItemDelegate>

class TqyDBGrid;

class TqyGridDelegate : public QStyledItemDelegate {
public:
  explicit TqyGridDelegate(TqyDBGrid *g);

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // The cell editor open now, if any.
  QWidget *openEditor() const { return m_editor; }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
  void setEditorData(QWidget *editor, const QModelIndex &index) const override;
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override;

private:
  TqyDBGrid *m_g;
  mutable QPointer<QWidget> m_editor;
};
