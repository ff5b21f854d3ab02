/*
 * A table view that shows the rows of a TqyDataSet through a TqyGridModel and keeps the grid's
 * current row and the data set's record number in step both ways, with m_syncing stopping the
 * echo. Columns come from a layout (setColumns, applyLayout) or, in auto mode, one per field; each
 * column change runs inside m_model->reset, where resolveFields maps columns to field indexes and
 * colours. Optional parts hang off the same column list: a footer whose sums are recomputed
 * lazily, a second QTableView laid over the left edge for frozen columns that shares the model and
 * selection model, header-click sorting, cell buttons and export. Pick-list row limits and the
 * locked row are kept as dynamic properties of the grid.
 */
#include "TqyDBGrid.h"
#include "qyWidgetExtras.h"

#include "TqyDataSet.h"
#include "TqyGridDelegate.h"
#include "TqyGridFooter.h"
#include "TqyGridHeader.h"
#include "TqyGridModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

TqyDBGrid::TqyDBGrid(QWidget *parent) : QTableView(parent) {
  // The footer exists before the header and model are set, because updateGeometries, once m_header
  // and m_model are non-null, goes on to updateFooterGeometry, which uses it.
  m_footer = new TqyGridFooter(this);
  m_footer->hide();
  m_model = new TqyGridModel(this);
  m_header = new TqyGridHeader(this, this);
  setHorizontalHeader(m_header);
  setModel(m_model);
  m_delegate = new TqyGridDelegate(this);
  setItemDelegate(m_delegate);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have one fixed height (font height plus 8); the frozen view copies this default size so
  // its rows line up with the grid's.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Editing starts off; setEditable switches the triggers on and copies them to the frozen view.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setTextElideMode(Qt::ElideRight);
  // A resized or moved section changes which columns the frozen overlay covers and where the
  // footer draws each sum.
  connect(m_header, &QHeaderView::sectionResized, this, [this] {
    updateFrozen();
    m_footer->update();
  });
  connect(m_header, &QHeaderView::sectionMoved, this, [this] {
    updateFrozen();
    m_footer->update();
  });
  // The footer draws its texts under the columns, so a sideways scroll must repaint it.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
  applyLook();
}

TqyDBGrid::~TqyDBGrid() {
  if (m_ds) {
    // The key holds the grid's address, so each grid has its own filter slot on a shared data set;
    // nullptr is passed for it here as when setDataSet lets a data set go.
    m_ds->setNamedFilter(QStringLiteral("grid:%1").arg(quintptr(this)), nullptr);
    disconnect(m_ds, nullptr, this, nullptr);
  }
  // The views outlive this body (the base classes go later and hide their
  // headers); they must not ask the model about columns that are gone.
  if (m_frozen)
    m_frozen->setModel(nullptr);
  setModel(nullptr);
}

QWidget *TqyDBGrid::footerWidget() const { return m_footer; }

// Base and Window both take backgroundColor(), and the style sheet sets the grid line colour and
// background of the view.
void TqyDBGrid::applyLook() {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, backgroundColor());
  pal.setColor(QPalette::Window, backgroundColor());
  setPalette(pal);
  viewport()->setAutoFillBackground(true);
  setAlternatingRowColors(false);
  setShowGrid(true);
  setGridStyle(Qt::SolidLine);
  setStyleSheet(QStringLiteral("QTableView { gridline-color: #d4dbe6; background-color: #f7fbff; }"));
}

void TqyDBGrid::setDataSet(TqyDataSet *ds) {
  // Setting the same data set again does nothing, so its connections are never doubled.
  if (m_ds == ds)
    return;
  if (m_ds) {
    m_ds->setNamedFilter(QStringLiteral("grid:%1").arg(quintptr(this)), nullptr);
    disconnect(m_ds, nullptr, this, nullptr);
  }
  // Column filters belong to the old data set and are dropped.
  m_filters.clear();
  // The data set pointer and the field index map change together inside one reset call, so the
  // model is never given the new data set with the old indexes.
  m_model->reset([this, ds] {
    m_ds = ds;
    resolveFields();
  });
  if (ds) {
    // Opening or closing can change the field list, so columns are resolved again, widths
    // reapplied and the current row shown anew.
    auto reset = [this] {
      m_model->reset([this] { resolveFields(); });
      rowsChanged();
      applyColumnGeometry();
      syncFromDataSet();
    };
    connect(ds, &TqyDataSet::afterOpen, this, reset);
    connect(ds, &TqyDataSet::afterClose, this, reset);
    // A rows reset keeps the fields, so the model is reset without resolving columns.
    connect(ds, &TqyDataSet::rowsReset, this, [this] {
      m_model->reset({});
      rowsChanged();
      // The rows were laid out anew (a save that took new keys, a filter):
      // the current record stays the highlighted row.
      syncFromDataSet();
    });
    // Single-row changes go to the model row by row; rowsChanged marks the footer sums stale.
    connect(ds, &TqyDataSet::rowInserted, this, [this](int r) {
      m_model->rowInserted(r);
      rowsChanged();
    });
    connect(ds, &TqyDataSet::rowRemoved, this, [this](int r) {
      m_model->rowRemoved(r);
      rowsChanged();
    });
    connect(ds, &TqyDataSet::rowChanged, this, [this](int r) {
      m_model->rowChanged(r);
      rowsChanged();
    });
    // Each move of the data set moves the grid's current cell.
    connect(ds, &TqyDataSet::afterScroll, this, &TqyDBGrid::syncFromDataSet);
  }
  // Runs also when ds is null, so a detached grid clears its sums and current cell.
  rowsChanged();
  applyColumnGeometry();
  syncFromDataSet();
}

