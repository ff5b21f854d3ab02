#include "TfrmSearchRecord.h"

#include "TMPonChick.h"
#include "TfrmDM.h"
#include "TfrmModule.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyClientNames.h"
#include "qyGrid.h"
#include "qyPickLists.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


QString TfrmSearchRecord::buildSql(const TqySearchDef &s, const Query &q, const QString &likeOp, QVariantList *params) {
  // The names come from the window's definition: checked before they enter the statement.
  for (const QString &n : {s.table, s.makerField, s.dateField, s.keyField})
    qyCheckIdentifier(n);
  for (const TqySearchCriterion &c : s.criteria)
    qyCheckIdentifier(c.field);
  // The maker's department comes from his operator row; nothing else of that
  // row enters the result.
  QString sql = QStringLiteral("select b.* from %1 as b left join (select OperatorName, OperatorDept from DicOperator "
                               "where OperatorType=?) as o on o.OperatorName=b.%2 where 1=1")
                    .arg(s.table, s.makerField);
  *params << QStringLiteral("操作员");
  for (const TqySearchCriterion &c : s.criteria) {
    const QString t = q.texts.value(c.field);
    if (t.isEmpty())
      continue;
    // Typed text is matched literally: "%" and "_" are values.
    sql += QStringLiteral(" and b.%1 %2 ? escape '\\'").arg(c.field, likeOp);
    *params << TqyDialect::containsPattern(t);
  }
  if (!q.maker.isEmpty()) {
    sql += QStringLiteral(" and b.%1 %2 ? escape '\\'").arg(s.makerField, likeOp);
    *params << TqyDialect::likeLiteral(q.maker);
  }
  if (!q.allRecords) {
    if (!q.ownDepartment) {
      sql += QStringLiteral(" and b.%1=?").arg(s.makerField);
      *params << q.operatorName;
    } else {
      sql += QStringLiteral(" and o.OperatorDept=?");
      *params << q.operatorDept;
    }
  }
  const QString d = QStringLiteral("b.") + s.dateField;
  if (q.from.isValid() && q.to.isValid()) {
    sql += QStringLiteral(" and %1 between ? and ?").arg(d);
    *params << q.from << q.to;
    if (q.from == q.to) {
      sql += QStringLiteral(" and %1 = ?").arg(d);
      *params << q.from;
    }
  } else if (q.from.isValid()) {
    sql += QStringLiteral(" and %1 >= ?").arg(d);
    *params << q.from;
  } else if (q.to.isValid()) {
    sql += QStringLiteral(" and %1 <= ?").arg(d);
    *params << q.to;
  }
  sql += QStringLiteral(" order by b.") + s.keyField;
  return sql;
}

