/*
 * Builds the main window's static tables: the entry list, a lookup by id, the navigation groups,
 * the tool bar order and the indented menu layout. Small helper functions fill only the fields
 * that matter for each kind, and `byModule` and `hide` wrap them to set one flag. Groups, tools
 * and menus refer to entries only by id string, so each id they hold must match an entry's id, or
 * `qyFindMainEntry` returns nullptr for it. Every table is a function-local static, built on the
 * first call and returned by reference for the rest of the run.
 */
#include "qyMainEntries.h"

namespace {
using E = TqyMainEntry;

// A Tab entry. The class name is the window docked into a tab, and the tab is found later by
// `tabCaption`. With no pickers and a picture of -1, the tab has no picker windows and no tile.
E tab(const char *id, const char *caption, const char *perm, const char *tabCaption, const char *tabName,
      const char *cls, QStringList pickers = {}, int picture = -1) {
  E e;
  e.id = QString::fromUtf8(id);
  e.caption = QString::fromUtf8(caption);
  e.kind = E::Tab;
  e.permission = QString::fromUtf8(perm);
  e.tabCaption = QString::fromUtf8(tabCaption);
  e.tabName = QString::fromUtf8(tabName);
  e.className = QString::fromUtf8(cls);
  e.pickers = std::move(pickers);
  e.picture = picture;
  return e;
}

// A Dialog entry: it leaves the tab fields and the picture empty.
E dialog(const char *id, const char *caption, const char *perm, const char *cls, QStringList pickers = {}) {
  E e;
  e.id = QString::fromUtf8(id);
  e.caption = QString::fromUtf8(caption);
  e.kind = E::Dialog;
  e.permission = QString::fromUtf8(perm);
  e.className = QString::fromUtf8(cls);
  e.pickers = std::move(pickers);
  return e;
}

// A Command entry. The routine's name goes into `className`, and `args` are passed to that
// routine.
E command(const char *id, const char *caption, const char *perm, const char *routine, QVariantList args) {
  E e;
  e.id = QString::fromUtf8(id);
  e.caption = QString::fromUtf8(caption);
  e.kind = E::Command;
  e.permission = QString::fromUtf8(perm);
  // The routine's name shares the field that holds window class names for the other kinds.
  e.className = QString::fromUtf8(routine);
  e.args = std::move(args);
  return e;
}

// A Builtin entry. `className` holds the name of an action of the main window, not a class.
E builtin(const char *id, const char *caption, const char *perm, const char *action) {
  E e;
  e.id = QString::fromUtf8(id);
  e.caption = QString::fromUtf8(caption);
  e.kind = E::Builtin;
  e.permission = QString::fromUtf8(perm);
  e.className = QString::fromUtf8(action);
  return e;
}

// A Command that runs ShowDictionary with two arguments: the dictionary name and a title made from
// the group. For example, name 商品单位 and group 商品资料管理 give the title "商品资料管理 - [商品单位]".
E dictionary(const char *id, const char *caption, const char *perm, const char *name, const char *group) {
  const QString n = QString::fromUtf8(name);
  return command(id, caption, perm, "ShowDictionary", {n, QString::fromUtf8(group) + QStringLiteral(" - [") + n + QStringLiteral("]")});
}

// Takes the entry by value and returns it with the flag set, so it can wrap any helper call inside
// the list.
E byModule(E e) {
  e.byModule = true;
  return e;
}

// Same pattern as byModule; hidden entries appear only after the unlock described on the `hidden`
// field.
E hide(E e) {
  e.hidden = true;
  return e;
}

// Picker class lists shared by several tab entries: goods and partner choosers for quotes and
// contracts.
const QStringList goodsAndPartner{QStringLiteral("TfrmChooseGoodsForBill"), QStringLiteral("TfrmChooseClientOrSupplier")};
// Only the partner chooser, used by the search tabs and by bill write-off.
const QStringList partner{QStringLiteral("TfrmChooseClientOrSupplier")};
// The bank and partner choosers, for payments and invoices.
const QStringList bankAndPartner{QStringLiteral("TfrmChooseBankForPayAndRec"), QStringLiteral("TfrmChooseClientOrSupplier")};
} // namespace

