/*
 * Describes the 单据核销 register over TWriteOffsBill, which has no lines, and its search. Approval is
 * renamed the write-off (核销/反销) and stored in WobWriteOffs and WobWriteOffsDate. Closing needs a
 * write-off first and is set to lock, and the refusal messages name both conditions. The
 * constructor lays out one page of three titled panels: registration with two bound check boxes
 * and their notes, the bill's own details, and write-off and closing. FillDefaults dates the bill
 * from the business date, and the search offers three date ranges.
 */
#include "TfrmWriteOffsBill.h"

#include "TfrmChooseClientOrSupplier.h"
#include "TfrmDM.h"
#include "TqyDataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Prefix of the register's and the search's rights codes.
const QString kModule = QStringLiteral("O03Y03A4");
} // namespace

TqyModuleDef TfrmWriteOffsBill::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmWriteOffsBill");
  s.title = QStringLiteral("单据核销管理");
  s.table = QStringLiteral("TWriteOffsBill");
  s.codeField = QStringLiteral("WobACode");
  s.dateField = QStringLiteral("WobDate");
  s.makerField = QStringLiteral("WobMaker");
  // The write-off is this register's approval.
  s.auditorField = QStringLiteral("WobWriteOffs");
  s.auditDateField = QStringLiteral("WobWriteOffsDate");
  // The audit button's two captions, one for writing off and one for reversing it.
  s.auditOnCaption = QStringLiteral("核销 &A");
  s.auditOffCaption = QStringLiteral("反销 &A");
  s.gridID = 38;
  s.printIndex = 24;
  s.numberRule = 15;
  const QString &m = kModule;
  s.standardCodes(m);
  s.codeUnaudit = m + "B04B";
  s.codePrint = m + "B13B3"; // the search's print right
  // Closing records its date and the closing operator.
  s.close.dateField = QStringLiteral("WobCloseDate");
  s.close.manField = QStringLiteral("WobCloseMen");
  s.close.codeClose = m + "B12";
  s.close.codeReopen = m + "B12B";
  // Closing a record that is not yet written off is refused with this message.
  s.close.needsAuditMessage = QStringLiteral("单据还未核销，不能结案！");
  s.close.locks = true;
  s.closedAuditMessage = QStringLiteral("已经结案的单据不允许核销或反核销的操作！");
  s.editRefusedMessage = QStringLiteral("单据已经被核销或已结案，不能进行编辑！");
  s.deleteRefusedMessage = QStringLiteral("单据已经被核销或已结案，不能删除！");
  // Every operator's records.
  s.listSql = QStringLiteral("select * from TWriteOffsBill order by WobSCode desc, WobID desc");
  // The same three fields carry ⊕ on the form, and the message names them in this order.
  s.required = {"WobSCode", "WobType", "WobComp"};
  s.requiredMessage = QStringLiteral("单据号码、登记类别、往来单位为必填项目！");
  // The write-off and closing people and dates are locked along with the code, date and maker.
  s.locked = {"WobACode", "WobDate", "WobMaker", "WobWriteOffs", "WobWriteOffsDate", "WobCloseMen", "WobCloseDate"};
  // The bill number WobSCode is not repeated, so a copy must be given a new one before it can be
  // saved, since it is required.
  s.copyFields = {"WobType",          "WobComp",          "WobBillType",        "WobBillPayMode",
                  "WobBillDepot",     "WobBillOperation", "WobBillMerchandiser", "WobBillMaker"};
  s.listEditsCurrent = true;
  s.tipsType = QStringLiteral("WriteOffsBill");
  s.exportTitle = QStringLiteral("单据核销明细表");
  s.reportDataSet = QStringLiteral("单据核销列表");
  // Three dictionaries, each with its own right from B07 to B09, then the search's entry.
  s.dictionaries = {{QStringLiteral("登记类别"), QStringLiteral("单据核销登记类别"), m + "B07"},
                    {QStringLiteral("单据类别"), QStringLiteral("单据核销单据类别"), m + "B08"},
                    {QStringLiteral("单据状态"), QStringLiteral("单据核销单据状态"), m + "B09"},
                    TqyModuleDictionary::searchEntry()};
  s.searchClass = QStringLiteral("TfrmSearchWriteOffsBill");
  return s;
}

