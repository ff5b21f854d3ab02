/*
 * Declares four administration registers and their search windows as data. Each window's static
 * moduleDef or searchDef fills a TqyModuleDef or TqySearchDef, and each constructor only lays out
 * the form page. registerDef gives every register the same standard fields, permission codes and
 * edit locks from a column prefix and a module code. personnelDef and personnelPage add what leave
 * and travel share, and searchOf derives a search definition from the module's so that both read
 * the same table and columns. registerOfficeRecordWindows registers all eight windows under names
 * that must match the classNames and searchClass values built here.
 */
#include "TfrmOfficeRecords.h"

#include "TqyModuleRegistry.h"

#include <QTabWidget>

namespace {
using F = TqyFormField;
// Decodes UTF-8 source literals; the Chinese captions and dictionary names are passed as const
// char*.
QString u(const char *s) { return QString::fromUtf8(s); }

// What every register here states alike: the record's standard fields by
// prefix, the action codes B01..B07 under `module`, and the edit locks.
TqyModuleDef registerDef(const QString &cls, const QString &title, const QString &table, const QString &prefix,
                         const QString &module) {
  // Example: prefix "PCar" and module "O02Y02A2" give codeField PCarCode and dateField PCarDate,
  // with codeNew O02Y02A2B01 through codePrint O02Y02A2B07.
  TqyModuleDef s;
  s.className = cls;
  s.title = title;
  s.table = table;
  s.codeField = prefix + "Code";
  s.dateField = prefix + "Date";
  s.makerField = prefix + "Maker";
  s.auditorField = prefix + "Auditor";
  s.auditDateField = prefix + "AuditDate";
  // numberTable defaults to the register's own table; the contact letter clears it in favour of a
  // numbering rule.
  s.numberTable = table;
  s.codeNew = module + "B01";
  s.codeEdit = module + "B02";
  s.codeCopy = module + "B03";
  s.codeDelete = module + "B04";
  s.codeAudit = module + "B05";
  s.codeExport = module + "B06";
  s.codePrint = module + "B07";
  // Locks exactly the five standard fields set above, so changing the prefix moves the locks with
  // them.
  s.locked = {s.codeField, s.dateField, s.makerField, s.auditorField, s.auditDateField};
  s.tipsType = QStringLiteral("Other");
  // Drops the four-character class prefix: "TfrmPrivateCar" becomes "TfrmSearchPrivateCar", the
  // name registerOfficeRecordWindows registers. A class name without a four-character prefix like
  // Tfrm would produce a name that none of those tabs match.
  s.searchClass = QStringLiteral("TfrmSearch") + cls.mid(4);
  return s;
}

// The search window of a register, after its module's declaration.
TqySearchDef searchOf(const TqyModuleDef &m, const QString &key, const QString &exportTitle, const QString &scopeCode) {
  // Copies the table, standard fields, grid and print index from the module definition, so changes
  // to the module's columns reach its search. It must be given the completed moduleDef, after
  // gridID and printIndex are set.
  TqySearchDef s;
  s.className = m.searchClass;
  s.table = m.table;
  s.keyField = key;
  s.codeField = m.codeField;
  s.dateField = m.dateField;
  s.makerField = m.makerField;
  s.moduleClass = m.className;
  s.gridID = m.gridID;
  s.printIndex = m.printIndex;
  s.exportTitle = exportTitle;
  // The module's report data set is the only one listed.
  s.moduleDataSetNames = {m.reportDataSet};
  s.scopeCode = scopeCode;
  return s;
}

void addCriteria(TqySearchDef &s, const QList<QPair<const char *, const char *>> &c) {
  // Captions go through u() for UTF-8 and column names through QLatin1String, so column names must
  // stay ASCII.
  for (const auto &p : c)
    s.criteria.append({u(p.first), QLatin1String(p.second)});
}

// Leave and travel: the same columns under `p` ("L" / "T").
TqyModuleDef personnelDef(const QString &cls, const QString &title, const QString &table, const QString &p,
                          const QString &module, const QString &typeDictionary, const QString &docDictionary) {
  // With p "L" this gives business date LBeginTime and required columns LCardID, LName, LSubject
  // and LType, all columns that personnelPage lays out.
  TqyModuleDef s = registerDef(cls, title, table, p, module);
  s.copyChecksOnly = true; // 复制 checks its permission and changes nothing
  s.businessDateFields = {p + "BeginTime"};
  s.required = {p + "CardID", p + "Name", p + "Subject", p + "Type"};
  // The department dictionary uses a code outside this module; the position, type and document
  // dictionaries take B09, B08 and B10 under it. The type and document names must equal the names
  // personnelPage uses, or its fields would look up other dictionaries.
  s.dictionaries = {{u("部门资料"), u("部门资料"), QStringLiteral("S02M05A01"), u("基础资料"), u("企业资料管理")},
                    {u("职务资料"), u("职务资料"), module + "B09", u("基础资料"), u("工卡打印管理")},
                    {typeDictionary, typeDictionary, module + "B08"},
                    {docDictionary, docDictionary, module + "B10"}};
  return s;
}

QWidget *personnelPage(const QString &p, const QString &what, const QString &docDictionary,
                       const std::function<QWidget *(const QList<TqyFormField> &)> &page) {
  // The type caption is also the dictionary name, so it must match the typeDictionary that
  // TfrmLeave and TfrmTravel hand to personnelDef.
  const QString type = p == "L" ? u("假期类别") : u("出差类别");
  // The page is built through the caller's `page`, which the constructors bind to their own
  // formPage.
  return page({
      {what + u("单号："), p + "Code"},
      {u("单据日期："), p + "Date", F::Date},
      {u("制单人："), p + "Maker"},
      {u("审  核  人："), p + "Auditor"},
      {u("职工编号："), p + "CardID"},
      {u("职工姓名："), p + "Name"},
      {u("所属部门："), p + "Dept", F::Dictionary, u("部门资料")},
      {u("审核日期："), p + "AuditDate", F::Date},
      {u("职　　务："), p + "Position", F::Dictionary, u("职务资料")},
      {u("入职日期："), p + "JoinDate", F::Date},
      {u("年　　龄："), p + "Age", F::Number},
      {u("申  请  人："), p + "Applicant", F::Distinct},
      {type + u("："), p + "Type", F::Dictionary, type},
      {u("证明文件："), p + "Documents", F::Dictionary, docDictionary},
      {u("天　数："), p + "DayAmount", F::Number},
      {u("小时数："), p + "HourAmount", F::Number},
      {what + u("起于："), p + "BeginTime", F::DateTime, {}, 2},
      {what + u("止于："), p + "EndTime", F::DateTime, {}, 2},
      {u("部门主管："), p + "DeptHead", F::Employee},
      {u("部门经理："), p + "DeptManager", F::Employee},
      {u("人事经理："), p + "HRManager", F::Employee},
      {u("总  经  理："), p + "GeneralManager", F::Employee},
      {u("事　　由："), p + "Subject", F::Memo, {}, 2},
      {u("交　　接："), p + "Handover", F::Memo, {}, 2},
  });
}
} // namespace

