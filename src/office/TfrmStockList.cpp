/*
 * Defines the material purchase-request window, a header record with requested lines, and its
 * search window. moduleDef ties the TStockLists lines to the header by request code. The
 * constructor adds a generated header form and keeps each line's amount in step with its quantity
 * and price. The search definition reuses the module's lines data set name and grid number, so
 * both windows show a request's lines the same way.
 */
#include "TfrmStockList.h"

#include "qyModuleLines.h"
#include "TqyDataSet.h"

#include <QTabWidget>

TqyModuleDef TfrmStockList::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmStockList");
  s.title = QStringLiteral("物料申购管理");
  s.table = QStringLiteral("TStockList");
  s.codeField = QStringLiteral("SlCode");
  s.dateField = QStringLiteral("SlDate");
  s.makerField = QStringLiteral("SlMaker");
  s.auditorField = QStringLiteral("SlAuditor");
  s.auditDateField = QStringLiteral("SlAuditDate");
  s.gridID = 29;
  s.printIndex = 16;
  s.numberRule = 11;
  // Permission codes are this prefix plus a suffix: B01 to B06 for the actions (there is no copy
  // code), and B07 to B09 for the three dictionaries.
  const QString m = QStringLiteral("O04Y04A1");
  s.codeNew = m + "B01";
  s.codeEdit = m + "B02";
  s.codeDelete = m + "B03";
  s.codeAudit = m + "B04";
  s.codeExport = m + "B05";
  s.codePrint = m + "B06";
  s.copyAction = false; // the window's 复制 does nothing
  // Lists one maker's requests, newest date first, then the highest SlID first.
  s.listSql = QStringLiteral("select * from TStockList where SlMaker = ? order by SlDate desc, SlID desc");
  s.required = {"SlDept", "SlRequiredDate", "SlType"};
  s.requiredMessage = QStringLiteral("申购类别、申购部门、需求日期为必填项目！");
  s.locked = {"SlCode", "SlDate", "SlMaker", "SlAuditor", "SlAuditDate"};
  s.tipsType = QStringLiteral("StockList");
  s.exportTitle = QStringLiteral("物料申购明细表");
  s.reportDataSet = QStringLiteral("物料申购列表");
  s.dictionaries = {{QStringLiteral("申购类别"), QStringLiteral("申购类别"), m + "B07"},
                    {QStringLiteral("会计期间"), QStringLiteral("会计期间"), m + "B08"},
                    {QStringLiteral("申购结果"), QStringLiteral("申购结果"), m + "B09"}};
  s.searchClass = QStringLiteral("TfrmSearchStockList");
  // The requested lines follow the request's code; they are saved, cancelled
  // and deleted with it.
  s.lines << qyLinesByCode(linesName(), QStringLiteral("TStockLists"), QStringLiteral("SlCode"),
                           QStringLiteral("SlsID"), 30, QStringLiteral("申购明细"));
  return s;
}