TfrmWriteOffsBill::TfrmWriteOffsBill(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  m_partner = new QLineEdit;
  m_partner->setObjectName(QStringLiteral("WobComp"));
  bind(m_partner, QStringLiteral("WobComp"));
  qyAttachPartnerChooser(m_partner);
  // Makes a check box bound to `field`, with the field as its object name; the caption is read as
  // UTF-8 because it is Chinese, while the field name is plain Latin-1.
  auto check = [this](const char *field, const char *caption) {
    auto *c = new QCheckBox(QString::fromUtf8(caption));
    c->setObjectName(QLatin1String(field));
    bind(c, QLatin1String(field));
    return c;
  };
  // Wraps a form in a titled group box with 2-pixel margins.
  auto panel = [](const QString &title, QWidget *form) {
    auto *box = new QGroupBox(title);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(form);
    return box;
  };
  auto *page = new QWidget;
  // Zero margins so the panels fill the tab.
  auto *h = new QHBoxLayout(page);
  h->setContentsMargins(0, 0, 0, 0);
  // The three panels share the width 5:4:2 by their stretch factors.
  h->addWidget(panel(QStringLiteral("登记"),
                     formPage({
                                  {QStringLiteral("登记编码："), QStringLiteral("WobACode")},
                                  {QStringLiteral("单据号码⊕"), QStringLiteral("WobSCode")},
                                  {QStringLiteral("登记类别⊕"), QStringLiteral("WobType"), F::Dictionary, QStringLiteral("单据核销登记类别")},
                                  {QStringLiteral("往来单位⊕"), QStringLiteral("WobComp"), F::Text, {}, 1, m_partner},
                                  {QStringLiteral("登记日期："), QStringLiteral("WobDate"), F::Date},
                                  {QStringLiteral("登记人员："), QStringLiteral("WobMaker")},
                                  {QStringLiteral("登记备注："), QStringLiteral("WobMemo"), F::Memo, {}, 2},
                                  {QString(), QStringLiteral("WobTrack"), F::Text, {}, 2, check("WobTrack", "是否需要跟进，说明：")},
                                  {QString(), QStringLiteral("WobTrackNote"), F::Memo, {}, 2},
                                  {QString(), QStringLiteral("WobProgress"), F::Text, {}, 2, check("WobProgress", "是否具有进展，说明：")},
                                  {QString(), QStringLiteral("WobProgressNote"), F::Memo, {}, 2},
                              },
                              2)),
               5);
  h->addWidget(panel(QStringLiteral("单据明细"),
                     formPage({
                                  {QStringLiteral("单据日期："), QStringLiteral("WobBillDate"), F::Date},
                                  {QStringLiteral("单据类别："), QStringLiteral("WobBillType"), F::Dictionary, QStringLiteral("单据核销单据类别")},
                                  {QStringLiteral("制单制作："), QStringLiteral("WobBillMaker"), F::Employee},
                                  {QStringLiteral("业  务  员："), QStringLiteral("WobBillOperation"), F::Employee},
                                  {QStringLiteral("跟  单  员："), QStringLiteral("WobBillMerchandiser"), F::Employee},
                                  {QStringLiteral("送货日期："), QStringLiteral("WobBillDeliveryDate"), F::Date},
                                  {QStringLiteral("货运单号："), QStringLiteral("WobBillAWB")},
                                  {QStringLiteral("单据仓库："), QStringLiteral("WobBillDepot"), F::Dictionary, QStringLiteral("仓库资料")},
                                  {QStringLiteral("付款方式："), QStringLiteral("WobBillPayMode"), F::Dictionary, QStringLiteral("付款方式")},
                                  {QStringLiteral("单据状态："), QStringLiteral("WobBillEstate"), F::Dictionary, QStringLiteral("单据核销单据状态")},
                                  {QStringLiteral("跟单解释："), QStringLiteral("WobBillMerchandiserNote"), F::Memo, {}, 2},
                              },
                              2)),
               4);
  h->addWidget(panel(QStringLiteral("核销与结案"),
                     formPage({
                                  {QStringLiteral("核销人员："), QStringLiteral("WobWriteOffs")},
                                  {QStringLiteral("核销日期："), QStringLiteral("WobWriteOffsDate"), F::Date},
                                  {QStringLiteral("结案人员："), QStringLiteral("WobCloseMen")},
                                  {QStringLiteral("结案日期："), QStringLiteral("WobCloseDate")},
                              },
                              1)),
               2);
  pages()->addTab(page, QStringLiteral("核销信息"));
  // Called once so the chooser buttons match the starting state.
  StateChanged();
}

