/*
 * Holds the data rules that the quotation and contract editors share: the kind table, the detail
 * layout, the configurable SQL formulas and the additional-charge sheet. Project items and
 * components are rows of the same table, TQuos. Items have ItemID 0 and hang off the header by
 * QuosACode; components carry their item's QuosItemID in ItemID. Formula text from settings or
 * dictionaries is checked with qyCheckSqlFragment and then spliced into UPDATE or SELECT
 * statements. Charge rows 2 to 11 are computed from the rate columns PPn and the amount columns
 * PPnMoney, and row 1 is taken from QuosCost.
 */
#include "qyQuoModel.h"

#include "TDicGrid.h"
#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyRecNo.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QLocale>
#include <QRegularExpression>

// Each kind has one static description; any value other than Quote returns the contract's.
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
  // The where clause and the fixed value keep the item set to the ItemID 0 rows, and new item rows
  // get 0 so they stay out of every component set.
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
  // Components are the TQuos rows whose ItemID equals the current item's QuosItemID, so the set
  // follows the item the cursor is on.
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
  // Quotations add one charge sheet per item, linked the same way as the components; contracts
  // instead add a payment page and a warning page linked to the header by QuoACode.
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
    // The warning detail starts as a copy of the payment detail and changes only its name, table
    // and order, so it keeps the same link.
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
  // The formula is the text of a SET clause, for example QuosMoney=QuosPrice*QuosNumber, read from
  // the kind's part grid setting and used for items and components alike.
  const QString formula = qyGridFormula(TqyQuoKindInfo::of(kind).partGrid).trimmed();
  if (formula.isEmpty())
    return; // no formula: the lines keep what was typed
  qyCheckSqlFragment(formula, kind == TqyQuoKind::Quote ? QStringLiteral("报价单表体计算公式")
                                                        : QStringLiteral("合同表体计算公式"));
  TqyQuery q;
  // Items and components use the same statement and differ only in the ItemID condition, so saving
  // one set never rewrites the other.
  q.execOrThrow(QStringLiteral("update TQuos set ") + formula +
                    (components ? QStringLiteral(" where QuosACode=? and ItemID>0")
                                : QStringLiteral(" where QuosACode=? and ItemID=0")),
                {code});
}

TqyProjectRecalc qyRecalcProjectItem(const QString &code, const QVariant &itemId, double quantity) {
  // The setting is a select list evaluated over the item's components (ItemID=itemId), and the
  // first row it returns must have columns named QuosPrice and QuosCost.
  const QString list = GetConfigText(QStringLiteral("Y01QP003")).trimmed();
  if (list.isEmpty())
    throw TqyDbError(QStringLiteral("没有设置“汇算项目单价公式”，请在帐套属性中设置后再试。"));
  qyCheckSqlFragment(list, QStringLiteral("汇算项目单价公式"));
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select ") + list + QStringLiteral(" from TQuos where QuosACode=? and ItemID=?"),
                {code, itemId});
  TqyProjectRecalc r;
  // When no component row is returned, the price and the unit cost stay 0, and the item is written
  // with zero values.
  if (q.next()) {
    const int p = q.record().indexOf(QStringLiteral("QuosPrice")), c = q.record().indexOf(QStringLiteral("QuosCost"));
    if (p < 0 || c < 0)
      throw TqyDbError(QStringLiteral("“汇算项目单价公式”必须给出名为 QuosPrice 和 QuosCost 的两列。"));
    r.price = q.value(p).toDouble();
    r.unitCost = q.value(c).toDouble();
  }
  // Example: price 12.5 and unit cost 8 at quantity 4 give money 50 and cost 32. The unit cost is
  // stored in QuosInPrice and the total cost in QuosCost.
  r.money = r.price * quantity;
  r.cost = r.unitCost * quantity;
  TqyQuery u;
  u.execOrThrow(QStringLiteral("update TQuos set QuosPrice=?, QuosCost=?, QuosInPrice=?, QuosMoney=? where QuosItemID=?"),
                {r.price, r.cost, r.unitCost, r.money, itemId});
  return r;
}

double ProjCost(const QVariant &itemId) {
  // An unset expression yields 0 without querying; otherwise the expression is evaluated over the
  // one row with this QuosItemID.
  const QString expr = GetConfigText(QStringLiteral("Y01QP005")).trimmed();
  if (expr.isEmpty())
    return 0;
  qyCheckSqlFragment(expr, QStringLiteral("汇算元件合计金额公式"));
  return qyScalar(QStringLiteral("select ") + expr + QStringLiteral(" as ProjCost from TQuos where QuosItemID=?"), {itemId})
      .toDouble();
}