// The ids are unique, but the actions are not: mniExit and tbtExit both run "exit", and the menu
// and tool bar video and home-page entries share actions the same way.
const QList<TqyMainEntry> &qyMainEntries() {
  // The tab-id byModule entries appear in no group, tool bar or menu, because their module opens
  // them. The integer arguments of ImportGridData are passed through as they stand. Three entries
  // are hidden: mniAppSet, mniImportType and mniFormStyle.
  static const QList<TqyMainEntry> entries{
      // Tab modules.
      tab("nbiQuote", "报价业务", "Y01Y01A1", "报价管理", "TsQuote", "TfrmQuote", goodsAndPartner, 49),
      tab("nbiSeachQuote", "报价查询", "", "报价查询", "TsSeachQuote", "TfrmSeachQuote", goodsAndPartner, 17),
      tab("nbiPact", "合同业务", "Y02Y02A1", "合同管理", "TsPact", "TfrmPact", goodsAndPartner, 13),
      tab("nbiSeachPact", "合同查询", "", "合同查询", "TsSeachPact", "TfrmSeachPact", goodsAndPartner, 17),
      tab("nbiSample", "样品业务", "O01Y01A1", "样品管理", "TsSample", "TfrmSample", {QStringLiteral("TfrmChooseGoodsForCbb")}),
      tab("nbiSeachSample", "样品查询", "", "样品查询", "TsSeachSimple", "TfrmSeachSample", partner),
      tab("nbiSend", "货物寄送", "O02Y02A1", "货物寄送", "TsSend", "TfrmSend"),
      // Search tabs opened by their module's 查找 button (no entry of their own).
      byModule(tab("tabMergeClientOrSupplier", "合并往来", "", "合并往来", "TsMergeClientOrSupplier",
                   "TfrmMergeClientOrSupplier")),
      byModule(tab("tabSearchSend", "查询货物寄送记录", "", "查询货物寄送记录", "TsSearchSend", "TfrmSearchSend")),
      tab("nbiPrivateCar", "用车登记", "O02Y02A2", "用车登记", "TsPrivateCar", "TfrmPrivateCar"),
      tab("nbiLeave", "请假登记", "O02Y02A3", "请假登记", "TsLeave", "TfrmLeave"),
      tab("nbiTravel", "出差申请", "O02Y02A4", "出差申请", "TsTravel", "TfrmTravel"),
      tab("nbiContactLetter", "联络函件", "O02Y02A5", "联络函件", "TsContactLetter", "TfrmContactLetter"),
      byModule(tab("tabSearchPrivateCar", "查询用车登记记录", "", "查询用车登记记录", "TsSearchPrivateCar",
                   "TfrmSearchPrivateCar")),
      byModule(tab("tabSearchLeave", "查询请假记录", "", "查询请假记录", "TsSearchLeave", "TfrmSearchLeave")),
      byModule(tab("tabSearchTravel", "查询出差申请记录", "", "查询出差申请记录", "TsSearchTravel", "TfrmSearchTravel")),
      byModule(tab("tabSearchContactLetter", "查询联络函件记录", "", "查询联络函件记录", "TsSearchContactLetter",
                   "TfrmSearchContactLetter")),
      tab("nbiEAD", "工卡打印", "O02Y02A6", "工卡打印", "TsEAD", "TfrmEAD"),
      tab("nbiLabel", "标签打印", "O02Y02A7", "标签打印", "TsLabel", "TfrmLabel"),
      tab("nbiCheck", "票据打印", "O03Y03A1", "票据打印", "TsCheck", "TfrmCheck"),
      byModule(tab("tabSearchCheck", "查询票据打印记录", "", "查询票据打印记录", "TsSearchCheck", "TfrmSearchCheck")),
      tab("nbiPayAndRec", "收支登记", "O03Y03A2", "收支登记", "TsPayAndRec", "TfrmPayAndRec", bankAndPartner),
      byModule(tab("tabSeachPayAndRec", "查询收支", "", "查询收支", "TsSeachPayAndRec", "TfrmSeachPayAndRec", partner)),
      tab("nbiSignInvoice", "发票签收", "O03Y03A3", "发票签收", "TsSignInvoice", "TfrmSignInvoice", bankAndPartner),
      byModule(tab("tabSearchSignInvoice", "查询发票签收记录", "", "查询发票签收记录", "TsSearchSignInvoice",
                   "TfrmSearchSignInvoice", partner)),
      tab("nbiWriteOffsBill", "单据核销", "O03Y03A4", "单据核销", "TsWriteOffsBill", "TfrmWriteOffsBill", partner),
      byModule(tab("tabSearchWriteOffsBill", "查询单据核销记录", "", "查询单据核销记录", "TsSearchWriteOffsBill",
                   "TfrmSearchWriteOffsBill", partner)),
      tab("nbiStockList", "物料申购", "O04Y04A1", "物料申购", "TsStockList", "TfrmStockList"),
      byModule(tab("tabSearchStockList", "查询物料申购记录", "", "查询物料申购记录", "TsSearchStockList",
                   "TfrmSearchStockList")),
      tab("tbtGoods", "商品管理", "S03B01", "商品管理", "TsGoods", "TfrmGoods", {}, 57),
      tab("tbtClient", "客户管理", "S03B02", "客户管理", "TsClient", "TfrmClient", {}, 31),
      tab("tbtSupplier", "供应商管理", "S03B03", "供应商管理", "TsSupplier", "TfrmSupplier", {}, 66),
      tab("mniOperatorMng", "管理操作员", "S01M03", "管理操作员", "TsOperatorMng", "TfrmOperatorMng"),
      tab("mniGridStyle", "网格风格", "S01M05C", "网格风格", "TsGridStyle", "TfrmGridStyle", {QStringLiteral("TfrmChooseGridID")}),
      tab("mniSqlMng", "后台管理", "S01M05F", "后台管理", "TsSqlMng", "TfrmSqlMng"),
      tab("mniFr3Mng", "报表配置", "S01M06A02", "报表配置", "TsFr3Mng", "TfrmFr3Mng"),

      // Modal windows and actions.
      dialog("nbiPactWarning", "合同预警", "", "TfrmPactWarning"),
      dialog("mniPassWord", "修改我的登录密码", "S01M01", "TfrmPassWord"),
      builtin("mniChangeOperator", "变更操作员", "S01M02", "changeOperator"),
      dialog("mniAccount", "帐套属性", "S01M05A", "TfrmAccount"),
      dialog("mniBillSet", "单据设置", "S01M05B", "TfrmBillSet"),
      dialog("mniLog", "操作日志", "S01M05E", "TfrmLog", {QStringLiteral("TfrmChooseAuthorityForLog")}),
      hide(dialog("mniAppSet", "程序设置", "S01M05G", "TfrmAppSet")),
      dialog("mniRPDesigner", "报表设计", "S01M06A01", "TfrmRPDesigner"),
      command("mniImportGoods", "导入商品明细资料", "S01M07A01", "ImportGridData", {4}),
      command("mniImportClient", "导入客户明细资料", "S01M07A02", "ImportGridData", {9}),
      command("mniImportSupplier", "导入供应商明细资料", "S01M07A03", "ImportGridData", {10}),
      hide(command("mniImportType", "导入类别资料", "", "ImportGridData", {36})),
      dialog("mniClearData", "初始化当前数据库", "S01M04", "TfrmClearData"),
      dialog("mniBackupDataBase", "备份与恢复数据库", "S01M08", "TfrmBackupDataBase"),
      command("mniCompactDataBase", "压缩和修复数据库", "S01M09", "CompactDatabase", {}),
      builtin("mniExit", "退出系统", "", "exit"),
      command("mniGoodsType", "商品类别", "S02M01A01", "ShowTypeWindow", {QStringLiteral("商品")}),
      dictionary("mniGoodsUnit", "商品单位", "S02M01A02", "商品单位", "商品资料管理"),
      dictionary("mniCurrency", "交易货币", "S02M01A03", "交易货币", "商品资料管理"),
      dictionary("mniSafety", "安全规范", "S02M01A04", "安全规范", "商品资料管理"),
      dictionary("mniGoodsProperty", "商品属性", "S02M01A05", "商品属性", "商品资料管理"),
      command("mniClientType", "客户类别", "S02M02A01", "ShowTypeWindow", {QStringLiteral("客户")}),
      dictionary("mniClientGrade", "客户等级", "S02M02A02", "客户等级", "客户资料管理"),
      command("mniSupplierType", "供应商类别", "S02M03A01", "ShowTypeWindow", {QStringLiteral("供应商")}),
      dictionary("mniSupplierGrade", "供应商等级", "S02M03A02", "供应等级", "供应资料管理"),
      dialog("mniPostalArea", "邮政区域", "S02M04A01", "TfrmPostalArea"),
      dialog("mniBankAccount", "银行账户", "S02M04A02", "TfrmBankAccount"),
      dictionary("mniEmployee", "雇员资料", "S02M05A02", "雇员资料", "企业资料管理"),
      dictionary("mniDept", "部门资料", "S02M05A01", "部门资料", "企业资料管理"),
      dictionary("mniStore", "仓库资料", "S02M05A03", "仓库资料", "企业资料管理"),
      dialog("mniCompany", "企业资料", "S02M05A04", "TfrmCompany"),
      hide(dialog("mniFormStyle", "皮肤", "", "TfrmFormStyle")),
      builtin("mniCalc", "计算器", "", "calculator"),
      builtin("mniNotepad", "记事本", "", "notepad"),
      builtin("mniHelpFile", "帮助文件", "", "helpFile"),
      builtin("mniVideo", "视频教程", "", "webVideo"),
      builtin("mniFeedback", "意见反馈", "", "webMail"),
      builtin("mniHomePage", "访问主页", "", "webHome"),
      dialog("mniAboutUs", "关于我们", "", "TfrmAboutUs"),
      dialog("mniQRcode", "扫码联系", "", "TfrmQRcode"),
      builtin("tbtExit", "退出系统", "", "exit"),
      builtin("tbtNavigation", "隐藏导航", "", "toggleNavigation"),
      builtin("tbtVideo", "视频教程", "", "webVideo"),
      builtin("tbtHomePage", "访问主页", "", "webHome"),
      builtin("tbtNovel", "小说连载", "", "webNovel"),
  };
  // A reference into the static list, valid for the whole run.
  return entries;
}

