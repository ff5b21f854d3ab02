/*
 * Builds the search definition that the generic record search runs for quotations or contracts: a
 * header statement, a statement of every line joined to its goods, the criteria, and the button,
 * print and export settings. The header statement, the lines statement and the editor's document
 * statement are all filtered by the kind's QuoFlag. headerColumns() gives both pages the same
 * header columns. The constructor hands the finished definition to TfrmSearchRecord, so every
 * difference between the two kinds is decided in searchDef().
 */
#include "TfrmSeachQuote.h"

#include "TfrmChooseClientOrSupplier.h"
#include "TqyDialect.h"

#include <QLineEdit>

// Used by the document page and by the lines page, so both list the same header columns for
// criteria and display.
QString TfrmSeachQuote::headerColumns() {
  return QStringLiteral("QuoFlag, ClientName, ClientCode, QuoDate, QuoACode, QuoOperation, QuoDeliverMode, "
                        "QuoDeliverPlace, QuoPayMode, QuoPayPlace, Quoter, QuoTitle, QuoSCode, QuoType, QuoEstate, QuoMaker");
}

QString TfrmSeachQuote::documentSql(TqyQuoKind kind) {
  // The flag goes into the text as a quoted literal while the document code stays a bound
  // parameter, so the statement depends only on the kind and serves any code.
  return QStringLiteral("select TQuo.*, TClient.ClientName from TQuo left join TClient on TClient.ClientCode=TQuo.BillClientCode "
                        "where QuoFlag=%1 and TQuo.QuoACode=?")
      .arg(TqyDialect::quoted(TqyQuoKindInfo::of(kind).flag));
}

