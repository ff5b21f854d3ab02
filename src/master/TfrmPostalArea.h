#pragma once
// "邮件区域管理": postal areas (TPostalArea). As shown, PaAreaCode carries
// the postal code ("邮编") and PaZip the telephone area code ("区号").

#include "TqyTableDialog.h"

class TfrmPostalArea : public TqyTableDialog {
  Q_OBJECT
public:
  explicit TfrmPostalArea(QWidget *parent = nullptr);
};