// A linear search that returns the first entry with this id, or nullptr. The pointer stays valid
// for as long as the static list lives.
const TqyMainEntry *qyFindMainEntry(const QString &id) {
  for (const TqyMainEntry &e : qyMainEntries())
    if (e.id == id)
      return &e;
  return nullptr;
}

// Navigation groups in display order, each holding entry ids. A group can also hold a Dialog
// entry, such as nbiPactWarning under contracts.
const QList<TqyNavGroup> &qyNavGroups() {
  static const QList<TqyNavGroup> groups{
      {QStringLiteral("报价管理"), {QStringLiteral("nbiQuote"), QStringLiteral("nbiSeachQuote")}},
      {QStringLiteral("合同管理"), {QStringLiteral("nbiPact"), QStringLiteral("nbiSeachPact"), QStringLiteral("nbiPactWarning")}},
      {QStringLiteral("样品管理"), {QStringLiteral("nbiSample"), QStringLiteral("nbiSeachSample")}},
      {QStringLiteral("人事行政"),
       {QStringLiteral("nbiSend"), QStringLiteral("nbiPrivateCar"), QStringLiteral("nbiLeave"), QStringLiteral("nbiTravel"),
        QStringLiteral("nbiContactLetter"), QStringLiteral("nbiEAD"), QStringLiteral("nbiLabel")}},
      {QStringLiteral("财务辅助"),
       {QStringLiteral("nbiCheck"), QStringLiteral("nbiPayAndRec"), QStringLiteral("nbiSignInvoice"),
        QStringLiteral("nbiWriteOffsBill")}},
      {QStringLiteral("采购辅助"), {QStringLiteral("nbiStockList")}},
  };
  // Every id in the groups starts with nbi and names an entry in the list above.
  return groups;
}

