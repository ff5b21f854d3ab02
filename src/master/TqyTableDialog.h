#pragma once
// The small table windows "银行账号管理" and "邮件区域管理": edit boxes above
// a read-only grid of the whole table, the record counter, and two states.
// Browse: "新建" and "编辑" on, "删除" and "保存" off, boxes read-only; edit:
// the reverse, so a row is deleted from the edit state. "删除" writes at
// once without a question; "保存" writes every change. No field is
// required. Esc closes without writing.

#include "qyToolButtons.h"

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
class QComboBox;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

// The buttons btnNew, btnEdit, btnDelete, btnSave, btnHelp, btnClose come
// from TqyEditButtons.
class TqyTableDialog : public QDialog, public TqyEditButtons {
  Q_OBJECT
public:
  TqyTableDialog(const QString &table, QWidget *parent = nullptr);

  TqyDataSet *cds;
  TqyDBGrid *grid;
  TqyBinder *binder;
  QLabel *lblCount;
  bool isEditState() const { return m_editState; }
  QWidget *box(const QString &field) const;

public Q_SLOTS:
  void FormShow();
  void btnNewClick();
  void btnEditClick();
  void btnDeleteClick();
  bool btnSaveClick();
  void btnCloseClick();
  // Esc: closes, dropping what was not saved.
  void reject() override;

protected:
  QLineEdit *addText(const QString &caption, const QString &field);
  QComboBox *addCombo(const QString &caption, const QString &field);
  void addColumn(const QString &field, const QString &caption, int width);
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  QHBoxLayout *toolBar() const { return m_bar; }

private:
  void SetDefault();
  void SetEdit();
  void showCount();
  QString m_table;
  QFormLayout *m_form;
  QHBoxLayout *m_bar;
  QWidget *m_first = nullptr;
  QHash<QString, QWidget *> m_boxes;
  bool m_editState = false, m_shown = false;
};
