/*
 * Builds a record search window from a TqySearchDef. The constructor lays out a tool bar, the
 * criteria boxes, an optional pair of address blocks, the date ranges and the radio-button
 * choices, then the result grid, an optional lines page and an optional lines grid. 查询 reads the
 * boxes into a Query through currentQuery(), and the static buildSql() turns the definition and
 * that Query into a select whose values go to params in the order of their "?" marks. showEvent
 * runs FormShow() once, to set the starting dates and the print button, and each scroll of the
 * result reloads the lines through loadLines().
 */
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
#include "qyToolButtons.h"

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
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


// Explicit ranges win. With none, there is one range on dateField, which FormShow starts at the
// last 30 days; it keeps the struct's default captions. The list is therefore never empty, and the
// constructor and currentQuery rely on that.
QList<TqySearchDates> TqySearchDef::dateRanges() const {
  if (!dates.isEmpty())
    return dates;
  TqySearchDates d;
  d.field = dateField;
  d.lastMonth = true;
  return {d};
}

// The reference returned is the element just appended, so settings made through it land in
// criteria; make them before adding another criterion.
TqySearchCriterion &TqySearchDef::addCriterion(const QString &caption, const QString &field, TqySearchCriterion::Pick pick,
                                              const QString &dictionary) {
  TqySearchCriterion c;
  c.caption = caption;
  c.field = field;
  c.pick = pick;
  c.dictionary = dictionary;
  criteria << c;
  return criteria.last();
}