TfrmSearchRecord::TfrmSearchRecord(const TqySearchDef &def, QWidget *parent)
    : QWidget(parent), m_def(def), m_result(new TqyDataSet(def.dataSetName, this)) {
  setObjectName(def.className);
  setAttribute(Qt::WA_DeleteOnClose);
  TqyDataSetRegistry::global().publish(this, m_result);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto *bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  auto add = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn) {
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    // Every handler runs under the one error policy (a database error shows "错误").
    connect(b, &QToolButton::clicked, this, qyGuarded(std::move(fn)));
    m_buttons.insert(QLatin1String(name), b);
  };
  add("btnQuery", "查询 &Q", QStyle::SP_FileDialogContentsView, [this] { btnQueryClick(); });
  add("btnShow", "显示 &S", QStyle::SP_FileDialogDetailedView, [this] { btnShowClick(); });
  add("btnDeleteRow", "删行 &I", QStyle::SP_DialogDiscardButton, [this] { btnDeleteRowClick(); });
  add("btnExport", "导出 &E", QStyle::SP_DriveFDIcon, [this] { btnExportClick(); });
  add("btnPrint", "打印 &P", QStyle::SP_FileDialogListView, [this] { btnPrintClick(); });
  if (!def.recipient.comp.isEmpty() && !def.sender.comp.isEmpty())
    add("btnSwap", "交换 &O", QStyle::SP_BrowserReload, [this] { btnSwapClick(); });
  add("btnFirst", "首项 &F", QStyle::SP_MediaSkipBackward, [this] { btnFirstClick(); });
  add("btnPrior", "前项 &P", QStyle::SP_MediaSeekBackward, [this] { btnPriorClick(); });
  add("btnNext", "后项 &X", QStyle::SP_MediaSeekForward, [this] { btnNextClick(); });
  add("btnLast", "末项 &L", QStyle::SP_MediaSkipForward, [this] { btnLastClick(); });
  add("btnClose", "关闭 &C", QStyle::SP_DialogCloseButton, [this] { close(); });
  lay->addWidget(bar);

  auto *split = new QSplitter(Qt::Vertical, this);
  auto *area = new QScrollArea(split);
  area->setWidgetResizable(true);
  auto *form = new QWidget;
  auto *outer = new QVBoxLayout(form);
  // General criteria three to a row, the two address blocks side by side
  // below them, then the remark, the maker and the dates.
  auto *g = new QGridLayout;
  outer->addLayout(g);
  const int perRow = 3;
  auto placer = [](QGridLayout *grid, int perRow) {
    return [grid, perRow, i = 0](const QString &caption, QWidget *w, int span = 1) mutable {
      if (i % perRow + span > perRow)
        i += perRow - i % perRow;
      const int row = i / perRow, col = (i % perRow) * 2;
      grid->addWidget(new QLabel(caption), row, col, Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(w, row, col + 1, 1, span * 2 - 1);
      i += span;
    };
  };
  auto place = placer(g, perRow);
  QGridLayout *blockGrid[2] = {nullptr, nullptr};
  std::function<void(const QString &, QWidget *, int)> blockPlace[2];
  const QStringList blockFields[2] = {def.recipient.fields(), def.sender.fields()};
  if (!def.recipient.comp.isEmpty() && !def.sender.comp.isEmpty()) {
    auto *blocks = new QHBoxLayout;
    const char *titles[2] = {"收件方", "寄件方"};
    for (int b = 0; b < 2; ++b) {
      auto *box = new QGroupBox(QString::fromUtf8(titles[b]));
      blockGrid[b] = new QGridLayout(box);
      blockGrid[b]->setColumnStretch(1, 1);
      blockGrid[b]->setColumnStretch(3, 1);
      blockPlace[b] = placer(blockGrid[b], 2);
      blocks->addWidget(box);
    }
    outer->addLayout(blocks);
  }
  auto *tail = new QGridLayout;
  outer->addLayout(tail);
  auto placeTail = placer(tail, perRow);
  for (const TqySearchCriterion &c : def.criteria) {
    if (c.memo) {
      auto *m = new QPlainTextEdit;
      m->setObjectName(c.field);
      m->setTabChangesFocus(true);
      m->setMaximumHeight(48);
      m_memos.insert(c.field, m);
      placeTail(c.caption, m, perRow);
      continue;
    }
    auto *e = new QLineEdit;
    e->setObjectName(c.field);
    m_edits.insert(c.field, e);
    int b = blockGrid[0] && blockFields[0].contains(c.field) ? 0 : (blockGrid[1] && blockFields[1].contains(c.field) ? 1 : -1);
    if (b >= 0)
      blockPlace[b](c.caption, e, c.field == blockFields[b].value(0) ? 2 : 1);
    else
      place(c.caption, e);
    if (c.field == def.recipient.comp || c.field == def.sender.comp)
      connect(e, &QLineEdit::textEdited, this, [this, f = c.field] { CompanyChanged(f); });
    if (c.field == def.recipient.comp)
      connect(e, &QLineEdit::returnPressed, this, [this] { btnQueryClick(); });
  }
  m_maker = new QComboBox;
  m_maker->setObjectName(QStringLiteral("cbbMaker"));
  m_maker->setEditable(true);
  FillOperatorsOnEntry(false, m_maker);
  placeTail(QStringLiteral("制单人："), m_maker);
  auto dateEdit = [&](const QString &name, const QString &caption) {
    auto *d = new QDateEdit;
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumDate(TqyBinder::nullDate());
    d->setSpecialValueText(QStringLiteral("（不限）"));
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(d, 1);
    auto *clear = new QToolButton;
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("不限日期"));
    connect(clear, &QToolButton::clicked, d, [d] { d->setDate(TqyBinder::nullDate()); });
    h->addWidget(clear);
    placeTail(caption, box);
    return d;
  };
  m_from = dateEdit(QStringLiteral("dtpFrom"), QStringLiteral("日期始于："));
  m_to = dateEdit(QStringLiteral("dtpTo"), QStringLiteral("日期止于："));
  for (QGridLayout *grid : {g, tail})
    for (int c = 1; c < perRow * 2; c += 2)
      grid->setColumnStretch(c, 1);
  area->setWidget(form);
  m_grid = new TqyDBGrid(split);
  m_grid->setObjectName(QStringLiteral("dbgrdResult"));
  m_grid->setDataSet(m_result);
  qyDrawDBGridEh(m_grid, def.gridID);
  connect(m_grid, &QAbstractItemView::doubleClicked, this, qyGuarded([this] { btnShowClick(); }));
  split->setStretchFactor(1, 1);
  // The criteria show whole at first; the result takes the rest.
  split->setSizes({form->sizeHint().height() + 4, 400});
  if (!def.linesSql.isEmpty()) {
    // The lines of the selected record follow the result.
    m_lines = new TqyDataSet(def.linesDataSetName, this);
    m_linesGrid = new TqyDBGrid(split);
    m_linesGrid->setObjectName(QStringLiteral("dbgrdLines"));
    m_linesGrid->setDataSet(m_lines);
    qyDrawDBGridEh(m_linesGrid, def.linesGridID);
    split->setStretchFactor(2, 1);
    split->setSizes({form->sizeHint().height() + 4, 300, 200});
    connect(m_result, &TqyDataSet::afterScroll, this, &TfrmSearchRecord::loadLines);
    TqyDataSetRegistry::global().publishDetail(this, m_lines, def.linesLink,
                                               TqyDataSetRegistry::sqlLoader(def.linesSql));
  }
  lay->addWidget(split, 1);
  if (def.printIndex >= 0) {
    m_print = new TMPonChick(this, def.printIndex);
    m_printMenu = new QMenu(this);
    qyRunAction([&] { m_print->qyPMCreate(m_printMenu, this); });
  }
}

