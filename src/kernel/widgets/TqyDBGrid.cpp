#include "TqyDBGrid.h"
#include "qyWidgetExtras.h"

#include "TqyDataSet.h"
#include "TqyDataSetModel.h"
#include "TqyDialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kBlank = QStringLiteral("(空白)");
const QString kAll = QStringLiteral("(全部)");
constexpr int kMaxFilterValues = 5000;

bool isNumberType(int typeId) {
  return typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::Double ||
         typeId == QMetaType::UInt || typeId == QMetaType::ULongLong || typeId == QMetaType::Float;
}
} // namespace

// ---------------------------------------------------------------------------
// Model: one column per grid column, one row per visible row of the data set.
// Only the cells on screen are ever asked for.
class TqyGridModel : public QAbstractTableModel {
public:
  explicit TqyGridModel(TqyDBGrid *g) : QAbstractTableModel(g), m_g(g) {}
  void reset(const std::function<void()> &change) {
    beginResetModel();
    if (change)
      change();
    endResetModel();
  }
  void rowInserted(int row) {
    beginInsertRows({}, row, row);
    endInsertRows();
  }
  void rowRemoved(int row) {
    beginRemoveRows({}, row, row);
    endRemoveRows();
  }
  void rowChanged(int row) {
    if (row >= 0 && row < rowCount() && columnCount() > 0)
      Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  int rowCount(const QModelIndex &p = {}) const override {
    TqyDataSet *ds = m_g->m_ds;
    return p.isValid() || !ds || !ds->isActive() ? 0 : ds->recordCount();
  }
  int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_g->m_cols.size()); }
  QVariant raw(const QModelIndex &i) const {
    const int fi = m_g->m_fieldIdx.value(i.column(), -1);
    return fi >= 0 && m_g->m_ds ? m_g->m_ds->value(i.row(), fi) : QVariant();
  }
  QVariant data(const QModelIndex &i, int role) const override {
    if (!i.isValid())
      return {};
    switch (role) {
    case Qt::DisplayRole: {
      const QVariant v = raw(i);
      return v.typeId() == QMetaType::Bool ? QVariant() : QVariant(m_g->valueText(i.column(), v));
    }
    case Qt::EditRole: return raw(i);
    case Qt::CheckStateRole: {
      const QVariant v = raw(i);
      if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
      return {};
    }
    case Qt::TextAlignmentRole: {
      const QVariant v = raw(i);
      if (isNumberType(v.typeId()))
        return int(Qt::AlignRight | Qt::AlignVCenter);
      if (v.typeId() == QMetaType::Bool)
        return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default: return {};
    }
  }
  bool setData(const QModelIndex &i, const QVariant &value, int role) override {
    TqyDataSet *ds = m_g->m_ds;
    const int fi = m_g->m_fieldIdx.value(i.column(), -1);
    if (!ds || fi < 0 || !(flags(i) & Qt::ItemIsEditable))
      return false;
    return TqyDataSetModel::writeCell(ds, i.row(), fi, value, role);
  }
  Qt::ItemFlags flags(const QModelIndex &i) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TDicGridColumn *c = m_g->column(i.column());
    if (m_g->m_opt.Editing && c && !c->isReadOnly() && m_g->m_fieldIdx.value(i.column(), -1) >= 0 &&
        (qyLockedRow(m_g) < 0 || i.row() == qyLockedRow(m_g))) {
      f |= Qt::ItemIsEditable;
      if (m_g->m_ds && m_g->m_ds->fieldType(m_g->m_fieldIdx[i.column()]) == TqyFieldType::Bool)
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Vertical) {
      if (role == Qt::DisplayRole)
        return section + 1;
      if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    }
    const TDicGridColumn *c = m_g->column(section);
    if (!c)
      return {};
    if (role == Qt::DisplayRole) {
      QString t = c->Caption.isEmpty() ? c->FieldName : c->Caption;
      if (m_g->m_opt.MultiTitle)
        t.replace(QLatin1Char('|'), QLatin1Char('\n'));
      return t;
    }
    if (role == Qt::TextAlignmentRole)
      return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole)
      return c->FieldName;
    return {};
  }

private:
  TqyDBGrid *m_g;
};

// ---------------------------------------------------------------------------
// Title row with sort marks and, with value filters on, the filter row.
class TqyGridHeader : public QHeaderView {
public:
  explicit TqyGridHeader(TqyDBGrid *g, QWidget *parent)
      : QHeaderView(Qt::Horizontal, parent), m_g(g) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(8);
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
      if (m_pressInFilter)
        return;
      QMouseEvent e(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                    QApplication::keyboardModifiers());
      m_lastClicked = logical;
      m_g->headerClicked(&e, this);
    });
  }
  int titleHeight() const {
    const int line = fontMetrics().height();
    return (m_g->m_opt.MultiTitle ? 2 * line : line) + 10;
  }
  int filterHeight() const { return m_g->m_opt.STFilter ? fontMetrics().height() + 8 : 0; }
  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(titleHeight() + filterHeight());
    return s;
  }
  int lastClicked() const { return m_lastClicked; }
  QRect filterRect(int logical) const {
    if (!filterHeight())
      return {};
    return QRect(sectionViewportPosition(logical), height() - filterHeight(), sectionSize(logical), filterHeight());
  }

