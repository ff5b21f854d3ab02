/*
 * Describes the 收支登记 register to the generic module and search forms. moduleDef sets TPayAndRec's
 * fields, the rights codes built on kModule, closing, required and locked fields, the
 * dictionaries, and one line set in TPayAndRecs joined by PrCode. The constructor lays out one
 * page: the main form, then an approval panel beside a bank panel. The partner and bank boxes
 * carry drop-down choosers whose buttons StateChanged shows only in edit state, and the bank
 * chooser's answer reaches the record through SetBank. searchDef describes the search over the
 * same table, one row per line, with pay-or-receive and closed choices.
 */
#include "TfrmPayAndRec.h"

#include "qyModuleLines.h"
#include "TfrmChooseBankForPayAndRec.h"
#include "TfrmChooseClientOrSupplier.h"
#include "qyWidgetExtras.h"
#include "TqyDataSet.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Prefix of the register's and the search's own rights codes; the two currency dictionaries use
// codes of other modules.
const QString kModule = QStringLiteral("O03Y03A2");

// A box with a drop-down chooser: its buttons show only while editing.
void showDropDowns(QLineEdit *box, bool on) {
  // A null box is skipped; otherwise every action the box carries, the chooser's button among
  // them, is shown or hidden together.
  if (box)
    for (QAction *a : box->actions())
      a->setVisible(on);
}
} // namespace

TqyModuleDef TfrmPayAndRec::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmPayAndRec");
  s.title = QStringLiteral("收支登记管理");
  s.table = QStringLiteral("TPayAndRec");
  s.codeField = QStringLiteral("PrCode");
  s.dateField = QStringLiteral("PrDate");
  s.makerField = QStringLiteral("PrMaker");
  s.auditorField = QStringLiteral("PrAuditor");
  s.auditDateField = QStringLiteral("PrAuditDate");
  s.gridID = 23;
  s.printIndex = 11;
  s.numberRule = 8;
  const QString &m = kModule;
  // The unaudit and close codes below are set from the same prefix.
  s.standardCodes(m);
  s.codeUnaudit = m + "B04B";
  s.close.dateField = QStringLiteral("PrClosedDate");
  s.close.codeClose = m + "B12";
  s.close.codeReopen = m + "B12B";
  s.closedAuditMessage = QStringLiteral("已经结案的单据不允许审核或反审核的操作！");
  // The list holds only records whose maker matches the bound value, highest code first.
  s.listSql = QStringLiteral("select * from TPayAndRec where PrMaker = ? order by PrCode desc");
  // The message names the same three fields, as the ⊕ marks do on the form.
  s.required = {"PrComp", "PrType", "PrResponsiDept"};
  s.requiredMessage = QStringLiteral("登记类型、往来单位、所属部门为必填项目！");
  s.locked = {"PrCode", "PrDate", "PrMaker", "PrAuditor", "PrAuditDate", "PrClosedDate"};
  // Party, reason, project, currency, bank and approval people are repeated; the code, dates,
  // auditor, closing date, submit fields and annex count are not.
  s.copyFields = {"PrComp",       "PrType",      "PrReason",      "PrRemark",        "PrResponsible", "PrTransportation",
                  "PrResponsiDept", "PrProject", "PrCoin",        "PrCoinSign",      "PrBankName",    "PrBankAccount",
                  "PrBankNo",     "PrApproveLeader", "PrDeptHead", "PrCEO",          "PrBookkeeper",  "PrCashier"};
  s.tipsType = QStringLiteral("PayAndRec");
  s.exportTitle = QStringLiteral("收支登记明细表");
  s.reportDataSet = QStringLiteral("收支登记列表");
  using D = TqyModuleDictionary;
  // The order is relied on: entries 5 and 6, the currency and currency-sign dictionaries, are
  // retitled below by index, so inserting or moving an entry would retitle the wrong ones.
  s.dictionaries = {D::bracketed(QStringLiteral("登记类别"), QStringLiteral("收支类型"), m + "B07"),
                    D::bracketed(QStringLiteral("交通工具"), QStringLiteral("交通工具"), m + "B08"),
                    D::bracketed(QStringLiteral("收支项目"), QStringLiteral("收支项目"), m + "B09"),
                    D::bracketed(QStringLiteral("收支事由"), QStringLiteral("收支事由"), m + "B10"),
                    D::bracketed(QStringLiteral("收支摘要"), QStringLiteral("收支摘要"), m + "B11"),
                    D::bracketed(QStringLiteral("交易货币"), QStringLiteral("交易货币"), QStringLiteral("S02M01A03")),
                    D::bracketed(QStringLiteral("货币符号"), QStringLiteral("货币符号"), QStringLiteral("Y01Y01A2B08")),
                    D::searchEntry()};
  // The currencies are the quotations' dictionaries.
  s.dictionaries[5].title = s.dictionaries[6].title = QStringLiteral("报价资料管理");
  // Must equal the className that searchDef gives the search class, spelling included.
  s.searchClass = QStringLiteral("TfrmSeachPayAndRec");
  // The summary lines follow the record's code; saved, cancelled and deleted with it.
  TqyModuleLines lines = qyLinesByCode(linesName(), QStringLiteral("TPayAndRecs"), QStringLiteral("PrCode"),
                                       QStringLiteral("PrsID"), 24, QStringLiteral("收支明细"));
  // The summary column picks from 收支摘要, the dictionary of entry 4 above.
  lines.pickLists = {{QStringLiteral("PrsSummary"), QStringLiteral("收支摘要")}};
  s.lines << lines;
  return s;
}