void TqyDBGrid::resolveFields() {
  // In auto mode every field becomes a column captioned with its own name and 90 wide.
  if (m_autoColumns) {
    m_cols.clear();
    if (m_ds)
      for (const QString &f : m_ds->fieldNames()) {
        TDicGridColumn c;
        c.FieldName = f;
        c.Caption = f;
        c.Width = 90;
        m_cols << c;
      }
  }
  // m_fieldIdx and m_colColor run parallel to m_cols; a column whose field is unknown or has no
  // data set gets -1 and shows empty text, and a blank Color gives an invalid QColor so
  // cellBackground falls through to row colours.
  m_fieldIdx.resize(m_cols.size());
  m_colColor.resize(m_cols.size());
  for (int i = 0; i < m_cols.size(); ++i) {
    m_fieldIdx[i] = m_ds ? m_ds->fieldIndex(m_cols[i].FieldName) : -1;
    m_colColor[i] = m_cols[i].Color.trimmed().isEmpty() ? QColor() : qyTextToColor(m_cols[i].Color);
  }
  m_sumsDirty = true;
}

void TqyDBGrid::rowsChanged() {
  // Sums are not recomputed here but on the next footerText call.
  m_sumsDirty = true;
  m_footer->update();
}

void TqyDBGrid::clearColumns() {
  // Back to auto mode: one column per field of the current data set.
  m_model->reset([this] {
    m_autoColumns = true;
    resolveFields();
  });
  // Filters refer to the old columns, so they are dropped and the empty set applied.
  m_filters.clear();
  applyFilters();
  applyColumnGeometry();
}

void TqyDBGrid::setColumns(const QList<TDicGridColumn> &cols) {
  m_model->reset([this, &cols] {
    m_autoColumns = false;
    m_cols = cols;
    resolveFields();
  });
  m_filters.clear();
  applyFilters();
  applyColumnGeometry();
}

void TqyDBGrid::addColumn(const QString &field, const QString &caption, int width) {
  // From auto mode the list starts empty, so the first added column replaces every automatic one;
  // ShowID is the 1-based position, 3 when two columns exist.
  QList<TDicGridColumn> cols = m_autoColumns ? QList<TDicGridColumn>() : m_cols;
  TDicGridColumn c;
  c.FieldName = field;
  c.Caption = caption;
  c.Width = width;
  c.ShowID = int(cols.size()) + 1;
  cols << c;
  setColumns(cols);
}

int TqyDBGrid::columnOfField(const QString &field) const {
  // Field names match case-insensitively; the first match wins.
  for (int i = 0; i < m_cols.size(); ++i)
    if (m_cols[i].FieldName.compare(field, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

const TDicGridColumn *TqyDBGrid::column(int col) const {
  return col >= 0 && col < m_cols.size() ? &m_cols[col] : nullptr;
}

QString TqyDBGrid::fieldOfColumn(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].FieldName : QString(); }

// The shown width can differ from the layout width after fit-to-width or a user resize.
int TqyDBGrid::shownWidth(int col) const { return horizontalHeader()->sectionSize(col); }

// Logical column numbers in on-screen order without hidden ones: with visual order 2,0,1 and
// column 0 hidden the result is [2,1].
QList<int> TqyDBGrid::visibleColumnsInOrder() const {
  QList<int> r;
  QHeaderView *h = horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int l = h->logicalIndex(v);
    if (!h->isSectionHidden(l))
      r << l;
  }
  return r;
}

QString TqyDBGrid::valueText(int col, const QVariant &v, bool fullText) const {
  // Null shows empty; strings with a line break show their first line plus "…" unless fullText or
  // memo drawing is on ("ab\ncd" gives "ab…"); every other type goes through qyFormatNumber with
  // the column's DotSize, or 0 with no column.
  if (v.isNull())
    return {};
  const TDicGridColumn *c = column(col);
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString();
    if (!fullText && !m_opt.EhDrawMemoText && s.contains(QLatin1Char('\n'))) {
      const QString first = s.section(QLatin1Char('\n'), 0, 0).trimmed();
      return first + QStringLiteral("…");
    }
    return s;
  }
  return qyFormatNumber(v, c ? c->DotSize : 0);
}