protected:
  void paintSection(QPainter *p, const QRect &rect, int logical) const override {
    QRect title = rect;
    title.setHeight(rect.height() - filterHeight());
    p->save();
    QHeaderView::paintSection(p, title, logical);
    p->restore();
    bool desc = false;
    const int pos = m_g->sortPosition(logical, &desc);
    if (pos > 0) {
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      const int s = 4, cx = title.right() - 9, cy = title.center().y();
      QPolygon tri;
      if (desc)
        tri << QPoint(cx - s, cy - 2) << QPoint(cx + s, cy - 2) << QPoint(cx, cy + 3);
      else
        tri << QPoint(cx - s, cy + 2) << QPoint(cx + s, cy + 2) << QPoint(cx, cy - 3);
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0x55, 0x55, 0x55));
      p->drawPolygon(tri);
      if (m_g->m_ds && m_g->m_ds->sortKeys().size() > 1) {
        QFont f = p->font();
        f.setPointSizeF(f.pointSizeF() * 0.75);
        p->setFont(f);
        p->setPen(QColor(0x55, 0x55, 0x55));
        p->drawText(QRect(cx - 16, title.top(), 10, title.height()), Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(pos));
      }
      p->restore();
    }
    if (filterHeight()) {
      QRect f = rect;
      f.setTop(title.bottom() + 1);
      const bool on = m_g->isColumnFiltered(logical);
      p->fillRect(f, on ? QColor(0xFF, 0xF4, 0xD6) : QColor(Qt::white));
      p->setPen(QColor(0xC9, 0xD6, 0xE8));
      p->drawRect(f.adjusted(0, 0, -1, -1));
      // the drop-down mark of the filter cell
      const int cx = f.right() - 8, cy = f.center().y();
      p->setPen(Qt::NoPen);
      p->setBrush(on ? QColor(0xC0, 0x50, 0x4D) : QColor(0x88, 0x88, 0x88));
      p->drawPolygon(QPolygon() << QPoint(cx - 3, cy - 2) << QPoint(cx + 3, cy - 2) << QPoint(cx, cy + 2));
      p->setPen(QColor(0x33, 0x33, 0x33));
      const QString text = m_g->filterSummary(logical);
      p->drawText(f.adjusted(3, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                  fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, f.width() - 19)));
    }
  }
  void mousePressEvent(QMouseEvent *e) override {
    m_pressInFilter = filterHeight() && e->position().y() >= height() - filterHeight();
    if (m_pressInFilter) {
      const int logical = logicalIndexAt(e->position().toPoint());
      if (logical >= 0)
        m_g->showFilterPopup(logical, mapToGlobal(QPoint(sectionViewportPosition(logical), height())));
      return;
    }
    QHeaderView::mousePressEvent(e);
  }

private:
  TqyDBGrid *m_g;
  bool m_pressInFilter = false;
  int m_lastClicked = -1;
};

// ---------------------------------------------------------------------------
// Footer row under the rows, kept in step with the columns and the scroll.
class TqyGridFooter : public QWidget {
public:
  explicit TqyGridFooter(TqyDBGrid *g) : QWidget(g), m_g(g) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QColor base = m_g->footerColor().isValid() ? m_g->footerColor() : QColor(0xE8, 0xEE, 0xF7);
    p.fillRect(rect(), base);
    QHeaderView *h = m_g->horizontalHeader();
    const int left = m_g->verticalHeader()->isVisible() ? m_g->verticalHeader()->width() : 0;
    p.setFont(m_g->footerFont());
    QList<int> frozen;
    int frozenWidth = 0;
    const QList<int> order = m_g->visibleColumnsInOrder();
    for (int i = 0; i < order.size() && i < m_g->m_frozenCount; ++i) {
      frozen << order[i];
      frozenWidth += h->sectionSize(order[i]);
    }
    auto cell = [&](int col, int x) {
      const QRect r(x, 0, h->sectionSize(col), height());
      p.setPen(QColor(0xB0, 0xB8, 0xC8));
      p.drawLine(r.topRight(), r.bottomRight());
      const QString t = m_g->footerText(col);
      if (t.isEmpty())
        return;
      const bool fixedText = col == m_g->m_opt.EhSumList && !m_g->m_opt.EhFootText.isEmpty();
      p.setPen(Qt::black);
      p.drawText(r.adjusted(3, 0, -4, 0), (fixedText ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter,
                 m_g->footerShownText(col, r.width()));
    };
    for (int col : order) {
      if (frozen.contains(col))
        continue;
      const int x = left + h->sectionViewportPosition(col);
      if (x + h->sectionSize(col) < left + frozenWidth || x > width())
        continue;
      cell(col, x);
    }
    if (!frozen.isEmpty()) {
      p.fillRect(QRect(left, 0, frozenWidth, height()), base);
      int x = left;
      for (int col : frozen) {
        cell(col, x);
        x += h->sectionSize(col);
      }
    }
    if (left) {
      p.fillRect(QRect(0, 0, left, height()), base.darker(105));
    }
    p.setPen(QColor(0xB0, 0xB8, 0xC8));
    p.drawLine(0, 0, width(), 0);
  }

private:
  TqyDBGrid *m_g;
};