TfrmPayAndRec::TfrmPayAndRec(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  m_partner = new QLineEdit;
  m_partner->setObjectName(QStringLiteral("PrComp"));
  bind(m_partner, QStringLiteral("PrComp"));
  qyAttachPartnerChooser(m_partner);
  m_bank = new QLineEdit;
  m_bank->setObjectName(QStringLiteral("PrBankName"));
  bind(m_bank, QStringLiteral("PrBankName"));
  // The chooser's answer goes through SetBank, which checks the form's state itself.
  qyAttachBankChooser(m_bank, [this](const QVariantMap &v) { SetBank(v); });
  QWidget *payOrReceive = qyRadioGroup({{QStringLiteral("付款"), QStringLiteral("付")},
                                                 {QStringLiteral("收款"), QStringLiteral("收")}});
  payOrReceive->setObjectName(QStringLiteral("POrR"));
  bind(payOrReceive, QStringLiteral("POrR"));

  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  // Captions with ⊕ mark the three required fields. Rows that bring their own widget (the radio
  // group, the partner box) pass it last, after the number.
  v->addWidget(formPage({
      {QStringLiteral("登记编码："), QStringLiteral("PrCode")},
      {QStringLiteral("收付类型："), QStringLiteral("POrR"), F::Text, {}, 1, payOrReceive},
      {QStringLiteral("制单日期："), QStringLiteral("PrDate"), F::Date},
      {QStringLiteral("制单人："), QStringLiteral("PrMaker")},
      {QStringLiteral("登记类别⊕"), QStringLiteral("PrType"), F::Dictionary, QStringLiteral("收支类型")},
      {QStringLiteral("往来单位⊕"), QStringLiteral("PrComp"), F::Text, {}, 2, m_partner},
      {QStringLiteral("所属部门⊕"), QStringLiteral("PrResponsiDept"), F::Dictionary, QStringLiteral("部门资料")},
      {QStringLiteral("事　　由："), QStringLiteral("PrReason"), F::Dictionary, QStringLiteral("收支事由")},
      {QStringLiteral("项目名称："), QStringLiteral("PrProject"), F::Dictionary, QStringLiteral("收支项目")},
      {QStringLiteral("交通工具："), QStringLiteral("PrTransportation"), F::Dictionary, QStringLiteral("交通工具")},
      {QStringLiteral("附件份数："), QStringLiteral("PrAnnexAmount"), F::Number},
      {QStringLiteral("交易货币："), QStringLiteral("PrCoin"), F::Dictionary, QStringLiteral("交易货币")},
      {QStringLiteral("货币符号："), QStringLiteral("PrCoinSign"), F::Dictionary, QStringLiteral("货币符号")},
      {QStringLiteral("递交日期："), QStringLiteral("PrSubmitDate"), F::Date},
      {QStringLiteral("递交人员："), QStringLiteral("PrSubmitMan"), F::Employee},
      {QStringLiteral("经办人员："), QStringLiteral("PrResponsible"), F::Employee},
      {QStringLiteral("审核人："), QStringLiteral("PrAuditor")},
      {QStringLiteral("审核日期："), QStringLiteral("PrAuditDate"), F::Date},
      {QStringLiteral("结案日期："), QStringLiteral("PrClosedDate")},
      {QStringLiteral("备　　注："), QStringLiteral("PrRemark"), F::Memo, {}, 4},
  }));
  auto *panels = new QHBoxLayout;
  auto *approval = new QGroupBox(QStringLiteral("审批"));
  auto *av = new QVBoxLayout(approval);
  av->setContentsMargins(2, 2, 2, 2);
  av->addWidget(formPage({{QStringLiteral("批准领导："), QStringLiteral("PrApproveLeader"), F::Employee},
                          {QStringLiteral("部门主管："), QStringLiteral("PrDeptHead"), F::Employee},
                          {QStringLiteral("财务主管："), QStringLiteral("PrCEO"), F::Employee},
                          {QStringLiteral("会计员："), QStringLiteral("PrBookkeeper"), F::Employee},
                          {QStringLiteral("出纳员："), QStringLiteral("PrCashier"), F::Employee}},
                         3));
  auto *bank = new QGroupBox(QStringLiteral("银行"));
  auto *bv = new QVBoxLayout(bank);
  bv->setContentsMargins(2, 2, 2, 2);
  // Two rows, as the approval panel beside it.
  bv->addWidget(formPage({{QStringLiteral("银行："), QStringLiteral("PrBankName"), F::Text, {}, 2, m_bank},
                          {QStringLiteral("账户："), QStringLiteral("PrBankAccount")},
                          {QStringLiteral("账号："), QStringLiteral("PrBankNo")}},
                         2));
  // The approval and bank panels share the width 3 to 2.
  panels->addWidget(approval, 3);
  panels->addWidget(bank, 2);
  v->addLayout(panels);
  pages()->addTab(page, QStringLiteral("收支信息"));
  // Called once here so the chooser buttons match the starting state before any state change.
  StateChanged();
}

