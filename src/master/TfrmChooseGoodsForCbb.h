#pragma once
// The goods drop-down of a goods box (the samples window): every goods with
// its type, read again each time it drops down. Accepting hands back
//   SpGoodsCode <- GoodsCode, SpGoodsName <- GoodsName, SpGoodsSpec <- GoodsSpec,
//   SpGoodsModel <- GoodsModel, SpGoodsUnits <- GoodsUnits.
//
//   qyAttachGoodsChooser(edtGoods, [this](const QVariantMap &v) { ... v.value("SpGoodsName") ... });

#include "TqyGoodsDropDown.h"

class QLineEdit;

class TfrmChooseGoodsForCbb : public TqyGoodsDropDown {
  Q_OBJECT
public:
  explicit TfrmChooseGoodsForCbb(QWidget *parent = nullptr);

  // The program's drop-down (created on first use).
  static TfrmChooseGoodsForCbb *instance();
  // The names handed back, in this order.
  static QStringList resultNames();
  QVariantMap result() const override;
  void setPassValues(const QVariantList &values, const QString &cellText) override;

protected:
  void reload() override;
};

// Gives `box` a drop-down button that opens the goods drop-down under it;
// the accepted goods' name goes into the box and `assign` (if given)
// receives all five values. The box must be writable for the button to act.
void qyAttachGoodsChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign = {});