// ---------------------------------------------------------------------------
// Cell painting (the row colouring) and the cell editors.
class TqyGridDelegate : public QStyledItemDelegate {
public:
  explicit TqyGridDelegate(TqyDBGrid *g) : QStyledItemDelegate(g), m_g(g) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    p->fillRect(opt.rect, m_g->cellBackground(index.row(), index.column(), selected));
    QRect r = opt.rect.adjusted(3, 0, -3, 0);
    if (m_g->hasCellButton(index.column()) && index.row() == m_g->currentIndex().row()) {
      const QRect b = m_g->buttonRect(opt.rect);
      QStyleOptionButton bo;
      bo.rect = b;
      bo.state = QStyle::State_Enabled | QStyle::State_Raised;
      m_g->style()->drawControl(QStyle::CE_PushButtonBevel, &bo, p, m_g);
      p->setPen(Qt::black);
      const int bs = m_g->column(index.column())->ButtonStyle;
      if (bs == 2 || bs == 18) {
        const QPoint c = b.center();
        p->setBrush(Qt::black);
        p->setPen(Qt::NoPen);
        p->drawPolygon(QPolygon() << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1)
                                  << QPoint(c.x(), c.y() + 2));
      } else {
        p->drawText(b, Qt::AlignCenter, QStringLiteral("…"));
      }
      r.setRight(b.left() - 2);
    }
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
      QStyleOptionViewItem co = opt;
      const int s = m_g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_g);
      co.rect = QRect(opt.rect.center().x() - s / 2, opt.rect.center().y() - s / 2, s, s);
      co.state = co.state & ~QStyle::State_HasFocus;
      co.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
      m_g->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &co, p, m_g);
      return;
    }
    if (opt.text.isEmpty())
      return;
    p->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
    p->setFont(opt.font);
    const Qt::Alignment align = opt.displayAlignment;
    if (m_g->wordWrap() && opt.text.contains(QLatin1Char('\n'))) {
      p->drawText(r, int(align & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap, opt.text);
    } else {
      const QString t = opt.fontMetrics.elidedText(QString(opt.text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                   Qt::ElideRight, r.width());
      p->drawText(r, int(align), t);
    }
  }

  // The cell editor open now, if any.
  QWidget *openEditor() const { return m_editor; }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
    const TDicGridColumn *c = m_g->column(index.column());
    const int style = c ? c->ButtonStyle : 0;
    if (style == 2) {
      auto *cb = new QComboBox(parent);
      cb->setEditable(true);
      cb->addItems(m_g->pickList(c->FieldName));
      if (const int rows = qyPickListRows(m_g, c->FieldName))
        cb->setMaxVisibleItems(rows);
      cb->setFrame(false);
      m_editor = cb;
      return cb;
    }
    auto *ed = new QLineEdit(parent);
    ed->setFrame(false);
    if (style == 1 || style == 23 || style == 18) {
      const int col = index.column();
      auto *btn = new QToolButton(ed);
      btn->setText(style == 18 ? QStringLiteral("▾") : QStringLiteral("…"));
      btn->setCursor(Qt::ArrowCursor);
      btn->setFocusPolicy(Qt::NoFocus);
      btn->setAutoRaise(false);
      ed->setTextMargins(0, 0, 20, 0);
      auto place = [ed, btn] { btn->setGeometry(ed->width() - 19, 0, 19, ed->height()); };
      ed->installEventFilter(new ResizeWatcher(ed, place));
      QObject::connect(btn, &QToolButton::clicked, m_g, [g = m_g, col] { g->pressCellButton(col); });
    }
    m_editor = ed;
    return ed;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    const QVariant v = index.data(Qt::EditRole);
    const QString text = TqyDataSetModel::displayText(v);
    if (auto *cb = qobject_cast<QComboBox *>(editor))
      cb->setCurrentText(text);
    else if (auto *ed = qobject_cast<QLineEdit *>(editor))
      ed->setText(text);
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    QString text;
    if (auto *cb = qobject_cast<QComboBox *>(editor))
      text = cb->currentText();
    else if (auto *ed = qobject_cast<QLineEdit *>(editor))
      text = ed->text();
    if (TqyDataSetModel::displayText(index.data(Qt::EditRole)) == text)
      return; // untouched: keep the value and its type
    model->setData(index, text, Qt::EditRole);
  }
  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override {
    editor->setGeometry(option.rect);
  }

private:
  // Keeps the editor's button at its right edge.
  class ResizeWatcher : public QObject {
  public:
    ResizeWatcher(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        m_f();
      return false;
    }

  private:
    std::function<void()> m_f;
  };
  TqyDBGrid *m_g;
  mutable QPointer<QWidget> m_editor;
};

// ---------------------------------------------------------------------------