// Each "?" added to the statement is matched by one value appended to *params in the same step, so
// the order of the clauses below is the order of binding. *params is appended to, never cleared.
// With linesPage, the lines source and its key are used, hidden fields, joins and join columns are
// dropped, and linesOnly criteria apply. Example: a text criterion on Code holding "A1", scope
// ByMaker without B5 or B4, and one full date range give "... and b.Code <likeOp> ? escape '\\'
// and b.<maker>=? and b.<date> between ? and ?", with four parameters in that order.
QString TfrmSearchRecord::buildSql(const TqySearchDef &s, const Query &q, const QString &likeOp, QVariantList *params,
                                   bool linesPage) {
  // The names come from the window's definition: checked before they enter the statement.
  for (const QString &n : {s.table, s.makerField, s.dateField, s.keyField})
    qyCheckIdentifier(n);
  // inKey is not among the names checked here.
  for (const TqySearchCriterion &c : s.criteria)
    qyCheckIdentifier(c.field);
  // The records (or lines) as the source gives them; the operator rows only
  // answer the department scope through a sub-query, so that nothing of them
  // enters the result and a name two operator rows share doubles no row.
  QString columns = QStringLiteral("b.*");
  // Hidden fields replace b.* with the schema's columns of the table, minus those names compared
  // without case.
  if (!linesPage && !s.hiddenFields.isEmpty()) {
    QStringList shown;
    if (const TqyTable *t = TqySchema::business().table(s.table))
      for (const TqyColumn &c : t->columns)
        if (!s.hiddenFields.contains(c.name, Qt::CaseInsensitive))
          shown << QStringLiteral("b.") + c.name;
    columns = shown.join(QStringLiteral(", "));
  }
  // A source select is wrapped and aliased b just like the table, so every clause below can say
  // b.<field> either way.
  const QString source = linesPage ? s.linesPage.source : s.source;
  const QString from = source.isEmpty() ? s.table : QStringLiteral("(%1)").arg(source);
  // Join columns and joins belong to the records statement only; the lines page's source carries
  // its own columns.
  const QString joinColumns =
      linesPage || s.joinColumns.isEmpty() ? QString() : QStringLiteral(", ") + s.joinColumns;
  QString sql = QStringLiteral("select %1%2 from %3 as b %4 where 1=1")
                    .arg(columns, joinColumns, from, linesPage ? QString() : s.joins);
  // Typed text is matched literally: "%" and "_" are values.
  const QString like = likeOp + QStringLiteral(" ?") + likeEscape();
  // An empty box adds nothing. A linesOnly criterion is skipped on the records statement and kept
  // on the lines page.
  for (const TqySearchCriterion &c : s.criteria) {
    const QString t = q.texts.value(c.field);
    if (t.isEmpty() || (c.linesOnly && !linesPage))
      continue;
    // A number criterion is an equality on a bound double. Text that does not parse adds neither
    // clause nor parameter, which keeps "?" and params in step. Example: "12.5" binds 12.5.
    if (c.number) {
      bool ok = false;
      const double v = t.toDouble(&ok);
      if (ok) { // a lone sign or point is no figure yet
        sql += QStringLiteral(" and b.%1 = ?").arg(c.field);
        *params << v;
      }
      continue;
    }
    // As typed: the user's own "%" signs, without an escape character.
    const QString op = c.asTyped ? likeOp + QStringLiteral(" ?") : like;
    // With inSelect, the condition on field fills the %1 of the sub-select and the record is
    // matched through inKey. Example: inKey GoodsCode with "select GoodsCode from TGoods where %1"
    // gives "b.GoodsCode in (select GoodsCode from TGoods where <field> <op>)".
    if (c.inSelect.isEmpty())
      sql += QStringLiteral(" and b.%1 %2").arg(c.field, op);
    else
      sql += QStringLiteral(" and b.%1 in (%2)").arg(c.inKey, c.inSelect.arg(c.field + QLatin1Char(' ') + op));
    *params << (c.asTyped ? t : literalPattern(t));
  }
  // The maker clause always carries the backslash escape. makerContains binds a contains pattern;
  // otherwise the name is bound as a literal pattern.
  if (!q.maker.isEmpty()) {
    sql += QStringLiteral(" and b.%1 %2 ? escape '\\'").arg(s.makerField, likeOp);
    *params << (s.makerContains ? TqyDialect::containsPattern(q.maker) : TqyDialect::likeLiteral(q.maker));
  }
  // Choices pair with the window's selections by index. A selection of -1 (nothing checked), or an
  // index past the options, gives a default option whose empty condition adds nothing. o.value is
  // bound only when the condition holds a "?".
  for (int i = 0; i < s.choices.size() && i < q.choices.size(); ++i) {
    const TqySearchOption o = s.choices[i].options.value(q.choices[i]);
    if (o.condition.isEmpty())
      continue;
    sql += QStringLiteral(" and ") + o.condition;
    if (o.condition.contains(QLatin1Char('?')))
      *params << o.value;
  }
  // allRecords and ownDepartment are the B5 and B4 answers read by currentQuery.
  switch (s.scope) {
  case TqySearchDef::ByMaker:
    if (!q.allRecords) {
      // Without the department right, only the operator's own records are kept. With it, any maker
      // listed in DicOperator with the operator's department qualifies, matched through a
      // sub-query.
      if (!q.ownDepartment) {
        sql += QStringLiteral(" and b.%1=?").arg(s.makerField);
        *params << q.operatorName;
      } else {
        sql += QStringLiteral(" and b.%1 in (select OperatorName from DicOperator where OperatorType=? and OperatorDept=?)")
                   .arg(s.makerField);
        *params << QStringLiteral("操作员") << q.operatorDept;
      }
    }
    break;
  // allRecords plays no part in this scope; only ownDepartment lifts the department filter.
  case TqySearchDef::ByDeptField:
    if (!q.ownDepartment) { // B4 grants every department
      sql += QStringLiteral(" and b.%1=?").arg(s.deptField);
      *params << q.operatorDept;
    }
    break;
  // The same own-records clause as ByMaker, but B5 is not consulted.
  case TqySearchDef::OwnUnlessB4:
    if (!q.ownDepartment) { // B4 grants every record
      sql += QStringLiteral(" and b.%1=?").arg(s.makerField);
      *params << q.operatorName;
    }
    break;
  case TqySearchDef::NoScope:
    break;
  }
  // Range 0 reads q.from and q.to, and range i reads q.moreDates[i-1]; a missing entry yields
  // invalid dates and adds nothing. Each end that is set binds one date: both ends give "between",
  // and one end alone gives ">=" or "<=".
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
  // The lines page orders by its own keyField. The records use orderBy as written, which may name
  // joined columns, or else b.keyField.
  sql += QStringLiteral(" order by ") + (linesPage ? QStringLiteral("b.") + s.linesPage.keyField
                                                   : s.orderBy.isEmpty() ? QStringLiteral("b.") + s.keyField : s.orderBy);
  return sql;
}

