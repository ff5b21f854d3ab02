#pragma once
// "壳体资料管理": the housings of the charge sheets (TKeTi), with the type
// tree of group "壳体" on the left (a node shows its type and the types
// below it). Opened from a sheet, "选择 &C" drops down the ways of putting
// the chosen housing into the sheet's housing box; its price becomes the
// amount of row (4).
//
// TfrmKeTiType is the drop-down type tree of the "壳体类别：" box.

#include "TqyListEditDialog.h"

#include <QDialog>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class TqyTV;

class TfrmKeTi : public TqyListEditDialog {
  Q_OBJECT
public:
  explicit TfrmKeTi(QWidget *parent = nullptr);

  // How a choice fills the housing box: the menu's entries in order, and
  // the text each gives for a housing row.
  static const QStringList &choiceCaptions();
  static QString choiceText(int entry, const QVariantMap &housing);

  // Opened from a sheet: "选择 &C" is shown.
  void setChooseMode(bool on);
  // Takes entry `entry` of the choice menu for the current housing and
  // closes the window; false without a current housing.
  bool choose(int entry);
  QString chosenText() const { return m_chosenText; }
  double chosenPrice() const { return m_chosenPrice; }

  // The type of the record being edited (from the drop-down tree).
  void setType(const QString &code, const QString &name);
  void tvTypeClick();
  void btnExportClick();
  void btnPrintClick();

  QTreeWidget *tvType = nullptr;
  QToolButton *btnChoose = nullptr, *btnExport = nullptr, *btnPrint = nullptr, *btnTypeDrop = nullptr;
  QMenu *pmChoose = nullptr;

protected:
  bool openList() override;
  bool mayNew() override;
  bool mayEdit() override;
  bool mayDelete() override;
  bool maySave() override;
  void editStateChanged(bool editing) override;

private:
  TqyTV *m_tv;
  QString m_chosenText;
  double m_chosenPrice = 0;
  bool m_chooseMode = false;
};

// The drop-down tree of the housing types: a double-click or Enter on a
// node answers its code and name.
class TfrmKeTiType : public QDialog {
  Q_OBJECT
public:
  explicit TfrmKeTiType(QWidget *parent = nullptr);
  QTreeWidget *tree() const { return m_tree; }
  QString typeCode() const { return m_code; }
  QString typeName() const { return m_name; }
  // Accepts the selected node (false when none).
  bool pick();

private:
  QTreeWidget *m_tree;
  TqyTV *m_tv;
  QString m_code, m_name;
};