TqyDBGrid::TqyDBGrid(QWidget *parent) : QTableView(parent) {
  m_footer = new TqyGridFooter(this);
  m_footer->hide();
  m_model = new TqyGridModel(this);
  m_header = new TqyGridHeader(this, this);
  setHorizontalHeader(m_header);
  setModel(m_model);
  m_delegate = new TqyGridDelegate(this);
  setItemDelegate(m_delegate);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setTextElideMode(Qt::ElideRight);
  connect(m_header, &QHeaderView::sectionResized, this, [this] {
    updateFrozen();
    m_footer->update();
  });
  connect(m_header, &QHeaderView::sectionMoved, this, [this] {
    updateFrozen();
    m_footer->update();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
  applyLook();
}

TqyDBGrid::~TqyDBGrid() {
  if (m_ds) {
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
  if (m_ds == ds)
    return;
  if (m_ds) {
    m_ds->setNamedFilter(QStringLiteral("grid:%1").arg(quintptr(this)), nullptr);
    disconnect(m_ds, nullptr, this, nullptr);
  }
  m_filters.clear();
  m_model->reset([this, ds] {
    m_ds = ds;
    resolveFields();
  });
  if (ds) {
    auto reset = [this] {
      m_model->reset([this] { resolveFields(); });
      rowsChanged();
      applyColumnGeometry();
      syncFromDataSet();
    };
    connect(ds, &TqyDataSet::afterOpen, this, reset);
    connect(ds, &TqyDataSet::afterClose, this, reset);
    connect(ds, &TqyDataSet::rowsReset, this, [this] {
      m_model->reset({});
      rowsChanged();
      // The rows were laid out anew (a save that took new keys, a filter):
      // the current record stays the highlighted row.
      syncFromDataSet();
    });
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
    connect(ds, &TqyDataSet::afterScroll, this, &TqyDBGrid::syncFromDataSet);
  }
  rowsChanged();
  applyColumnGeometry();
  syncFromDataSet();
}

void TqyDBGrid::resolveFields() {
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
  m_fieldIdx.resize(m_cols.size());
  m_colColor.resize(m_cols.size());
  for (int i = 0; i < m_cols.size(); ++i) {
    m_fieldIdx[i] = m_ds ? m_ds->fieldIndex(m_cols[i].FieldName) : -1;
    m_colColor[i] = m_cols[i].Color.trimmed().isEmpty() ? QColor() : qyTextToColor(m_cols[i].Color);
  }
  m_sumsDirty = true;
}

void TqyDBGrid::rowsChanged() {
  m_sumsDirty = true;
  m_footer->update();
}

void TqyDBGrid::clearColumns() {
  m_model->reset([this] {
    m_autoColumns = true;
    resolveFields();
  });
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
  for (int i = 0; i < m_cols.size(); ++i)
    if (m_cols[i].FieldName.compare(field, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

const TDicGridColumn *TqyDBGrid::column(int col) const {
  return col >= 0 && col < m_cols.size() ? &m_cols[col] : nullptr;
}

QString TqyDBGrid::fieldOfColumn(int col) const { return col >= 0 && col < m_cols.size() ? m_cols[col].FieldName : QString(); }

int TqyDBGrid::shownWidth(int col) const { return horizontalHeader()->sectionSize(col); }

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
  m_footer->setVisible(opt.EhSumList >= 0);
  setFrozenColumns(opt.FrozenCols);
  // Fit-to-width is switched off and on again so that it recalculates.
  setFitToWidth(false);
  setFitToWidth(opt.AutoFitColWidths);
  m_sumsDirty = true;
  updateGeometries();
  viewport()->update();
  m_header->viewport()->update();
  Q_EMIT layoutApplied();
}

void TqyDBGrid::applyColumnGeometry() {
  QHeaderView *h = horizontalHeader();
  for (int i = 0; i < m_cols.size(); ++i) {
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
  QWidget *editor = m_delegate->openEditor();
  if ((!editor || editor->isHidden()) && m_frozenDelegate)
    editor = m_frozenDelegate->openEditor();
  if (!editor || editor->isHidden())
    return; // none open, or closed already (it goes with the next event loop)
  // The editor sits in the viewport of this view or of the frozen columns.
  QWidget *view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
  if (view != this && view != m_frozen)
    return;
  QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
  QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TqyDBGrid::setRowSelect(bool on) {
  m_opt.RowSelect = on;
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  if (m_frozen)
    m_frozen->setSelectionBehavior(selectionBehavior());
}

void TqyDBGrid::setShowRecNo(bool on) {
  m_opt.EhShowRecNo = on;
  verticalHeader()->setVisible(on);
  updateFrozen();
}

void TqyDBGrid::setFilterRowVisible(bool on) {
  m_opt.STFilter = on;
  if (!on && !m_filters.isEmpty()) {
    m_filters.clear();
    applyFilters();
  }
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
  for (int i = 0; i < m_cols.size(); ++i)
    horizontalHeader()->resizeSection(i, qMax(8, m_cols[i].displayWidth()));
}

void TqyDBGrid::fitColumns() {
  const QList<int> cols = visibleColumnsInOrder();
  int total = 0;
  for (int c : cols)
    total += qMax(8, m_cols[c].displayWidth());
  const int avail = viewport()->width();
  if (total <= 0 || avail <= 0)
    return;
  int used = 0;
  for (int i = 0; i < cols.size(); ++i) {
    int w = i == cols.size() - 1 ? avail - used : qMax(8, m_cols[cols[i]].displayWidth()) * avail / total;
    horizontalHeader()->resizeSection(cols[i], qMax(8, w));
    used += w;
  }
}

void TqyDBGrid::setFrozenColumns(int n) {
  m_frozenCount = qMax(0, n);
  m_opt.FrozenCols = m_frozenCount;
  if (m_frozenCount == 0) {
    delete m_frozen;
    m_frozen = nullptr;
    return;
  }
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
    viewport()->stackUnder(m_frozen);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
  }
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
  m_frozen->setGeometry(left + frameWidth(), frameWidth(), width + 2,
                        viewport()->height() + horizontalHeader()->height());
  m_frozen->setVisible(width > 0);
}

void TqyDBGrid::updateGeometries() {
  QTableView::updateGeometries();
  if (!m_header || !m_model)
    return; // still being built
  const int top = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
  const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
  const int bottom = hasFooter() ? fontMetrics().height() + 10 : 0;
  if (viewportMargins() != QMargins(left, top, 0, bottom))
    setViewportMargins(left, top, 0, bottom);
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
  m_footer->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), fontMetrics().height() + 10);
  m_footer->show();
  m_footer->raise();
}

void TqyDBGrid::resizeEvent(QResizeEvent *e) {
  QTableView::resizeEvent(e);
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
  if (current.row() != previous.row()) {
    viewport()->update();
    if (m_frozen)
      m_frozen->viewport()->update();
  }
  if (m_syncing || !m_ds || !current.isValid() || current.row() == m_ds->recNo())
    return;
  if (const int locked = qyLockedRow(this); locked >= 0 && current.row() != locked) { // the edited row keeps the focus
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
  if (m_syncing || !m_ds)
    return;
  const int row = m_ds->recNo();
  if (row < 0 || row >= m_model->rowCount())
    return;
  int col = currentIndex().isValid() ? currentIndex().column() : -1;
  if (col < 0 || isColumnHidden(col)) {
    const QList<int> vis = visibleColumnsInOrder();
    col = vis.isEmpty() ? 0 : vis.first();
  }
  if (m_model->columnCount() == 0)
    return;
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

QString TqyDBGrid::footerShownText(int col, int width) const {
  // Measured in the font it is drawn in: the bold text is wider than the
  // plain one, and measuring the plain one cut sums at their right end.
  return QFontMetrics(footerFont()).elidedText(footerText(col), Qt::ElideLeft, qMax(0, width - 7));
}

QString TqyDBGrid::footerText(int col) const {
  if (!hasFooter() || col < 0 || col >= m_cols.size())
    return {};
  if (col == m_opt.EhSumList && !m_opt.EhFootText.isEmpty())
    return m_opt.EhFootText;
  if (m_sumsDirty || m_sumTexts.size() != m_cols.size())
    recomputeSums();
  return m_sumTexts.value(col);
}

// --- sorting -------------------------------------------------------------------------

void TqyDBGrid::sortByColumn(int col, bool add) {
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
  if (c->TitleButton)
    Q_EMIT titleButtonClick(c->FieldName);
  if (!m_opt.EhAutoSortMarking && !m_opt.EhMultiSortMarking)
    return;
  sortByColumn(col, m_opt.EhMultiSortMarking && (e->modifiers() & Qt::ControlModifier));
}

// --- value filters -------------------------------------------------------------------

QStringList TqyDBGrid::distinctValues(int col) const {
  const int fi = m_fieldIdx.value(col, -1);
  if (!m_ds || fi < 0)
    return {};
  QSet<QString> seen;
  const int n = m_ds->sourceRowCount();
  for (int i = 0; i < n; ++i) {
    const QVariant v = m_ds->sourceValue(i, fi);
    seen.insert(v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("是") : QStringLiteral("否"))
                                              : valueText(col, v));
  }
  QStringList r(seen.begin(), seen.end());
  QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
  coll.setNumericMode(true);
  std::sort(r.begin(), r.end(), [&](const QString &a, const QString &b) { return coll.compare(a, b) < 0; });
  return r;
}

void TqyDBGrid::setColumnFilter(int col, const QStringList &values) {
  Filter f;
  f.byValues = true;
  f.values = QSet<QString>(values.begin(), values.end());
  m_filters.insert(col, f);
  applyFilters();
}

void TqyDBGrid::setColumnFilterText(int col, const QString &text) {
  if (text.isEmpty()) {
    clearColumnFilter(col);
    return;
  }
  Filter f;
  f.contains = text;
  m_filters.insert(col, f);
  applyFilters();
}

void TqyDBGrid::clearColumnFilter(int col) {
  if (m_filters.remove(col))
    applyFilters();
}

void TqyDBGrid::clearFilters() {
  if (m_filters.isEmpty())
    return;
  m_filters.clear();
  applyFilters();
}

bool TqyDBGrid::isColumnFiltered(int col) const { return m_filters.contains(col); }

QString TqyDBGrid::filterSummary(int col) const {
  auto it = m_filters.constFind(col);
  if (it == m_filters.constEnd())
    return {};
  if (!it->byValues)
    return QStringLiteral("*%1*").arg(it->contains);
  QStringList v(it->values.begin(), it->values.end());
  v.sort();
  for (QString &s : v)
    if (s.isEmpty())
      s = kBlank;
  return v.join(QStringLiteral(", "));
}

void TqyDBGrid::applyFilters() {
  if (!m_ds)
    return;
  const QString key = QStringLiteral("grid:%1").arg(quintptr(this));
  if (m_filters.isEmpty()) {
    m_ds->setNamedFilter(key, nullptr);
  } else {
    struct Cond {
      int col, field;
      Filter f;
    };
    QVector<Cond> conds;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
      conds.append({it.key(), m_fieldIdx.value(it.key(), -1), it.value()});
    m_ds->setNamedFilter(key, [this, conds](const TqyDataSet &ds, int src) {
      for (const Cond &c : conds) {
        const QVariant v = c.field >= 0 ? ds.sourceValue(src, c.field) : QVariant();
        const QString t = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("是") : QStringLiteral("否"))
                                                        : valueText(c.col, v);
        if (c.f.byValues && !c.f.values.contains(t))
          return false;
        if (!c.f.contains.isEmpty() && !t.contains(c.f.contains, Qt::CaseInsensitive))
          return false;
      }
      return true;
    });
  }
  m_header->viewport()->update();
  if (m_frozen)
    m_frozen->horizontalHeader()->viewport()->update();
}

void TqyDBGrid::showFilterPopup(int col, const QPoint &globalPos) {
  if (!column(col))
    return;
  auto *pop = new QFrame(this, Qt::Popup);
  pop->setAttribute(Qt::WA_DeleteOnClose);
  pop->setFrameShape(QFrame::StyledPanel);
  auto *lay = new QVBoxLayout(pop);
  lay->setContentsMargins(6, 6, 6, 6);
  auto *edt = new QLineEdit(pop);
  edt->setPlaceholderText(QStringLiteral("包含的文字"));
  edt->setClearButtonEnabled(true);
  const Filter cur = m_filters.value(col);
  if (!cur.byValues)
    edt->setText(cur.contains);
  auto *lst = new QListWidget(pop);
  auto *all = new QListWidgetItem(kAll, lst);
  all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  QStringList values = distinctValues(col);
  if (values.size() > kMaxFilterValues)
    values = values.mid(0, kMaxFilterValues);
  bool allOn = true;
  for (const QString &v : values) {
    auto *it = new QListWidgetItem(v.isEmpty() ? kBlank : v, lst);
    it->setData(Qt::UserRole, v);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool on = !cur.byValues || cur.values.contains(v);
    allOn = allOn && on;
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  all->setCheckState(allOn ? Qt::Checked : Qt::Unchecked);
  QObject::connect(lst, &QListWidget::itemChanged, pop, [lst, all](QListWidgetItem *it) {
    if (it != all)
      return;
    const QSignalBlocker b(lst);
    for (int i = 1; i < lst->count(); ++i)
      lst->item(i)->setCheckState(all->checkState());
  });
  auto *btns = new QHBoxLayout;
  auto *ok = new QPushButton(QStringLiteral("确定"), pop);
  auto *clear = new QPushButton(QStringLiteral("清除"), pop);
  btns->addStretch();
  btns->addWidget(ok);
  btns->addWidget(clear);
  lay->addWidget(edt);
  lay->addWidget(lst);
  lay->addLayout(btns);
  auto apply = [this, col, pop, edt, lst] {
    if (!edt->text().isEmpty()) {
      setColumnFilterText(col, edt->text());
    } else {
      QStringList on;
      bool every = true;
      for (int i = 1; i < lst->count(); ++i) {
        if (lst->item(i)->checkState() == Qt::Checked)
          on << lst->item(i)->data(Qt::UserRole).toString();
        else
          every = false;
      }
      if (every)
        clearColumnFilter(col);
      else
        setColumnFilter(col, on);
    }
    pop->close();
  };
  QObject::connect(ok, &QPushButton::clicked, pop, apply);
  QObject::connect(edt, &QLineEdit::returnPressed, pop, apply);
  QObject::connect(clear, &QPushButton::clicked, pop, [this, col, pop] {
    clearColumnFilter(col);
    pop->close();
  });
  pop->resize(qMax(200, horizontalHeader()->sectionSize(col)), 300);
  pop->move(globalPos);
  pop->show();
  edt->setFocus();
}

// --- find ----------------------------------------------------------------------------

bool TqyDBGrid::findNext(const QString &text, int col) {
  if (!m_ds || text.isEmpty())
    return false;
  const int n = m_ds->recordCount();
  const QList<int> cols = col >= 0 ? QList<int>{col} : visibleColumnsInOrder();
  const int start = m_ds->recNo() + 1;
  for (int i = 0; i < n; ++i) {
    const int r = (start + i) % n;
    for (int c : cols)
      if (cellText(r, c).contains(text, Qt::CaseInsensitive)) {
        m_ds->setRecNo(r);
        setCurrentIndex(m_model->index(r, c));
        return true;
      }
  }
  return false;
}

void TqyDBGrid::showFindDialog() {
  if (m_findDialog) {
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    return;
  }
  auto *dlg = new QDialog(this);
  dlg->setWindowTitle(QStringLiteral("查找"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  auto *lay = new QVBoxLayout(dlg);
  auto *row1 = new QHBoxLayout;
  auto *edt = new QLineEdit(dlg);
  row1->addWidget(new QLabel(QStringLiteral("查找内容："), dlg));
  row1->addWidget(edt);
  auto *row2 = new QHBoxLayout;
  auto *cbo = new QComboBox(dlg);
  cbo->addItem(QStringLiteral("所有列"), -1);
  for (int c : visibleColumnsInOrder())
    cbo->addItem(m_cols[c].Caption.isEmpty() ? m_cols[c].FieldName : m_cols[c].Caption, c);
  row2->addWidget(new QLabel(QStringLiteral("查找范围："), dlg));
  row2->addWidget(cbo, 1);
  auto *btns = new QHBoxLayout;
  auto *next = new QPushButton(QStringLiteral("查找下一个(&F)"), dlg);
  auto *close = new QPushButton(QStringLiteral("关闭(&C)"), dlg);
  next->setDefault(true);
  btns->addStretch();
  btns->addWidget(next);
  btns->addWidget(close);
  lay->addLayout(row1);
  lay->addLayout(row2);
  lay->addLayout(btns);
  connect(next, &QPushButton::clicked, dlg, [this, edt, cbo] {
    if (!findNext(edt->text(), cbo->currentData().toInt()))
      qyInfo(QStringLiteral("没有找到“%1”。").arg(edt->text()));
  });
  connect(close, &QPushButton::clicked, dlg, &QDialog::close);
  m_findDialog = dlg;
  dlg->show();
}

void TqyDBGrid::keyPressEvent(QKeyEvent *e) {
  if (m_opt.EhDialogFind && e->matches(QKeySequence::Find)) {
    showFindDialog();
    return;
  }
  const QModelIndex cur = currentIndex();
  if (cur.isValid() && hasCellButton(cur.column()) && e->key() == Qt::Key_Down &&
      (e->modifiers() & Qt::AltModifier)) {
    pressCellButton(cur.column());
    return;
  }
  if (isEditable() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
      state() != EditingState) {
    moveToNextEditableCell();
    return;
  }
  QTableView::keyPressEvent(e);
}

void TqyDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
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
  const TDicGridColumn *c = column(col);
  if (!c)
    return false;
  return c->ButtonStyle == 1 || c->ButtonStyle == 23 || c->ButtonStyle == 18 ||
         (c->ButtonStyle == 2 && !c->isReadOnly());
}

QRect TqyDBGrid::buttonRect(const QRect &cell) const {
  const int w = qMin(18, cell.width() / 2);
  return QRect(cell.right() - w, cell.top() + 1, w, cell.height() - 2);
}

void TqyDBGrid::mousePressEvent(QMouseEvent *e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid() && hasCellButton(idx.column()) && idx.row() == currentIndex().row() &&
      buttonRect(visualRect(idx)).contains(e->position().toPoint())) {
    setCurrentIndex(idx);
    pressCellButton(idx.column());
    return;
  }
  QTableView::mousePressEvent(e);
}

void TqyDBGrid::setPickList(const QString &field, const QStringList &items) { m_pickLists.insert(field.toLower(), items); }

void TqyDBGrid::setDropDownForm(const QString &field, PickerFactory f) { m_pickerFactories.insert(field.toLower(), std::move(f)); }

void TqyDBGrid::pressCellButton(int col) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds || m_ds->recNo() < 0)
    return;
  switch (c->ButtonStyle) {
  case 1:
  case 23: Q_EMIT editButtonClick(c->FieldName); break;
  case 2: {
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

TqyDropDownPicker *TqyDBGrid::openDropDown(int col) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds || m_ds->recNo() < 0)
    return nullptr;
  const QString key = c->FieldName.toLower();
  QPointer<TqyDropDownPicker> picker = m_pickers.value(key);
  if (!picker) {
    PickerFactory f = m_pickerFactories.value(key);
    if (!f)
      f = m_pickerFactories.value(QString());
    if (!f) {
      Q_EMIT editButtonClick(c->FieldName); // no panel: the window answers as for an ellipsis
      return nullptr;
    }
    picker = f();
    if (!picker)
      return nullptr;
    m_pickers.insert(key, picker);
    connect(picker, &TqyDropDownPicker::chosen, this, [this, col](const QVariantList &values) {
      assignBack(col, values);
      if (m_dropDown)
        m_dropDown->hide();
    });
    connect(picker, &TqyDropDownPicker::chosenFields, this, [this, field = c->FieldName](const QVariantMap &values) {
      assignBackFields(columnOfField(field), values);
      if (m_dropDown)
        m_dropDown->hide();
    });
    connect(picker, &TqyDropDownPicker::cancelled, this, [this] {
      if (m_dropDown)
        m_dropDown->hide();
    });
  }
  if (!picker->canOpen(this))
    return nullptr;
  if (!m_dropDown) {
    m_dropDown = new QFrame(this, Qt::Popup);
    m_dropDown->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_dropDown);
    lay->setContentsMargins(1, 1, 1, 1);
  }
  if (picker->parentWidget() != m_dropDown) {
    picker->setParent(m_dropDown);
    m_dropDown->layout()->addWidget(picker);
  }
  for (QObject *o : m_dropDown->children())
    if (auto *w = qobject_cast<TqyDropDownPicker *>(o))
      w->setVisible(w == picker);
  QVariantList pass;
  for (const QString &f : TDicGridColumn::splitFields(c->DDPassFieldNames))
    pass << m_ds->value(f);
  picker->setPassValues(pass, m_ds->value(c->FieldName).toString());
  const QRect cell = visualRect(m_model->index(m_ds->recNo(), col));
  m_dropDown->resize(picker->sizeHint().expandedTo(QSize(qMax(cell.width(), 360), 240)));
  // Below the cell, or above it where the screen ends first.
  QPoint at = viewport()->mapToGlobal(cell.bottomLeft());
  if (const QScreen *screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    if (at.y() + m_dropDown->height() > avail.bottom())
      at.setY(qMax(avail.top(), viewport()->mapToGlobal(cell.topLeft()).y() - m_dropDown->height()));
    at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - m_dropDown->width())));
  }
  m_dropDown->move(at);
  m_dropDown->show();
  return picker;
}

