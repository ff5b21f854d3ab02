#pragma once
// The dictionary window: maintains one list of DicOther (one dictionary
// type). Modal, caption given by the caller (see qyDictionaryCaption);
// no permission test of its own, the entry that opens it tests one.
//
// The states and tool strip are those of TqyListEditDialog; "删除" (edit
// state only) removes the current entry, stores at once and stays in the
// edit state. A new entry carries the window's type. The tips line rotates
// the tips of type "Other".

#include "TqyListEditDialog.h"

class TqyTips;

class TfrmOther : public TqyListEditDialog {
  Q_OBJECT
public:
  explicit TfrmOther(QWidget *parent = nullptr);

  // The dictionary type shown; set before the window is shown.
  QString OtherType;

  TqyDataSet *cdsOther; // the same as cds
  TqyDBGrid *grdOther;  // the same as grid
  QLineEdit *edtName, *edtMemo;
  QLabel *lblTips;
  TqyTips *tips;

public Q_SLOTS:
  void FormShow() override;

protected:
  bool openList() override;
  void newRecord() override;
  void closeEvent(QCloseEvent *e) override;
};

// Opens the dictionary window for `otherType` with `caption`, modally;
// the window frees itself on closing. Returns its result.
int ShowDictionary(const QString &otherType, const QString &caption, QWidget *parent = nullptr);
