#pragma once
// "单据核销": business papers handed to a partner, tracked until they come
// back, then written off (核销) and closed (结案); and its search tab
// "查询单据核销记录" with three date ranges.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QLineEdit;

class TfrmWriteOffsBill : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmWriteOffsBill(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  QLineEdit *partnerBox() const { return m_partner; }

protected:
  void FillDefaults() override;
  void StateChanged() override;

private:
  QLineEdit *m_partner = nullptr;
};

class TfrmSearchWriteOffsBill : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchWriteOffsBill(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
  enum { RegisteredDates = 0, BillDates = 1, DeliveryDates = 2 };
};
