/*
 * Describes the 发票签收 register over TSignInvoice, with one line set in TSignInvoices joined by
 * SiCode, and its search. The constructor binds an editable client combo whose user-typed text
 * runs name completion, lays out one form page and gives the lines grid a 增号复制 context action. New
 * records and lines are dated from businessDate, and ValidateSave demands at least one invoice.
 * StateChanged shows the client chooser's buttons and enables the grid's actions only in edit
 * state. The search lists batches and loads the selected batch's lines.
 */
#include "TfrmSignInvoice.h"

#include "qyModuleLines.h"
#include "TfrmChooseClientOrSupplier.h"
#include "TfrmDM.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyClientNames.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {
const QString kModule = QStringLiteral("O03Y03A3");
// Used both as the required-field message and by ValidateSave, so an empty field and a count under
// 1 give the same text.
const QString kRequired = QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！");

// The operator's business date when it is valid, otherwise the machine's current date.
QDate businessDate() {
  return frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate();
}
} // namespace

const QStringList &TfrmSignInvoice::copiedLineFields() {
  // The order matters: mniCopyLineClick pairs the captured values with these names by index.
  static const QStringList f{"SisInvNo",     "SisInvCode",   "SisInvComp",   "SisGoodsName", "SisGoodsCode",
                             "SisGoodsSpec", "SisMemo",      "SisInvDate",   "SisInvMoney",  "SisInvTax",
                             "SisInvTotal",  "SisGoodsPrice", "SisGoodsAmount"};
  return f;
}

TqyModuleDef TfrmSignInvoice::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmSignInvoice");
  s.title = QStringLiteral("发票登记管理");
  s.table = QStringLiteral("TSignInvoice");
  s.codeField = QStringLiteral("SiCode");
  s.dateField = QStringLiteral("SiDate");
  s.makerField = QStringLiteral("SiMaker");
  s.auditorField = QStringLiteral("SiAuditor");
  s.auditDateField = QStringLiteral("SiAuditDate");
  s.gridID = 21;
  s.printIndex = 10;
  s.numberRule = 7;
  const QString &m = kModule;
  s.standardCodes(m);
  // Only records whose maker matches the bound value, latest date first, with SiID breaking ties
  // within a day.
  s.listSql = QStringLiteral("select * from TSignInvoice where SiMaker = ? order by SiDate desc, SiID desc");
  // Being filled is not enough: ValidateSave adds the lower bound of 1 that the message names.
  s.required = {"SiComp", "SiType", "SiInvoiceAmount"};
  s.requiredMessage = kRequired;
  s.locked = {"SiCode", "SiDate", "SiMaker", "SiAuditor", "SiAuditDate"};
  s.copyFields = {"SiComp", "SiType", "SiCouriers", "SiRecipient", "SiSalesman", "SiPeriod", "SiRemark", "SiResult"};
  s.tipsType = QStringLiteral("SignInvoice");
  s.exportTitle = QStringLiteral("发票签收明细表");
  s.reportDataSet = QStringLiteral("发票签收列表");
  using D = TqyModuleDictionary;
  s.dictionaries = {D::bracketed(QStringLiteral("登记类别"), QStringLiteral("发票登记类别"), m + "B07"),
                    D::bracketed(QStringLiteral("会计期间"), QStringLiteral("会计期间"), m + "B08"),
                    D::bracketed(QStringLiteral("递送结果"), QStringLiteral("递送结果"), m + "B09")};
  s.searchClass = QStringLiteral("TfrmSearchSignInvoice");
  s.lines << qyLinesByCode(linesName(), QStringLiteral("TSignInvoices"), QStringLiteral("SiCode"),
                           QStringLiteral("SisID"), 22, QStringLiteral("发票明细"));
  return s;
}

TfrmSignInvoice::TfrmSignInvoice(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  m_client = new QComboBox;
  m_client->setObjectName(QStringLiteral("SiComp"));
  // Typed names are not added to the combo's list.
  m_client->setEditable(true);
  m_client->setInsertPolicy(QComboBox::NoInsert);
  bind(m_client, QStringLiteral("SiComp"));
  // The chooser's button completes the typed name first when it is enough.
  qyAttachPartnerChooser(m_client->lineEdit());
  // textEdited fires only on the user's typing, not on text set by code, so completion writing the
  // name back does not start itself through this connection.
  connect(m_client->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (isEditing())
      CompleteClient();
  });
  pages()->addTab(formPage({
                               {QStringLiteral("登记编码："), QStringLiteral("SiCode")},
                               {QStringLiteral("制单日期："), QStringLiteral("SiDate"), F::Date},
                               {QStringLiteral("制单人："), QStringLiteral("SiMaker")},
                               {QStringLiteral("登记类别："), QStringLiteral("SiType"), F::Dictionary, QStringLiteral("发票登记类别")},
                               {QStringLiteral("客户名称："), QStringLiteral("SiComp"), F::Text, {}, 2, m_client},
                               {QStringLiteral("发票份数："), QStringLiteral("SiInvoiceAmount"), F::Number},
                               {QStringLiteral("会计期间："), QStringLiteral("SiPeriod"), F::Dictionary, QStringLiteral("会计期间")},
                               {QStringLiteral("寄送日期："), QStringLiteral("SiDeliveryDate"), F::Date},
                               {QStringLiteral("递送人："), QStringLiteral("SiCouriers"), F::Employee},
                               {QStringLiteral("签收人："), QStringLiteral("SiRecipient")},
                               {QStringLiteral("回传日期："), QStringLiteral("SiFeedbackDate"), F::Date},
                               {QStringLiteral("责任业务："), QStringLiteral("SiSalesman"), F::Employee},
                               {QStringLiteral("递送结果："), QStringLiteral("SiResult"), F::Dictionary, QStringLiteral("递送结果")},
                               {QStringLiteral("审核人："), QStringLiteral("SiAuditor")},
                               {QStringLiteral("审核日期："), QStringLiteral("SiAuditDate"), F::Date},
                               {QStringLiteral("备　　注："), QStringLiteral("SiRemark"), F::Text, {}, 4},
                           }),
                  QStringLiteral("签收信息"));
  // The action is added only when the lines grid exists; ActionsContextMenu makes the grid's
  // actions its right-click menu.
  if (TqyDBGrid *g = lineGrid(linesName())) {
    auto *copy = new QAction(QStringLiteral("增号复制"), g);
    copy->setObjectName(QStringLiteral("mniCopyLine"));
    connect(copy, &QAction::triggered, this, [this] { mniCopyLineClick(); });
    g->addAction(copy);
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  StateChanged();
}