// With no command registered, the box stays a plain line edit and only a warning is logged.
void TfrmSearchRecord::attachPartnerChooser(QLineEdit *box) {
  // The chooser belongs to the partner windows, which register it as a
  // command: the search window knows it by name only.
  if (auto attach = TqyModuleRegistry::command(partnerChooserCommand()))
    attach(box, {});
  else
    qWarning("TfrmSearchRecord: no partner chooser registered for %s", qPrintable(box->objectName()));
}

QString TfrmSearchRecord::literalPattern(const QString &text) { return TqyDialect::containsPattern(text); }

// The minimum date is the null date, and Qt shows the special value text when the date equals the
// minimum. The null date therefore reads as （不限）, and currentQuery turns it into an invalid QDate.
QDateEdit *TfrmSearchRecord::nullableDateEdit(const QString &name) {
  auto *d = new QDateEdit;
  d->setObjectName(name);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setMinimumDate(TqyBinder::nullDate());
  d->setSpecialValueText(QStringLiteral("（不限）"));
  d->setDate(TqyBinder::nullDate());
  TqyBinder::acceptTypedDates(d);
  return d;
}

TfrmSearchRecord::TfrmSearchRecord(const TqySearchDef &def, QWidget *parent)
    : QWidget(parent), m_def(def), m_result(new TqyDataSet(def.dataSetName, this)) {
  setObjectName(def.className);
  setAttribute(Qt::WA_DeleteOnClose);
  // The same result data set is registered under its own name and under each of the module's
  // names.
  TqyDataSetRegistry::global().publish(this, m_result);
  for (const QString &name : def.moduleDataSetNames)
    TqyDataSetRegistry::global().publish(this, m_result, name);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto *bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(24, 24));
  // A button is made only when def.buttons is empty or names it, and def.captions overrides the
  // built-in caption. m_buttons holds only the buttons made, so lookups such as "btnPrint" may
  // give null.
  auto add = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn) {
    if (!def.buttons.isEmpty() && !def.buttons.contains(QLatin1String(name)))
      return;
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(def.captions.value(QLatin1String(name), QString::fromUtf8(caption)));
    b->setIcon(qyStripIcon(icon, bar->iconSize()));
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
  // 交换 exists only when both address blocks name a company field.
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
  const int perRow = qMax(1, def.perRow);
  // Each placer keeps its own cell counter i. A cell takes a label column and a widget column, and
  // a span of n gives the widget 2n-1 columns. Example with perRow 3: at i=2 with room 2, 2+2>3,
  // so i jumps to 3 and the cell sits at row 1, column 0, leaving i=4.
  auto placer = [](QGridLayout *grid, int perRow) {
    // `room`: the cells that must fit on the row with this one (a date
    // range's two ends stay together), else it starts the next row.
    return [grid, perRow, i = 0](const QString &caption, QWidget *w, int span = 1, int room = 1) mutable {
      if (i % perRow + qMin(perRow, qMax(span, room)) > perRow)
        i += perRow - i % perRow;
      const int row = i / perRow, col = (i % perRow) * 2;
      grid->addWidget(new QLabel(caption), row, col, Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(w, row, col + 1, 1, span * 2 - 1);
      i += span;
    };
  };
  auto place = placer(g, perRow);
  // Without both company fields, blockGrid stays null and every criterion goes to the general
  // grid.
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
  // The tail grid, placed after the blocks, receives memos, the maker, the dates and the choices.
  auto *tail = new QGridLayout;
  outer->addLayout(tail);
  auto placeTail = placer(tail, perRow);
  for (const TqySearchCriterion &c : def.criteria) {
    // A memo spans a whole row.
    if (c.memo) {
      auto *m = new QPlainTextEdit;
      m->setObjectName(c.field);
      m->setTabChangesFocus(true);
      m->setMaximumHeight(48);
      m_memos.insert(c.field, m);
      placeTail(c.caption, m, perRow);
      continue;
    }
    QLineEdit *e;
    QWidget *box;
    // The combo's own line edit is stored in m_edits, so text(), validators and Enter handling
    // treat it as a plain box; the combo itself goes into the layout.
    if (c.pick != TqySearchCriterion::None) {
      // An editable pick list: typed text is searched as in any other box.
      auto *combo = new QComboBox;
      combo->setObjectName(c.field);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      if (c.pick == TqySearchCriterion::Operators) {
        FillOperatorsOnEntry(false, combo);
      } else if (c.pick == TqySearchCriterion::Distinct) {
        // "Table.Column" is split at the first dot: the part before it is the table, the rest the
        // column.
        FillDistinctOnEntry(c.dictionary.section(QLatin1Char('.'), 0, 0), c.dictionary.section(QLatin1Char('.'), 1), combo);
      } else
        FillFromDictionaryOnEntry(c.dictionary, false, combo);
      m_picks.insert(c.field, combo);
      e = combo->lineEdit();
      box = combo;
    } else {
      e = new QLineEdit;
      e->setObjectName(c.field);
      box = e;
    }
    if (c.partner)
      attachPartnerChooser(e);
    if (c.decorate)
      c.decorate(e);
    // The pattern admits partial input such as "-" or ".", which buildSql then skips.
    if (c.number)
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), e));
    m_edits.insert(c.field, e);
    // Either every box runs 查询 on Enter, or, further below, only the recipient company and the
    // queryOnEnter fields do. The two connections exclude each other, so no box queries twice.
    if (def.enterQueries)
      connect(e, &QLineEdit::returnPressed, this, [this] { btnQueryClick(); });
    // A field goes to the recipient block first, then the sender block. A block's first field, its
    // company, spans both of the block's cells.
    int b = blockGrid[0] && blockFields[0].contains(c.field) ? 0 : (blockGrid[1] && blockFields[1].contains(c.field) ? 1 : -1);
    if (b >= 0)
      blockPlace[b](c.caption, box, c.field == blockFields[b].value(0) ? 2 : 1);
    else
      place(c.caption, box, 1, c.startsRow ? perRow : 1);
    // textEdited fires on user edits only, so the texts CompanyChanged sets do not call it again.
    if (c.field == def.recipient.comp || c.field == def.sender.comp)
      connect(e, &QLineEdit::textEdited, this, [this, f = c.field] { CompanyChanged(f); });
    if ((c.field == def.recipient.comp || def.queryOnEnter.contains(c.field)) && !def.enterQueries)
      connect(e, &QLineEdit::returnPressed, this, [this] { btnQueryClick(); });
  }
  // The maker box always exists, because currentQuery reads it, but it is placed only with
  // makerBox.
  m_maker = new QComboBox;
  m_maker->setObjectName(QStringLiteral("cbbMaker"));
  m_maker->setEditable(true);
  FillOperatorsOnEntry(false, m_maker);
  if (def.makerBox)
    placeTail(QStringLiteral("制单人："), m_maker);
  else
    m_maker->hide();
  const int rangeCount = int(def.dateRanges().size());
  // Edits are appended as from, to for each range; dateFrom(range) at 2*range and dateTo(range) at
  // 2*range+1 rely on this order.
  auto dateEdit = [&](const QString &name, const QString &caption, bool from) {
    QDateEdit *d = nullableDateEdit(name);
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(d, 1);
    auto *clear = new QToolButton;
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("不限日期"));
    connect(clear, &QToolButton::clicked, d, [d] { d->setDate(TqyBinder::nullDate()); });
    h->addWidget(clear);
    // With several ranges, each range's start and end share a row.
    placeTail(caption, box, 1, from && rangeCount > 1 ? 2 : 1);
    m_dateEdits << d;
    return d;
  };
  const QList<TqySearchDates> ranges = def.dateRanges();
  for (int i = 0; i < ranges.size(); ++i) {
    const QString n = i == 0 ? QString() : QString::number(i);
    dateEdit(QStringLiteral("dtpFrom") + n, ranges[i].fromCaption, true);
    dateEdit(QStringLiteral("dtpTo") + n, ranges[i].toCaption, false);
  }
  // dateRanges always yields a range, so these two are set.
  m_from = m_dateEdits.value(0);
  m_to = m_dateEdits.value(1);
  // A defaultIndex outside the options leaves none checked; choice() then gives -1 and buildSql
  // adds nothing.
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
  // Only the widget columns (odd) stretch; labels keep their width.
  for (QGridLayout *grid : {g, tail})
    for (int c = 1; c < perRow * 2; c += 2)
      grid->setColumnStretch(c, 1);
  area->setWidget(form);
  QWidget *resultParent = split;
  // With a lines page, both result grids go into tabs instead of the splitter.
  if (!def.linesPage.source.isEmpty()) {
    // Records and their lines, each on a page.
    m_pages = new QTabWidget(split);
    m_pages->setObjectName(QStringLiteral("pgcResult"));
    resultParent = m_pages;
  }
  m_grid = new TqyDBGrid(resultParent);
  m_grid->setObjectName(QStringLiteral("dbgrdResult"));
  m_grid->setDataSet(m_result);
  qyDrawDBGridEh(m_grid, def.gridID);
  connect(m_grid, &QAbstractItemView::doubleClicked, this, qyGuarded([this] { btnShowClick(); }));
  split->setStretchFactor(1, 1);
  // The criteria show whole at first; the result takes the rest.
  split->setSizes({form->sizeHint().height() + 4, 400});
  if (m_pages) {
    m_pages->addTab(m_grid, def.resultCaption);
    m_pageLines = new TqyDataSet(def.linesPage.dataSetName, this);
    TqyDataSetRegistry::global().publish(this, m_pageLines);
    m_pageLinesGrid = new TqyDBGrid(m_pages);
    m_pageLinesGrid->setObjectName(QStringLiteral("dbgrdItems"));
    m_pageLinesGrid->setDataSet(m_pageLines);
    qyDrawDBGridEh(m_pageLinesGrid, def.linesPage.gridID);
    connect(m_pageLinesGrid, &QAbstractItemView::doubleClicked, this, [this] { btnShowClick(); });
    m_pages->addTab(m_pageLinesGrid, def.linesPage.caption);
  }
  // Scrolling the result reloads the lines. The lines set is also published as a detail with its
  // link field and loader.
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
  m_count = new QLabel(this);
  m_count->setObjectName(QStringLiteral("lblCount"));
  m_count->setContentsMargins(4, 2, 4, 2);
  lay->addWidget(m_count);
  // Without printIndex there is no menu, and FormShow keeps 打印 disabled.
  if (def.printIndex >= 0) {
    m_print = new TMPonChick(this, def.printIndex);
    m_printMenu = new QMenu(this);
    qyRunAction([&] { m_print->qyPMCreate(m_printMenu, this); });
  }
}