// Gives the shortest text that reads back as the same double, for example "0.1" for 0.1; the
// price-limit messages use it.
QString qyShortestNumber(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Returns the message for the first line outside its goods' limits, testing the low limit first,
// or an empty string when every line passes. Goods with no TGoods row are compared against limits
// of 0.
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
  // Goods keys are matched case-insensitively. A missing key gives a null QVariant, and that null
  // value is what gets written.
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
  // Only quotation items carry the goods type name, from the TypeName column that the quotation
  // item select joins in.
  if (kind == TqyQuoKind::Quote && projectItem && line->hasField(QStringLiteral("TypeName")))
    line->setValue(QStringLiteral("TypeName"), g("TypeName"));
  line->setValue(QStringLiteral("QuosPrice"), g("GoodsQDPrice"));
  line->setValue(QStringLiteral("QuosInPrice"), g("GoodsInPrice"));
  line->setValue(QStringLiteral("QuosTax"), g("GoodsTax"));
  line->setValue(QStringLiteral("QuosNumber"), 1);
  // The kind's QP007 setting (for example Y01QP007 for quotations) puts project items at discount
  // 1. Components always take the header's discount.
  const bool itemsAtOne =
      projectItem && GetConfigBool(TqyQuoKindInfo::of(kind).setting + QStringLiteral("QP007"));
  line->setValue(QStringLiteral("QuosDiscount"), itemsAtOne ? 1.0 : headerDiscount);
}

QString CopyBill(TqyDocument &doc, TqyQuoKind target, const QString &sourceCode, bool withComponents, TqyRecNo &recNo) {
  const TqyQuoKindInfo &k = TqyQuoKindInfo::of(target);
  // The session's business date, or the current time when none is set, dates both the copy and its
  // new code.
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
  // The new code comes from the numbering rule of the target kind, and the copy is written under
  // that code inside the save.
  return recNo.saveWithNewCode([&](int) { return recNo.GetNewBillCodeByID(k.rule); },
                               [&](const QString &code) { doc.copyDocument(sourceCode, code, o); });
}

// --- additional charges ------------------------------------------------------------

const QList<TqyFjRow> &qyFjDefaults() {
  // The eleven built-in rows. Each has a caption, a formula over pc (amount) and pp (rate) codes,
  // and the source text shown beside it. Rows 1 and 4 have no formula: row 1 comes from QuosCost
  // and row 4 from the housing.
  static const QList<TqyFjRow> rows{
      {QStringLiteral("(1).元件费合计"), {}, {}},
      {QStringLiteral("(2).辅助材料费"), QStringLiteral("pc1*pp2"), QStringLiteral("(1) X")},
      {QStringLiteral("(3).制造费"), QStringLiteral("pc1*pp3"), QStringLiteral("(1) X")},
      {QStringLiteral("(4).壳体"), {}, {}},
      {QStringLiteral("(5).直接费"), QStringLiteral("pc1+pc2+pc3+pc4"), QStringLiteral("(1) +(2) +(3) +(4)")},
      {QStringLiteral("(6).包装费计"), QStringLiteral("pc5*pp6"), QStringLiteral("(5) X")},
      {QStringLiteral("(7).运输费"), QStringLiteral("pc5*pp7"), QStringLiteral("(5) X")},
      {QStringLiteral("(8).小计"), QStringLiteral("pc5+pc6+pc7"), QStringLiteral("(5) +(6) +(7)")},
      {QStringLiteral("(9).管理费"), QStringLiteral("pc8*pp9"), QStringLiteral("(8) X")},
      {QStringLiteral("(10).税费"), QStringLiteral("pc8*pp10"), QStringLiteral("(8) X")},
      {QStringLiteral("造      价"), QStringLiteral("pc8+pc9+pc10"), QStringLiteral("(8) +(9) +(10)")},
  };
  return rows;
}

namespace {
// Builds two-digit column names; for example ("FjXM", 4) gives FjXM04.
QString fjField(const char *prefix, int n) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n, 2, 10, QLatin1Char('0')); }
} // namespace

QList<TqyFjRow> qyFjCaptions() {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select * from DicFjCaption order by FjID"));
  // Only the first row by FjID is read; with no row, all eleven entries come back empty.
  const bool any = q.next();
  QList<TqyFjRow> rows;
  for (int n = 1; n <= 11; ++n) {
    TqyFjRow r;
    if (any) {
      r.name = q.value(fjField("FjXM", n)).toString();
      r.formula = q.value(fjField("FjGS", n)).toString();
      // Row 4 has no source column, so its source stays empty.
      if (n != 4)
        r.source = q.value(fjField("FjLY", n)).toString();
    }
    rows << r;
  }
  return rows;
}

