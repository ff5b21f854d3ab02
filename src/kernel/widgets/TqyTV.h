#pragma once
// The type tree: draws the types of one group of DicType in a QTreeWidget
// and filters a list by the selected type.
//
// Node texts are TypeCode "-" TypeName; a node hangs below the nearest type
// whose code begins its own ("0103" below "01"), so "01" shows its own rows
// and those of every sub-type. With a first-node text (an "all" entry of a
// list window) every type hangs below that node; selecting it selects no
// type (GetTypeCode gives "" and FilterGrid shows every row).
//
// Pictures: a node with children shows a closed folder (0), an expanded one
// an open folder (1), a leaf picture 2, and the selected node picture 3.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TqyDataSet;

class TqyTV : public QObject {
  Q_OBJECT
public:
  explicit TqyTV(QObject *parent = nullptr);

  // Rebuilds `tree` from the types of `group`; throws TqyDbError.
  void TvCreate(QTreeWidget *tree, const QString &group, const QString &firstNode = QString());
  // The selected node's code (its text up to the first "-") and name (the
  // text after it); empty when no type is selected.
  QString GetTypeCode(QTreeWidget *tree) const;
  QString GetTypeName(QTreeWidget *tree) const;
  // Shows only the rows of `ds` whose `field` begins with the selected
  // type's code (flag 1) or name (flag 0), letters compared without case;
  // every row when no type is selected.
  void FilterGrid(QTreeWidget *tree, TqyDataSet *ds, int flag, const QString &field);

  // Picture switching on expanding and collapsing.
  void TvCollapsed(QTreeWidgetItem *item);
  void TvExpanded(QTreeWidgetItem *item);

  // The node whose text is `text` (nullptr when none).
  static QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text);
  // Selects and shows the node whose text is `text`; false when none.
  static bool selectNode(QTreeWidget *tree, const QString &text);
  // The type code kept with a node ("" for the first node).
  static QString nodeCode(const QTreeWidgetItem *item);
  // Picture 0..3 of the type tree.
  static QIcon picture(int index);

private:
  void setPictures(QTreeWidgetItem *item, int normal);
  QList<QIcon> m_icons; // pictures 0..2 of a node, each with picture 3 when selected
};