// m_shown is set inside FormShow, so later shows skip it; a direct FormShow call counts as the
// first show too.
void TfrmSearchRecord::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shown) {
    qyFirstMnemonicWins(this); // 打印 &P before 前项 &P
    FormShow();
  }
}

// A lastMonth range runs from 30 days before today to today. 打印 needs both the B3 right and a
// print menu.
void TfrmSearchRecord::FormShow() {
  m_shown = true;
  const QList<TqySearchDates> ranges = m_def.dateRanges();
  for (int i = 0; i < ranges.size(); ++i)
    if (ranges[i].lastMonth) {
      dateFrom(i)->setDate(QDate::currentDate().addDays(-30));
      dateTo(i)->setDate(QDate::currentDate());
    }
  bool mayPrint = true;
  qyRunAction([&] { mayPrint = !qyCheckAuthority(m_def.code(3), false); });
  if (QToolButton *b = m_buttons.value(QStringLiteral("btnPrint")))
    b->setEnabled(mayPrint && m_printMenu);
}

// Line edits, including the editors of pick combos, are looked up before memos; an unknown field
// gives empty text.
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

// Texts and maker are trimmed, so blanks alone add no criterion. Rights and operator are read
// afresh on every query.
TfrmSearchRecord::Query TfrmSearchRecord::currentQuery() const {
  Query q;
  for (const TqySearchCriterion &c : m_def.criteria)
    q.texts.insert(c.field, text(c.field).trimmed());
  q.maker = m_maker->currentText().trimmed();
  auto day = [](QDateEdit *d) { return d->date() != TqyBinder::nullDate() ? d->date() : QDate(); };
  q.from = day(m_from);
  q.to = day(m_to);
  // Range i exists while edit 2i+1 does. Example: 3 ranges make 6 edits; i=1 (3<6) and i=2 (5<6)
  // are read, and i=3 stops.
  for (int i = 1; i * 2 + 1 < m_dateEdits.size(); ++i)
    q.moreDates << qMakePair(day(dateFrom(i)), day(dateTo(i)));
  for (int i = 0; i < m_choices.size(); ++i)
    q.choices << choice(i);
  q.allRecords = !qyCheckAuthority(m_def.code(5), false);
  q.ownDepartment = !qyCheckAuthority(m_def.code(4), false);
  q.operatorName = frmDM->op.OperatorName;
  q.operatorDept = frmDM->op.OperatorDept;
  return q;
}