void qySaveFjCaptions(const QList<TqyFjRow> &rows) {
  QStringList sets;
  QVariantList values;
  for (int n = 1; n <= 11; ++n) {
    // value() returns an empty row past the end of the list, so a shorter list blanks the
    // remaining columns.
    const TqyFjRow r = rows.value(n - 1);
    sets << fjField("FjXM", n) + QStringLiteral("=?") << fjField("FjGS", n) + QStringLiteral("=?");
    values << r.name << r.formula;
    if (n != 4) {
      sets << fjField("FjLY", n) + QStringLiteral("=?");
      values << r.source;
    }
  }
  TqyTransaction tx;
  QString e;
  if (!tx.begin(&e))
    throw TqyDbError(e);
  // An empty table first gets one row, so that the update below has a row to write.
  if (qyScalar(QStringLiteral("select count(*) from DicFjCaption")).toInt() == 0)
    TqyQuery().execOrThrow(QStringLiteral("insert into DicFjCaption (FjXM01) values (null)"));
  // One configuration row: the first one is the one read.
  TqyQuery().execOrThrow(QStringLiteral("update DicFjCaption set ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" where FjID=(select min(FjID) from DicFjCaption)"),
                         values);
  if (!tx.commit(&e))
    throw TqyDbError(e);
}

QString qyResolveChargeFormula(const QString &formula, int row) {
  const QString what = QStringLiteral("附加费用第%1行的计算公式").arg(row);
  qyCheckSqlFragment(formula, what);
  // Codes are whole words, pcN or ppN, in any case. \b makes pc12 one code, which is rejected
  // below, rather than pc1 followed by 2.
  static const QRegularExpression code(QStringLiteral("\\b(p[cp])(\\d+)\\b"), QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype at = 0;
  for (auto it = code.globalMatch(formula); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const bool amount = m.captured(1).compare(QLatin1String("pc"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int n = m.captured(2).toInt(&ok);
    // Amount codes run from 1 to 11 and rate codes from 2 to 11. A leading zero, as in pc01, is
    // refused so that each code names exactly one column.
    if (!ok || n > 11 || n < (amount ? 1 : 2) || m.captured(2).startsWith(QLatin1Char('0')))
      throw TqyDbError(QStringLiteral("%1中的“%2”不是可用的代码：金额代码为 pc1～pc11，费率代码为 pp2～pp11。")
                           .arg(what, m.captured(0)));
    // pc1 stands for the components' cost QuosCost, any other pcN for the row amount PPnMoney, and
    // ppN for the rate PPn. For example, pc1*pp2 becomes coalesce(QuosCost,0)*coalesce(PP2,0).
    const QString column = amount ? (n == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(n))
                                  : QStringLiteral("PP%1").arg(n);
    // Text between codes is copied unchanged, and coalesce turns a null amount or rate into 0.
    out += formula.mid(at, m.capturedStart() - at) + QStringLiteral("coalesce(%1,0)").arg(column);
    at = m.capturedEnd();
  }
  out += formula.mid(at);
  return out;
}

void qyCalcPlusCharge(const QVariant &pcId) {
  const QList<TqyFjRow> rows = qyFjCaptions();
  TqyTransaction tx;
  QString e;
  if (!tx.begin(&e))
    throw TqyDbError(e);
  TqyQuery sheet;
  sheet.execOrThrow(QStringLiteral("select * from TPlusCharge where PcID=?"), {pcId});
  if (!sheet.next())
    throw TqyDbError(QStringLiteral("附加费用表已被删除，不能汇算。"));
  // Every formula that is to run is checked before the first one runs.
  QList<QPair<int, QString>> steps;
  // Row 1 is never computed. A row runs only when its IsCalcN flag is set on the sheet and its
  // configured formula is not blank.
  for (int n = 2; n <= 11; ++n) {
    const QString f = rows.value(n - 1).formula.trimmed();
    if (sheet.value(QStringLiteral("IsCalc%1").arg(n)).toBool() && !f.isEmpty())
      steps << qMakePair(n, qyResolveChargeFormula(f, n));
  }
  // Rows run in ascending order within one transaction, so a later formula such as pc5*pp6 sees
  // the PP5Money written just before it.
  for (const auto &[n, expr] : std::as_const(steps))
    TqyQuery().execOrThrow(QStringLiteral("update TPlusCharge set PP%1Money=%2 where PcID=?").arg(n).arg(expr), {pcId});
  if (!tx.commit(&e))
    throw TqyDbError(e);
}

QVariantMap qyDefaultRates() {
  QVariantMap r;
  TqyQuery q;
  // The first default rate set by CID supplies the values; the boolean literal comes from the
  // database dialect.
  q.execOrThrow(QStringLiteral("select * from DicCalc where Tdefault=%1 order by CID").arg(frmDM->dialect().boolLiteral(true)));
  const bool any = q.next();
  // Without a default set, every rate is 0.0 and every IsCalc flag is false. The keys PP2 to PP11
  // and IsCalc2 to IsCalc11 are always present.
  for (int n = 2; n <= 11; ++n) {
    r.insert(QStringLiteral("PP%1").arg(n), any ? q.value(QStringLiteral("PP%1").arg(n)).toDouble() : 0.0);
    r.insert(QStringLiteral("IsCalc%1").arg(n), any && q.value(QStringLiteral("IsCalc%1").arg(n)).toBool());
  }
  return r;
}

const QStringList &qyChosenRateFields() {
  // The rates listed are the ones the default formulas multiply by (pp2, pp3, pp6, pp7, pp9 and
  // pp10), followed by every IsCalc flag from 2 to 11.
  static const QStringList f{"PP2",     "PP3",     "PP6",     "PP7",     "PP9",     "PP10",     "IsCalc2",
                             "IsCalc3", "IsCalc4", "IsCalc5", "IsCalc6", "IsCalc7", "IsCalc8",  "IsCalc9",
                             "IsCalc10", "IsCalc11"};
  return f;
}
