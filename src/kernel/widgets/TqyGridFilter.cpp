// Value filters of the grid's columns and the filter pop-up under a title.
#include "TqyDBGrid.h"
#include "TqyGridHeader.h"

#include <QCollator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kBlank = QStringLiteral("(空白)");
const QString kAll = QStringLiteral("(全部)");
// Caps how many values the pop-up lists; values sorted after the cap are not offered.
constexpr int kMaxFilterValues = 5000;
} // namespace

// Collects the texts of the column over sourceRowCount rows read with sourceValue. Booleans become
// two fixed words and other values go through valueText. The sort uses Chinese collation in
// numeric mode, so "2" comes before "10".
QStringList TqyDBGrid::distinctValues(int col) const {
  const int fi = m_fieldIdx.value(col, -1);
  if (!m_ds || fi < 0)
    return {};
  QSet<QString> seen;
  const int n = m_ds->sourceRowCount();
  for (int i = 0; i < n; ++i) {
    const QVariant v = m_ds->sourceValue(i, fi);
    // This boolean wording must match the one in applyFilters, since value filters compare these
    // texts.
    seen.insert(v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("是") : QStringLiteral("否"))
                                              : valueText(col, v));
  }
  QStringList r(seen.begin(), seen.end());
  QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
  coll.setNumericMode(true);
  std::sort(r.begin(), r.end(), [&](const QString &a, const QString &b) { return coll.compare(a, b) < 0; });
  return r;
}

// Replaces any earlier filter on the column. An empty list keeps no rows, since no text is
// contained in an empty set.
void TqyDBGrid::setColumnFilter(int col, const QStringList &values) {
  Filter f;
  f.byValues = true;
  f.values = QSet<QString>(values.begin(), values.end());
  m_filters.insert(col, f);
  applyFilters();
}

// Empty text removes the filter instead of storing one that every row passes.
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

// A text filter shows as *text*. A value filter shows its values sorted and joined by ", ", with
// the empty value replaced by kBlank after sorting, so {"b", "", "a"} gives kBlank, a, b.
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
  // The named filter is keyed by this grid's address, so another grid on the same data set
  // registers under a different key.
  const QString key = QStringLiteral("grid:%1").arg(quintptr(this));
  if (m_filters.isEmpty()) {
    m_ds->setNamedFilter(key, nullptr);
  } else {
    struct Cond {
      int col, field;
      Filter f;
    };
    // Field indices are resolved once here, and a column without a field sees an empty value. The
    // lambda holds copies of the filters, so later changes to m_filters count only after another
    // applyFilters.
    QVector<Cond> conds;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
      conds.append({it.key(), m_fieldIdx.value(it.key(), -1), it.value()});
    m_ds->setNamedFilter(key, [this, conds](const TqyDataSet &ds, int src) {
      for (const Cond &c : conds) {
        const QVariant v = c.field >= 0 ? ds.sourceValue(src, c.field) : QVariant();
        const QString t = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("是") : QStringLiteral("否"))
                                                        : valueText(c.col, v);
        // A row must pass the filter of every column; within one filter, both a value list and a
        // text apply when set.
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
  // Item 0 is the "all" item; toggling it sets every other item to its state. Signals are blocked
  // meanwhile, so those changes do not re-enter this handler.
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
  // Typed text takes precedence over the checked items. When every listed item is checked, the
  // filter is removed rather than stored as a list of all values.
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
  // The pop-up is at least 200 pixels wide, or as wide as the column's title section, and 300
  // high, placed at the given screen point.
  pop->resize(qMax(200, horizontalHeader()->sectionSize(col)), 300);
  pop->move(globalPos);
  pop->show();
  edt->setFocus();
}