// Every range is checked before any statement runs. The result is false on an inverted range or a
// failed open, and the count is refreshed either way.
bool TfrmSearchRecord::btnQueryClick() {
  const Query q = currentQuery();
  QList<QPair<QDate, QDate>> ranges{{q.from, q.to}};
  ranges += q.moreDates;
  for (const auto &[from, to] : ranges)
    if (from.isValid() && to.isValid() && from > to) {
      // Nothing can lie between them: said plainly, and the old result goes.
      m_result->close();
      if (m_pageLines)
        m_pageLines->close();
      updateCount();
      qyInfo(QStringLiteral("查询的开始日期晚于结束日期，请重新选择！"));
      return false;
    }
  const bool ok = qyRunAction([&] {
    QVariantList params;
    // The lines statement gets its own parameter list, because its clauses differ.
    const QString sql = buildSql(m_def, q, frmDM->dialect().likeOp(), &params);
    m_result->openOrThrow(sql, params);
    if (m_pageLines) {
      QVariantList lineParams;
      m_pageLines->openOrThrow(buildSql(m_def, q, frmDM->dialect().likeOp(), &lineParams, true), lineParams);
    }
  });
  updateCount();
  return ok;
}

// The lines page counts as visible only when its grid is the current tab; otherwise the records
// are meant.
TqyDataSet *TfrmSearchRecord::visibleList() const {
  if (m_pages && m_pages->currentWidget() == m_pageLinesGrid)
    return m_pageLines;
  return m_result;
}