void TfrmWriteOffsBill::FillDefaults() {
  // The operator's business date when it is valid, otherwise today; both bill dates start on it.
  const QDate day = frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate();
  cds()->setValue(QStringLiteral("WobBillDate"), day);
  cds()->setValue(QStringLiteral("WobBillDeliveryDate"), day);
  // A new bill starts as 单据未回.
  cds()->setValue(QStringLiteral("WobBillEstate"), QStringLiteral("单据未回"));
}

void TfrmWriteOffsBill::StateChanged() {
  // Only the partner box has a chooser, and its buttons show only in edit state.
  for (QAction *a : m_partner->actions())
    a->setVisible(isEditState());
}

TqySearchDef TfrmSearchWriteOffsBill::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSearchWriteOffsBill");
  s.table = QStringLiteral("TWriteOffsBill");
  // WobID is the key; the code field is WobACode, the registration code, not the bill number
  // WobSCode.
  s.keyField = QStringLiteral("WobID");
  s.codeField = QStringLiteral("WobACode");
  s.dateField = QStringLiteral("WobDate");
  s.makerField = QStringLiteral("WobMaker");
  s.moduleClass = QStringLiteral("TfrmWriteOffsBill");
  s.gridID = 38;
  s.printIndex = 24;
  s.exportTitle = QStringLiteral("单据核销记录查询结果");
  s.dataSetName = QStringLiteral("单据核销列表");
  s.scopeCode = kModule + QStringLiteral("B13");
  s.scope = TqySearchDef::NoScope;
  s.makerBox = false;
  s.findAndViewCaptions();
  // Each box of a dictionary (or of the operators) offers its names.
  using C = TqySearchCriterion;
  // Both codes are offered as criteria: the registration code WobACode and the bill number
  // WobSCode.
  s.addCriterion(QStringLiteral("登记编码："), QStringLiteral("WobACode"));
  s.addCriterion(QStringLiteral("单据号码："), QStringLiteral("WobSCode"));
  s.addCriterion(QStringLiteral("登记人："), QStringLiteral("WobMaker"), C::Operators).asTyped = true;
  s.addCriterion(QStringLiteral("客户名称："), QStringLiteral("WobComp"));
  s.addCriterion(QStringLiteral("登记类别："), QStringLiteral("WobType"), C::Dictionary, QStringLiteral("单据核销登记类别"));
  s.addCriterion(QStringLiteral("单据状态："), QStringLiteral("WobBillEstate"), C::Dictionary, QStringLiteral("单据核销单据状态"));
  s.addCriterion(QStringLiteral("跟单员："), QStringLiteral("WobBillMerchandiser"), C::Dictionary, QStringLiteral("雇员资料"));
  s.addCriterion(QStringLiteral("责任业务员："), QStringLiteral("WobBillOperation"), C::Dictionary, QStringLiteral("雇员资料"));
  // Closing operators are offered from the operator list, as the maker is.
  s.addCriterion(QStringLiteral("结案人："), QStringLiteral("WobCloseMen"), C::Operators);
  s.addCriterion(QStringLiteral("单据类型："), QStringLiteral("WobBillType"), C::Dictionary, QStringLiteral("单据核销单据类别"));
  TqySearchDates registered{QStringLiteral("WobDate"), QStringLiteral("登记日期始于："), QStringLiteral("登记日期止于："), true};
  TqySearchDates bill{QStringLiteral("WobBillDate"), QStringLiteral("单据日期始于："), QStringLiteral("单据日期止于：")};
  TqySearchDates delivery{QStringLiteral("WobBillDeliveryDate"), QStringLiteral("送货日期始于："),
                          QStringLiteral("送货日期止于：")};
  // The three ranges cover registration, bill and delivery dates, each with its own from and to
  // captions.
  s.dates = {registered, bill, delivery};
  return s;
}

TfrmSearchWriteOffsBill::TfrmSearchWriteOffsBill(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {
  // The customer criterion box gets the partner chooser, as the form's partner box does.
  qyAttachPartnerChooser(criterion(QStringLiteral("WobComp")));
}
