#pragma once
// The dictionary window: maintains one list of DicOther (one dictionary
// type). Modal, caption given by the caller (see qyDictionaryCaption);
// no permission test of its own, the entry that opens it tests one.
//
// Browse state: "新建" and "编辑" enabled, "删除" and "保存" disabled, the
// fields read-only; edit state the reverse. "删除" (edit state only) removes
// the current entry and stores at once; "保存" stores every change. The
// counter reads "记录总数：n 条"; the tips line rotates the tips of type
// "Other".

#include "qyToolButtons.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;
class TqyTips;

// The tool buttons btnNew, btnEdit, btnDelete, btnSave, btnHelp, btnClose
// come from TqyEditButtons.
class TfrmOther : public QDialog, public TqyEditButtons {
  Q_OBJECT
public:
  explicit TfrmOther(QWidget *parent = nullptr);

  // The dictionary type shown; set before the window is shown.
  QString OtherType;

  TqyDataSet *cdsOther;
  TqyDBGrid *grdOther;
  TqyBinder *binder;
  QLineEdit *edtName, *edtMemo;
  QLabel *lblCount, *lblTips;
  TqyTips *tips;

  bool isEditState() const { return m_editState; }

public Q_SLOTS:
  void FormShow();
  void btnNewClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnSaveClick();
  void btnCloseClick();

protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  void SetDefault();
  void SetEdit();
  void showCount();
  bool m_editState = false;
  bool m_shown = false;
};

// Opens the dictionary window for `otherType` with `caption`, modally;
// the window frees itself on closing. Returns its result.
int ShowDictionary(const QString &otherType, const QString &caption, QWidget *parent = nullptr);
