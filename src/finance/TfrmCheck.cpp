/*
 * Defines the window for check print records and the search window over the same TCheck table.
 * moduleDef and searchDef describe the fields, dictionaries, listing and criteria to the generic
 * module and search bases. The constructor adds its own widgets for the amount, the amount in
 * words, the password and both parties, laid out in one tab with a memo below. While editing, a
 * change of the amount rewrites the words, and entering or picking a party fills that party's
 * empty bank and account from an exactly matching partner. The search window fills bank and
 * account when the typed name matches one partner.
 */
#include "TfrmCheck.h"

#include "TfrmChooseBankForPayAndRec.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyClientNames.h"
#include "qyCnMoney.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace {
// Prefix given to standardCodes and joined with suffixes for the dictionary and search scope
// codes.
const QString kModule = QStringLiteral("O03Y03A1");

// Both lists keep the same order (company, account, bank, country, province, city), so code can
// index either alike: index 1 is the account and index 2 the bank.
const QStringList kPayer{"PjFkComp", "PjFkZh", "PjFkBank", "PjFkCountry", "PjFkProvince", "PjFkCity"};
const QStringList kPayee{"PjSkComp", "PjSkZh", "PjSkBank", "PjSkCountry", "PjSkProvince", "PjSkCity"};

// Runs `fn` each time `w` gets the focus.
class OnEntry : public QObject {
public:
  // The filter is parented to the widget, so it goes with it. It never consumes the event, so
  // focus handling continues as usual.
  OnEntry(QWidget *w, std::function<void()> fn) : QObject(w), m_fn(std::move(fn)) { w->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::FocusIn)
      m_fn();
    return false;
  }

private:
  std::function<void()> m_fn;
};

// Bank and account of the partner named exactly `name` (empty when there is
// no such partner, or several).
QPair<QString, QString> partnerBank(const QString &name) {
  // A second matching row makes the answer empty, so an ambiguous name fills nothing. One match
  // gives {ClientBank, ClientZh}; zero or two matches give empty strings.
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select ClientBank, ClientZh from TClient where ClientName=?"), {name});
  if (!q.next())
    return {};
  const QPair<QString, QString> r{q.value(0).toString(), q.value(1).toString()};
  return q.next() ? QPair<QString, QString>() : r;
}
} // namespace

TqyModuleDef TfrmCheck::moduleDef() {
  TqyModuleDef s;
  s.className = QStringLiteral("TfrmCheck");
  s.title = QStringLiteral("票据打印资料管理");
  s.table = QStringLiteral("TCheck");
  s.codeField = QStringLiteral("PjACode");
  s.dateField = QStringLiteral("PjDate");
  s.makerField = QStringLiteral("PjMaker");
  s.auditorField = QStringLiteral("PjAuditor");
  s.auditDateField = QStringLiteral("PjAuditDate");
  s.gridID = 20;
  s.printIndex = 9;
  s.numberRule = 6;
  const QString &m = kModule;
  s.standardCodes(m);
  s.codeCopy.clear(); // 复制 is checked by the 新建 it performs
  // The list shows only records made by the bound maker, newest date first and, within a date, the
  // highest id first.
  s.listSql = QStringLiteral("select * from TCheck where PjMaker = ? order by PjDate desc, PjID desc");
  s.required = {"PjSCode", "PjType", "PjFkComp", "PjSkComp"};
  s.requiredMessage = QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！");
  // PjCnMoney is among the locked fields because amountChanged writes it from the amount.
  s.locked = {"PjACode", "PjDate", "PjMaker", "PjAuditor", "PjAuditDate", "PjCnMoney"};
  // A copy carries the descriptive fields and all six fields of each party; codes, dates, amounts
  // and audit fields start fresh.
  s.copyFields = QStringList{"PjType", "PjUse", "PjAccessMethods", "PjRemark", "PjWFSubjects", "PjCurrency",
                             "PjDFSubjects", "PjPassword", "PjResult"} +
                 kPayer + kPayee;
  s.tipsType = QStringLiteral("Check");
  s.exportTitle = QStringLiteral("票据明细表");
  s.reportDataSet = QStringLiteral("票据列表");
  using D = TqyModuleDictionary;
  // Each entry pairs a form name with a dictionary and a code made of kModule plus a suffix. 对方科目
  // reuses the 会计科目 dictionary under its own code.
  s.dictionaries = {D::bracketed(QStringLiteral("票据类别"), QStringLiteral("票据类别"), m + "B07"),
                    D::bracketed(QStringLiteral("存取方式"), QStringLiteral("存取方式"), m + "B08"),
                    D::bracketed(QStringLiteral("会计科目"), QStringLiteral("会计科目"), m + "B09"),
                    D::bracketed(QStringLiteral("对方科目"), QStringLiteral("会计科目"), m + "B10"),
                    D::bracketed(QStringLiteral("处理结果"), QStringLiteral("票据结果"), m + "B11")};
  s.searchClass = QStringLiteral("TfrmSearchCheck");
  return s;
}