// A new record starts as a payment, the first of the two choices.
void TfrmPayAndRec::FillDefaults() { cds()->setValue(QStringLiteral("POrR"), QStringLiteral("付款")); }

void TfrmPayAndRec::StateChanged() {
  showDropDowns(m_partner, isEditState());
  showDropDowns(m_bank, isEditState());
}

void TfrmPayAndRec::SetBank(const QVariantMap &account) {
  // Outside editing, or with no current record, the chosen account is dropped without a message.
  if (!isEditing() || cds()->isEmpty())
    return;
  // Each chooser value lands in the field of the same role: BaBankName in PrBankName,
  // BaBankAccount in PrBankAccount, BaBankNo in PrBankNo.
  cds()->setValue(QStringLiteral("PrBankName"), account.value(QStringLiteral("BaBankName")));
  cds()->setValue(QStringLiteral("PrBankAccount"), account.value(QStringLiteral("BaBankAccount")));
  cds()->setValue(QStringLiteral("PrBankNo"), account.value(QStringLiteral("BaBankNo")));
}

TqySearchDef TfrmSeachPayAndRec::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSeachPayAndRec");
  s.table = QStringLiteral("TPayAndRec");
  s.keyField = QStringLiteral("PrID");
  s.codeField = QStringLiteral("PrCode");
  s.dateField = QStringLiteral("PrDate");
  s.makerField = QStringLiteral("PrMaker");
  s.moduleClass = QStringLiteral("TfrmPayAndRec");
  s.gridID = 37;
  s.printIndex = 22;
  s.exportTitle = QStringLiteral("收支查询结果");
  s.dataSetName = QStringLiteral("收支查询结果");
  // The scope right is checked by department through PrResponsiDept.
  s.scopeCode = kModule + QStringLiteral("B13");
  s.scope = TqySearchDef::ByDeptField;
  s.deptField = QStringLiteral("PrResponsiDept");
  s.makerBox = false;
  s.findAndViewCaptions();
  // The boxes of the register's dictionaries offer their names.
  using C = TqySearchCriterion;
  s.addCriterion(QStringLiteral("往来单位："), QStringLiteral("PrComp"));
  s.addCriterion(QStringLiteral("登记类别："), QStringLiteral("PrType"), C::Dictionary, QStringLiteral("收支类型")).asTyped = true;
  s.addCriterion(QStringLiteral("系统编号："), QStringLiteral("PrCode"));
  s.addCriterion(QStringLiteral("事　　由："), QStringLiteral("PrReason"), C::Dictionary, QStringLiteral("收支事由"));
  s.addCriterion(QStringLiteral("所属部门："), QStringLiteral("PrResponsiDept"), C::Dictionary, QStringLiteral("部门资料"));
  s.addCriterion(QStringLiteral("制单人员："), QStringLiteral("PrMaker"), C::Operators);
  s.addCriterion(QStringLiteral("经办人员："), QStringLiteral("PrResponsible"), C::Dictionary, QStringLiteral("雇员资料"));
  s.addCriterion(QStringLiteral("递交人员："), QStringLiteral("PrSubmitMan"), C::Dictionary, QStringLiteral("雇员资料"));
  s.addCriterion(QStringLiteral("交易货币："), QStringLiteral("PrCoin"), C::Dictionary, QStringLiteral("交易货币"));
  // Appended first, so it is choice 0, ChoicePayOrReceive in the header; the closed choice must
  // follow as 1. Each option's condition binds its value to ?, and 全部 adds no condition.
  s.choices << TqySearchChoice{QStringLiteral("rgPayOrReceive"),
                               {{QStringLiteral("付款"), QStringLiteral("b.POrR = ?"), QStringLiteral("付款")},
                                {QStringLiteral("收款"), QStringLiteral("b.POrR = ?"), QStringLiteral("收款")},
                                {QStringLiteral("全部"), {}, {}}},
                               2};
  // Closed means PrClosedDate is set; open means it is null.
  s.choices << TqySearchChoice{QStringLiteral("rgClosed"),
                               {{QStringLiteral("未结"), QStringLiteral("b.PrClosedDate is null"), {}},
                                {QStringLiteral("已结"), QStringLiteral("b.PrClosedDate is not null"), {}},
                                {QStringLiteral("全部"), {}, {}}},
                               2};
  // One row per line; a record without lines gives one row.
  s.joins = QStringLiteral("left join TPayAndRecs as l on l.PrCode=b.PrCode");
  // b is the record table and l its lines, the aliases that the choices' conditions and the
  // ordering use.
  s.joinColumns = QStringLiteral("l.PrsID, l.PrsSummary, l.PrsInMoney, l.PrsOutMoney, l.PrsRemark");
  // Keeps each record's rows together, with its lines in PrsID order.
  s.orderBy = QStringLiteral("b.PrID, l.PrsID");
  return s;
}

TfrmSeachPayAndRec::TfrmSeachPayAndRec(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {
  // The partner criterion box gets the same chooser as the form's partner box.
  qyAttachPartnerChooser(criterion(QStringLiteral("PrComp")));
}
