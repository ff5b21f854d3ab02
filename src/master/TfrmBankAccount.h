#pragma once
// "银行账号管理": the company's bank accounts (TBankAccount), offered by the
// bank account chooser of the payment register.

#include "TqyTableDialog.h"

class TfrmBankAccount : public TqyTableDialog {
  Q_OBJECT
public:
  explicit TfrmBankAccount(QWidget *parent = nullptr);
  QToolButton *btnType; // "类别 &T"

public Q_SLOTS:
  void btnTypeClick();
};
