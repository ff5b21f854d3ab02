/*
 * Builds the parcel-shipping window and its search window from declarative definitions, lays out
 * the editing pages by hand, and registers these and the other office windows by class name.
 * moduleDef and searchDef describe table, fields, permission codes and SQL, and the constructors
 * pass them to TfrmModule and TfrmSearchRecord. Each editor is tied to its field through bind, and
 * btnSwapClick and FillDefaults write the current record through cds(). recipientFields and
 * senderFields are the shared ordered lists used by the layout, the copy list, the swap action and
 * the search definition, so their orders must stay parallel.
 */
#include "TfrmSend.h"

#include "TfrmEAD.h"
#include "TfrmOfficeRecords.h"
#include "TfrmSample.h"
#include "TfrmStockList.h"

#include "TfrmDM.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "qyClientNames.h"
#include "qyPickLists.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Nine recipient fields. Index i here pairs with index i in senderFields, which btnSwapClick and
// searchDef rely on, and the address block reads them by index (4 is the address, 5 the zip).
const QStringList &TfrmSend::recipientFields() {
  static const QStringList f{"SendSjComp", "SendSjPerson",  "SendSjMobile",  "SendSjTel", "SendSjAddress",
                             "SendSjZip",  "SendSjCountry", "SendSjProvince", "SendSjCity"};
  return f;
}

const QStringList &TfrmSend::senderFields() {
  static const QStringList f{"SendJjComp", "SendJjPerson",  "SendJjMobile",  "SendJjTel", "SendJjAddress",
                             "SendJjZip",  "SendJjCountry", "SendJjProvince", "SendJjCity"};
  return f;
}

// Builds a fresh definition on each call; searchDef also calls it for reportDataSet, so both
// windows use the same report data set name.
TqyModuleDef TfrmSend::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmSend");
  s.title = QStringLiteral("货物寄送管理");
  s.table = QStringLiteral("TSend");
  s.codeField = QStringLiteral("SendCode");
  s.dateField = QStringLiteral("SendDate");
  s.makerField = QStringLiteral("SendMaker");
  s.auditorField = QStringLiteral("SendAuditor");
  s.auditDateField = QStringLiteral("SendAuditDate");
  s.gridID = 6;
  s.printIndex = 2;
  s.numberTable = QStringLiteral("TSend");
  // Permission codes are this prefix plus a suffix: B01 to B07 for the record actions, and B08 and
  // B09 for the two dictionaries below.
  const QString m = QStringLiteral("O02Y02A1");
  s.codeNew = m + "B01";
  s.codeEdit = m + "B02";
  s.codeCopy = m + "B03";
  s.codeDelete = m + "B04";
  s.codeAudit = m + "B05";
  s.codeExport = m + "B06";
  s.codePrint = m + "B07";
  // Lists one maker's records, newest date first and, within a date, the highest SendID first.
  s.listSql = QStringLiteral("select * from TSend where SendMaker = ? order by SendDate desc, SendID desc");
  s.required = {"SendGoods", "SendSjComp", "SendComp", "SendNo", "SendType"};
  s.requiredMessage = QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");
  s.locked = {"SendCode", "SendDate", "SendMaker", "SendAuditor", "SendAuditDate"};
  // Only the two address blocks plus carrier and type are in copyFields; code, date, goods,
  // amounts and the carrier's number are not.
  s.copyFields = recipientFields() + senderFields() + QStringList{"SendComp", "SendType"};
  s.tipsType = QStringLiteral("Send");
  s.exportTitle = QStringLiteral("货物寄送明细表");
  s.reportDataSet = QStringLiteral("货物寄送单明细表");
  s.dictionaries = {{QStringLiteral("寄送类别"), QStringLiteral("寄送类别"), m + "B08"},
                    {QStringLiteral("寄送单位"), QStringLiteral("寄送单位"), m + "B09"}};
  s.searchClass = QStringLiteral("TfrmSearchSend");
  return s;
}

QComboBox *TfrmSend::partnerCombo(const QString &field) {
  auto *c = new TqyPartnerCombo;
  c->setObjectName(field);
  // The typed text completes to a client's or supplier's name on leaving the field.
  CompleteClientNameOnLeave(c);
  bind(c, field);
  return c;
}

