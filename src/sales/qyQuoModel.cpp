#include "qyQuoModel.h"

#include "TDicGrid.h"
#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyRecNo.h"
#include "TqyQuery.h"
#include "qySql.h"

#include <QLocale>

const TqyQuoKindInfo &TqyQuoKindInfo::of(TqyQuoKind kind) {
  static const TqyQuoKindInfo quote{TqyQuoKind::Quote, QStringLiteral("报价单"), 2, QStringLiteral("Y01"), 12, 15, 16};
  static const TqyQuoKindInfo pact{TqyQuoKind::Pact, QStringLiteral("合同"), 3, QStringLiteral("Y02"), 14, 17, 18};
  return kind == TqyQuoKind::Quote ? quote : pact;
}

QList<TqyDetailDef> qyQuoDetails(TqyQuoKind kind) {
  TqyDetailDef items;
  items.name = qyQuoItemsName(kind);
  items.table = QStringLiteral("TQuos");
  items.linkField = QStringLiteral("QuosACode");
  items.parentField = QStringLiteral("QuoACode");
  items.where = QStringLiteral("ItemID=0");
  items.fixed = {{QStringLiteral("ItemID"), 0}};
  items.orderField = QStringLiteral("QuosShowID");
  items.orderBy = QStringLiteral("QuosShowID, QuosItemID");
  // The goods a line names are shown beside it and never written back.
  items.select = kind == TqyQuoKind::Quote
                     ? QStringLiteral("select * from TQuos left join (select * from TGoods left join (select * from "
                                      "DicType where DicType.TypeGroup='商品') as b on TGoods.GoodsType=b.TypeCode) "
                                      "as TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode")
                     : QStringLiteral("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode");
  // A copy takes the priced line, not the unit cost the recalculation
  // wrote nor the item's detail page.
  items.copyResets = {"QuosInPrice", "ProjPicNo", "ProjPinNo", "ProjMaker", "ProjMakerDate", "ProjAuditer",
                      "ProjAuditerDate", "QuosFileName01", "QuosFileName02", "QuosPic01", "QuosPic02"};
  TqyDetailDef parts;
  parts.name = qyQuoPartsName(kind);
  parts.table = QStringLiteral("TQuos");
  parts.parent = items.name;
  parts.linkField = QStringLiteral("ItemID");
  parts.parentField = QStringLiteral("QuosItemID");
  parts.codeField = QStringLiteral("QuosACode");
  parts.orderField = QStringLiteral("QuosShowID");
  parts.orderBy = QStringLiteral("QuosShowID, QuosItemID");
  parts.select = QStringLiteral("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode");
  parts.copyResets = {"QuosInPrice"};
  QList<TqyDetailDef> r{items, parts};
  if (kind == TqyQuoKind::Quote) {
    TqyDetailDef charge;
    charge.name = qyQuoChargeName();
    charge.table = QStringLiteral("TPlusCharge");
    charge.parent = items.name;
    charge.linkField = QStringLiteral("ItemID");
    charge.parentField = QStringLiteral("QuosItemID");
    charge.codeField = QStringLiteral("QuosACode");
    charge.orderBy = QStringLiteral("PcID");
    r << charge;
  } else {
    TqyDetailDef pay;
    pay.name = qyPactPayName();
    pay.table = QStringLiteral("TPactPAndRs");
    pay.linkField = QStringLiteral("QuoACode");
    pay.parentField = QStringLiteral("QuoACode");
    pay.orderBy = QStringLiteral("PprID");
    TqyDetailDef warning = pay;
    warning.name = qyPactWarningName();
    warning.table = QStringLiteral("TPactWarning");
    warning.orderBy = QStringLiteral("PwID");
    r << pay << warning;
  }
  return r;
}

bool CheckQuoACode(const QString &code) { return RecordExists(QStringLiteral("TQuo"), QStringLiteral("QuoACode"), code); }

void qyApplyLineFormula(TqyQuoKind kind, const QString &code, bool components) {
  const QString formula = qyGridFormula(TqyQuoKindInfo::of(kind).partGrid).trimmed();
  if (formula.isEmpty())
    return; // no formula: the lines keep what was typed
  qyCheckSqlFragment(formula, kind == TqyQuoKind::Quote ? QStringLiteral("报价单表体计算公式")
                                                        : QStringLiteral("合同表体计算公式"));
  TqyQuery q;
  q.execOrThrow(QStringLiteral("update TQuos set ") + formula +
                    (components ? QStringLiteral(" where QuosACode=? and ItemID>0")
                                : QStringLiteral(" where QuosACode=? and ItemID=0")),
                {code});
}

TqyProjectRecalc qyRecalcProjectItem(const QString &code, const QVariant &itemId, double quantity) {
  const QString list = GetConfigText(QStringLiteral("Y01QP003")).trimmed();
  if (list.isEmpty())
    throw TqyDbError(QStringLiteral("没有设置“汇算项目单价公式”，请在帐套属性中设置后再试。"));
  qyCheckSqlFragment(list, QStringLiteral("汇算项目单价公式"));
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select ") + list + QStringLiteral(" from TQuos where QuosACode=? and ItemID=?"),
                {code, itemId});
  TqyProjectRecalc r;
  if (q.next()) {
    const int p = q.record().indexOf(QStringLiteral("QuosPrice")), c = q.record().indexOf(QStringLiteral("QuosCost"));
    if (p < 0 || c < 0)
      throw TqyDbError(QStringLiteral("“汇算项目单价公式”必须给出名为 QuosPrice 和 QuosCost 的两列。"));
    r.price = q.value(p).toDouble();
    r.unitCost = q.value(c).toDouble();
  }
  r.money = r.price * quantity;
  r.cost = r.unitCost * quantity;
  TqyQuery u;
  u.execOrThrow(QStringLiteral("update TQuos set QuosPrice=?, QuosCost=?, QuosInPrice=?, QuosMoney=? where QuosItemID=?"),
                {r.price, r.cost, r.unitCost, r.money, itemId});
  return r;
}