void TfrmSearchRecord::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TfrmSearchRecord::FormShow() {
  m_shown = true;
  m_from->setDate(QDate::currentDate().addDays(-30));
  m_to->setDate(QDate::currentDate());
  bool mayPrint = true;
  qyRunAction([&] { mayPrint = !qyCheckAuthority(m_def.scopeCode + QStringLiteral("B3"), false); });
  m_buttons.value(QStringLiteral("btnPrint"))->setEnabled(mayPrint && m_printMenu);
}

QString TfrmSearchRecord::text(const QString &field) const {
  if (QLineEdit *e = m_edits.value(field))
    return e->text();
  if (QPlainTextEdit *m = m_memos.value(field))
    return m->toPlainText();
  return {};
}

void TfrmSearchRecord::setText(const QString &field, const QString &value) {
  if (QLineEdit *e = m_edits.value(field))
    e->setText(value);
  else if (QPlainTextEdit *m = m_memos.value(field))
    m->setPlainText(value);
}

TfrmSearchRecord::Query TfrmSearchRecord::currentQuery() const {
  Query q;
  for (const TqySearchCriterion &c : m_def.criteria)
    q.texts.insert(c.field, text(c.field).trimmed());
  q.maker = m_maker->currentText().trimmed();
  if (m_from->date() != TqyBinder::nullDate())
    q.from = m_from->date();
  if (m_to->date() != TqyBinder::nullDate())
    q.to = m_to->date();
  q.allRecords = !qyCheckAuthority(m_def.scopeCode + QStringLiteral("B5"), false);
  q.ownDepartment = !qyCheckAuthority(m_def.scopeCode + QStringLiteral("B4"), false);
  q.operatorName = frmDM->op.OperatorName;
  q.operatorDept = frmDM->op.OperatorDept;
  return q;
}