// --- 用车登记 ----------------------------------------------------------------
TqyModuleDef TfrmPrivateCar::moduleDef() {
  const QString m = QStringLiteral("O02Y02A2");
  TqyModuleDef s = registerDef(QStringLiteral("TfrmPrivateCar"), u("用车登记管理"), QStringLiteral("TPrivateCar"),
                               QStringLiteral("PCar"), m);
  s.gridID = 5;
  s.printIndex = 1;
  // The single placeholder filters on the maker column. Rows come newest date first, then by ID
  // within a date.
  s.listSql = QStringLiteral("select * from TPrivateCar where PCarMaker = ? order by PCarDate desc, PCarID desc");
  s.required = {"PCarType", "PCarPlate"};
  s.requiredMessage = u("用车类型、车牌号码为必填项目！");
  // These are the columns named for copying; the standard fields, times, mileage and costs are not
  // among them.
  s.copyFields = {"PCarType",           "PCarDept",        "PCarPlate",       "PCarHrHead",  "PCarSecurityGuard",
                  "PCarOtherPersonnel", "PCarDestination", "PCarDeptManager", "PCarStroke", "PCarSubject"};
  s.businessDateFields = {"PCarBeginTime"};
  s.exportTitle = u("私车公用明细表");
  s.reportDataSet = u("用车登记表");
  // Dictionary codes B08 and B09 follow registerDef's seven codes, and the search's scope code
  // takes B10.
  s.dictionaries = {{u("用车类型"), u("用车类型"), m + "B08"}, {u("目的地"), u("目的地"), m + "B09"}};
  return s;
}