double ProjCost(const QVariant &itemId) {
  const QString expr = GetConfigText(QStringLiteral("Y01QP005")).trimmed();
  if (expr.isEmpty())
    return 0;
  qyCheckSqlFragment(expr, QStringLiteral("汇算元件合计金额公式"));
  return qyScalar(QStringLiteral("select ") + expr + QStringLiteral(" as ProjCost from TQuos where QuosItemID=?"), {itemId})
      .toDouble();
}

QString qyShortestNumber(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString CheckPrice(const TqyDataSet &items) {
  for (int r = 0; r < items.recordCount(); ++r) {
    const QString goods = items.value(r, QStringLiteral("BillGoodsCode")).toString();
    const double price = items.value(r, QStringLiteral("QuosPrice")).toDouble();
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select GoodsQLPrice, GoodsQHPrice from TGoods where GoodsCode=?"), {goods});
    double low = 0, high = 0;
    if (q.next()) {
      low = q.value(0).toDouble();
      high = q.value(1).toDouble();
    }
    if (low > price)
      return QStringLiteral("报价明细中商品“%1”报价低于最低价格%2。").arg(goods, qyShortestNumber(low));
    if (price > high)
      return QStringLiteral("报价明细中商品“%1”报价高于最高价格%2。").arg(goods, qyShortestNumber(high));
  }
  return {};
}

void qyFillLineFromGoods(TqyDataSet *line, const QVariantMap &goods, TqyQuoKind kind, bool projectItem,
                         double headerDiscount) {
  auto g = [&](const char *f) {
    for (auto it = goods.constBegin(); it != goods.constEnd(); ++it)
      if (it.key().compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
        return it.value();
    return QVariant();
  };
  line->setValue(QStringLiteral("BillGoodsCode"), g("GoodsCode"));
  line->setValue(QStringLiteral("QuosGoodsName"), g("GoodsName"));
  // The goods columns shown beside the line (never written back).
  for (const char *f : {"GoodsCode", "GoodsName", "GoodsType", "GoodsSpec", "GoodsModel", "GoodsUnits", "GoodsBarcode",
                        "GoodsClientCode", "GoodsSupplier", "GoodsProduct", "GoodsMemo", "GRichView"})
    if (line->hasField(QLatin1String(f)))
      line->setValue(QLatin1String(f), g(f));
  if (kind == TqyQuoKind::Quote && projectItem && line->hasField(QStringLiteral("TypeName")))
    line->setValue(QStringLiteral("TypeName"), g("TypeName"));
  line->setValue(QStringLiteral("QuosPrice"), g("GoodsQDPrice"));
  line->setValue(QStringLiteral("QuosInPrice"), g("GoodsInPrice"));
  line->setValue(QStringLiteral("QuosTax"), g("GoodsTax"));
  line->setValue(QStringLiteral("QuosNumber"), 1);
  const bool itemsAtOne =
      projectItem && GetConfigBool(TqyQuoKindInfo::of(kind).setting + QStringLiteral("QP007"));
  line->setValue(QStringLiteral("QuosDiscount"), itemsAtOne ? 1.0 : headerDiscount);
}

QString CopyBill(TqyDocument &doc, TqyQuoKind target, const QString &sourceCode, bool withComponents, TqyRecNo &recNo) {
  const TqyQuoKindInfo &k = TqyQuoKindInfo::of(target);
  const QDateTime business = frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate : QDateTime::currentDateTime();
  TqyCopyOptions o;
  o.masterValues = {{QStringLiteral("QuoFlag"), k.flag},
                    {QStringLiteral("QuoSCode"), QString()},
                    {QStringLiteral("QuoDate"), business.date()},
                    {QStringLiteral("QuoVDate"), QVariant()},
                    {QStringLiteral("QuoBDate"), QVariant()},
                    {QStringLiteral("QuoEDate"), QVariant()},
                    {QStringLiteral("QuoMaker"), frmDM->op.OperatorName},
                    {QStringLiteral("Auditer"), QString()},
                    {QStringLiteral("AuditDate"), QVariant()},
                    {QStringLiteral("QuoUpDateMen"), QString()},
                    {QStringLiteral("QuoUpDateDate"), QVariant()}};
  // The details of the editor's own kind.
  const TqyQuoKind source = doc.detail(qyQuoItemsName(TqyQuoKind::Quote)) ? TqyQuoKind::Quote : TqyQuoKind::Pact;
  o.details = {qyQuoItemsName(source)};
  if (withComponents)
    o.details << qyQuoPartsName(source);
  recNo.ADate = QDateTime(business.date(), QTime(0, 0));
  return recNo.saveWithNewCode([&](int) { return recNo.GetNewBillCodeByID(k.rule); },
                               [&](const QString &code) { doc.copyDocument(sourceCode, code, o); });
}
