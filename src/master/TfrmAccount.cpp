/*
 * Edits the account's settings in a tabbed dialog of check boxes, formula memos, one text line and
 * the goods code length, each keyed by its setting code. The add helpers and the constructor
 * register every widget in m_checks, m_memos or m_texts under that code. FormShow reads each code
 * from the stored configuration into its widget. btnOKClick checks the input and writes every code
 * back in one transaction. The constructor loads nothing, so the widgets show stored values only
 * after FormShow has run.
 */
#include "TfrmAccount.h"

#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

QCheckBox *TfrmAccount::addCheck(const QString &code, const QString &caption) {
  auto *c = new QCheckBox(caption, this);
  // The object name and the map key are both the setting code, which FormShow and btnOKClick use
  // to read and write the setting.
  c->setObjectName(code);
  m_checks.insert(code, c);
  return c;
}

QPlainTextEdit *TfrmAccount::addMemo(const QString &code) {
  auto *m = new QPlainTextEdit(this);
  m->setObjectName(code);
  // Tab moves the focus on instead of being typed into the formula.
  m->setTabChangesFocus(true);
  m->setMinimumHeight(70);
  m_memos.insert(code, m);
  return m;
}

TfrmAccount::TfrmAccount(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("帐套属性"));
  setObjectName(QStringLiteral("TfrmAccount"));
  auto *lay = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  lay->addWidget(m_tabs);

  // 全局设置
  auto *global = new QWidget;
  auto *g = new QVBoxLayout(global);
  g->addWidget(addCheck(QStringLiteral("S01QP002"), QStringLiteral("默认关闭导航栏")));
  auto *motiv = new QGroupBox(QStringLiteral("激励员"));
  auto *mv = new QFormLayout(motiv);
  mv->addRow(addCheck(QStringLiteral("S02Hl001"), QStringLiteral("是否显示激励员")));
  auto *phrase = new QLineEdit;
  phrase->setObjectName(QStringLiteral("S02Hl003"));
  m_texts.insert(QStringLiteral("S02Hl003"), phrase);
  mv->addRow(QStringLiteral("激励语："), phrase);
  g->addWidget(motiv);
  g->addWidget(addCheck(QStringLiteral("C01QP001"), QStringLiteral("允许随时修改往来名称")));
  g->addWidget(addCheck(QStringLiteral("C01QP002"), QStringLiteral("强制为往来分配专管操作员")));
  // Kept with the others, not shown.
  addCheck(QStringLiteral("F02QP001"), QStringLiteral("收支登记启用签名模式"))->hide();
  addCheck(QStringLiteral("S01QP001"), QStringLiteral("以“成套设备模式”运作"))->hide();
  g->addStretch();
  m_tabs->addTab(global, QStringLiteral("全局设置"));

  // 报价设置 and 合同设置 share one layout.
  auto docPage = [this](const QString &k) {
    auto *w = new QWidget;
    auto *f = new QVBoxLayout(w);
    f->addWidget(addCheck(k + QStringLiteral("QP001"), QStringLiteral("开启项目参数功能")));
    f->addWidget(addCheck(k + QStringLiteral("QP002"), QStringLiteral("开启项目构件功能")));
    f->addWidget(addCheck(k + QStringLiteral("QP007"), QStringLiteral("仅项目构件跟随折扣，否则为1")));
    f->addWidget(new QLabel(QStringLiteral("汇算项目单价公式：")));
    f->addWidget(addMemo(k + QStringLiteral("QP003")));
    f->addWidget(new QLabel(QStringLiteral("汇算元件合计金额公式：")));
    f->addWidget(addMemo(k + QStringLiteral("QP005")));
    return w;
  };
  m_tabs->addTab(docPage(QStringLiteral("Y01")), QStringLiteral("报价设置"));
  m_tabs->addTab(docPage(QStringLiteral("Y02")), QStringLiteral("合同设置"));

  // 商品设置
  auto *goods = new QWidget;
  auto *gf = new QVBoxLayout(goods);
  auto *lenRow = new QFormLayout;
  m_length = new QSpinBox;
  m_length->setObjectName(QStringLiteral("G01QP004"));
  // The box holds 0 to 30; FormShow raises the maximum for a larger stored value.
  m_length->setRange(0, 30);
  m_length->setMaximumWidth(90);
  lenRow->addRow(QStringLiteral("商品编号长度："), m_length);
  lenRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  gf->addLayout(lenRow);
  gf->addWidget(addCheck(QStringLiteral("G01QP001"), QStringLiteral("允许随时修改商品名称")));
  gf->addWidget(addCheck(QStringLiteral("G01QP002"), QStringLiteral("设置显示商品图片的模式(0-显示路径图片；1-显示数据库图片)")));
  gf->addWidget(addCheck(QStringLiteral("G01QP003"), QStringLiteral("设置路径商品图片模式下是否使用相对路径(0-采取；1-不采取)")));
  gf->addStretch();
  m_tabs->addTab(goods, QStringLiteral("商品设置"));

  auto *buttons = new QDialogButtonBox;
  auto *ok = buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  auto *cancel = buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  lay->addWidget(buttons);
  resize(560, 460);
}