QString TfrmSearchRecord::countText() const { return m_count->text(); }

void TfrmSearchRecord::updateCount() {
  // The number of rows of the list on the page shown when the lists were read.
  TqyDataSet *ds = visibleList();
  m_count->setText(QStringLiteral("符合条件的记录数为：%1").arg(ds->isActive() ? ds->recordCount() : 0));
}

// Deletes from the records even while the lines page is shown. mergeChangeLog keeps the removal
// from lingering as a pending change.
void TfrmSearchRecord::btnDeleteRowClick() {
  if (!m_result->isActive() || m_result->isEmpty())
    return;
  // Only the result loses the row: the data set has no table to write to.
  m_result->deleteRecord();
  m_result->mergeChangeLog();
}

// Works on the visible list, so on the lines page the code comes from the line row. A refused B1
// check, a missing module or an empty list give false.
bool TfrmSearchRecord::btnShowClick() {
  TqyDataSet *list = visibleList();
  if (!list->isActive() || list->isEmpty() || list->recNo() < 0)
    return false;
  if (qyCheckAuthority(m_def.code(1), true))
    return false;
  const QString code = list->text(m_def.codeField);
  // The right to show is the search window's own (B1), tested above.
  auto *module = qobject_cast<TfrmModule *>(TqyModuleRegistry::open(m_def.moduleClass, false));
  if (!module)
    return false;
  const QString sql = m_def.showSql.isEmpty()
                          ? QStringLiteral("select * from %1 where %2 = ?").arg(qyCheckIdentifier(m_def.table), qyCheckIdentifier(m_def.codeField))
                          : m_def.showSql;
  return module->ShowList(sql, {code});
}

