#pragma once
// "样品管理": requests for product samples for a client or supplier — the
// goods (picked from the catalogue or typed freely), quantity, price, dates,
// who asks, makes and follows up, free parameters and long descriptions.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QComboBox;
class QLineEdit;

class TfrmSample : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmSample(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  // The goods fields, in the order the goods chooser hands them back.
  static const QStringList &goodsFields();
  // Puts the chosen goods (TfrmChooseGoodsForCbb::result()) into the record
  // being edited; in the browse state nothing changes.
  void AssignGoods(const QVariantMap &goods);
  QComboBox *compBox() const { return m_comp; }
  QLineEdit *goodsBox() const { return m_goods; }

private:
  QComboBox *m_comp = nullptr;
  QLineEdit *m_goods = nullptr;
};

// "查询样品需求": opened from the main window only (the sample window's
// 查找 has no search).
class TfrmSeachSample : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSeachSample(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

void registerSampleWindows();
