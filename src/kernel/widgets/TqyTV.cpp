/*
 * Builds a type tree in a QTreeWidget from the rows that qyTypeRows gives for a group, and works
 * with that tree. Each type node has the text "code-name", keeps its code in CodeRole and is
 * marked as a type in IsTypeRole. TvCreate nests the rows by code prefix and then assigns folder
 * or sheet pictures, which TvExpanded and TvCollapsed swap as branches open and close. FilterGrid
 * filters a data set by the current node's code or name. findNode and selectNode locate a node by
 * its exact text.
 */
#include "TqyTV.h"

#include "TqyDataSet.h"
#include "qyTypeCode.h"

#include <functional>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidget>

namespace {
constexpr int CodeRole = Qt::UserRole;
constexpr int IsTypeRole = Qt::UserRole + 1;

// Draws on a transparent 16x16 pixmap with antialiasing; the index chooses the shape.
QPixmap drawPicture(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor edge(0xB0, 0x7A, 0x10);
  switch (index) {
  case 0: // closed folder
    p.setPen(edge);
    p.setBrush(QColor(0xF5, 0xC2, 0x42));
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 8.5), 1, 1);
    break;
  case 1: { // open folder
    p.setPen(edge);
    p.setBrush(QColor(0xE8, 0xAE, 0x2A));
    p.drawRoundedRect(QRectF(1.5, 3.5, 12, 10.5), 1, 1);
    QPainterPath flap;
    flap.moveTo(4, 7.5);
    flap.lineTo(15.5, 7.5);
    flap.lineTo(13, 14);
    flap.lineTo(1.5, 14);
    flap.closeSubpath();
    p.setBrush(QColor(0xFB, 0xD8, 0x6B));
    p.drawPath(flap);
    break;
  }
  case 2: // leaf: a sheet
    p.setPen(QColor(0x6C, 0x7A, 0x89));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
    p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
    p.drawLine(QPointF(5.5, 11.5), QPointF(9, 11.5));
    break;
  default: { // selected: an arrow
    QPainterPath arrow;
    arrow.moveTo(3, 3);
    arrow.lineTo(13, 8);
    arrow.lineTo(3, 13);
    arrow.lineTo(5.5, 8);
    arrow.closeSubpath();
    p.setPen(QColor(0x8E, 0x2F, 0x2C));
    p.setBrush(QColor(0xC0, 0x50, 0x4D));
    p.drawPath(arrow);
    break;
  }
  }
  return pm;
}
} // namespace

TqyTV::TqyTV(QObject *parent) : QObject(parent) {}

// The index is clamped into 0..3.
QIcon TqyTV::picture(int index) { return QIcon(drawPicture(qBound(0, index, 3))); }

void TqyTV::setPictures(QTreeWidgetItem *item, int normal) {
  // The icons are built once per instance. Each of the three pictures gets the arrow as its
  // Selected-mode pixmap. value(normal) returns a null icon for an index outside 0..2.
  if (m_icons.isEmpty()) {
    const QPixmap selected = drawPicture(3);
    for (int i = 0; i < 3; ++i) {
      QIcon icon;
      icon.addPixmap(drawPicture(i), QIcon::Normal);
      icon.addPixmap(selected, QIcon::Selected);
      m_icons << icon;
    }
  }
  item->setIcon(0, m_icons.value(normal));
}