// Tool bar ids from left to right. The goods, client and supplier tabs are reached only from here.
const QStringList &qyToolEntries() {
  // The quotation and contract buttons open the same modules as their
  // navigation items.
  static const QStringList tools{QStringLiteral("nbiQuote"),    QStringLiteral("tbtGoods"),    QStringLiteral("tbtExit"),
                                 QStringLiteral("tbtNavigation"), QStringLiteral("tbtClient"), QStringLiteral("tbtSupplier"),
                                 QStringLiteral("nbiPact"),     QStringLiteral("tbtVideo"),    QStringLiteral("tbtHomePage"),
                                 QStringLiteral("tbtNovel")};
  // The tool bar list mixes nbi module entries with tbt-only entries.
  return tools;
}

// Read line by line; the depth of a line is its count of leading blanks divided by two.
const QStringList &qyMenuLayout() {
  // "系统配置" appears both as the top menu and as a submenu; the indented one is a submenu because
  // deeper lines follow it. Lines such as "    -mniAppSet" join a dash to an id, a form unlike the
  // bare "-" separator, and each comes just before the hidden entry with that id. The last line,
  // mniQRcode, is an entry id at depth zero rather than a menu caption.
  static const QStringList menus{
      QStringLiteral("系统配置"),
      QStringLiteral("  mniPassWord"),
      QStringLiteral("  mniChangeOperator"),
      QStringLiteral("  mniOperatorMng"),
      QStringLiteral("  -"),
      QStringLiteral("  系统配置"),
      QStringLiteral("    mniAccount"),
      QStringLiteral("    mniBillSet"),
      QStringLiteral("    mniGridStyle"),
      QStringLiteral("    mniLog"),
      QStringLiteral("    mniSqlMng"),
      QStringLiteral("    -mniAppSet"),
      QStringLiteral("    mniAppSet"),
      QStringLiteral("  报表管理"),
      QStringLiteral("    mniRPDesigner"),
      QStringLiteral("    mniFr3Mng"),
      QStringLiteral("  导入数据"),
      QStringLiteral("    mniImportGoods"),
      QStringLiteral("    mniImportClient"),
      QStringLiteral("    mniImportSupplier"),
      QStringLiteral("    -mniImportType"),
      QStringLiteral("    mniImportType"),
      QStringLiteral("  -"),
      QStringLiteral("  mniClearData"),
      QStringLiteral("  mniBackupDataBase"),
      QStringLiteral("  mniCompactDataBase"),
      QStringLiteral("  -"),
      QStringLiteral("  mniExit"),
      QStringLiteral("基础资料"),
      QStringLiteral("  商品资料管理"),
      QStringLiteral("    mniGoodsType"),
      QStringLiteral("    mniGoodsUnit"),
      QStringLiteral("    mniCurrency"),
      QStringLiteral("    mniSafety"),
      QStringLiteral("    mniGoodsProperty"),
      QStringLiteral("  客户资料管理"),
      QStringLiteral("    mniClientType"),
      QStringLiteral("    mniClientGrade"),
      QStringLiteral("  供应资料管理"),
      QStringLiteral("    mniSupplierType"),
      QStringLiteral("    mniSupplierGrade"),
      QStringLiteral("  共享资料管理"),
      QStringLiteral("    mniPostalArea"),
      QStringLiteral("    mniBankAccount"),
      QStringLiteral("  企业资料管理"),
      QStringLiteral("    mniEmployee"),
      QStringLiteral("    mniDept"),
      QStringLiteral("    mniStore"),
      QStringLiteral("    mniCompany"),
      QStringLiteral("辅助应用"),
      QStringLiteral("  mniCalc"),
      QStringLiteral("  mniNotepad"),
      QStringLiteral("  mniFormStyle"),
      QStringLiteral("系统帮助"),
      QStringLiteral("  mniHelpFile"),
      QStringLiteral("  mniVideo"),
      QStringLiteral("  mniFeedback"),
      QStringLiteral("  mniHomePage"),
      QStringLiteral("  -"),
      QStringLiteral("  mniAboutUs"),
      QStringLiteral("mniQRcode"),
  };
  // Every menu id appears in the entry list, but the byModule tabs, the tbt entries and the
  // navigation modules do not appear in the menus.
  return menus;
}
