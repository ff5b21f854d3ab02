#pragma once
// The line drop-down of the document grids: a panel dropped down from a
// goods cell (button style 18) of a quotation's or contract's line grid
// while that grid is edited. It searches the goods by name, 规格
// or model (" 查询 &S", Enter in the search box; the text is matched
// literally), proposes the goods' default price as "单价：", with "数量："
// (1 when shown) and the amount "金额：" = 单价 × 数量.
//
// Accepting hands back, for the column's assign-back fields:
//   BillGoodsCode <- GoodsCode; GoodsCode, GoodsName, GoodsSpec, GoodsModel,
//   GoodsUnits, GoodsBarcode, GoodsSafety, GoodsClientCode, GoodsSupplier,
//   GoodsProduct <- the goods; QuosPrice <- "单价：" (the default price when
//   empty); QuosNumber <- "数量：" (left out when empty, so the line keeps
//   its quantity).
// Nothing else of the line changes.

#include "TqyGoodsDropDown.h"

class QLineEdit;

class TfrmChooseGoodsForBill : public TqyGoodsDropDown {
  Q_OBJECT
public:
  explicit TfrmChooseGoodsForBill(QWidget *parent = nullptr);

  QLineEdit *edtSearch;
  QPushButton *btnSearch;
  QLineEdit *edtPrice, *edtNumber, *edtMoney; // "单价：", "数量：", "金额："

  // The names handed back, in this order.
  static QStringList resultNames();
  QVariantMap result() const override;
  void setPassValues(const QVariantList &values, const QString &cellText) override;
  // Opens only from a grid that is being edited.
  bool canOpen(const TqyDBGrid *grid) const override;

public Q_SLOTS:
  void btnSearchClick();
  // "金额：" from "单价：" and "数量：".
  void CalcMoney();

protected:
  bool validate() override;
  void reload() override;

private:
  // The number in a box; false when it holds text that is not a number.
  static bool number(const QLineEdit *box, QVariant *value);
};