void TqyDBGrid::assignBack(int col, const QVariantList &values) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds)
    return;
  QStringList fields = TDicGridColumn::splitFields(c->DDAssignBackFieldNames);
  if (fields.isEmpty())
    fields << c->FieldName;
  for (int i = 0; i < fields.size() && i < values.size(); ++i)
    m_ds->setValue(fields[i], values[i]);
}

QFrame *TqyDropDownPicker::popupUnder(QWidget *anchor, const QSize &size) {
  if (!m_ownPanel) {
    m_ownPanel = new QFrame(nullptr, Qt::Popup);
    m_ownPanel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_ownPanel);
    lay->setContentsMargins(0, 0, 0, 0);
    setParent(m_ownPanel);
    lay->addWidget(this);
    connect(this, &QObject::destroyed, m_ownPanel.data(), &QObject::deleteLater);
  }
  m_ownPanel->resize(qMax(size.width(), anchor ? anchor->width() : 0), size.height());
  if (anchor) {
    // Under the anchor, kept on its screen: moved left where it would leave
    // the screen on the right, above the anchor where there is no room below.
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
      const QRect avail = screen->availableGeometry();
      const QSize s = m_ownPanel->size();
      if (at.x() + s.width() > avail.right() + 1)
        at.setX(qMax(avail.left(), avail.right() + 1 - s.width()));
      if (at.y() + s.height() > avail.bottom() + 1) {
        const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - s.height();
        if (above >= avail.top())
          at.setY(above);
      }
    }
    m_ownPanel->move(at);
  }
  show();
  m_ownPanel->show();
  return m_ownPanel;
}