// The combo is editable but never inserts typed names into its list. Both entering the box and
// choosing an entry run CompleteParty for its side.
QComboBox *TfrmCheck::partyBox(const QString &field, bool payer) {
  auto *c = new QComboBox;
  c->setObjectName(field);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  bind(c, field);
  new OnEntry(c, [this, payer] { CompleteParty(payer); });
  connect(c, &QComboBox::activated, this, [this, payer] { CompleteParty(payer); });
  return c;
}

// The bound widgets are made before the form pages so that formPage can place them, and
// StateChanged runs last to set the account actions for the initial state.
TfrmCheck::TfrmCheck(QWidget *parent) : TfrmModule(moduleDef(), parent) {
  using F = TqyFormField;
  m_payer = partyBox(QStringLiteral("PjFkComp"), true);
  m_payee = partyBox(QStringLiteral("PjSkComp"), false);
  m_amount = new QLineEdit;
  m_amount->setObjectName(QStringLiteral("PjMoney"));
  m_amount->setAlignment(Qt::AlignRight);
  // Accepts an optional minus and at most two decimals: -12.5 and 300.25 can be typed, 1.234
  // cannot.
  m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]{0,2}")), m_amount));
  bind(m_amount, QStringLiteral("PjMoney"));
  m_capitals = new QLineEdit;
  m_capitals->setObjectName(QStringLiteral("PjCnMoney"));
  bind(m_capitals, QStringLiteral("PjCnMoney"));
  m_password = new QLineEdit;
  m_password->setObjectName(QStringLiteral("PjPassword"));
  m_password->setEchoMode(QLineEdit::Password);
  bind(m_password, QStringLiteral("PjPassword"));
  m_payerAccount = new QLineEdit;
  m_payerAccount->setObjectName(QStringLiteral("PjFkZh"));
  bind(m_payerAccount, QStringLiteral("PjFkZh"));
  // The company's own accounts offered for the payer's account.
  qyAttachBankChooser(m_payerAccount, [this](const QVariantMap &v) {
    // In browse state a choice is ignored; in edit state it overwrites the payer's company, bank
    // and account together.
    if (!isEditing())
      return;
    cds()->setValue(QStringLiteral("PjFkComp"), v.value(QStringLiteral("BaBankAccount")));
    cds()->setValue(QStringLiteral("PjFkBank"), v.value(QStringLiteral("BaBankName")));
    cds()->setValue(QStringLiteral("PjFkZh"), v.value(QStringLiteral("BaBankNo")));
  });
  // Any change of PjMoney in the data set, matched by name without regard to case, recomputes the
  // words.
  connect(cds(), &TqyDataSet::fieldChanged, this, [this](int col) {
    if (cds()->fieldName(col).compare(QLatin1String("PjMoney"), Qt::CaseInsensitive) == 0)
      amountChanged();
  });

  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(formPage({
      {QStringLiteral("单据编码："), QStringLiteral("PjACode")},
      {QStringLiteral("原始编码："), QStringLiteral("PjSCode")},
      {QStringLiteral("票据类别："), QStringLiteral("PjType"), F::Dictionary, QStringLiteral("票据类别")},
      {QStringLiteral("制单日期："), QStringLiteral("PjDate"), F::Date},
      {QStringLiteral("委托日期："), QStringLiteral("PjEntrustDate"), F::Date},
      {QStringLiteral("受理日期："), QStringLiteral("PjAcceptedDate"), F::Date},
      {QStringLiteral("存取方式："), QStringLiteral("PjAccessMethods"), F::Dictionary, QStringLiteral("存取方式")},
      {QStringLiteral("制单人："), QStringLiteral("PjMaker")},
      {QStringLiteral("小写金额："), QStringLiteral("PjMoney"), F::Text, {}, 1, m_amount},
      {QStringLiteral("大写金额："), QStringLiteral("PjCnMoney"), F::Text, {}, 2, m_capitals},
      {QStringLiteral("币　　别："), QStringLiteral("PjCurrency"), F::Dictionary, QStringLiteral("交易货币")},
      {QStringLiteral("会计科目："), QStringLiteral("PjWFSubjects"), F::Dictionary, QStringLiteral("会计科目")},
      {QStringLiteral("对方科目："), QStringLiteral("PjDFSubjects"), F::Dictionary, QStringLiteral("会计科目")},
      {QStringLiteral("款项用途："), QStringLiteral("PjUse")},
      {QStringLiteral("票据密码："), QStringLiteral("PjPassword"), F::Text, {}, 1, m_password},
      {QStringLiteral("处理结果："), QStringLiteral("PjResult"), F::Dictionary, QStringLiteral("票据结果")},
      {QStringLiteral("备　　注："), QStringLiteral("PjRemark")},
      {QStringLiteral("审核人："), QStringLiteral("PjAuditor")},
      {QStringLiteral("审核日期："), QStringLiteral("PjAuditDate"), F::Date},
  }));
  // Builds one party's group box over kPayer or kPayee. Only the payer passes its own account
  // widget, the one carrying the bank chooser; the payee passes nullptr.
  auto side = [&](const QString &title, const QStringList &f, const QString &who, QComboBox *name, QLineEdit *account) {
    auto *box = new QGroupBox(title);
    auto *bv = new QVBoxLayout(box);
    bv->setContentsMargins(2, 2, 2, 2);
    bv->addWidget(formPage({{who + QStringLiteral("单位："), f[0], F::Text, {}, 2, name},
                            {who + QStringLiteral("账号："), f[1], F::Text, {}, 1, account},
                            {who + QStringLiteral("银行："), f[2]},
                            {who + QStringLiteral("国籍："), f[3]},
                            {QStringLiteral("省籍："), f[4]},
                            {QStringLiteral("市籍："), f[5]}},
                           2));
    return box;
  };
  auto *sides = new QHBoxLayout;
  sides->addWidget(side(QStringLiteral("付款方"), kPayer, QStringLiteral("付款"), m_payer, m_payerAccount));
  sides->addWidget(side(QStringLiteral("收款方"), kPayee, QStringLiteral("收款"), m_payee, nullptr));
  v->addLayout(sides);
  pages()->addTab(page, QStringLiteral("票据打印"));
  // The memo is built and bound by a lambda called in place, then placed below the pages.
  addBodyWidget([this] {
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("PjMemo"));
    memo->setPlaceholderText(QStringLiteral("附注"));
    memo->setMaximumHeight(60);
    memo->setTabChangesFocus(true); // Tab goes on, as from every other box
    bind(memo, QStringLiteral("PjMemo"));
    return memo;
  }(), 0);
  StateChanged();
}

