/*
 * Builds a tree from the DicAuthority rows and keeps every item in m_items keyed by AuthorityID.
 * setStates, state, states and setEditable all work through that map, so they see nothing until
 * build() has run. With a checkable tree, only leaves receive states directly; Qt's auto-tristate
 * flag derives each group's state from its children. build() reapplies the current editability to
 * the new items.
 */
#include "TqyAuthorityTree.h"

#include "TqyQuery.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

TqyAuthorityTree::TqyAuthorityTree(bool checkable, bool withRemarks, QWidget *parent)
    : QTreeWidget(parent), m_checkable(checkable), m_withRemarks(withRemarks) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  connect(this, &QTreeWidget::itemExpanded, this, &TqyAuthorityTree::updateFolderIcon);
  connect(this, &QTreeWidget::itemCollapsed, this, &TqyAuthorityTree::updateFolderIcon);
}

QString TqyAuthorityTree::nodeText(const Node &n, bool withRemark) {
  QString t = n.id + QLatin1Char('-') + n.name;
  if (withRemark && !n.remark.isEmpty()) {
    // For example, ID "0102" and a six-character name give 20-4-6 = 10 ideographic spaces; at 20
    // characters or more no padding is added.
    const int pad = 20 - int(n.id.size()) - int(n.name.size());
    if (pad > 0)
      t += QString(pad, QChar(0x3000));
    t += QStringLiteral("|注释：") + n.remark;
  }
  return t;
}

QString TqyAuthorityTree::authorityID(const QTreeWidgetItem *item) {
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TqyAuthorityTree::build() {
  QList<Node> nodes;
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select AuthorityID, AuthorityCode, AuthorityName, AuthorityRemark from DicAuthority "
                               "order by AuthorityID"));
  while (q.next())
    nodes.append(
        {q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
  clear();
  m_items.clear();
  m_nodes = nodes;
  QList<QTreeWidgetItem *> lastOfLevel; // [level-1] = last node added at that level
  const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
  for (const Node &n : std::as_const(m_nodes)) {
    // Two ID characters per level, rounding up: lengths 1–2 give level 1, lengths 3–4 give level
    // 2, e.g. "0102" → (4+1)/2 = 2.
    const int level = qMax(1, int((n.id.size() + 1) / 2));
    QTreeWidgetItem *parent = nullptr;
    // Walks from the level directly above towards the top and takes the nearest non-null entry. A
    // level-3 node that follows only a level-1 node therefore hangs under that level-1 node; a
    // level-1 node always goes to the top.
    for (int l = qMin(level - 1, int(lastOfLevel.size())); l > 0 && !parent; --l)
      parent = lastOfLevel.value(l - 1);
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, nodeText(n, m_withRemarks));
    item->setData(0, Qt::UserRole, n.id);
    item->setIcon(0, leaf);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable) {
      // User-checkable is not set here; setEditable adds it.
      f |= Qt::ItemIsAutoTristate;
      item->setCheckState(0, Qt::Unchecked);
    }
    item->setFlags(f);
    m_items.insert(n.id, item);
    while (lastOfLevel.size() < level)
      lastOfLevel.append(nullptr);
    lastOfLevel[level - 1] = item;
    // Drops the entries of deeper levels, so a later deep node cannot attach to a branch that this
    // node has closed.
    lastOfLevel.resize(level); // deeper levels end here
  }
  // Folder icons wait until every item exists, because a node's child count is only known after
  // the whole list has been placed.
  for (QTreeWidgetItem *item : std::as_const(m_items))
    if (item->childCount() > 0)
      updateFolderIcon(item);
  // New items lack ItemIsUserCheckable, so the last editability set must be applied again.
  setEditable(m_editable);
}

void TqyAuthorityTree::updateFolderIcon(QTreeWidgetItem *item) {
  if (!item || item->childCount() == 0)
    return;
  item->setIcon(0, style()->standardIcon(item->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

void TqyAuthorityTree::setStates(const QHash<QString, int> &byID) {
  // Leaves carry the states; groups follow them.
  for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
    if (it.value()->childCount() == 0)
      it.value()->setCheckState(0, byID.value(it.key(), 1) > 1 ? Qt::Checked : Qt::Unchecked);
}

// An AuthorityID with no item reports 1, the same as not granted.
int TqyAuthorityTree::state(const QString &authorityID) const {
  const QTreeWidgetItem *i = m_items.value(authorityID);
  if (!i)
    return 1;
  switch (i->checkState(0)) {
  case Qt::Checked:
    return 2;
  case Qt::PartiallyChecked:
    return 3;
  default:
    return 1;
  }
}

QHash<QString, int> TqyAuthorityTree::states() const {
  QHash<QString, int> r;
  for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
    r.insert(it.key(), state(it.key()));
  return r;
}

void TqyAuthorityTree::setAll(bool granted) {
  for (int i = 0; i < topLevelItemCount(); ++i)
    topLevelItem(i)->setCheckState(0, granted ? Qt::Checked : Qt::Unchecked);
}

void TqyAuthorityTree::setEditable(bool on) {
  m_editable = on;
  if (!m_checkable)
    return;
  for (QTreeWidgetItem *item : std::as_const(m_items)) {
    Qt::ItemFlags f = item->flags();
    // Only the user-checkable flag changes, so setStates and setAll still change check states
    // while the tree is read-only.
    f.setFlag(Qt::ItemIsUserCheckable, on);
    item->setFlags(f);
  }
}
