/*
 * Builds and runs the partner search window: a toolbar with the name box, the two kind buttons and
 * close, a grid over cdsClient on the left, and read-only detail tabs on the right bound through
 * binder to the same data set, so the details follow the grid's current row. open() keeps one
 * instance in a function-local QPointer and prefers the window the module registry hands back.
 * rgKindClick rebuilds the TqyPagedList for the chosen kind and empties the grid, and
 * btnSearchClick runs that list's Find with the box's text and shows the row count. The
 * constructor calls rgKindClick last, so m_search exists before any search can run.
 */
#include "TfrmMergeClientOrSupplier.h"

#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"
#include "qyGrid.h"
#include "qyToolButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A function-local static, created on first use; being a QPointer, it turns null once the window
// is deleted, so open() can tell a live window from a closed one.
QPointer<TfrmMergeClientOrSupplier> &openTab() {
  static QPointer<TfrmMergeClientOrSupplier> p;
  return p;
}

// Read-only boxes of the details, two pairs to a row.
void addDetails(QWidget *page, TqyBinder *binder, const QList<QPair<QString, QString>> &fields) {
  // The layout is installed on `page`; the constructor later casts basic->layout() back to
  // QGridLayout to add the memo under these boxes.
  auto *g = new QGridLayout(page);
  g->setContentsMargins(8, 8, 8, 8);
  g->setVerticalSpacing(6);
  g->setColumnStretch(1, 1);
  g->setColumnStretch(3, 1);
  // i counts the fields: row i/2, caption in column (i%2)*2 and box right of it. For example the
  // fifth field (i=4) goes to row 2, columns 0 and 1, and the sixth (i=5) to row 2, columns 2 and
  // 3.
  int i = 0;
  for (const auto &f : fields) {
    auto *l = new QLabel(f.first);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *e = new QLineEdit;
    e->setObjectName(f.second);
    e->setReadOnly(true);
    g->addWidget(l, i / 2, (i % 2) * 2);
    g->addWidget(e, i / 2, (i % 2) * 2 + 1);
    binder->bind(e, f.second);
    ++i;
  }
  // A stretching row below the last used one keeps the boxes at the top. With the 22 basic fields
  // rows 0 to 10 are used and (22+1)/2+1 = 12 stretches, which leaves row 11 free for the memo;
  // with 18 custom fields the stretch falls on row 10.
  g->setRowStretch((i + 1) / 2 + 1, 1);
}
} // namespace

// A window of this class from the registry is remembered and returned; any other result falls back
// to a window of its own, made once and reused while it lives.
TfrmMergeClientOrSupplier *TfrmMergeClientOrSupplier::open() {
  // The main window docks it as its tab "合并往来" when it runs.
  if (auto *w = qobject_cast<TfrmMergeClientOrSupplier *>(TqyModuleRegistry::open(QStringLiteral("TfrmMergeClientOrSupplier")))) {
    openTab() = w;
    return w;
  }
  // Null on the first call and again after the earlier window was closed and deleted.
  if (!openTab()) {
    openTab() = new TfrmMergeClientOrSupplier;
    openTab()->resize(1100, 620);
  }
  openTab()->show();
  openTab()->raise();
  openTab()->activateWindow();
  return openTab();
}

