/*
 * Shows contract warnings (TPactWarning) on three pages: a detail form, the queue of open warnings
 * and a query page. Both lists are TqyDataSets joined to TQuo so that visibleTo can limit rows by
 * the contract's flag, its maker and the operator's rights. Scrolling either list reloads m_detail
 * with the current PwID, and the read-only form is fed through m_binder. The queue opens once, on
 * the first show, for the current day. The query page builds its SQL from the typed criteria, with
 * placeholders and a parameter list appended in matching order.
 */
#include "TfrmPactWarning.h"

#include "TfrmDM.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "qyToolButtons.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialect.h"
#include "TfrmSearchRecord.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyGrid.h"
#include "qyQuoModel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The join to TQuo gives the alias c used by visibleTo and the other conditions.
const char *kColumns = "select w.* from TPactWarning as w join TQuo as c on c.QuoACode=w.QuoACode";
} // namespace

// Also the order of the criteria boxes. buildQuery pairs entry k with captions[k].
const QStringList &TfrmPactWarning::textFields() {
  static const QStringList f{"PwACode", "QuoACode", "PwType", "PwTitle", "PwDept", "PwDeptMen", "PwProcess", "PwMaker"};
  return f;
}

// Appends conditions and pushes their parameters in the order of the "?" marks. Example: with a
// department and the B04 check true, the text is " and c.QuoFlag=? and (w.PwOverAll=… or
// w.PwDeptMen=? or w.PwDept=? or c.QuoMaker=?)" with the parameters [flag, name, dept, name].
QString TfrmPactWarning::visibleTo(QVariantList *params) {
  const TqyDialect &d = frmDM->dialect();
  const QString name = frmDM->op.OperatorName, dept = frmDM->op.OperatorDept;
  QString sql = QStringLiteral(" and c.QuoFlag=?");
  *params << TqyQuoKindInfo::of(TqyQuoKind::Pact).flag;
  if (!qyCheckAuthority(QStringLiteral("Y02Y02A4B05"), false))
    return sql; // every contract
  // Boolean values are inlined through the dialect's literal, not bound as parameters.
  sql += QStringLiteral(" and (w.PwOverAll=%1 or w.PwDeptMen=?").arg(d.boolLiteral(true));
  *params << name;
  if (!dept.isEmpty()) {
    sql += QStringLiteral(" or w.PwDept=?");
    *params << dept;
  }
  // The contracts of the operator's contract search scope.
  if (!qyCheckAuthority(QStringLiteral("Y02Y02A4B04"), false)) {
    sql += QStringLiteral(" or c.QuoMaker in (select OperatorName from DicOperator where OperatorType=? and OperatorDept=?)");
    *params << QStringLiteral("操作员") << dept;
  } else {
    sql += QStringLiteral(" or c.QuoMaker=?");
    *params << name;
  }
  return sql + QLatin1Char(')');
}

// Open warnings valid on today: unfinished (null or false), with a missing start or end date
// counting as unbounded. today is bound twice, once for each date condition.
QString TfrmPactWarning::queueSql(const QDate &today, QVariantList *params) {
  const TqyDialect &d = frmDM->dialect();
  QString sql = QString::fromLatin1(kColumns) + QStringLiteral(" where (w.PwFinish is null or w.PwFinish=%1)").arg(d.boolLiteral(false));
  sql += QStringLiteral(" and (w.PwBDate is null or w.PwBDate<=?) and (w.PwEDate is null or w.PwEDate>=?)");
  *params << today << today;
  sql += visibleTo(params);
  // The nearest end first; open-ended ones after those with an end.
  return sql + QStringLiteral(" order by case when w.PwEDate is null then 1 else 0 end, w.PwEDate, w.PwID");
}