void TqyDBGrid::assignBackFields(int col, const QVariantMap &values) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds || m_ds->recNo() < 0)
    return;
  QStringList fields = TDicGridColumn::splitFields(c->DDAssignBackFieldNames);
  if (fields.isEmpty())
    fields = values.keys();
  for (const QString &f : fields) {
    if (!m_ds->hasField(f))
      continue;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
      if (it.key().compare(f, Qt::CaseInsensitive) == 0) {
        m_ds->setValue(f, it.value());
        break;
      }
  }
}

// --- export ------------------------------------------------------------------------------

TqyExportTable TqyDBGrid::exportTable(const QString &title, bool fullText) const {
  TqyExportTable t;
  t.title = title;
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
  QPointer<TqyDataSet> ds = m_ds;
  t.value = [ds, fields](int r, int c) { return ds && fields[c] >= 0 ? ds->value(r, fields[c]) : QVariant(); };
  t.text = [this, cols, fullText](int r, int c) { return cellText(r, cols[c], fullText); };
  return t;
}

QAbstractTableModel *TqyDBGrid::gridModel() const { return m_model; }

// --- limits kept with the grid (qyWidgetExtras.h) ------------------------------------

namespace {
QByteArray pickRowsKey(const QString &field) { return "qyPickRows." + field.toLower().toUtf8(); }
} // namespace

void qySetPickListRows(TqyDBGrid *grid, const QString &field, int rows) {
  grid->setProperty(pickRowsKey(field).constData(), rows);
}

int qyPickListRows(const TqyDBGrid *grid, const QString &field) {
  return grid->property(pickRowsKey(field).constData()).toInt();
}

void qySetLockedRow(TqyDBGrid *grid, int row) { grid->setProperty("qyLockedRow", row); }

int qyLockedRow(const TqyDBGrid *grid) {
  const QVariant v = grid->property("qyLockedRow");
  return v.isValid() ? v.toInt() : -1;
}