// Only the layout is built here; everything else comes from moduleDef through TfrmModule.
TfrmPrivateCar::TfrmPrivateCar(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  pages()->addTab(formPage({
                      {u("单据编码："), "PCarCode"},
                      {u("单据日期："), "PCarDate", F::Date},
                      {u("制单人："), "PCarMaker"},
                      {u("审  核  人："), "PCarAuditor"},
                      {u("用车类型："), "PCarType", F::Dictionary, u("用车类型")},
                      {u("车牌号码："), "PCarPlate", F::Distinct},
                      {u("用车部门："), "PCarDept", F::Dictionary, u("部门资料")},
                      {u("审核日期："), "PCarAuditDate", F::Date},
                      {u("部门经理："), "PCarDeptManager", F::Distinct},
                      {u("人事部："), "PCarHrHead", F::Distinct},
                      {u("保  安  员："), "PCarSecurityGuard", F::Distinct},
                      {u("其他人员："), "PCarOtherPersonnel", F::Distinct},
                      {u("预出车时："), "PCarBeginFTime", F::DateTime, {}, 2},
                      {u("预回程时："), "PCarEndFTime", F::DateTime, {}, 2},
                      {u("出车时间："), "PCarBeginTime", F::DateTime, {}, 2},
                      {u("回程时间："), "PCarEndTime", F::DateTime, {}, 2},
                      {u("开始里程："), "PCarBeginMileage", F::Number},
                      {u("回程里程："), "PCarEndMileage", F::Number},
                      {u("加油费："), "PCarFuelCosts", F::Number},
                      {u("路桥费："), "PCarRoadToll", F::Number},
                      {u("目  的  地："), "PCarDestination", F::Dictionary, u("目的地"), 4},
                      {u("行　　程："), "PCarStroke", F::Memo, {}, 2},
                      {u("事　　由："), "PCarSubject", F::Memo, {}, 2},
                  }),
                  u("基本信息"));
}

TqySearchDef TfrmSearchPrivateCar::searchDef() {
  // The order repeats the module list's order (date, then ID, both descending) on the search's b
  // alias.
  TqySearchDef s = searchOf(TfrmPrivateCar::moduleDef(), QStringLiteral("PCarID"), u("用车登记查询结果"),
                            QStringLiteral("O02Y02A2B10"));
  s.orderBy = QStringLiteral("b.PCarDate desc, b.PCarID desc");
  s.makerContains = true;
  addCriteria(s, {{"单据编码：", "PCarCode"},
                  {"用车类型：", "PCarType"},
                  {"车牌号码：", "PCarPlate"},
                  {"用车部门：", "PCarDept"},
                  {"部门经理：", "PCarDeptManager"},
                  {"人事部：", "PCarHrHead"},
                  {"保  安  员：", "PCarSecurityGuard"},
                  {"其他人员：", "PCarOtherPersonnel"},
                  {"目  的  地：", "PCarDestination"},
                  {"行　　程：", "PCarStroke"}});
  return s;
}