void TqyTV::TvCreate(QTreeWidget *tree, const QString &group, const QString &firstNode) {
  const QList<TqyTypeRow> rows = qyTypeRows(group); // read before the tree is touched
  tree->setUpdatesEnabled(false);
  tree->clear();
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // UniqueConnection keeps a repeated TvCreate on the same tree from connecting the slots twice.
  connect(tree, &QTreeWidget::itemExpanded, this, &TqyTV::TvExpanded, Qt::UniqueConnection);
  connect(tree, &QTreeWidget::itemCollapsed, this, &TqyTV::TvCollapsed, Qt::UniqueConnection);

  QTreeWidgetItem *root = nullptr;
  // The optional root stores an empty code and is not a type, so it is never returned as a type
  // and clears any filter.
  if (!firstNode.isEmpty()) {
    root = new QTreeWidgetItem(tree, {firstNode});
    root->setData(0, CodeRole, QString());
    root->setData(0, IsTypeRole, false);
  }
  // The last node added at each level; a node hangs below the deepest of
  // them whose code begins its own (a row without its parent type becomes a
  // top-level node instead of hanging below a stranger).
  QList<QTreeWidgetItem *> lastAt;
  for (const TqyTypeRow &r : rows) {
    // The level comes from qyTypeLevel and is at least 1.
    const int level = qMax(1, qyTypeLevel(r.code));
    QTreeWidgetItem *parent = root;
    // Tries the last nodes at levels level-1 down to 1, taking the deepest one whose code is a
    // strict prefix of this row's code. If none matches, the parent stays the root, or the row
    // becomes a top-level node. For example, if "0101" has level 2 and lastAt[0] holds "01", the
    // row hangs below "01".
    for (int k = qMin(level - 1, int(lastAt.size())); k >= 1; --k) {
      QTreeWidgetItem *cand = lastAt[k - 1];
      if (cand && r.code.startsWith(nodeCode(cand)) && nodeCode(cand).size() < r.code.size()) {
        parent = cand;
        break;
      }
    }
    const QString text = r.code + QLatin1Char('-') + r.name;
    QTreeWidgetItem *item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree, {text});
    item->setData(0, CodeRole, r.code);
    item->setData(0, IsTypeRole, true);
    // Grows lastAt to this level and records the node there. Deeper entries are cleared so later
    // rows cannot attach to a node from an earlier branch.
    while (lastAt.size() < level)
      lastAt.append(nullptr);
    lastAt[level - 1] = item;
    for (int k = level; k < lastAt.size(); ++k)
      lastAt[k] = nullptr;
  }
  // Pictures once the shape is known.
  std::function<void(QTreeWidgetItem *)> paint = [&](QTreeWidgetItem *it) {
    // A node with children gets the open or closed folder to match its state, and a leaf gets the
    // sheet. This runs only after all rows are in, because childCount is not final until then.
    setPictures(it, it->childCount() > 0 ? (it->isExpanded() ? 1 : 0) : 2);
    for (int i = 0; i < it->childCount(); ++i)
      paint(it->child(i));
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    paint(tree->topLevelItem(i));
  if (root)
    root->setExpanded(true);
  tree->setUpdatesEnabled(true);
}

// Prefers the stored code. An item without CodeRole falls back to the text before the first '-'.
// The root stores an empty string, so its code is empty.
QString TqyTV::nodeCode(const QTreeWidgetItem *item) {
  if (!item)
    return {};
  const QVariant v = item->data(0, CodeRole);
  if (v.isValid())
    return v.toString();
  return item->text(0).section(QLatin1Char('-'), 0, 0);
}

// Returns empty for the root, for no selection or for any item not marked as a type. The code is
// read from the text, not from CodeRole.
QString TqyTV::GetTypeCode(QTreeWidget *tree) const {
  QTreeWidgetItem *item = tree->currentItem();
  if (!item || !item->data(0, IsTypeRole).toBool())
    return {};
  return item->text(0).section(QLatin1Char('-'), 0, 0);
}

QString TqyTV::GetTypeName(QTreeWidget *tree) const {
  QTreeWidgetItem *item = tree->currentItem();
  if (!item || !item->data(0, IsTypeRole).toBool())
    return {};
  const QString text = item->text(0);
  const int dash = text.indexOf(QLatin1Char('-'));
  // The name is everything after the first dash, so a name that contains dashes is kept whole.
  return dash < 0 ? QString() : text.mid(dash + 1);
}

void TqyTV::FilterGrid(QTreeWidget *tree, TqyDataSet *ds, int flag, const QString &field) {
  // flag 1 filters by code and any other value by name. An empty value, as for the root or no
  // selection, clears the filter.
  const QString value = flag == 1 ? GetTypeCode(tree) : GetTypeName(tree);
  if (value.isEmpty()) {
    ds->clearFilter();
    return;
  }
  // The filter captures field and value by copy and looks up the field for each record. It keeps
  // records whose value starts with value, ignoring case. If the field is missing, every record is
  // hidden.
  ds->setFilter([field, value](const TqyDataSet &d, int src) {
    const int col = d.fieldIndex(field);
    return col >= 0 && d.sourceValue(src, col).toString().startsWith(value, Qt::CaseInsensitive);
  });
}

void TqyTV::TvCollapsed(QTreeWidgetItem *item) {
  if (item && item->childCount() > 0)
    setPictures(item, 0);
}

void TqyTV::TvExpanded(QTreeWidgetItem *item) {
  if (item && item->childCount() > 0)
    setPictures(item, 1);
}

QTreeWidgetItem *TqyTV::findNode(QTreeWidget *tree, const QString &text) {
  // Matches the whole item text, such as "code-name" or the root's caption, at any depth, and
  // returns the first match found.
  const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

bool TqyTV::selectNode(QTreeWidget *tree, const QString &text) {
  QTreeWidgetItem *item = findNode(tree, text);
  if (!item)
    return false;
  // Expands every ancestor so the node is visible before it is selected and scrolled to.
  for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
    p->setExpanded(true);
  tree->setCurrentItem(item);
  tree->scrollToItem(item);
  return true;
}