QString TfrmPactWarning::querySql(const Criteria &c, QVariantList *params) {
  const TqyDialect &d = frmDM->dialect();
  QString sql = QString::fromLatin1(kColumns) + QStringLiteral(" where 1=1");
  for (const QString &f : textFields()) {
    // A blank or whitespace-only box adds no condition. Otherwise the trimmed text is matched with
    // LIKE through TfrmSearchRecord's pattern and escape.
    const QString t = c.texts.value(f).trimmed();
    if (t.isEmpty())
      continue;
    sql += QStringLiteral(" and w.%1 %2 ?%3").arg(f, d.likeOp(), TfrmSearchRecord::likeEscape());
    *params << TfrmSearchRecord::literalPattern(t);
  }
  // Valid at some day of the range: begins before its end and ends after its start.
  if (c.to.isValid()) {
    sql += QStringLiteral(" and (w.PwBDate is null or w.PwBDate<=?)");
    *params << c.to;
  }
  if (c.from.isValid()) {
    sql += QStringLiteral(" and (w.PwEDate is null or w.PwEDate>=?)");
    *params << c.from;
  }
  // Partially checked adds nothing. Unchecked also accepts null, so a warning whose flag was never
  // set counts as "no".
  auto flag = [&](const char *field, Qt::CheckState s) {
    if (s == Qt::Checked)
      sql += QStringLiteral(" and w.%1=%2").arg(QLatin1String(field), d.boolLiteral(true));
    else if (s == Qt::Unchecked)
      sql += QStringLiteral(" and (w.%1 is null or w.%1=%2)").arg(QLatin1String(field), d.boolLiteral(false));
  };
  flag("PwOverAll", c.overall);
  flag("PwFinish", c.finished);
  // Rights are applied after the criteria, so their parameters follow the criteria parameters in
  // the list.
  sql += visibleTo(params);
  return sql + QStringLiteral(" order by w.PwID");
}

TfrmPactWarning::TfrmPactWarning(QWidget *parent)
    : QDialog(parent), m_queue(new TqyDataSet(qyPactWarningName(), this)), m_found(new TqyDataSet(this)),
      m_detail(new TqyDataSet(this)) {
  setObjectName(QStringLiteral("TfrmPactWarning"));
  setWindowTitle(QStringLiteral("合同预警"));
  resize(900, 560);
  // The queue data set is published under qyPactWarningName() for the registry.
  TqyDataSetRegistry::global().publish(this, m_queue);
  auto *v = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("pgcWarning"));
  m_pages->addTab(buildDetail(), QStringLiteral("详情"));
  m_queueGrid = new TqyDBGrid;
  m_queueGrid->setObjectName(QStringLiteral("dbgrdQueue"));
  m_queueGrid->setDataSet(m_queue);
  m_pages->addTab(m_queueGrid, QStringLiteral("队列"));
  m_pages->addTab(buildQuery(), QStringLiteral("查询"));
  v->addWidget(m_pages);
  // m_foundGrid exists only after buildQuery has run, so this must come after the query page is
  // added.
  qyRunAction([&] {
    qyDrawDBGridEh(m_queueGrid, 33);
    qyDrawDBGridEh(m_foundGrid, 33);
  });
  for (TqyDBGrid *g : {m_queueGrid, m_foundGrid})
    g->setEditable(false);
  connect(m_queue, &TqyDataSet::afterScroll, this, [this] { showDetail(m_queue); });
  connect(m_found, &TqyDataSet::afterScroll, this, [this] { showDetail(m_found); });
  for (auto [grid, ds] : {std::pair{m_queueGrid, m_queue}, std::pair{m_foundGrid, m_found}})
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, ds = ds] {
      showDetail(ds);
      m_pages->setCurrentIndex(0);
    });
  // A double-click on the page tabs closes the window.
  m_pages->tabBar()->installEventFilter(this);
  // The window opens on the queue page, index 1.
  m_pages->setCurrentIndex(1);
}

