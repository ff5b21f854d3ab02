#pragma once
// The type window "<group>类别管理" (商品类别管理, 客户类别管理 ...): adds,
// renames and deletes the types of one group and proposes the next free
// code. Modal; Esc and "关闭 &C" close it.
//
// Browse state: "新建" and "编辑" enabled, "删除" and "保存" disabled, fields
// read-only. Edit state: the reverse ("新建" disables "删除" again).
// The code of an existing type is never editable, so a rename can never
// touch another row; codes are not renumbered when a type goes.

#include "qyToolButtons.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TqyTV;
class TqyTips;

// The window's parameters and mode.
struct TDicType {
  QString TypeGroup;
  bool NewFlag = false;    // a new type is being entered
  bool DeleteFlag = false; // deleting is allowed (edit state, not a new type)
  bool EditFlag = false;   // a type is being renamed
  int ShowSelect = 0;      // every caller passes 0
};

// The tool buttons btnNew, btnEdit, btnDelete, btnSave, btnHelp, btnClose
// come from TqyEditButtons.
class TfrmType : public QDialog, public TqyEditButtons {
  Q_OBJECT
public:
  explicit TfrmType(const QString &group, QWidget *parent = nullptr);

  TDicType DicType;

  QTreeWidget *tvType;
  QLineEdit *edtCode, *edtName;
  QMenu *pmType;
  QAction *mniNewSibling, *mniNewChild;
  QLabel *lblTips;
  TqyTV *tv;
  TqyTips *tips;

  bool isEditState() const { return m_editState; }

public Q_SLOTS:
  void FormShow();
  void btnNewClick();        // "新建 &N": a type on the selected one's level
  void mniNewSiblingClick(); // "新增同级节点"
  void mniNewChildClick();   // "新增下级节点"
  void btnEditClick();
  void btnDeleteClick();
  void btnSaveClick();
  void btnCloseClick();
  void tvTypeClick(QTreeWidgetItem *item);

protected:
  void showEvent(QShowEvent *e) override;

private:
  void SetDefault(); // browse state
  void SetEdit();    // edit state
  bool rebuild(const QString &select);
  QStringList codes() const;
  void startNew(bool child);

  bool m_editState = false;
  bool m_shown = false;
};

// Opens the type window for `group` modally; returns its result.
int ShowTypeWindow(const QString &group, int showSelect = 0, QWidget *parent = nullptr);