TqySearchDef TfrmSeachQuote::searchDef(TqyQuoKind kind) {
  // Every setting that differs between the kinds is chosen from this flag; any kind other than
  // Quote is set up as a contract.
  const bool quote = kind == TqyQuoKind::Quote;
  const QString flag = TqyDialect::quoted(TqyQuoKindInfo::of(kind).flag);
  TqySearchDef s;
  s.className = quote ? QStringLiteral("TfrmSeachQuote") : QStringLiteral("TfrmSeachPact");
  s.table = QStringLiteral("TQuo");
  s.keyField = QStringLiteral("QuoID");
  s.codeField = QStringLiteral("QuoACode");
  s.dateField = QStringLiteral("QuoDate");
  s.makerField = QStringLiteral("QuoMaker");
  s.moduleClass = quote ? QStringLiteral("TfrmQuote") : QStringLiteral("TfrmPact");
  s.gridID = quote ? 39 : 40;
  s.printIndex = quote ? 7 : 19;
  s.scopeCode = quote ? QStringLiteral("Y02Y01A4") : QStringLiteral("Y02Y02A4");
  s.twoDigitCodes = true;
  // The quotation search exports the lines, the contract search the documents.
  s.exportLinesPage = quote;
  s.exportTitle = quote ? QStringLiteral("报价查询结果") : QStringLiteral("报价明细查询结果");
  // Names offered to the templates of print menus 7 and 19.
  s.dataSetName = QStringLiteral("合同查询结果");
  // The documents of the kind with their partner's name and code (and the
  // total, for the list's sum).
  s.source = QStringLiteral("select QuoID, %1, QuoMoney from TQuo left join TClient on TQuo.BillClientCode=TClient.ClientCode "
                            "where QuoFlag=%2")
                 .arg(headerColumns(), flag);
  // Every line of those documents, items and components, with its goods.
  s.linesPage.source =
      QStringLiteral("select QuoID, %1, QuosItemID, QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, "
                     "QuosNumber, QuosDiscount, QuosMoney, QuosTax, QuosCost, QuosGain, QuosMemo, GoodsCode, GoodsName, "
                     "GoodsSpec, GoodsModel, GoodsUnits, GoodsSupplier, GoodsProduct "
                     "from TQuo left join TClient on TQuo.BillClientCode=TClient.ClientCode "
                     "join TQuos on TQuos.QuosACode=TQuo.QuoACode "
                     "left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode where QuoFlag=%2")
          .arg(headerColumns(), flag);
  // The lines of each document together (the printed list groups them).
  s.linesPage.keyField = QStringLiteral("QuoID, b.QuosItemID");
  s.linesPage.gridID = quote ? 12 : 14;
  s.linesPage.dataSetName = quote ? QStringLiteral("报价查询结果") : QStringLiteral("合同明细查询结果");
  s.linesPage.caption = QStringLiteral("明细");
  s.showSql = documentSql(kind);
  s.literal = true;
  s.makerBox = false;
  s.enterQueries = true;
  s.perRow = 4;
  s.buttons = {"btnQuery", "btnShow", "btnExport", "btnPrint", "btnClose"};
  s.captions = {{QStringLiteral("btnQuery"), QStringLiteral("查询 &F")}, {QStringLiteral("btnShow"), QStringLiteral("显示 &V")}};

  using C = TqySearchCriterion;
  const QString word = quote ? QStringLiteral("报价") : QStringLiteral("合同");
  // Appends one criterion. pick defaults to None, so a plain text field needs only a caption and a
  // field; linesOnly marks the goods columns that exist only in the lines statement.
  auto add = [&](const QString &caption, const char *field, C::Pick pick = C::None, const QString &dictionary = {},
                 bool linesOnly = false) {
    C c;
    c.caption = caption;
    c.field = QLatin1String(field);
    c.pick = pick;
    c.dictionary = dictionary;
    c.linesOnly = linesOnly;
    s.criteria << c;
  };
  add(QStringLiteral("对方单位："), "ClientName");
  // last() is the criterion appended just above, so the partner chooser must be attached right
  // after its add() call.
  s.criteria.last().decorate = [](QLineEdit *e) { qyAttachPartnerChooser(e); };
  add(word + QStringLiteral("主题："), "QuoTitle");
  add(QStringLiteral("业务员："), "QuoOperation", C::Dictionary, QStringLiteral("雇员资料"));
  // The second staff criterion uses the same Quoter column for both kinds and changes only its
  // caption.
  add(quote ? QStringLiteral("报价员：") : QStringLiteral("经办人："), "Quoter", C::Dictionary, QStringLiteral("雇员资料"));
  add(QStringLiteral("制单员："), "QuoMaker", C::Operators);
  // The type and status dictionaries are named after the kind, for example 报价类别 and 报价状态 for
  // quotations.
  add(word + QStringLiteral("类别："), "QuoType", C::Dictionary, word + QStringLiteral("类别"));
  add(QStringLiteral("业务状态："), "QuoEstate", C::Dictionary, word + QStringLiteral("状态"));
  add(QStringLiteral("系统编号："), "QuoACode");
  add(QStringLiteral("原始编号："), "QuoSCode");
  add(QStringLiteral("交货方式："), "QuoDeliverMode", C::Dictionary, QStringLiteral("交货方式"));
  add(QStringLiteral("交货地点："), "QuoDeliverPlace", C::Dictionary, QStringLiteral("交货地点"));
  add(QStringLiteral("付款方式："), "QuoPayMode", C::Dictionary, QStringLiteral("付款方式"));
  add(QStringLiteral("付款地点："), "QuoPayPlace", C::Dictionary, QStringLiteral("付款地点"));
  add(QStringLiteral("商品编号："), "GoodsCode", C::None, {}, true);
  add(QStringLiteral("商品名称："), "GoodsName", C::None, {}, true);
  add(QStringLiteral("商品规格："), "GoodsSpec", C::None, {}, true);
  add(QStringLiteral("商品型号："), "GoodsModel", C::None, {}, true);
  add(QStringLiteral("供应商："), "GoodsSupplier", C::None, {}, true);
  add(QStringLiteral("生产厂家："), "GoodsProduct", C::None, {}, true);
  // The goods matching first, then their lines.
  for (C &c : s.criteria)
    if (c.linesOnly) {
      // A goods criterion is matched against TGoods and keeps a line through its BillGoodsCode;
      // the %1 in inSelect is not filled here.
      c.inKey = QStringLiteral("BillGoodsCode");
      c.inSelect = QStringLiteral("select GoodsCode from TGoods where %1");
    }
  return s;
}

// searchDef(kind) runs before the base class is built, so it is static and uses nothing of this
// object.
TfrmSeachQuote::TfrmSeachQuote(TqyQuoKind kind, QWidget *parent) : TfrmSearchRecord(searchDef(kind), parent) {
  // The window's own caption is the quotation search's for both kinds.
  setWindowTitle(QStringLiteral("报价查询"));
}