void TfrmSignInvoice::FillDefaults() { cds()->setValue(QStringLiteral("SiDeliveryDate"), businessDate()); }

bool TfrmSignInvoice::ValidateSave() {
  // An empty value reads as 0 and is refused; 0.5 is refused too, and 1 passes.
  if (cds()->value(QStringLiteral("SiInvoiceAmount")).toDouble() < 1) {
    qyInfo(kRequired);
    return false;
  }
  return true;
}

void TfrmSignInvoice::NewLine(const QString &, TqyDataSet *lines) {
  // Stored as yyyy-MM-dd text; a copied line overwrites it with the source line's own date.
  lines->setValue(QStringLiteral("SisInvDate"), businessDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void TfrmSignInvoice::StateChanged() {
  for (QAction *a : m_client->lineEdit()->actions())
    a->setVisible(isEditState());
  // Turns off every action of the grid, 增号复制 included, outside edit state.
  if (TqyDBGrid *g = lineGrid(linesName()))
    for (QAction *a : g->actions())
      a->setEnabled(isEditState());
}

bool TfrmSignInvoice::mniCopyLineClick() {
  TqyDataSet *l = document()->detail(linesName());
  // Needs editing and a current line; a recNo below 0 means there is none.
  if (!isEditing() || l->recNo() < 0)
    return false;
  // The values are read before the add because afterwards l's current row is the new line, which
  // then receives them over whatever NewLine set.
  QVariantList values;
  for (const QString &f : copiedLineFields())
    values << l->value(f);
  // If no line could be added, nothing is copied.
  if (!btnAddLineClick())
    return false;
  for (int i = 0; i < values.size(); ++i)
    l->setValue(copiedLineFields()[i], values[i]);
  return true;
}

void TfrmSignInvoice::CompleteClient() {
  // Re-entry guard: a completion started while another is running returns at once; the flag is
  // cleared after qyRunAction returns.
  if (m_completing)
    return;
  m_completing = true;
  qyRunAction([this] { CompleteClientName(m_client); });
  m_completing = false;
}

TqySearchDef TfrmSearchSignInvoice::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSearchSignInvoice");
  s.table = QStringLiteral("TSignInvoice");
  s.keyField = QStringLiteral("SiID");
  s.codeField = QStringLiteral("SiCode");
  s.dateField = QStringLiteral("SiDate");
  s.makerField = QStringLiteral("SiMaker");
  s.moduleClass = QStringLiteral("TfrmSignInvoice");
  // Same grid and print numbers as the register's.
  s.gridID = 21;
  s.printIndex = 10;
  s.exportTitle = QStringLiteral("票据打印记录查询结果");
  s.dataSetName = QStringLiteral("发票签收列表");
  s.scopeCode = kModule + QStringLiteral("B10");
  s.findAndViewCaptions();
  // The boxes of the register's dictionaries offer their names.
  using C = TqySearchCriterion;
  s.addCriterion(QStringLiteral("登记编码："), QStringLiteral("SiCode"));
  s.addCriterion(QStringLiteral("客户名称："), QStringLiteral("SiComp"));
  s.addCriterion(QStringLiteral("递送人："), QStringLiteral("SiCouriers"), C::Dictionary, QStringLiteral("雇员资料"));
  s.addCriterion(QStringLiteral("责任业务："), QStringLiteral("SiSalesman"), C::Dictionary, QStringLiteral("雇员资料"));
  s.addCriterion(QStringLiteral("会计期间："), QStringLiteral("SiPeriod"), C::Dictionary, QStringLiteral("会计期间"));
  s.addCriterion(QStringLiteral("登记类别："), QStringLiteral("SiType"), C::Dictionary, QStringLiteral("发票登记类别"));
  s.addCriterion(QStringLiteral("签收人："), QStringLiteral("SiRecipient"));
  s.addCriterion(QStringLiteral("发票份数："), QStringLiteral("SiInvoiceAmount")).number = true;
  s.addCriterion(QStringLiteral("递送结果："), QStringLiteral("SiResult"), C::Dictionary, QStringLiteral("递送结果"));
  // The selected batch's lines, fetched by its SiCode in SisID order into a data set named after
  // the register's lines.
  s.linesSql = QStringLiteral("select * from TSignInvoices where SiCode=? order by SisID");
  s.linesKey = QStringLiteral("SiCode");
  s.linesLink = QStringLiteral("SiCode");
  s.linesGridID = 22;
  s.linesDataSetName = TfrmSignInvoice::linesName();
  return s;
}

TfrmSearchSignInvoice::TfrmSearchSignInvoice(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {
  // The client criterion box gets the partner chooser, as the form's client box does.
  qyAttachPartnerChooser(criterion(QStringLiteral("SiComp")));
}