QWidget *TfrmPactWarning::buildDetail() {
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  auto *bar = new QToolBar(w);
  QToolButton *close = qyBarButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  close->setObjectName(QStringLiteral("btnClose"));
  connect(close, &QToolButton::clicked, this, &TfrmPactWarning::btnCloseClick);
  v->addWidget(bar);
  m_binder = new TqyBinder(m_detail, this);
  auto *g = new QGridLayout;
  int i = 0;
  // Three fields per grid row, each taking a label column and a field column. A span of 2 uses two
  // slots and three grid columns. Example: PwTitle at slot 6 sits at row 2, columns 1 to 3, and
  // PwFinish then falls at slot 8, row 2, column 4.
  auto place = [&](const QString &caption, QWidget *field, const QString &name, int span = 1) {
    field->setObjectName(name);
    m_binder->bind(field, name);
    const int row = i / 3, col = (i % 3) * 2;
    // Check boxes carry their own text, so they get no label.
    if (!caption.isEmpty())
      g->addWidget(new QLabel(caption), row, col, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(field, row, col + 1, 1, span * 2 - 1);
    i += span;
  };
  auto line = [] { return new QLineEdit; };
  auto date = [] {
    auto *d = new QDateEdit;
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
  };
  place(QStringLiteral("预警编号："), line(), QStringLiteral("PwACode"));
  place(QStringLiteral("合同编号："), line(), QStringLiteral("QuoACode"));
  place(QStringLiteral("预警类别："), line(), QStringLiteral("PwType"));
  place(QStringLiteral("有效日期："), date(), QStringLiteral("PwBDate"));
  place(QStringLiteral("至"), date(), QStringLiteral("PwEDate"));
  place(QString(), new QCheckBox(QStringLiteral("全局预警")), QStringLiteral("PwOverAll"));
  place(QStringLiteral("预警主题："), line(), QStringLiteral("PwTitle"), 2);
  place(QString(), new QCheckBox(QStringLiteral("完成")), QStringLiteral("PwFinish"));
  place(QStringLiteral("责任部门："), line(), QStringLiteral("PwDept"));
  place(QStringLiteral("责任人："), line(), QStringLiteral("PwDeptMen"));
  place(QStringLiteral("处理进程："), line(), QStringLiteral("PwProcess"));
  place(QStringLiteral("制单人"), line(), QStringLiteral("PwMaker"));
  place(QStringLiteral("制单日"), date(), QStringLiteral("PwDate"));
  place(QStringLiteral("修改人"), line(), QStringLiteral("PwUpDateMen"));
  place(QStringLiteral("修改日"), date(), QStringLiteral("PwUpDate"));
  for (int c = 1; c < 6; c += 2)
    g->setColumnStretch(c, 1);
  v->addLayout(g);
  auto *memo = new QPlainTextEdit;
  memo->setObjectName(QStringLiteral("PwContent"));
  m_binder->bind(memo, QStringLiteral("PwContent"));
  v->addWidget(memo, 1);
  // The detail page only displays, because every bound field is read-only.
  m_binder->setReadOnly(true);
  return w;
}

QWidget *TfrmPactWarning::buildQuery() {
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  auto *bar = new QToolBar(w);
  auto button = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn) {
    QToolButton *b = qyBarButton(bar, QString::fromUtf8(caption), icon);
    b->setObjectName(QLatin1String(name));
    connect(b, &QToolButton::clicked, this, std::move(fn));
  };
  button("btnQuery", "查询 &F", QStyle::SP_FileDialogContentsView, [this] { btnQueryClick(); });
  button("btnQueryClose", "关闭 &C", QStyle::SP_DialogCloseButton, [this] { btnCloseClick(); });
  v->addWidget(bar);
  auto *g = new QGridLayout;
  const QStringList captions{"预警编号：", "合同编号：", "预警类别：", "预警主题：", "责任部门：", "责任人：", "处理进程：", "制单人："};
  int i = 0;
  auto place = [&](const QString &caption, QWidget *field) {
    // Four label-and-field pairs per grid row. The eight text boxes fill rows 0 and 1, and the two
    // dates take slots 8 and 9 on row 2.
    const int row = i / 4, col = (i % 4) * 2;
    g->addWidget(new QLabel(caption), row, col, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(field, row, col + 1);
    ++i;
  };
  for (int k = 0; k < textFields().size(); ++k) {
    auto *e = new QLineEdit;
    e->setObjectName(textFields()[k]);
    // Enter in any criteria box runs the query.
    connect(e, &QLineEdit::returnPressed, this, [this] { btnQueryClick(); });
    m_criteria.insert(textFields()[k], e);
    place(captions[k], e);
  }
  auto date = [](const char *name) { return TfrmSearchRecord::nullableDateEdit(QLatin1String(name)); };
  m_from = date("dtpFrom");
  m_to = date("dtpTo");
  place(QStringLiteral("有效日期："), m_from);
  place(QStringLiteral("至"), m_to);
  // Each flag: checked, not checked, or either (the middle state).
  auto flag = [&](const char *name, const char *caption) {
    auto *c = new QCheckBox(QString::fromUtf8(caption));
    c->setObjectName(QLatin1String(name));
    c->setTristate(true);
    c->setCheckState(Qt::PartiallyChecked);
    c->setToolTip(QStringLiteral("勾选：是；空白：否；半选：不限"));
    return c;
  };
  m_overall = flag("PwOverAll", "全局预警");
  m_finished = flag("PwFinish", "完成");
  auto *flags = new QHBoxLayout;
  flags->addWidget(m_overall);
  flags->addWidget(m_finished);
  flags->addStretch();
  // With i at 10, the flags go on row 2 starting at column 5 and spanning columns 5 to 7, with no
  // label.
  g->addLayout(flags, i / 4, (i % 4) * 2 + 1, 1, 3);
  for (int c = 1; c < 8; c += 2)
    g->setColumnStretch(c, 1);
  v->addLayout(g);
  m_foundGrid = new TqyDBGrid;
  m_foundGrid->setObjectName(QStringLiteral("dbgrdFound"));
  m_foundGrid->setDataSet(m_found);
  v->addWidget(m_foundGrid, 1);
  return w;
}

void TfrmPactWarning::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_shown)
    FormShow();
}