QString TqyDBGrid::cellText(int row, int col, bool fullText) const {
  // Columns outside m_fieldIdx read -1 and show empty text; booleans show 是 or 否 before any number
  // formatting.
  const int fi = m_fieldIdx.value(col, -1);
  if (!m_ds || fi < 0)
    return {};
  const QVariant v = m_ds->value(row, fi);
  if (v.typeId() == QMetaType::Bool)
    return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
  return valueText(col, v, fullText);
}

// --- options -------------------------------------------------------------------

void TqyDBGrid::applyLayout(const TDicGrid &opt, const QList<TDicGridColumn> &cols) {
  // The options are stored first because setColumns goes on to applyColumnGeometry, which reads
  // m_opt.AutoFitColWidths.
  m_opt = opt;
  if (cols.isEmpty() && !opt.exists())
    clearColumns(); // no layout: every field as it is
  else
    setColumns(cols);
  setEditable(opt.Editing);
  setRowSelect(opt.RowSelect);
  m_header->setSectionsMovable(opt.EhColumnMove);
  setShowRecNo(opt.EhShowRecNo);
  setWordWrap(opt.EhDrawMemoText);
  // A flat or non-3D layout gets flat sections in one of two shades; otherwise the style sheet
  // stays empty and the headers keep the platform look.
  QString headerStyle;
  if (opt.FlatFlag)
    headerStyle = QStringLiteral("QHeaderView::section { background: #eaf1fb; border: none; "
                                 "border-right: 1px solid #c9d6e8; border-bottom: 1px solid #c9d6e8; padding: 2px; }");
  else if (!opt.EhFixed3D)
    headerStyle = QStringLiteral("QHeaderView::section { background: #eef3fa; border: none; "
                                 "border-right: 1px solid #c9d6e8; border-bottom: 1px solid #c9d6e8; padding: 2px; }");
  m_header->setStyleSheet(headerStyle);
  verticalHeader()->setStyleSheet(headerStyle);
  if (opt.EhDrawMemoText)
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  setFilterRowVisible(opt.STFilter);
  // EhSumList of -1 or less hides the footer; a non-negative value is also the column whose sum
  // footerText replaces with EhFootText.
  m_footer->setVisible(opt.EhSumList >= 0);
  setFrozenColumns(opt.FrozenCols);
  // Fit-to-width is switched off and on again so that it recalculates.
  setFitToWidth(false);
  setFitToWidth(opt.AutoFitColWidths);
  // The columns changed, so sums are stale; updateGeometries recomputes the margins for header,
  // filter row and footer.
  m_sumsDirty = true;
  updateGeometries();
  viewport()->update();
  m_header->viewport()->update();
  Q_EMIT layoutApplied();
}

void TqyDBGrid::applyColumnGeometry() {
  QHeaderView *h = horizontalHeader();
  for (int i = 0; i < m_cols.size(); ++i) {
    // Columns with Show false are hidden; widths come from displayWidth, at least 8 pixels, unless
    // fit-to-width shares out the viewport instead.
    setColumnHidden(i, !m_cols[i].Show);
    if (!m_opt.AutoFitColWidths)
      h->resizeSection(i, qMax(8, m_cols[i].displayWidth()));
  }
  if (m_opt.AutoFitColWidths)
    fitColumns();
  updateFrozen();
  m_footer->update();
}

void TqyDBGrid::setEditable(bool on) {
  // The frozen view gets the same triggers so its cells edit like the grid's.
  m_opt.Editing = on;
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
  if (!on && state() == QAbstractItemView::EditingState)
    closePersistentEditor(currentIndex());
  if (m_frozen)
    m_frozen->setEditTriggers(editTriggers());
}