void TfrmCheck::amountChanged() {
  // The words follow the amount only while the paper is edited; a stored
  // paper keeps the words it was saved with.
  if (!isEditing() || cds()->isEmpty())
    return;
  const QVariant v = cds()->value(QStringLiteral("PjMoney"));
  const double amount = v.toDouble();
  // Only a positive, non-null amount gets words; zero, negative or empty amounts clear PjCnMoney,
  // so -5 leaves it empty.
  cds()->setValue(QStringLiteral("PjCnMoney"), !v.isNull() && amount > 0 ? FloatToCnMoney(amount) : QString());
}

// The actions on the payer's account box are shown only in edit state.
void TfrmCheck::StateChanged() {
  for (QAction *a : m_payerAccount->actions())
    a->setVisible(isEditState());
}

// m_completing blocks a nested call while one completion runs. A completion needs edit state and a
// non-blank name. Bank and account are taken from an exactly matching partner and written only
// into fields still empty, so values already entered are kept.
void TfrmCheck::CompleteParty(bool payer) {
  QComboBox *box = payer ? m_payer : m_payee;
  if (m_completing || !isEditing() || box->currentText().trimmed().isEmpty())
    return;
  m_completing = true;
  qyRunAction([&] {
    CompleteClientName(box);
    const QPair<QString, QString> bank = partnerBank(box->currentText());
    const QStringList &f = payer ? kPayer : kPayee;
    if (!bank.first.isEmpty() && cds()->text(f[2]).isEmpty())
      cds()->setValue(f[2], bank.first);
    if (!bank.second.isEmpty() && cds()->text(f[1]).isEmpty())
      cds()->setValue(f[1], bank.second);
  });
  m_completing = false;
}