TfrmStockList::TfrmStockList(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  // Each entry gives a caption and a field, then optionally the editor kind, the dictionary name
  // and the span; the remark is a text field spanning 4.
  pages()->addTab(formPage({
                               {QStringLiteral("申购编码："), QStringLiteral("SlCode")},
                               {QStringLiteral("申购日期："), QStringLiteral("SlPurchaseDate"), F::Date},
                               {QStringLiteral("制单日期："), QStringLiteral("SlDate"), F::Date},
                               {QStringLiteral("制单人："), QStringLiteral("SlMaker")},
                               {QStringLiteral("申购部门："), QStringLiteral("SlDept"), F::Dictionary, QStringLiteral("部门资料")},
                               {QStringLiteral("需求日期："), QStringLiteral("SlRequiredDate"), F::Date},
                               {QStringLiteral("申购类别："), QStringLiteral("SlType"), F::Dictionary, QStringLiteral("申购类别")},
                               {QStringLiteral("会计期间："), QStringLiteral("SlPeriod"), F::Dictionary, QStringLiteral("会计期间")},
                               {QStringLiteral("部门主管："), QStringLiteral("SlDeptHead"), F::Employee},
                               {QStringLiteral("部门经理："), QStringLiteral("SlDeptManager"), F::Employee},
                               {QStringLiteral("人事经理："), QStringLiteral("SlHRManager"), F::Employee},
                               {QStringLiteral("总  经  理："), QStringLiteral("SlGeneralManager"), F::Employee},
                               {QStringLiteral("申购结果："), QStringLiteral("SlResult"), F::Dictionary, QStringLiteral("申购结果")},
                               {QStringLiteral("审核人："), QStringLiteral("SlAuditor")},
                               {QStringLiteral("审核日期："), QStringLiteral("SlAuditDate"), F::Date},
                               {QStringLiteral("备　　注："), QStringLiteral("SlRemark"), F::Text, {}, 4},
                           }),
                  QStringLiteral("基本信息"));
  // The estimated amount follows quantity × price as they are typed (it
  // can still be typed over).
  TqyDataSet *l = document()->detail(linesName());
  // Runs on every field change of the lines data set, and only quantity and price pass the
  // case-insensitive test. Writing SlsMoney fires this handler again, but that name fails the
  // test, so the handler does not loop.
  connect(l, &TqyDataSet::fieldChanged, this, [l](int col) {
    const QString f = l->fieldName(col);
    if (f.compare(QLatin1String("SlsQuantity"), Qt::CaseInsensitive) != 0 &&
        f.compare(QLatin1String("SlsPrice"), Qt::CaseInsensitive) != 0)
      return;
    const QVariant q = l->value(QStringLiteral("SlsQuantity")), p = l->value(QStringLiteral("SlsPrice"));
    // Needs both values, so clearing either one leaves the amount as it was. The product is
    // rounded to cents: 2.5 × 3.333 = 8.3325, times 100 is 833.25, qRound64 gives 833, which
    // becomes 8.33.
    if (!q.isNull() && !p.isNull())
      l->setValue(QStringLiteral("SlsMoney"), double(qRound64(q.toDouble() * p.toDouble() * 100)) / 100);
  });
}

TqySearchDef TfrmSearchStockList::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSearchStockList");
  s.table = QStringLiteral("TStockList");
  s.keyField = QStringLiteral("SlID");
  s.codeField = QStringLiteral("SlCode");
  s.dateField = QStringLiteral("SlDate");
  s.makerField = QStringLiteral("SlMaker");
  s.moduleClass = QStringLiteral("TfrmStockList");
  s.gridID = 29;
  s.printIndex = 16;
  s.exportTitle = QStringLiteral("物料申购记录查询结果");
  s.dataSetName = QStringLiteral("物料申购列表");
  s.scopeCode = QStringLiteral("O03Y04A1B10");
  auto add = [&](const char *caption, const char *field) {
    s.criteria.append({QString::fromUtf8(caption), QLatin1String(field), false});
  };
  add("申购编码：", "SlCode");
  add("申购部门：", "SlDept");
  add("申购类别：", "SlType");
  add("会计期间：", "SlPeriod");
  add("部门主管：", "SlDeptHead");
  add("部门经理：", "SlDeptManager");
  add("人事经理：", "SlHRManager");
  add("总  经  理：", "SlGeneralManager");
  add("申购结果：", "SlResult");
  // linesSql takes one code parameter. linesKey and linesLink are both SlCode, and the grid 30 and
  // linesName() match moduleDef, so the search shows lines with the same layout and data set name
  // as the editing window.
  s.linesSql = QStringLiteral("select * from TStockLists where SlCode=? order by SlsID");
  s.linesKey = QStringLiteral("SlCode");
  s.linesLink = QStringLiteral("SlCode");
  s.linesGridID = 30;
  s.linesDataSetName = TfrmStockList::linesName();
  return s;
}

TfrmSearchStockList::TfrmSearchStockList(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}
