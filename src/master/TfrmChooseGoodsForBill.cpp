/*
 * Builds the line-grid goods drop-down on top of TqyGoodsDropDown. It adds a search row to top(),
 * and puts price, quantity and amount boxes in front of the existing buttons. The amount is
 * recomputed on every edit of price or quantity. The price is refilled from GoodsQDPrice whenever
 * the current goods row changes. reload(), called by setPassValues, resets the quantity to 1 and
 * searches. validate() blocks acceptance while either box holds non-numeric text. result() then
 * builds the assign-back map.
 */
#include "TfrmChooseGoodsForBill.h"

#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyPagedList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// result() returns a QVariantMap, whose keys come back sorted alphabetically. This list is
// therefore the only place the hand-back order is kept.
QStringList TfrmChooseGoodsForBill::resultNames() {
  return {QStringLiteral("BillGoodsCode"), QStringLiteral("GoodsCode"),      QStringLiteral("GoodsName"),
          QStringLiteral("GoodsSpec"),     QStringLiteral("GoodsModel"),     QStringLiteral("GoodsUnits"),
          QStringLiteral("GoodsBarcode"),  QStringLiteral("GoodsSafety"),    QStringLiteral("GoodsClientCode"),
          QStringLiteral("GoodsSupplier"), QStringLiteral("GoodsProduct"),   QStringLiteral("QuosPrice"),
          QStringLiteral("QuosNumber")};
}

TfrmChooseGoodsForBill::TfrmChooseGoodsForBill(QWidget *parent) : TqyGoodsDropDown(parent) {
  setObjectName(QStringLiteral("TfrmChooseGoodsForBill"));
  auto *row = new QHBoxLayout;
  edtSearch = new QLineEdit;
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(QStringLiteral("名称、规格或型号中的文字"));
  edtSearch->setClearButtonEnabled(true);
  row->addWidget(edtSearch, 1);
  btnSearch = new QPushButton(QStringLiteral(" 查询 &S"));
  row->addWidget(btnSearch);
  top()->addLayout(row);
  // The boxes stand left of 确定 and 取消.
  int at = 0;
  auto box = [this, &at](const char *caption, const char *name) {
    buttons()->insertWidget(at++, new QLabel(QString::fromUtf8(caption)));
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(90);
    e->setAlignment(Qt::AlignRight);
    buttons()->insertWidget(at++, e);
    return e;
  };
  edtPrice = box("单价：", "edtPrice");
  edtNumber = box("数量：", "edtNumber");
  edtMoney = box("金额：", "edtMoney");
  edtMoney->setReadOnly(true);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmChooseGoodsForBill::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmChooseGoodsForBill::btnSearchClick);
  connect(edtPrice, &QLineEdit::textChanged, this, &TfrmChooseGoodsForBill::CalcMoney);
  connect(edtNumber, &QLineEdit::textChanged, this, &TfrmChooseGoodsForBill::CalcMoney);
  // Setting the price text fires textChanged, so CalcMoney reruns. A null or empty default price
  // leaves the previous row's price in the box. The shortest format shows 12.5 as "12.5", not
  // "12.500000".
  connect(cdsGoods, &TqyDataSet::afterScroll, this, [this] {
    // The goods' default price, where it has one.
    if (cdsGoods->recNo() < 0)
      return;
    const QVariant p = cdsGoods->value(QStringLiteral("GoodsQDPrice"));
    if (!p.isNull() && !p.toString().isEmpty())
      edtPrice->setText(QString::number(p.toDouble(), 'g', QLocale::FloatingPointShortest));
  });
}

// A blank or whitespace-only box counts as valid and yields a null value. Any other text must
// convert as a real number, so "abc" returns false.
bool TfrmChooseGoodsForBill::number(const QLineEdit *box, QVariant *value) {
  const QString t = box->text().trimmed();
  if (t.isEmpty()) {
    *value = QVariant();
    return true;
  }
  return TqyImporter::convert(t, TqyFieldType::Real, value);
}

// The amount appears only when both boxes hold valid numbers. For example, price 2.5 and quantity
// 4 show "10". A blank or invalid box clears the amount.
void TfrmChooseGoodsForBill::CalcMoney() {
  QVariant p, n;
  if (number(edtPrice, &p) && number(edtNumber, &n) && !p.isNull() && !n.isNull())
    edtMoney->setText(QString::number(p.toDouble() * n.toDouble(), 'g', QLocale::FloatingPointShortest));
  else
    edtMoney->clear();
}

// qyContainsLiteral appends one value per field to params and returns that field's clause. The
// three clauses are joined with or inside parentheses, so a match in any one field is enough.
void TfrmChooseGoodsForBill::btnSearchClick() {
  QVariantList params;
  const QString text = edtSearch->text();
  QStringList any;
  for (const char *f : {"TGoods.GoodsName", "TGoods.GoodsSpec", "TGoods.GoodsModel"})
    any << qyContainsLiteral(QLatin1String(f), text, &params);
  loadGoods(QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')'), params);
}

void TfrmChooseGoodsForBill::reload() {
  edtNumber->setText(QStringLiteral("1"));
  btnSearchClick();
}

void TfrmChooseGoodsForBill::setPassValues(const QVariantList &, const QString &cellText) {
  edtSearch->setText(cellText);
  reload();
  edtSearch->setFocus();
  edtSearch->selectAll();
}

// A null grid, or one not being edited, keeps the drop-down closed.
bool TfrmChooseGoodsForBill::canOpen(const TqyDBGrid *grid) const { return grid && grid->isEditable(); }

bool TfrmChooseGoodsForBill::validate() {
  QVariant v;
  if (!number(edtPrice, &v)) {
    qyInfo(QStringLiteral("“单价：”中请输入数字。"));
    edtPrice->setFocus();
    return false;
  }
  if (!number(edtNumber, &v)) {
    qyInfo(QStringLiteral("“数量：”中请输入数字。"));
    edtNumber->setFocus();
    return false;
  }
  return true;
}

// BillGoodsCode and GoodsCode both come from the goods' GoodsCode. A blank 单价 falls back to
// GoodsQDPrice. A blank 数量 leaves QuosNumber out entirely, so the line's quantity is untouched.
QVariantMap TfrmChooseGoodsForBill::result() const {
  QVariantMap r;
  if (!cdsGoods->isActive() || cdsGoods->isEmpty())
    return r;
  r.insert(QStringLiteral("BillGoodsCode"), cdsGoods->value(QStringLiteral("GoodsCode")));
  for (const char *f : {"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsUnits", "GoodsBarcode", "GoodsSafety",
                        "GoodsClientCode", "GoodsSupplier", "GoodsProduct"})
    r.insert(QLatin1String(f), cdsGoods->value(QLatin1String(f)));
  QVariant price, count;
  number(edtPrice, &price);
  number(edtNumber, &count);
  r.insert(QStringLiteral("QuosPrice"), price.isNull() ? cdsGoods->value(QStringLiteral("GoodsQDPrice")) : price);
  if (!count.isNull())
    r.insert(QStringLiteral("QuosNumber"), count);
  return r;
}