// Everything the search window needs is in searchDef; the constructor adds nothing.
TfrmSearchPrivateCar::TfrmSearchPrivateCar(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

// --- 请假登记 ----------------------------------------------------------------
TqyModuleDef TfrmLeave::moduleDef() {
  // Leave passes prefix L, module O02Y02A3 and the dictionaries 假期类别 and 证明文件. The required
  // columns come from personnelDef; the message below only describes them.
  TqyModuleDef s = personnelDef(QStringLiteral("TfrmLeave"), u("请假登记管理"), QStringLiteral("TLeave"),
                                QStringLiteral("L"), QStringLiteral("O02Y02A3"), u("假期类别"), u("证明文件"));
  s.gridID = 27;
  s.printIndex = 14;
  s.listSql = QStringLiteral("select * from TLeave where LMaker = ? order by LDate desc, LID desc");
  s.requiredMessage = u("请假类型、职工编号、职工名称、事由为必填项目！");
  s.exportTitle = u("请假登记表");
  s.reportDataSet = u("请假登记表");
  return s;
}

TfrmLeave::TfrmLeave(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  // The prefix and document dictionary here must match those given to personnelDef in moduleDef.
  pages()->addTab(personnelPage(QStringLiteral("L"), u("请假"), u("证明文件"),
                                [this](const QList<TqyFormField> &f) { return formPage(f); }),
                  u("基本信息"));
}

TqySearchDef TfrmSearchLeave::searchDef() {
  TqySearchDef s =
      searchOf(TfrmLeave::moduleDef(), QStringLiteral("LID"), u("请假记录查询结果"), QStringLiteral("O02Y02A3B11"));
  // B4 shows every record; without it only the operator's own.
  s.scope = TqySearchDef::OwnUnlessB4;
  s.queryOnEnter = {QStringLiteral("LCode")};
  addCriteria(s, {{"请假单号：", "LCode"},
                  {"职工编号：", "LCardID"},
                  {"职工姓名：", "LName"},
                  {"所属部门：", "LDept"},
                  {"假期类别：", "LType"}});
  return s;
}

TfrmSearchLeave::TfrmSearchLeave(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

// --- 出差申请 ----------------------------------------------------------------
TqyModuleDef TfrmTravel::moduleDef() {
  TqyModuleDef s = personnelDef(QStringLiteral("TfrmTravel"), u("出差申请管理"), QStringLiteral("TTravel"),
                                QStringLiteral("T"), QStringLiteral("O02Y02A4"), u("出差类别"), u("出差证明"));
  s.gridID = 28;
  s.printIndex = 15;
  s.listSql = QStringLiteral("select * from TTravel where TMaker = ? order by TDate desc, TID desc");
  s.requiredMessage = u("出差类型、职工编号及姓名、事由为必填项目！");
  s.exportTitle = u("出差申请登记表");
  s.reportDataSet = u("出差申请列表");
  return s;
}

TfrmTravel::TfrmTravel(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  pages()->addTab(personnelPage(QStringLiteral("T"), u("出差"), u("出差证明"),
                                [this](const QList<TqyFormField> &f) { return formPage(f); }),
                  u("基本信息"));
}

TqySearchDef TfrmSearchTravel::searchDef() {
  TqySearchDef s =
      searchOf(TfrmTravel::moduleDef(), QStringLiteral("TID"), u("出差申请记录查询结果"), QStringLiteral("O02Y02A4B11"));
  // Unlike the leave search, travel keeps the default scope and adds position and applicant
  // criteria.
  addCriteria(s, {{"出差单号：", "TCode"},
                  {"职工编号：", "TCardID"},
                  {"职工姓名：", "TName"},
                  {"职　　务：", "TPosition"},
                  {"所属部门：", "TDept"},
                  {"申  请  人：", "TApplicant"},
                  {"出差类别：", "TType"}});
  return s;
}

TfrmSearchTravel::TfrmSearchTravel(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

// --- 联络函件 ----------------------------------------------------------------
TqyModuleDef TfrmContactLetter::moduleDef() {
  const QString m = QStringLiteral("O02Y02A5");
  TqyModuleDef s = registerDef(QStringLiteral("TfrmContactLetter"), u("联络涵资料管理"), QStringLiteral("TContactLetter"),
                               QStringLiteral("CL"), m);
  // Numbered by rule 5, taken again on save; no copy action, so the codes
  // after 新建 and 编辑 move up by one.
  s.numberTable.clear();
  s.numberRule = 5;
  s.copyAction = false;
  s.codeCopy.clear();
  // B03–B06 replace registerDef's B04–B07: delete B03, audit B04, export B05, print B06. The
  // dictionaries then take B07 and B08, and the search scope takes B09.
  s.codeDelete = m + "B03";
  s.codeAudit = m + "B04";
  s.codeExport = m + "B05";
  s.codePrint = m + "B06";
  s.gridID = 19;
  s.printIndex = 8;
  s.listSql = QStringLiteral("select * from TContactLetter where CLMaker = ? order by CLDate desc, CLID desc");
  // The required message lists the same three columns in a different order.
  s.required = {"CLTheme", "CLSubject", "CLType"};
  s.requiredMessage = u("联络类型、主题、事由为必填项目！");
  s.exportTitle = u("联络函明细表");
  s.reportDataSet = u("联络函");
  s.dictionaries = {{u("联络类别"), u("联络类别"), m + "B07"}, {u("处理结果"), u("处理结果"), m + "B08"}};
  return s;
}

TfrmContactLetter::TfrmContactLetter(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  pages()->addTab(formPage({
                      {u("单据编码："), "CLCode"},
                      {u("单据日期："), "CLDate", F::Date},
                      {u("制单人："), "CLMaker"},
                      {u("审核人："), "CLAuditor"},
                      {u("联络类别："), "CLType", F::Dictionary, u("联络类别")},
                      {u("发涵部门："), "CLfhDepart", F::Dictionary, u("部门资料")},
                      {u("受涵部门："), "CLshDepart", F::Dictionary, u("部门资料")},
                      {u("审核日期："), "CLAuditDate", F::Date},
                      {u("处理结果："), "CLResult", F::Dictionary, u("处理结果")},
                      {u("主　　题："), "CLTheme", F::Text, {}, 3},
                      {u("事　　由："), "CLSubject", F::Memo, {}, 2},
                      {u("措　　施："), "CLMeasure", F::Memo, {}, 2},
                  }),
                  u("基本信息"));
}

TqySearchDef TfrmSearchContactLetter::searchDef() {
  // The scope code O02Y02A5B09 comes right after the dictionary codes B07 and B08.
  TqySearchDef s = searchOf(TfrmContactLetter::moduleDef(), QStringLiteral("CLID"), u("联络函件记录查询结果"),
                            QStringLiteral("O02Y02A5B09"));
  addCriteria(s, {{"单据编码：", "CLCode"},
                  {"联络类别：", "CLType"},
                  {"发涵部门：", "CLfhDepart"},
                  {"受涵部门：", "CLshDepart"},
                  {"主　　题：", "CLTheme"},
                  {"处理结果：", "CLResult"}});
  return s;
}

TfrmSearchContactLetter::TfrmSearchContactLetter(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

void registerOfficeRecordWindows() {
  // Wraps registerTab to turn the ASCII class name into a QString. Each name must equal a
  // className or searchClass built above.
  auto tab = [](const char *cls, std::function<QWidget *(QWidget *)> make) {
    TqyModuleRegistry::registerTab(QLatin1String(cls), std::move(make));
  };
  tab("TfrmPrivateCar", [](QWidget *p) { return new TfrmPrivateCar(p); });
  tab("TfrmSearchPrivateCar", [](QWidget *p) { return new TfrmSearchPrivateCar(p); });
  tab("TfrmLeave", [](QWidget *p) { return new TfrmLeave(p); });
  tab("TfrmSearchLeave", [](QWidget *p) { return new TfrmSearchLeave(p); });
  tab("TfrmTravel", [](QWidget *p) { return new TfrmTravel(p); });
  tab("TfrmSearchTravel", [](QWidget *p) { return new TfrmSearchTravel(p); });
  tab("TfrmContactLetter", [](QWidget *p) { return new TfrmContactLetter(p); });
  tab("TfrmSearchContactLetter", [](QWidget *p) { return new TfrmSearchContactLetter(p); });
}
