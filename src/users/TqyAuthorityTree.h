#pragma once
// The permission template (DicAuthority) as a tree: one node per row, read in
// AuthorityID order; two characters of AuthorityID make one level, and a node
// hangs under the last node of the level above. Nodes with children show a
// folder, the others a leaf.
//
// As a grant tree (`checkable`) every node carries a tri-state check box:
// checking a node checks all its descendants, and a group shows granted (2)
// when all its descendants are, not granted (1) when none is and partly
// granted (3) otherwise. The tree is read-only until setEditable(true).

#include <QHash>
#include <QTreeWidget>

class TqyAuthorityTree : public QTreeWidget {
  Q_OBJECT
public:
  struct Node {
    QString id, code, name, remark;
  };

  // `withRemarks`: node texts carry the remark after "|注释：".
  TqyAuthorityTree(bool checkable, bool withRemarks, QWidget *parent = nullptr);

  // Reads the template and builds the tree. Throws TqyDbError.
  void build();
  // AuthorityID + "-" + name, and with a remark: padded with ideographic
  // spaces to 20 characters of ID and name, then "|注释：" and the remark.
  static QString nodeText(const Node &n, bool withRemark);
  // The template rows in tree order, as read by build().
  const QList<Node> &nodes() const { return m_nodes; }
  QTreeWidgetItem *item(const QString &authorityID) const { return m_items.value(authorityID); }
  static QString authorityID(const QTreeWidgetItem *item);

  // --- grant tree ---------------------------------------------------------------
  // Shows the states of one operator or role: `byID` maps AuthorityID to its
  // stored state; a node without an entry shows not granted. Groups follow
  // their descendants.
  void setStates(const QHash<QString, int> &byID);
  // State of every node: 1 not granted, 2 granted, 3 partly granted.
  QHash<QString, int> states() const;
  int state(const QString &authorityID) const;
  // Checks or unchecks every node ("全选" / "全否").
  void setAll(bool granted);
  void setEditable(bool on);
  bool isEditable() const { return m_editable; }

private:
  void updateFolderIcon(QTreeWidgetItem *item);
  bool m_checkable, m_withRemarks, m_editable = false;
  QList<Node> m_nodes;
  QHash<QString, QTreeWidgetItem *> m_items;
};