void TqyDBGrid::commitEdit() {
  // An editor open in the frozen columns belongs to the frozen delegate, so it is looked up when
  // the grid's own delegate has none showing.
  QWidget *editor = m_delegate->openEditor();
  if ((!editor || editor->isHidden()) && m_frozenDelegate)
    editor = m_frozenDelegate->openEditor();
  if (!editor || editor->isHidden())
    return; // none open, or closed already (it goes with the next event loop)
  // The editor sits in the viewport of this view or of the frozen columns.
  QWidget *view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
  if (view != this && view != m_frozen)
    return;
  // commitData and closeEditor are protected slots of QAbstractItemView, so they are reached by
  // name through the meta-object system.
  QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
  QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TqyDBGrid::setRowSelect(bool on) {
  m_opt.RowSelect = on;
  // The frozen view shares the selection model, so it must select the same way.
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  if (m_frozen)
    m_frozen->setSelectionBehavior(selectionBehavior());
}

void TqyDBGrid::setShowRecNo(bool on) {
  m_opt.EhShowRecNo = on;
  // Row numbers live in the vertical header; updateFrozen moves the overlay right of it.
  verticalHeader()->setVisible(on);
  updateFrozen();
}

void TqyDBGrid::setFilterRowVisible(bool on) {
  m_opt.STFilter = on;
  // Hiding the filter row also drops the filters it held, so no hidden filter stays in force.
  if (!on && !m_filters.isEmpty()) {
    m_filters.clear();
    applyFilters();
  }
  // updateGeometries takes the top margin from the header's size hint, so the headers are told
  // their geometry changed first.
  m_header->updateGeometry();
  if (m_frozen)
    m_frozen->horizontalHeader()->updateGeometry();
  updateGeometries();
}

void TqyDBGrid::setFitToWidth(bool on) {
  m_opt.AutoFitColWidths = on;
  if (on) {
    fitColumns();
    return;
  }
  // Turning fit off gives every column, hidden ones too, its layout width again, at least 8
  // pixels.
  for (int i = 0; i < m_cols.size(); ++i)
    horizontalHeader()->resizeSection(i, qMax(8, m_cols[i].displayWidth()));
}

// Shares the viewport width among visible columns in proportion to their layout widths: widths 100
// and 50 in a 300-pixel viewport give 100*300/150 = 200 and then the rest, 100.
void TqyDBGrid::fitColumns() {
  const QList<int> cols = visibleColumnsInOrder();
  int total = 0;
  for (int c : cols)
    total += qMax(8, m_cols[c].displayWidth());
  const int avail = viewport()->width();
  // No visible columns, zero widths or a viewport not laid out yet leave the widths alone.
  if (total <= 0 || avail <= 0)
    return;
  int used = 0;
  for (int i = 0; i < cols.size(); ++i) {
    // The last column takes whatever is left, so the integer division leaves no gap at the right
    // edge.
    int w = i == cols.size() - 1 ? avail - used : qMax(8, m_cols[cols[i]].displayWidth()) * avail / total;
    horizontalHeader()->resizeSection(cols[i], qMax(8, w));
    used += w;
  }
}

void TqyDBGrid::setFrozenColumns(int n) {
  // Negative counts mean none; zero deletes the overlay entirely.
  m_frozenCount = qMax(0, n);
  m_opt.FrozenCols = m_frozenCount;
  if (m_frozenCount == 0) {
    delete m_frozen;
    m_frozen = nullptr;
    return;
  }
  // The overlay is built once: same model and selection model as the grid, so current cell and
  // selection match in both.
  if (!m_frozen) {
    m_frozen = new QTableView(this);
    auto *fh = new TqyGridHeader(this, m_frozen);
    m_frozen->setHorizontalHeader(fh);
    m_frozen->setModel(m_model);
    m_frozen->setSelectionModel(selectionModel());
    // A delegate of its own: a delegate tells every view it serves to commit
    // its editor, and a view warns about an editor that is not its own.
    m_frozenDelegate = new TqyGridDelegate(this);
    m_frozen->setItemDelegate(m_frozenDelegate);
    // Keys always go to the grid itself; the overlay only shows and takes clicks.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    m_frozen->setFrameStyle(QFrame::NoFrame);
    m_frozen->setPalette(palette());
    m_frozen->setStyleSheet(QStringLiteral("QTableView { gridline-color: #d4dbe6; background-color: #f7fbff; "
                                           "border-right: 2px solid #9fb0c8; }"));
    // The viewport sits under the overlay in stacking order, so the frozen columns are drawn on
    // top of the scrolling ones.
    viewport()->stackUnder(m_frozen);
    // Vertical scrolling is mirrored both ways; a slider set to its current value emits nothing,
    // so the pair does not loop.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    // Double clicks in frozen cells reach listeners as the grid's own signal.
    connect(m_frozen, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
  }
  // These are copied on every call so later changes to the grid reach an existing overlay.
  m_frozen->setEditTriggers(editTriggers());
  m_frozen->setSelectionBehavior(selectionBehavior());
  m_frozen->setWordWrap(wordWrap());
  m_frozen->horizontalHeader()->setStyleSheet(m_header->styleSheet());
  m_frozen->show();
  updateFrozen();
}

void TqyDBGrid::updateFrozen() {
  if (!m_frozen)
    return;
  // The first m_frozenCount visible columns in screen order show in the overlay at the grid's
  // widths: with a count of 2, order [3,0,1] and widths 80 and 60, columns 3 and 0 show and the
  // overlay is 142 wide, 2 for its border.
  const QList<int> order = visibleColumnsInOrder();
  QSet<int> keep;
  int width = 0;
  for (int i = 0; i < order.size() && i < m_frozenCount; ++i) {
    keep.insert(order[i]);
    width += horizontalHeader()->sectionSize(order[i]);
  }
  for (int c = 0; c < m_model->columnCount(); ++c) {
    m_frozen->setColumnHidden(c, !keep.contains(c));
    if (keep.contains(c))
      m_frozen->setColumnWidth(c, horizontalHeader()->sectionSize(c));
  }
  m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
  // The overlay starts right of the row-number header and covers the column header plus the
  // viewport.
  m_frozen->setGeometry(left + frameWidth(), frameWidth(), width + 2,
                        viewport()->height() + horizontalHeader()->height());
  // With no frozen column visible the overlay would be an empty strip, so it hides.
  m_frozen->setVisible(width > 0);
}

void TqyDBGrid::updateGeometries() {
  QTableView::updateGeometries();
  // The base class calls this while the header and model are still being set.
  if (!m_header || !m_model)
    return; // still being built
  const int top = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
  const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
  // The footer takes one line of text plus 10 pixels below the viewport.
  const int bottom = hasFooter() ? fontMetrics().height() + 10 : 0;
  // Margins are set only when they differ, so an unchanged layout is not set again on every pass.
  if (viewportMargins() != QMargins(left, top, 0, bottom))
    setViewportMargins(left, top, 0, bottom);
  // The header is placed by hand in the top margin, as wide as the viewport.
  horizontalHeader()->setGeometry(viewport()->x(), frameWidth(), viewport()->width(), top);
  updateFooterGeometry();
  updateFrozen();
}

void TqyDBGrid::updateFooterGeometry() {
  if (!hasFooter()) {
    m_footer->hide();
    return;
  }
  const QRect vp = viewport()->geometry();
  // The footer runs from the left frame to the viewport's right edge, directly under it, and is
  // raised above its siblings.
  m_footer->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), fontMetrics().height() + 10);
  m_footer->show();
  m_footer->raise();
}