void TfrmAccount::FormShow() {
  qyRunAction([&] {
    for (auto it = m_checks.constBegin(); it != m_checks.constEnd(); ++it)
      it.value()->setChecked(GetConfigBool(it.key()));
    for (auto it = m_memos.constBegin(); it != m_memos.constEnd(); ++it)
      it.value()->setPlainText(GetConfigText(it.key()));
    for (auto it = m_texts.constBegin(); it != m_texts.constEnd(); ++it)
      it.value()->setText(GetConfigText(it.key()));
    // A stored length beyond the box's range is shown and written back as
    // it is, not clipped to the range.
    const int length = GetConfigInt(QStringLiteral("G01QP004"));
    // Example: a stored 40 sets the maximum to 40 and shows 40; a stored 12 keeps the maximum at
    // 30.
    m_length->setMaximum(qMax(30, length));
    m_length->setValue(length);
  });
}

bool TfrmAccount::btnOKClick() {
  // A length under 5 is raised to 5 with a notice, and saving goes on with that value; for
  // example, 3 is stored as 5.
  if (m_length->value() < 5) {
    qyInfo(QStringLiteral("商品编号的长度不能低于5，系统将自动设置长度为5。"));
    m_length->setValue(5);
  }
  // The recalculation selects are spliced into statements: checked before
  // they are stored (and again before they run).
  for (auto it = m_memos.constBegin(); it != m_memos.constEnd(); ++it) {
    // An empty result means the text is accepted. The first rejected memo stops the save before
    // any transaction starts and gets the focus.
    const QString why = qySqlFragmentProblem(it.value()->toPlainText());
    if (!why.isEmpty()) {
      // The key's suffix picks the formula named in the message: QP003 is the unit price formula,
      // and any other is the component total.
      const bool unitPrice = it.key().endsWith(QLatin1String("QP003"));
      qyWarning(QStringLiteral("%1不是有效的表达式（%2），设置未保存。")
                    .arg(unitPrice ? QStringLiteral("汇算项目单价公式") : QStringLiteral("汇算元件合计金额公式"), why));
      it.value()->setFocus();
      return false;
    }
  }
  // Every setting in one transaction: all are stored, or none.
  TqyTransaction tx;
  QString err;
  bool ok = tx.begin(&err);
  // Each loop stops at the first failure; err then holds that failure's message, and the later
  // writes are skipped.
  for (auto it = m_checks.constBegin(); ok && it != m_checks.constEnd(); ++it)
    ok = SetConfigBool(it.key(), it.value()->isChecked(), &err);
  for (auto it = m_memos.constBegin(); ok && it != m_memos.constEnd(); ++it)
    ok = SetConfigText(it.key(), it.value()->toPlainText(), &err);
  for (auto it = m_texts.constBegin(); ok && it != m_texts.constEnd(); ++it)
    ok = SetConfigText(it.key(), it.value()->text(), &err);
  if (ok)
    ok = SetConfigInt(QStringLiteral("G01QP004"), m_length->value(), &err);
  // The commit is tried only when every write succeeded; after any failed write, all of them are
  // rolled back.
  if (ok)
    ok = tx.commit(&err);
  else
    tx.rollback();
  if (!ok) {
    // With no error text, the base message is shown alone.
    qyError(err.isEmpty() ? QStringLiteral("保存设置失败，设置未做任何修改。")
                          : QStringLiteral("保存设置失败，设置未做任何修改。\n") + err);
    return false;
  }
  // The dialog closes only after a successful commit; on any failure it stays open.
  accept();
  return true;
}