bool TfrmPactWarning::FormShow() {
  // Set before the query runs, so a failed opening is not retried at the next show.
  m_shown = true;
  return qyRunAction([&] {
    QVariantList p;
    // Reminders follow the computer's day.
    m_queue->openOrThrow(queueSql(QDate::currentDate(), &p), p);
    showDetail(m_queue);
  });
}

TfrmPactWarning::Criteria TfrmPactWarning::currentCriteria() const {
  Criteria c;
  for (auto it = m_criteria.constBegin(); it != m_criteria.constEnd(); ++it)
    c.texts.insert(it.key(), it.value()->text());
  // The null-date sentinel of the box means "no bound". The date stays invalid, and querySql skips
  // that condition.
  if (m_from->date() != TqyBinder::nullDate())
    c.from = m_from->date();
  if (m_to->date() != TqyBinder::nullDate())
    c.to = m_to->date();
  c.overall = m_overall->checkState();
  c.finished = m_finished->checkState();
  return c;
}

bool TfrmPactWarning::btnQueryClick() {
  return qyRunAction([&] {
    QVariantList p;
    m_found->openOrThrow(querySql(currentCriteria(), &p), p);
  });
}

void TfrmPactWarning::showDetail(TqyDataSet *list) {
  qyRunAction([&] {
    // With an inactive list, no current row or a null PwID, the query is bound with -1 instead of
    // a null parameter, and the binder loads that result.
    const QVariant id = list->isActive() && list->recNo() >= 0 ? list->value(QStringLiteral("PwID")) : QVariant();
    m_detail->openOrThrow(QStringLiteral("select * from TPactWarning where PwID=?"), {id.isNull() ? QVariant(-1) : id});
    m_binder->load();
  });
}

bool TfrmPactWarning::eventFilter(QObject *o, QEvent *e) {
  if (o == m_pages->tabBar() && e->type() == QEvent::MouseButtonDblClick) {
    reject();
    // Returning true consumes the double-click, so the tab bar does not process it further.
    return true;
  }
  return QDialog::eventFilter(o, e);
}