void TqyDBGrid::resizeEvent(QResizeEvent *e) {
  QTableView::resizeEvent(e);
  // A new width shares the space out again when fit-to-width is on.
  if (m_opt.AutoFitColWidths)
    fitColumns();
  updateFooterGeometry();
  updateFrozen();
}

void TqyDBGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dx)
    m_footer->update();
}

QModelIndex TqyDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  QModelIndex current = QTableView::moveCursor(action, modifiers);
  // Moving left onto a scrolling column that lies under the overlay scrolls back by the overlap:
  // with a 140-pixel overlay and the cell at x 60 the scroll value drops by 80.
  if (m_frozen && m_frozen->isVisible() && action == MoveLeft && current.isValid()) {
    const int fw = m_frozen->width();
    const int x = visualRect(current).topLeft().x();
    if (x < fw && m_frozen->isColumnHidden(current.column()))
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fw);
  }
  return current;
}

void TqyDBGrid::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (m_frozen && m_frozen->isVisible() && index.isValid() && !m_frozen->isColumnHidden(index.column())) {
    // a frozen column never scrolls sideways; only the row is brought into view
    const int col = columnAt(m_frozen->width() + 1);
    QTableView::scrollTo(m_model->index(index.row(), col >= 0 ? col : index.column()), hint);
    return;
  }
  QTableView::scrollTo(index, hint);
}

// --- current row -----------------------------------------------------------------

void TqyDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTableView::currentChanged(current, previous);
  // Row highlighting colours the whole current row, so both views repaint when the row changes.
  if (current.row() != previous.row()) {
    viewport()->update();
    if (m_frozen)
      m_frozen->viewport()->update();
  }
  // The data set is moved only by user moves, not by syncFromDataSet, and not when it is already
  // on that row.
  if (m_syncing || !m_ds || !current.isValid() || current.row() == m_ds->recNo())
    return;
  if (const int locked = qyLockedRow(this); locked >= 0 && current.row() != locked) { // the edited row keeps the focus
    // The current cell is put back on the locked row, in the column the user chose; the data set
    // does not move.
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(locked, current.column()),
                                      QItemSelectionModel::ClearAndSelect |
                                          (m_opt.RowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    m_syncing = false;
    return;
  }
  m_syncing = true;
  m_ds->setRecNo(current.row());
  m_syncing = false;
}

void TqyDBGrid::syncFromDataSet() {
  // Shows the data set's record as the grid's current cell; a row outside the model, such as -1 on
  // an empty set, leaves the grid as it is.
  if (m_syncing || !m_ds)
    return;
  const int row = m_ds->recNo();
  if (row < 0 || row >= m_model->rowCount())
    return;
  int col = currentIndex().isValid() ? currentIndex().column() : -1;
  // The current column is kept if visible; otherwise the first visible column is used, or 0 when
  // none is.
  if (col < 0 || isColumnHidden(col)) {
    const QList<int> vis = visibleColumnsInOrder();
    col = vis.isEmpty() ? 0 : vis.first();
  }
  if (m_model->columnCount() == 0)
    return;
  // m_syncing stops currentChanged from sending the row back to the data set.
  m_syncing = true;
  const QModelIndex idx = m_model->index(row, col);
  if (currentIndex() != idx)
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                               (m_opt.RowSelect ? QItemSelectionModel::Rows
                                                                : QItemSelectionModel::NoUpdate));
  scrollTo(idx);
  m_syncing = false;
}

// --- colours -----------------------------------------------------------------------

QColor TqyDBGrid::cellBackground(int row, int col, bool selected) const {
  // Order of precedence: selection, then the highlighted current row, then the column's own
  // colour, then alternating rows; row 0 counts as row 1 and takes the odd colour.
  if (selected)
    return selectedColor();
  if (m_opt.EhRowHighlight && currentIndex().isValid() && row == currentIndex().row())
    return highlightRowColor();
  const QColor c = m_colColor.value(col);
  if (c.isValid())
    return c;
  return (row + 1) % 2 == 1 ? oddRowColor() : evenRowColor();
}

// --- footer --------------------------------------------------------------------------

void TqyDBGrid::recomputeSums() const {
  // Only columns marked SumField and mapped to a field get a sum, formatted with their DotSize;
  // the rest, and all columns of an inactive data set, stay empty.
  m_sumTexts = QVector<QString>(m_cols.size());
  if (m_ds && m_ds->isActive())
    for (int i = 0; i < m_cols.size(); ++i)
      if (m_cols[i].SumField && m_fieldIdx.value(i, -1) >= 0)
        m_sumTexts[i] = qyFormatNumber(m_ds->sum(m_cols[i].FieldName), m_cols[i].DotSize);
  m_sumsDirty = false;
}

QFont TqyDBGrid::footerFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

// Eliding on the left keeps the right end of a sum visible; 7 pixels are kept for padding, and
// widths below that elide to nothing.
QString TqyDBGrid::footerShownText(int col, int width) const {
  // Measured in the font it is drawn in: the bold text is wider than the
  // plain one, and measuring the plain one cut sums at their right end.
  return QFontMetrics(footerFont()).elidedText(footerText(col), Qt::ElideLeft, qMax(0, width - 7));
}

QString TqyDBGrid::footerText(int col) const {
  if (!hasFooter() || col < 0 || col >= m_cols.size())
    return {};
  // The sum-list column shows the fixed footer text in place of its sum when that text is set.
  if (col == m_opt.EhSumList && !m_opt.EhFootText.isEmpty())
    return m_opt.EhFootText;
  // Sums are rebuilt when stale or when the column count changed since the last build.
  if (m_sumsDirty || m_sumTexts.size() != m_cols.size())
    recomputeSums();
  return m_sumTexts.value(col);
}

// --- sorting -------------------------------------------------------------------------

