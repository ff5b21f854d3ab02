#pragma once
// The permission picker of the log viewer: a read-only tree of the
// permission template ("ID-名称"). "确定", or a double-click on a leaf, takes
// the selected node; "取消" closes.

#include <QDialog>

class QPushButton;
class QTreeWidgetItem;
class TqyAuthorityTree;

class TfrmChooseAuthorityForLog : public QDialog {
  Q_OBJECT
public:
  explicit TfrmChooseAuthorityForLog(QWidget *parent = nullptr);

  TqyAuthorityTree *tvAuthority;
  QPushButton *btnOK, *btnCancel;
  // What was taken by the last "确定".
  QString chosenCode, chosenName;

  // Builds the tree (once). False when the template could not be read.
  bool FormShow();
  // Selects the node of an AuthorityID; false when there is none.
  bool selectAuthority(const QString &authorityID);

public Q_SLOTS:
  // Takes the selected node: its template row gives the code and the name.
  bool btnOKClick();
  void tvAuthorityDblClick(QTreeWidgetItem *item);

private:
  bool m_built = false;
};
