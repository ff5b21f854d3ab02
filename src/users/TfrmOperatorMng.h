#pragma once
// "管理操作员" (tab TsOperatorMng): operators and roles of DicOperator, each
// on a page of its own with its list (grids 7 and 8), its fields and a grant
// tree over the whole permission template.
//
// The tree is this window's own working copy of the grants on view: moving
// to a row shows exactly that row's grants (a code without a grant row shows
// not granted), a new operator or role starts with nothing granted, and
// saving writes the row and one grant row per template code in one
// transaction. If another administrator changed the same operator or role
// meanwhile, the save stops with "编辑冲突，保存操作被终止！" and nothing is
// written; the input stays.
//
// Passwords are never shown: the password box starts empty; what is typed
// there is stored as a salted hash, and an untouched box keeps the stored
// password (a new operator gets the hash of what the box holds, possibly
// empty).

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TqyAuthorityTree;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

// One page: the operators ("操作员") or the roles ("角色").
class TqyOperatorPage : public QWidget {
  Q_OBJECT
public:
  enum Kind { Operators, Roles };
  TqyOperatorPage(Kind kind, QWidget *parent = nullptr);

  Kind kind() const { return m_kind; }
  QString operatorType() const; // "操作员" or "角色"

  TqyDataSet *cds;
  TqyDBGrid *grid;
  TqyAuthorityTree *tvAuthority;
  QToolButton *btnNew, *btnEdit, *btnDelete, *btnSave, *btnCancel, *btnClose;
  QLineEdit *edtCode, *edtName;
  QLineEdit *edtPassWord = nullptr; // operators only
  QComboBox *cbbDept = nullptr, *cbbRole = nullptr;
  QLineEdit *edtTel = nullptr, *edtMP = nullptr, *edtMail = nullptr, *edtIM = nullptr;
  QPlainTextEdit *memRemark;
  QCheckBox *chkEnabled;
  QAction *mniAll, *mniNone;

  bool isEditing() const { return m_editing; }

public Q_SLOTS:
  // Builds the tree and loads the list; true when both worked.
  bool FormShow();
  // Shows the grants of the current row (after every move).
  void cdsAfterScroll();
  void btnNewClick();
  void btnEditClick();
  bool btnDeleteClick();
  bool btnSaveClick();
  void btnCancelClick();

Q_SIGNALS:
  void closeClicked();
  void editingChanged(bool editing);

private:
  void SetDefault();
  void SetEdit(bool newRow);
  void showTreeMenu(const QPoint &pos);
  void fillRoles();
  void saveGrants(const QString &code);              // throws TqyDbError
  QString grantsSnapshot(const QString &code) const; // throws
  Kind m_kind;
  TqyBinder *m_binder;
  QMenu *m_treeMenu;
  bool m_editing = false, m_newRow = false;
  QString m_snapshot; // the grants of the row on view as they were read
};

class TfrmOperatorMng : public QWidget {
  Q_OBJECT
public:
  explicit TfrmOperatorMng(QWidget *parent = nullptr);

  QTabWidget *pgcOperator;
  TqyOperatorPage *pageOperator, *pageRole;

public Q_SLOTS:
  void FormShow();
  void btnCloseClick();

Q_SIGNALS:
  void closeRequested();

protected:
  void showEvent(QShowEvent *e) override;

private:
  bool m_shown = false;
};