// The lines grid is exported only with exportLinesPage and an existing lines page; otherwise the
// records grid is.
void TfrmSearchRecord::btnExportClick() {
  if (qyCheckAuthority(m_def.code(2), true))
    return;
  ExportGrid(m_def.exportLinesPage && m_pageLinesGrid ? m_pageLinesGrid : m_grid, m_def.exportTitle);
}

// The menu drops down under the button, and only while the button is enabled.
void TfrmSearchRecord::btnPrintClick() {
  QToolButton *b = m_buttons.value(QStringLiteral("btnPrint"));
  if (m_printMenu && b && b->isEnabled())
    m_printMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// Fields pair by their position in TqySearchBlock::fields(): company with company, person with
// person, and so on. A position empty in either block is skipped.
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

// m_completing blocks re-entry while the block is being filled. Example: "ABC" matching only "ABC
// Ltd" fills the block from "ABC Ltd"; matching "ABC" and "ABC Ltd" uses "ABC"; no single match
// clears every field but the company. Province and city are never touched.
void TfrmSearchRecord::CompanyChanged(const QString &compField) {
  if (m_completing)
    return;
  const TqySearchBlock &blk = compField == m_def.recipient.comp ? m_def.recipient : m_def.sender;
  m_completing = true;
  qyRunAction([&] {
    const QString typed = text(compField);
    const QStringList names = typed.isEmpty() ? QStringList() : qyClientNamesLike(typed);
    // One partner holds the text, or one is named exactly so (picked from the
    // partner chooser, or typed in full while longer names contain it).
    const QString name = names.size() == 1 ? names.first() : names.contains(typed) ? typed : QString();
    if (!name.isEmpty()) {
      TqyQuery q;
      q.execOrThrow(QStringLiteral("select ClientName, ClientContact, ClientContactMP, ClientTel, ClientAddress, ClientZip "
                                   "from TClient where ClientName=?"),
                    {name});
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

// Reads the current record's linesKey value. An open failure is reported through qyError rather
// than thrown.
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

// A choice or option out of range is ignored.
void TfrmSearchRecord::setChoice(int c, int option) {
  if (QRadioButton *r = m_choices.value(c).value(option))
    r->setChecked(true);
}

// Gives -1 when nothing is checked or the choice does not exist.
int TfrmSearchRecord::choice(int c) const {
  const QList<QRadioButton *> buttons = m_choices.value(c);
  for (int i = 0; i < buttons.size(); ++i)
    if (buttons[i]->isChecked())
      return i;
  return -1;
}

// Navigation moves the records only; each move scrolls the result, which reloads the lines.
void TfrmSearchRecord::btnFirstClick() { m_result->first(); }
void TfrmSearchRecord::btnPriorClick() { m_result->prior(); }
void TfrmSearchRecord::btnNextClick() { m_result->next(); }
void TfrmSearchRecord::btnLastClick() { m_result->last(); }
