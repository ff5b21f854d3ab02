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
#include "TqySchema.h"
#include "qyAuthority.h"
#include "qyClientNames.h"
#include "qyGrid.h"
#include "qyPickLists.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>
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


QList<TqySearchDates> TqySearchDef::dateRanges() const {
  if (!dates.isEmpty())
    return dates;
  TqySearchDates d;
  d.field = dateField;
  d.lastMonth = true;
  return {d};
}

QString TfrmSearchRecord::buildSql(const TqySearchDef &s, const Query &q, const QString &likeOp, QVariantList *params) {
  // The maker's department comes from his operator row; nothing else of that
  // row enters the result.
  QString columns = QStringLiteral("b.*");
  if (!s.hiddenFields.isEmpty()) {
    QStringList shown;
    if (const TqyTable *t = TqySchema::business().table(s.table))
      for (const TqyColumn &c : t->columns)
        if (!s.hiddenFields.contains(c.name, Qt::CaseInsensitive))
          shown << QStringLiteral("b.") + c.name;
    columns = shown.join(QStringLiteral(", "));
  }
  QString sql = QStringLiteral("select %5%3 from %1 as b left join (select OperatorName, OperatorDept from DicOperator "
                               "where OperatorType=?) as o on o.OperatorName=b.%2 %4 where 1=1")
                    .arg(s.table, s.makerField,
                         s.joinColumns.isEmpty() ? QString() : QStringLiteral(", ") + s.joinColumns, s.joins, columns);
  *params << QStringLiteral("操作员");
  for (const TqySearchCriterion &c : s.criteria) {
    const QString t = q.texts.value(c.field);
    if (t.isEmpty())
      continue;
    if (c.number) {
      bool ok = false;
      const double v = t.toDouble(&ok);
      if (ok) { // a lone sign or point is no figure yet
        sql += QStringLiteral(" and b.%1 = ?").arg(c.field);
        *params << v;
      }
      continue;
    }
    sql += QStringLiteral(" and b.%1 %2 ?").arg(c.field, likeOp);
    *params << (c.asTyped ? t : QLatin1Char('%') + t + QLatin1Char('%'));
  }
  if (!q.maker.isEmpty()) {
    sql += QStringLiteral(" and b.%1 %2 ?").arg(s.makerField, likeOp);
    *params << q.maker;
  }
  for (int i = 0; i < s.choices.size() && i < q.choices.size(); ++i) {
    const TqySearchOption o = s.choices[i].options.value(q.choices[i]);
    if (o.condition.isEmpty())
      continue;
    sql += QStringLiteral(" and ") + o.condition;
    if (o.condition.contains(QLatin1Char('?')))
      *params << o.value;
  }
  switch (s.scope) {
  case TqySearchDef::ByMaker:
    if (!q.allRecords) {
      if (!q.ownDepartment) {
        sql += QStringLiteral(" and b.%1=?").arg(s.makerField);
        *params << q.operatorName;
      } else {
        sql += QStringLiteral(" and o.OperatorDept=?");
        *params << q.operatorDept;
      }
    }
    break;
  case TqySearchDef::ByDeptField:
    if (!q.ownDepartment) { // B4 grants every department
      sql += QStringLiteral(" and b.%1=?").arg(s.deptField);
      *params << q.operatorDept;
    }
    break;
  case TqySearchDef::NoScope:
    break;
  }
  const QList<TqySearchDates> ranges = s.dateRanges();
  for (int i = 0; i < ranges.size(); ++i) {
    const QDate from = i == 0 ? q.from : q.moreDates.value(i - 1).first;
    const QDate to = i == 0 ? q.to : q.moreDates.value(i - 1).second;
    const QString d = QStringLiteral("b.") + ranges[i].field;
    if (from.isValid() && to.isValid()) {
      sql += QStringLiteral(" and %1 between ? and ?").arg(d);
      *params << from << to;
      if (from == to) {
        sql += QStringLiteral(" and %1 = ?").arg(d);
        *params << from;
      }
    } else if (from.isValid()) {
      sql += QStringLiteral(" and %1 >= ?").arg(d);
      *params << from;
    } else if (to.isValid()) {
      sql += QStringLiteral(" and %1 <= ?").arg(d);
      *params << to;
    }
  }
  sql += QStringLiteral(" order by ") + (s.orderBy.isEmpty() ? QStringLiteral("b.") + s.keyField : s.orderBy);
  return sql;
}