TfrmMergeClientOrSupplier::TfrmMergeClientOrSupplier(QWidget *parent) : QWidget(parent), m_kind(QStringLiteral("客户")) {
  setObjectName(QStringLiteral("TfrmMergeClientOrSupplier"));
  setWindowTitle(QStringLiteral("合并往来资料"));
  // Closing deletes the window, which nulls the pointer in openTab() and runs the destructor that
  // frees m_search.
  setAttribute(Qt::WA_DeleteOnClose);
  // Both kinds read through this one data set; only the paged list built in rgKindClick changes
  // with the kind.
  cdsClient = new TqyDataSet(this);
  cdsClient->setTableName(QStringLiteral("TClient"));
  binder = new TqyBinder(cdsClient, this);

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  bar->addWidget(new QLabel(QStringLiteral("往来名称：")));
  edtSearch = new QLineEdit;
  edtSearch->setMinimumWidth(220);
  bar->addWidget(edtSearch);
  btnSearch = new QPushButton(QStringLiteral("查询 &F"));
  bar->addWidget(btnSearch);
  auto *kindBox = new QGroupBox(QStringLiteral("合并对象"));
  auto *kl = new QHBoxLayout(kindBox);
  kl->setContentsMargins(8, 2, 8, 2);
  rbClient = new QRadioButton(QStringLiteral("对客户进行合并"));
  rbSupplier = new QRadioButton(QStringLiteral("对供应商进行合并"));
  rbClient->setChecked(true);
  // A QButtonGroup is exclusive by default, so exactly one of the two kinds stays checked.
  auto *group = new QButtonGroup(this);
  group->addButton(rbClient);
  group->addButton(rbSupplier);
  kl->addWidget(rbClient);
  kl->addWidget(rbSupplier);
  bar->addSpacing(12);
  bar->addWidget(kindBox);
  bar->addStretch();
  btnClose = new QPushButton(QStringLiteral("关闭 &C"));
  bar->addWidget(btnClose);

  auto *split = new QSplitter(Qt::Horizontal);
  auto *left = new QWidget;
  auto *lv = new QVBoxLayout(left);
  lv->setContentsMargins(4, 4, 4, 4);
  grdClient = new TqyDBGrid;
  grdClient->setDataSet(cdsClient);
  lv->addWidget(grdClient, 1);
  lblCount = new QLabel;
  lv->addWidget(lblCount);
  split->addWidget(left);

  pgcDetail = new QTabWidget;
  auto *basic = new QWidget;
  addDetails(basic, binder,
             {{QStringLiteral("往来类别⊕："), QStringLiteral("TypeName")},
              {QStringLiteral("往来编号⊕："), QStringLiteral("ClientCode")},
              {QStringLiteral("往来名称⊕："), QStringLiteral("ClientName")},
              {QStringLiteral("往来简称："), QStringLiteral("ClientAbbr")},
              {QStringLiteral("往来等级："), QStringLiteral("ClientGrade")},
              {QStringLiteral("企业法人："), QStringLiteral("ClientLegal")},
              {QStringLiteral("主要联系人："), QStringLiteral("ClientContact")},
              {QStringLiteral("联系人电话："), QStringLiteral("ClientContactMP")},
              {QStringLiteral("企业电话："), QStringLiteral("ClientTel")},
              {QStringLiteral("传真号码："), QStringLiteral("ClientFax")},
              {QStringLiteral("电子邮箱："), QStringLiteral("ClientEmail")},
              {QStringLiteral("财务首席："), QStringLiteral("ClientCFO")},
              {QStringLiteral("财务电话："), QStringLiteral("ClientCFOTel")},
              {QStringLiteral("财务手机："), QStringLiteral("ClientCFOMP")},
              {QStringLiteral("联系地址："), QStringLiteral("ClientAddress")},
              {QStringLiteral("邮政编码："), QStringLiteral("ClientZip")},
              {QStringLiteral("开户银行："), QStringLiteral("ClientBank")},
              {QStringLiteral("银行账号："), QStringLiteral("ClientZh")},
              {QStringLiteral("税务编号："), QStringLiteral("ClientTax")},
              {QStringLiteral("分管部门："), QStringLiteral("ClientAdminDept")},
              {QStringLiteral("专管操作员："), QStringLiteral("ClientSalesman")},
              {QStringLiteral("交易货币："), QStringLiteral("ClientCurrency")}});
  auto *memo = new QPlainTextEdit;
  memo->setReadOnly(true);
  memo->setMaximumHeight(90);
  binder->bind(memo, QStringLiteral("ClientMemo"));
  // Row 11 across all four columns is the first row left free after the 22 basic fields (rows 0 to
  // 10).
  static_cast<QGridLayout *>(basic->layout())->addWidget(memo, 11, 0, 1, 4);
  pgcDetail->addTab(basic, QStringLiteral("基本信息"));
  auto *custom = new QWidget;
  QList<QPair<QString, QString>> cf;
  // Twelve text fields, then six number fields, numbered with two digits: i=3 gives the caption
  // "文本03：" bound to ClientText03.
  for (int i = 1; i <= 12; ++i)
    cf << qMakePair(QStringLiteral("文本%1：").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("ClientText%1").arg(i, 2, 10, QLatin1Char('0')));
  for (int i = 1; i <= 6; ++i)
    cf << qMakePair(QStringLiteral("数量%1：").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("ClientNumber%1").arg(i, 2, 10, QLatin1Char('0')));
  addDetails(custom, binder, cf);
  pgcDetail->addTab(custom, QStringLiteral("自定义字段"));
  split->addWidget(pgcDetail);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  main->addWidget(split, 1);

  connect(btnSearch, &QPushButton::clicked, this, &TfrmMergeClientOrSupplier::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmMergeClientOrSupplier::btnSearchClick);
  connect(rbClient, &QRadioButton::clicked, this, &TfrmMergeClientOrSupplier::rgKindClick);
  connect(rbSupplier, &QRadioButton::clicked, this, &TfrmMergeClientOrSupplier::rgKindClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmMergeClientOrSupplier::btnCloseClick);
  // Run once here so m_kind, m_search and the grid layout are set before the first search.
  rgKindClick();
}

// m_search is created with new in rgKindClick and deleted here by hand; deleting nullptr does
// nothing.
TfrmMergeClientOrSupplier::~TfrmMergeClientOrSupplier() { delete m_search; }

void TfrmMergeClientOrSupplier::rgKindClick() {
  m_kind = rbSupplier->isChecked() ? QStringLiteral("供应商") : QStringLiteral("客户");
  // The old list goes before a new one is built over the same cdsClient; closing the data set and
  // clearing the count leaves an empty grid until the next search.
  delete m_search;
  m_search = new TqyPagedList(cdsClient, TqyPagedList::partners(m_kind));
  cdsClient->close();
  lblCount->clear();
  // Layout 10 for suppliers, 9 for clients.
  qyRunAction([this] { qyDrawDBGridEh(grdClient, m_kind == QStringLiteral("供应商") ? 10 : 9); });
}

void TfrmMergeClientOrSupplier::btnSearchClick() {
  // The count is written only when Find succeeded; after a failure the label keeps what it had.
  if (qyRunAction([this] { m_search->Find(edtSearch->text()); }))
    lblCount->setText(QStringLiteral("记录总数：") + QString::number(cdsClient->recordCount()) + QStringLiteral(" 条"));
}

// setChecked does not emit clicked, so rgKindClick is called by hand to switch to clients.
void TfrmMergeClientOrSupplier::searchFor(const QString &text) {
  rbClient->setChecked(true);
  rgKindClick();
  edtSearch->setText(text);
  btnSearchClick();
}

void TfrmMergeClientOrSupplier::btnCloseClick() { close(); }