bool TfrmSearchRecord::btnQueryClick() {
  return qyRunAction([&] {
    QVariantList params;
    const QString sql = buildSql(m_def, currentQuery(), frmDM->dialect().likeOp(), &params);
    m_result->openOrThrow(sql, params);
  });
}

void TfrmSearchRecord::btnDeleteRowClick() {
  if (!m_result->isActive() || m_result->isEmpty())
    return;
  // Only the result loses the row: the data set has no table to write to.
  m_result->deleteRecord();
  m_result->mergeChangeLog();
}

bool TfrmSearchRecord::btnShowClick() {
  if (!m_result->isActive() || m_result->isEmpty())
    return false;
  if (qyCheckAuthority(m_def.scopeCode + QStringLiteral("B1"), true))
    return false;
  const QString code = m_result->text(m_def.codeField);
  auto *module = qobject_cast<TfrmModule *>(TqyModuleRegistry::open(m_def.moduleClass));
  if (!module)
    return false;
  return module->ShowList(
      QStringLiteral("select * from %1 where %2 = ?").arg(qyCheckIdentifier(m_def.table), qyCheckIdentifier(m_def.codeField)),
      {code});
}

void TfrmSearchRecord::btnExportClick() {
  if (qyCheckAuthority(m_def.scopeCode + QStringLiteral("B2"), true))
    return;
  ExportGrid(m_grid, m_def.exportTitle);
}

void TfrmSearchRecord::btnPrintClick() {
  QToolButton *b = m_buttons.value(QStringLiteral("btnPrint"));
  if (m_printMenu && b->isEnabled())
    m_printMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void TfrmSearchRecord::btnSwapClick() {
  const QStringList a = m_def.recipient.fields(), b = m_def.sender.fields();
  for (int i = 0; i < a.size(); ++i) {
    if (a[i].isEmpty() || b[i].isEmpty())
      continue;
    const QString t = text(a[i]);
    setText(a[i], text(b[i]));
    setText(b[i], t);
  }
}

void TfrmSearchRecord::CompanyChanged(const QString &compField) {
  if (m_completing)
    return;
  const TqySearchBlock &blk = compField == m_def.recipient.comp ? m_def.recipient : m_def.sender;
  m_completing = true;
  qyRunAction([&] {
    const QString typed = text(compField);
    const QStringList names = typed.isEmpty() ? QStringList() : qyClientNamesLike(typed);
    if (names.size() == 1) {
      TqyQuery q;
      q.execOrThrow(QStringLiteral("select ClientName, ClientContact, ClientContactMP, ClientTel, ClientAddress, ClientZip "
                                   "from TClient where ClientName=?"),
                    {names.first()});
      if (q.next()) {
        setText(blk.comp, q.value(0).toString());
        setText(blk.person, q.value(1).toString());
        setText(blk.mobile, q.value(2).toString());
        setText(blk.tel, q.value(3).toString());
        setText(blk.address, q.value(4).toString());
        setText(blk.zip, q.value(5).toString());
        setText(blk.country, QStringLiteral("中国"));
      }
    } else {
      for (const QString &f : {blk.person, blk.mobile, blk.tel, blk.address, blk.zip, blk.country})
        setText(f, QString());
    }
  });
  m_completing = false;
}

void TfrmSearchRecord::loadLines() {
  if (!m_lines)
    return;
  const QVariant key = m_result->recNo() >= 0 ? m_result->value(m_def.linesKey) : QVariant();
  // No record: the lines' fields without rows.
  const bool ok = key.isNull() ? m_lines->open(m_def.linesSql, {QStringLiteral("\x01")})
                               : m_lines->open(m_def.linesSql, {key});
  if (!ok)
    qyError(m_lines->lastError());
}

void TfrmSearchRecord::btnFirstClick() { m_result->first(); }
void TfrmSearchRecord::btnPriorClick() { m_result->prior(); }
void TfrmSearchRecord::btnNextClick() { m_result->next(); }
void TfrmSearchRecord::btnLastClick() { m_result->last(); }