TqySearchDef TfrmSearchCheck::searchDef() {
  TqySearchDef s;
  s.className = QStringLiteral("TfrmSearchCheck");
  s.table = QStringLiteral("TCheck");
  s.keyField = QStringLiteral("PjID");
  s.codeField = QStringLiteral("PjACode");
  s.dateField = QStringLiteral("PjDate");
  s.makerField = QStringLiteral("PjMaker");
  s.moduleClass = QStringLiteral("TfrmCheck");
  s.gridID = 20;
  s.printIndex = 9;
  s.exportTitle = QStringLiteral("票据打印记录查询结果");
  s.dataSetName = QStringLiteral("票据列表");
  s.scopeCode = kModule + QStringLiteral("B12");
  // The password column is kept out of the search results.
  s.hiddenFields = {QStringLiteral("PjPassword")};
  s.findAndViewCaptions();
  // The boxes of the register's dictionaries offer their names; the payer's
  // bank the company's banks, the payee's the banks already written.
  using C = TqySearchCriterion;
  s.addCriterion(QStringLiteral("单据编码："), QStringLiteral("PjACode"));
  s.addCriterion(QStringLiteral("原始编码："), QStringLiteral("PjSCode"));
  s.addCriterion(QStringLiteral("票据类别："), QStringLiteral("PjType"), C::Dictionary, QStringLiteral("票据类别"));
  s.addCriterion(QStringLiteral("处理结果："), QStringLiteral("PjResult"), C::Dictionary, QStringLiteral("票据结果"));
  s.addCriterion(QStringLiteral("小写金额："), QStringLiteral("PjMoney")).number = true;
  // The payer's and the payee's boxes each on a row of their own.
  s.addCriterion(QStringLiteral("付款单位："), QStringLiteral("PjFkComp")).startsRow = true;
  s.addCriterion(QStringLiteral("付款账号："), QStringLiteral("PjFkZh"));
  s.addCriterion(QStringLiteral("付款银行："), QStringLiteral("PjFkBank"), C::Distinct, QStringLiteral("TBankAccount.BaBankName"));
  s.addCriterion(QStringLiteral("收款单位："), QStringLiteral("PjSkComp")).startsRow = true;
  s.addCriterion(QStringLiteral("收款账号："), QStringLiteral("PjSkZh"));
  s.addCriterion(QStringLiteral("收款银行："), QStringLiteral("PjSkBank"), C::Distinct, QStringLiteral("TCheck.PjSkBank"));
  return s;
}

// Only user edits (textEdited) trigger PartyChanged, so the texts it sets itself start no further
// lookup.
TfrmSearchCheck::TfrmSearchCheck(QWidget *parent) : TfrmSearchRecord(searchDef(), parent) {
  for (bool payer : {true, false})
    connect(criterion(payer ? QStringLiteral("PjFkComp") : QStringLiteral("PjSkComp")), &QLineEdit::textEdited, this,
            [this, payer] { PartyChanged(payer); });
}

// Looks up names like the typed text. With exactly one match, its full name replaces the typed
// text and its bank and account fill their boxes. Any other outcome clears bank and account but
// leaves the name: empty text, no match, several matches, or no row for the name.
void TfrmSearchCheck::PartyChanged(bool payer) {
  QLineEdit *name = criterion(payer ? QStringLiteral("PjFkComp") : QStringLiteral("PjSkComp"));
  QLineEdit *account = criterion(payer ? QStringLiteral("PjFkZh") : QStringLiteral("PjSkZh"));
  QLineEdit *bank = criterion(payer ? QStringLiteral("PjFkBank") : QStringLiteral("PjSkBank"));
  qyRunAction([&] {
    const QStringList names = name->text().isEmpty() ? QStringList() : qyClientNamesLike(name->text());
    if (names.size() == 1) {
      TqyQuery q;
      q.execOrThrow(QStringLiteral("select ClientName, ClientBank, ClientZh from TClient where ClientName=?"), {names.first()});
      if (q.next()) {
        name->setText(q.value(0).toString());
        bank->setText(q.value(1).toString());
        account->setText(q.value(2).toString());
        return;
      }
    }
    bank->clear();
    account->clear();
  });
}
