#pragma once
// "定位报价单" (TfrmFilterQuote) and its contract twin (TfrmFilterPact): a
// small search of the documents of the editor's kind whose chosen row
// becomes the current document of the editor's own list.

#include "TfrmSearchRecord.h"
#include "qyQuoModel.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TfrmModule;
class TqyDBGrid;
class TqyDataSet;

class TfrmFilterQuote : public QDialog {
  Q_OBJECT
public:
  TfrmFilterQuote(TqyQuoKind kind, TfrmModule *editor, QWidget *parent = nullptr);
  static TqySearchDef searchDef(TqyQuoKind kind);

  bool btnQueryClick();
  // 确定 (or a double-click): the editor shows the chosen document; false
  // on an empty list.
  bool btnOkClick();
  // The partner names containing the typed text fill the box's list.
  void ClientNameChanged(const QString &text);

  QLineEdit *criterion(const QString &field) const;
  QComboBox *clientBox() const { return m_client; }
  QDateEdit *dateFrom() const { return m_from; }
  QDateEdit *dateTo() const { return m_to; }
  TqyDataSet *list() const { return m_list; }
  TqyDBGrid *grid() const { return m_grid; }
  QString tipText() const;

private:
  TqyQuoKind m_kind;
  TfrmModule *m_editor;
  TqySearchDef m_def;
  QHash<QString, QLineEdit *> m_edits;
  QComboBox *m_client;
  QDateEdit *m_from, *m_to;
  TqyDataSet *m_list;
  TqyDBGrid *m_grid;
  QLabel *m_tips;
  bool m_filling = false;
};

class TfrmFilterPact : public TfrmFilterQuote {
  Q_OBJECT
public:
  explicit TfrmFilterPact(TfrmModule *editor, QWidget *parent = nullptr)
      : TfrmFilterQuote(TqyQuoKind::Pact, editor, parent) {}
};