// An editable combo filled by FillFromDictionaryOnEntry from the dictionary named otherType;
// NoInsert keeps typed text out of the drop-down list while the binding still stores it in the
// field.
QComboBox *TfrmSend::dictionaryCombo(const QString &field, const QString &otherType) {
  auto *c = new QComboBox;
  c->setObjectName(field);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  FillFromDictionaryOnEntry(otherType, false, c);
  bind(c, field);
  return c;
}

TfrmSend::TfrmSend(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  auto line = [this](const QString &field) {
    auto *e = new QLineEdit;
    e->setObjectName(field);
    bind(e, field);
    return e;
  };
  auto number = [this](const QString &field) {
    auto *e = new QLineEdit;
    e->setObjectName(field);
    e->setValidator(new QDoubleValidator(e));
    e->setAlignment(Qt::AlignRight);
    bind(e, field);
    binder()->setDecimals(field, 2); // "0.##"
    return e;
  };
  auto date = [this](const QString &field) {
    auto *d = new QDateEdit;
    d->setObjectName(field);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    bind(d, field);
    return d;
  };

  // 基本信息
  auto *basic = new QWidget;
  auto *g = new QGridLayout(basic);
  int row = 0;
  // pair puts a caption in grid column 2c and its editor in column 2c+1, spanning 2·span−1
  // columns; the remark below, with c = 1 and span 3, has its caption in column 2 and fills
  // columns 3 through 7.
  auto pair = [&](int r, int c, const QString &caption, QWidget *w, int span = 1) {
    auto *label = new QLabel(caption);
    label->setBuddy(w);
    g->addWidget(label, r, c * 2, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(w, r, c * 2 + 1, 1, span * 2 - 1);
  };
  pair(row, 0, QStringLiteral("单据编号："), line("SendCode"));
  pair(row, 1, QStringLiteral("单据日期："), date("SendDate"));
  pair(row, 2, QStringLiteral("制单人："), line("SendMaker"));
  pair(row, 3, QStringLiteral("审核人："), line("SendAuditor"));
  ++row;
  pair(row, 0, QStringLiteral("包裹货物："), line("SendGoods"));
  pair(row, 1, QStringLiteral("包裹数量："), number("SendNumber"));
  pair(row, 2, QStringLiteral("单　价："), number("SendPrice"));
  pair(row, 3, QStringLiteral("审核日期："), date("SendAuditDate"));
  ++row;
  pair(row, 0, QStringLiteral("运　费："), number("SendShipping"));
  pair(row, 1, QStringLiteral("包裹保费："), number("SendPremiums"));
  pair(row, 2, QStringLiteral("寄送单位："), dictionaryCombo("SendComp", QStringLiteral("寄送单位")));
  pair(row, 3, QStringLiteral("单据号："), line("SendNo"));
  ++row;
  // block builds one address group from a nine-field list and nine captions, both read by index,
  // so captions[i] always labels f[i] wherever it sits in the grid.
  auto block = [&](const QString &title, const QStringList &f, const QStringList &captions) {
    auto *box = new QGroupBox(title);
    auto *bg = new QGridLayout(box);
    auto add = [&](int r, int c, int i, QWidget *w, int span = 1) {
      bg->addWidget(new QLabel(captions[i]), r, c * 2, Qt::AlignRight | Qt::AlignVCenter);
      bg->addWidget(w, r, c * 2 + 1, 1, span * 2 - 1);
    };
    // Three caption-field pairs to a row, so that both blocks fit beside
    // each other in four rows.
    add(0, 0, 0, partnerCombo(f[0]), 2);
    add(0, 2, 1, line(f[1]));
    add(1, 0, 2, line(f[2]));
    add(1, 1, 3, line(f[3]));
    // The zip (index 5) moves up to row 1 so that the address (index 4) gets the first two pairs
    // of row 2; the order of the field list itself is unchanged.
    add(1, 2, 5, line(f[5]));
    add(2, 0, 4, line(f[4]), 2);
    add(2, 2, 6, line(f[6]));
    add(3, 0, 7, line(f[7]));
    add(3, 1, 8, line(f[8]));
    for (int c = 1; c < 6; c += 2)
      bg->setColumnStretch(c, 1);
    return box;
  };
  auto *blocks = new QHBoxLayout;
  blocks->addWidget(block(QStringLiteral("收件方"), recipientFields(),
                          {QStringLiteral("收件单位："), QStringLiteral("收件人："), QStringLiteral("移动电话："),
                           QStringLiteral("联系固话："), QStringLiteral("收件地址："), QStringLiteral("邮编："),
                           QStringLiteral("收件国籍："), QStringLiteral("省籍："), QStringLiteral("市籍：")}));
  blocks->addWidget(block(QStringLiteral("寄件方"), senderFields(),
                          {QStringLiteral("寄件单位："), QStringLiteral("寄件人："), QStringLiteral("移动电话："),
                           QStringLiteral("联系固话："), QStringLiteral("寄件地址："), QStringLiteral("邮编："),
                           QStringLiteral("寄件国籍："), QStringLiteral("省籍："), QStringLiteral("市籍：")}));
  g->addLayout(blocks, row++, 0, 1, 8);
  // 寄送类别 beside the remark, so that the page needs one row less.
  pair(row, 0, QStringLiteral("寄送类别："), dictionaryCombo("SendType", QStringLiteral("寄送类别")));
  auto *remark = new QPlainTextEdit;
  remark->setObjectName(QStringLiteral("SendRemark"));
  remark->setTabChangesFocus(true);
  remark->setMaximumHeight(52);
  bind(remark, QStringLiteral("SendRemark"));
  pair(row++, 1, QStringLiteral("备注："), remark, 3);
  // Editor columns 1, 3, 5 and 7 take the extra width; caption columns keep their natural size.
  for (int c = 1; c < 8; c += 2)
    g->setColumnStretch(c, 1);
  pages()->addTab(basic, QStringLiteral("基本信息"));

  // 自定义字段
  auto *custom = new QWidget;
  auto *cg = new QGridLayout(custom);
  // Twelve text fields, three to a row. For i = 5 the name is SendText05 (zero-padded to two
  // digits), the row is (5−1)/3 = 1, the caption column is ((5−1)%3)·2 = 2 and the editor column
  // is 3.
  for (int i = 1; i <= 12; ++i) {
    const QString f = QStringLiteral("SendText%1").arg(i, 2, 10, QLatin1Char('0'));
    cg->addWidget(new QLabel(QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0'))), (i - 1) / 3, ((i - 1) % 3) * 2,
                  Qt::AlignRight);
    cg->addWidget(line(f), (i - 1) / 3, ((i - 1) % 3) * 2 + 1);
  }
  // Six number fields continue on rows 4 and 5; SendNumber06 lands on row 4 + 5/3 = 5, editor
  // column 5.
  for (int i = 1; i <= 6; ++i) {
    const QString f = QStringLiteral("SendNumber%1").arg(i, 2, 10, QLatin1Char('0'));
    cg->addWidget(new QLabel(QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0'))), 4 + (i - 1) / 3,
                  ((i - 1) % 3) * 2, Qt::AlignRight);
    cg->addWidget(number(f), 4 + (i - 1) / 3, ((i - 1) % 3) * 2 + 1);
  }
  // A stretching row below the last used row keeps the fields packed at the top of the page.
  cg->setRowStretch(7, 1);
  pages()->addTab(custom, QStringLiteral("自定义字段"));

  // The free note below the detail pages.
  auto *memo = new QPlainTextEdit;
  memo->setObjectName(QStringLiteral("SendMemo"));
  memo->setTabChangesFocus(true);
  memo->setMaximumHeight(44);
  memo->setPlaceholderText(QStringLiteral("附注"));
  bind(memo, QStringLiteral("SendMemo"));
  pages()->setCornerWidget(nullptr);
  if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
    v->insertWidget(v->count() - 1, memo);

  addAction(QStringLiteral("btnSwap"), QStringLiteral("交换 &O"), true, [this] { btnSwapClick(); });
}

// Fills the sender block of a new record from the company data set, reloading the company first
// when it is not open. The sender's country is set to 中国, while province, city and the whole
// recipient block are left untouched.
void TfrmSend::FillDefaults() {
  TqyDataSet *c = frmDM->company();
  if (!c->isActive())
    frmDM->reloadCompany();
  cds()->setValue("SendJjComp", c->value("CoCnName"));
  cds()->setValue("SendJjPerson", c->value("CoCnContact"));
  cds()->setValue("SendJjMobile", c->value("CoCnPhone"));
  cds()->setValue("SendJjTel", c->value("CoTel"));
  cds()->setValue("SendJjAddress", c->value("CoCnAddress"));
  cds()->setValue("SendJjZip", c->value("CoZip"));
  cds()->setValue("SendJjCountry", QStringLiteral("中国"));
}

// Does nothing unless the record is being edited. Swaps each recipient field with the sender field
// at the same index through a temporary, e.g. SendSjComp with SendJjComp and SendSjCity with
// SendJjCity; a second press restores the original values.
void TfrmSend::btnSwapClick() {
  if (!isEditing())
    return;
  const QStringList &a = recipientFields(), &b = senderFields();
  for (int i = 0; i < a.size(); ++i) {
    const QVariant t = cds()->value(a[i]);
    cds()->setValue(a[i], cds()->value(b[i]));
    cds()->setValue(b[i], t);
  }
}

TqySearchDef TfrmSearchSend::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSearchSend");
  s.table = QStringLiteral("TSend");
  s.keyField = QStringLiteral("SendID");
  s.codeField = QStringLiteral("SendCode");
  s.dateField = QStringLiteral("SendDate");
  s.makerField = QStringLiteral("SendMaker");
  s.moduleClass = QStringLiteral("TfrmSend");
  s.gridID = 6;
  s.printIndex = 2;
  s.exportTitle = QStringLiteral("货物寄送记录查询结果");
  s.moduleDataSetNames = {TfrmSend::moduleDef().reportDataSet};
  s.scopeCode = QStringLiteral("O02Y02A1B10");
  // Each call appends one criterion in display order; the memo flag is true only for the remark.
  auto add = [&](const char *caption, const char *field, bool memo = false) {
    s.criteria.append({QString::fromUtf8(caption), QLatin1String(field), memo});
  };
  add("单据编号：", "SendCode");
  add("包裹货物：", "SendGoods");
  add("寄送单位：", "SendComp");
  add("单据号：", "SendNo");
  add("寄送类别：", "SendType");
  add("收件单位：", "SendSjComp");
  // last() is the criterion just appended, so the partner flag goes on the recipient unit alone;
  // the sender unit gets the same treatment below.
  s.criteria.last().partner = true;
  add("收件人：", "SendSjPerson");
  add("移动电话：", "SendSjMobile");
  add("联系固话：", "SendSjTel");
  add("收件地址：", "SendSjAddress");
  add("邮编：", "SendSjZip");
  add("收件国籍：", "SendSjCountry");
  add("省籍：", "SendSjProvince");
  add("市籍：", "SendSjCity");
  add("寄件单位：", "SendJjComp");
  s.criteria.last().partner = true;
  add("寄件人：", "SendJjPerson");
  add("移动电话：", "SendJjMobile");
  add("联系固话：", "SendJjTel");
  add("寄件地址：", "SendJjAddress");
  add("邮编：", "SendJjZip");
  add("寄件国籍：", "SendJjCountry");
  add("省籍：", "SendJjProvince");
  add("市籍：", "SendJjCity");
  add("备注：", "SendRemark", true);
  // The nine names go into the recipient and sender slots in list order, so index i still pairs
  // the same two fields.
  const QStringList r = TfrmSend::recipientFields(), j = TfrmSend::senderFields();
  s.recipient = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
  s.sender = {j[0], j[1], j[2], j[3], j[4], j[5], j[6], j[7], j[8]};
  return s;
}

TfrmSearchSend::TfrmSearchSend(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {}

// Each window is registered under the class name its definitions use (className, searchClass,
// moduleClass); the record, sample and print-list modules then register their own windows.
void registerOfficeWindows() {
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSend"), [](QWidget *p) { return new TfrmSend(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSearchSend"), [](QWidget *p) { return new TfrmSearchSend(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmStockList"), [](QWidget *p) { return new TfrmStockList(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSearchStockList"),
                                 [](QWidget *p) { return new TfrmSearchStockList(p); });
  registerOfficeRecordWindows();
  registerSampleWindows();
  registerPrintListWindows();
}