void TqyDBGrid::sortByColumn(int col, bool add) {
  // A plain click makes the field the only key, toggling only if it already was the only key;
  // adding toggles an existing key or appends it ascending. Keys [A asc, B asc] and a plain click
  // on A give [A asc]; a second click gives [A desc].
  if (!m_ds || m_fieldIdx.value(col, -1) < 0)
    return;
  const QString field = m_cols[col].FieldName;
  QList<TqyDataSet::SortKey> keys = m_ds->sortKeys();
  int at = -1;
  for (int i = 0; i < keys.size(); ++i)
    if (keys[i].field.compare(field, Qt::CaseInsensitive) == 0)
      at = i;
  if (add) {
    if (at >= 0)
      keys[at].descending = !keys[at].descending;
    else
      keys << TqyDataSet::SortKey{field, false};
  } else {
    const bool desc = at >= 0 && keys.size() == 1 ? !keys[at].descending : false;
    keys = {TqyDataSet::SortKey{field, desc}};
  }
  m_ds->setSort(keys);
  m_header->viewport()->update();
}

void TqyDBGrid::clearSort() {
  if (m_ds)
    m_ds->setSort({});
  m_header->viewport()->update();
}

// Returns the 1-based place of the column's field among the sort keys, or 0 when unsorted;
// descending is written only when found.
int TqyDBGrid::sortPosition(int col, bool *descending) const {
  if (!m_ds || col < 0 || col >= m_cols.size())
    return 0;
  const QList<TqyDataSet::SortKey> keys = m_ds->sortKeys();
  for (int i = 0; i < keys.size(); ++i)
    if (keys[i].field.compare(m_cols[col].FieldName, Qt::CaseInsensitive) == 0) {
      if (descending)
        *descending = keys[i].descending;
      return i + 1;
    }
  return 0;
}

void TqyDBGrid::headerClicked(QMouseEvent *e, TqyGridHeader *h) {
  const int col = h->lastClicked();
  const TDicGridColumn *c = column(col);
  if (!c)
    return;
  // The title button signal goes out whether or not sorting is on.
  if (c->TitleButton)
    Q_EMIT titleButtonClick(c->FieldName);
  if (!m_opt.EhAutoSortMarking && !m_opt.EhMultiSortMarking)
    return;
  // Ctrl adds to the sort only with multi-sort marking; otherwise every click sorts by this column
  // alone.
  sortByColumn(col, m_opt.EhMultiSortMarking && (e->modifiers() & Qt::ControlModifier));
}


void TqyDBGrid::keyPressEvent(QKeyEvent *e) {
  // Find opens the search dialog only when the layout allows it.
  if (m_opt.EhDialogFind && e->matches(QKeySequence::Find)) {
    showFindDialog();
    return;
  }
  const QModelIndex cur = currentIndex();
  // Alt+Down presses the current cell's button, as a combo box would open.
  if (cur.isValid() && hasCellButton(cur.column()) && e->key() == Qt::Key_Down &&
      (e->modifiers() & Qt::AltModifier)) {
    pressCellButton(cur.column());
    return;
  }
  // A bare Enter outside an editor moves to the next editable cell instead of the view's default.
  if (isEditable() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
      state() != EditingState) {
    moveToNextEditableCell();
    return;
  }
  QTableView::keyPressEvent(e);
}

void TqyDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // SubmitModelCache is the hint an editor closed by Enter gives, so Enter keeps moving on while
  // editing.
  if (hint == QAbstractItemDelegate::SubmitModelCache && isEditable())
    moveToNextEditableCell();
}

void TqyDBGrid::moveToNextEditableCell() {
  const QModelIndex cur = currentIndex();
  QAbstractItemModel *m = model();
  if (!cur.isValid() || !m)
    return;
  const int cols = horizontalHeader()->count();
  int row = cur.row();
  int visual = horizontalHeader()->visualIndex(cur.column());
  // Steps right in screen order and wraps to the next row, skipping hidden and read-only cells;
  // 2*cols steps cover at most the rest of this row and the next, so rows with no editable cell
  // end the search.
  for (int step = 0; step < 2 * cols; ++step) {
    if (++visual >= cols) {
      visual = 0;
      if (++row >= m->rowCount())
        return; // the last cell: Insert adds a line
    }
    const int col = horizontalHeader()->logicalIndex(visual);
    if (isColumnHidden(col))
      continue;
    const QModelIndex next = m->index(row, col);
    if (m->flags(next) & Qt::ItemIsEditable) {
      setCurrentIndex(next);
      return;
    }
  }
}

// --- cell buttons ------------------------------------------------------------------------

bool TqyDBGrid::hasCellButton(int col) const {
  // Styles 1, 23 and 18 always have a button; style 2 only on a column that is not read-only.
  const TDicGridColumn *c = column(col);
  if (!c)
    return false;
  return c->ButtonStyle == 1 || c->ButtonStyle == 23 || c->ButtonStyle == 18 ||
         (c->ButtonStyle == 2 && !c->isReadOnly());
}