TfrmSearchRecord::TfrmSearchRecord(const TqySearchDef &def, QWidget *parent)
    : QWidget(parent), m_def(def), m_result(new TqyDataSet(def.dataSetName, this)) {
  setObjectName(def.className);
  setAttribute(Qt::WA_DeleteOnClose);
  TqyDataSetRegistry::global().publish(this, m_result);
  for (const QString &name : def.moduleDataSetNames)
    TqyDataSetRegistry::global().publish(this, m_result, name);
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
    connect(b, &QToolButton::clicked, this, std::move(fn));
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
    if (c.number)
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), e));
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
  if (def.makerBox)
    placeTail(QStringLiteral("制单人："), m_maker);
  else
    m_maker->hide();
  auto dateEdit = [&](const QString &name, const QString &caption) {
    auto *d = new QDateEdit;
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumDate(TqyBinder::nullDate());
    d->setSpecialValueText(QStringLiteral("（不限）"));
    d->setDate(TqyBinder::nullDate());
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
    m_dateEdits << d;
    return d;
  };
  const QList<TqySearchDates> ranges = def.dateRanges();
  for (int i = 0; i < ranges.size(); ++i) {
    const QString n = i == 0 ? QString() : QString::number(i);
    dateEdit(QStringLiteral("dtpFrom") + n, ranges[i].fromCaption);
    dateEdit(QStringLiteral("dtpTo") + n, ranges[i].toCaption);
  }
  m_from = m_dateEdits.value(0);
  m_to = m_dateEdits.value(1);
  for (const TqySearchChoice &c : def.choices) {
    auto *box = new QWidget;
    box->setObjectName(c.name);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(box);
    QList<QRadioButton *> buttons;
    for (const TqySearchOption &o : c.options) {
      auto *r = new QRadioButton(o.caption);
      group->addButton(r);
      h->addWidget(r);
      buttons << r;
    }
    h->addStretch(1);
    if (QRadioButton *r = buttons.value(c.defaultIndex))
      r->setChecked(true);
    m_choices << buttons;
    placeTail(QString(), box);
  }
  for (QGridLayout *grid : {g, tail})
    for (int c = 1; c < perRow * 2; c += 2)
      grid->setColumnStretch(c, 1);
  area->setWidget(form);
  m_grid = new TqyDBGrid(split);
  m_grid->setObjectName(QStringLiteral("dbgrdResult"));
  m_grid->setDataSet(m_result);
  qyDrawDBGridEh(m_grid, def.gridID);
  connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { btnShowClick(); });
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
  const QList<TqySearchDates> ranges = m_def.dateRanges();
  for (int i = 0; i < ranges.size(); ++i)
    if (ranges[i].lastMonth) {
      dateFrom(i)->setDate(QDate::currentDate().addDays(-30));
      dateTo(i)->setDate(QDate::currentDate());
    }
  bool mayPrint = true;
  qyRunAction([&] { mayPrint = !qyCheckAuthority(m_def.scopeRight(3), false); });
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
  auto day = [](QDateEdit *d) { return d->date() != TqyBinder::nullDate() ? d->date() : QDate(); };
  q.from = day(m_from);
  q.to = day(m_to);
  for (int i = 1; i * 2 + 1 < m_dateEdits.size(); ++i)
    q.moreDates << qMakePair(day(dateFrom(i)), day(dateTo(i)));
  for (int i = 0; i < m_choices.size(); ++i)
    q.choices << choice(i);
  q.allRecords = !qyCheckAuthority(m_def.scopeRight(5), false);
  q.ownDepartment = !qyCheckAuthority(m_def.scopeRight(4), false);
  q.operatorName = frmDM->op.OperatorName;
  q.operatorDept = frmDM->op.OperatorDept;
  return q;
}

bool TfrmSearchRecord::btnQueryClick() {
  const Query q = currentQuery();
  QList<QPair<QDate, QDate>> ranges{{q.from, q.to}};
  ranges += q.moreDates;
  for (const auto &[from, to] : ranges)
    if (from.isValid() && to.isValid() && from > to) {
      // Nothing can lie between them: said plainly, and the old result goes.
      m_result->close();
      qyInfo(QStringLiteral("查询的开始日期晚于结束日期，请重新选择！"));
      return false;
    }
  return qyRunAction([&] {
    QVariantList params;
    const QString sql = buildSql(m_def, q, frmDM->dialect().likeOp(), &params);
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
  if (qyCheckAuthority(m_def.scopeRight(1), true))
    return false;
  const QString code = m_result->text(m_def.codeField);
  auto *module = qobject_cast<TfrmModule *>(TqyModuleRegistry::open(m_def.moduleClass));
  if (!module)
    return false;
  return module->ShowList(QStringLiteral("select * from %1 where %2 = ?").arg(m_def.table, m_def.codeField), {code});
}

void TfrmSearchRecord::btnExportClick() {
  if (qyCheckAuthority(m_def.scopeRight(2), true))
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

void TfrmSearchRecord::setChoice(int c, int option) {
  if (QRadioButton *r = m_choices.value(c).value(option))
    r->setChecked(true);
}

int TfrmSearchRecord::choice(int c) const {
  const QList<QRadioButton *> buttons = m_choices.value(c);
  for (int i = 0; i < buttons.size(); ++i)
    if (buttons[i]->isChecked())
      return i;
  return -1;
}

void TfrmSearchRecord::btnFirstClick() { m_result->first(); }
void TfrmSearchRecord::btnPriorClick() { m_result->prior(); }
void TfrmSearchRecord::btnNextClick() { m_result->next(); }
void TfrmSearchRecord::btnLastClick() { m_result->last(); }