QRect TqyDBGrid::buttonRect(const QRect &cell) const {
  // The button sits at the right edge, 18 pixels wide or half the cell if narrower (a 30-wide cell
  // gets 15), 1 pixel in from top and bottom.
  const int w = qMin(18, cell.width() / 2);
  return QRect(cell.right() - w, cell.top() + 1, w, cell.height() - 2);
}

void TqyDBGrid::mousePressEvent(QMouseEvent *e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  // Only a button on the current row reacts; other clicks select as usual.
  if (idx.isValid() && hasCellButton(idx.column()) && idx.row() == currentIndex().row() &&
      buttonRect(visualRect(idx)).contains(e->position().toPoint())) {
    setCurrentIndex(idx);
    pressCellButton(idx.column());
    return;
  }
  QTableView::mousePressEvent(e);
}

// Stored under the lower-cased field name.
void TqyDBGrid::setPickList(const QString &field, const QStringList &items) { m_pickLists.insert(field.toLower(), items); }

void TqyDBGrid::setDropDownForm(const QString &field, PickerFactory f) { m_pickerFactories.insert(field.toLower(), std::move(f)); }

void TqyDBGrid::pressCellButton(int col) {
  const TDicGridColumn *c = column(col);
  // Acts on the data set's current record, so nothing happens with no record.
  if (!c || !m_ds || m_ds->recNo() < 0)
    return;
  switch (c->ButtonStyle) {
  case 1:
  case 23: Q_EMIT editButtonClick(c->FieldName); break;
  case 2: {
    // Style 2 opens the cell's editor and drops down the combo box, whether it is an index widget
    // or the focus widget the delegate gave.
    const QModelIndex idx = m_model->index(m_ds->recNo(), col);
    if (!(m_model->flags(idx) & Qt::ItemIsEditable))
      return;
    setCurrentIndex(idx);
    edit(idx);
    if (auto *cb = qobject_cast<QComboBox *>(indexWidget(idx) ? indexWidget(idx) : QApplication::focusWidget()))
      cb->showPopup();
    break;
  }
  case 18: openDropDown(col); break;
  default: break;
  }
}


// --- export ------------------------------------------------------------------------------

TqyExportTable TqyDBGrid::exportTable(const QString &title, bool fullText) const {
  TqyExportTable t;
  t.title = title;
  // Exports visible columns in screen order with their shown widths; an empty caption falls back
  // to the field name.
  const QList<int> cols = visibleColumnsInOrder();
  for (int c : cols) {
    t.captions << (m_cols[c].Caption.isEmpty() ? m_cols[c].FieldName : m_cols[c].Caption);
    t.widths << horizontalHeader()->sectionSize(c);
    t.dotSizes << m_cols[c].DotSize;
  }
  t.rowCount = m_ds && m_ds->isActive() ? m_ds->recordCount() : 0;
  QVector<int> fields;
  for (int c : cols)
    fields << m_fieldIdx.value(c, -1);
  // The value function holds a QPointer, so a deleted data set gives empty values; the text
  // function calls back into this grid, which must still exist when it runs.
  QPointer<TqyDataSet> ds = m_ds;
  t.value = [ds, fields](int r, int c) { return ds && fields[c] >= 0 ? ds->value(r, fields[c]) : QVariant(); };
  t.text = [this, cols, fullText](int r, int c) { return cellText(r, cols[c], fullText); };
  return t;
}

QAbstractTableModel *TqyDBGrid::gridModel() const { return m_model; }

// --- limits kept with the grid (qyWidgetExtras.h) ------------------------------------

namespace {
// The property name is "qyPickRows." plus the lower-cased field, so field case does not matter.
QByteArray pickRowsKey(const QString &field) { return "qyPickRows." + field.toLower().toUtf8(); }
} // namespace

void qySetPickListRows(TqyDBGrid *grid, const QString &field, int rows) {
  grid->setProperty(pickRowsKey(field).constData(), rows);
}

int qyPickListRows(const TqyDBGrid *grid, const QString &field) {
  // An unset property reads as 0.
  return grid->property(pickRowsKey(field).constData()).toInt();
}

// currentChanged keeps the current cell on this row while it is 0 or more; a negative row lifts
// the lock.
void qySetLockedRow(TqyDBGrid *grid, int row) { grid->setProperty("qyLockedRow", row); }

int qyLockedRow(const TqyDBGrid *grid) {
  const QVariant v = grid->property("qyLockedRow");
  // -1 when no row was ever locked.
  return v.isValid() ? v.toInt() : -1;
}
