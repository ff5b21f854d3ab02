/*
 * One window holds two tabs built from the same page class, one for operators and one for roles;
 * both are DicOperator rows told apart by OperatorType. Each page keeps a data set bound to its
 * form and a tree of grant states read from DicAuthoritys, and switches between a browse and an
 * edit state with SetDefault and SetEdit. Outside editing, cdsAfterScroll reloads the tree and a
 * text snapshot of the stored grants. Saving runs in one transaction. A new row is checked for
 * duplicates; an edited row is touched and its snapshot compared. Then the grant rows, the row
 * itself and, if changed, the password are written. The window disables the other tab while a page
 * edits.
 */
#include "TfrmOperatorMng.h"

#include "TfrmDM.h"
#include "TqyAuthorityTree.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qyAuthority.h"
#include "qyDictionary.h"
#include "qyFormDialog.h"
#include "qyGrid.h"
#include "qyOperatorLogin.h"
#include "qyPickLists.h"
#include "qyToolButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These strings are what OperatorType stores, and they tell the two kinds of row apart.
const QString kOperator = QStringLiteral("操作员");
const QString kRole = QStringLiteral("角色");

// The columns of the lists: never the password.
const char *const kListSql =
    "select OperatorCode, OperatorName, OperatorType, OperatorRole, OperatorDept, OperatorEnabled, OperatorTel, "
    "OperatorFax, OperatorMail, OperatorIM, OperatorMP, OperatorRemark from DicOperator where OperatorType=? "
    "order by OperatorCode";

// kTexts is indexed by m_kind, so the order of its entries must follow the values of Kind.
struct PageTexts {
  int gridID;
  const char *codeNew, *codeEdit, *codeDelete;
  const char *enabledCaption, *deleteQuestion, *saved;
};
const PageTexts kTexts[] = {
    {7, "S01M03A01", "S01M03A02", "S01M03A03", "启用当前用户", "删除操作不可恢复，您确定要删除当前操作员吗？",
     "恭喜您，系统成功保存操作员及其权限！"},
    {8, "S01M03B01", "S01M03B02", "S01M03B03", "启用当前角色", "删除操作不可恢复，您确定要删除当前角色吗？",
     "恭喜您，系统成功保存角色及其权限！"},
};

// Stored grant states of one operator or role.
QHash<QString, int> storedStates(const QString &code) {
  QHash<QString, int> r;
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select AuthorityID, Authoritied from DicAuthoritys where UserCode=?"), {code});
  // IDs are trimmed here as in saveGrants, so the same ID matches whether or not it was stored
  // with blanks.
  while (q.next())
    r.insert(q.value(0).toString().trimmed(), q.value(1).toInt());
  return r;
}
} // namespace

// --- one page -----------------------------------------------------------------------------

TqyOperatorPage::TqyOperatorPage(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind) {
  const PageTexts &t = kTexts[kind];
  setObjectName(kind == Operators ? QStringLiteral("tsOperator") : QStringLiteral("tsRole"));
  cds = new TqyDataSet(kind == Operators ? QStringLiteral("操作员列表") : QStringLiteral("角色列表"), this);
  cds->setTableName(QStringLiteral("DicOperator"));
  m_binder = new TqyBinder(cds, this);

  QHBoxLayout *bar = nullptr;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnNew = qyToolButton(bar, QStringLiteral("新建 &N"), QStyle::SP_FileIcon);
  btnEdit = qyToolButton(bar, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  btnDelete = qyToolButton(bar, QStringLiteral("删除 &D"), QStyle::SP_TrashIcon);
  btnSave = qyToolButton(bar, QStringLiteral("保存 &S"), QStyle::SP_DialogSaveButton);
  btnCancel = qyToolButton(bar, QStringLiteral("取消 &U"), QStyle::SP_DialogCancelButton);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();

  auto *split = new QSplitter(Qt::Horizontal, this);
  auto *left = new QWidget(split);
  auto *lv = new QVBoxLayout(left);
  lv->setContentsMargins(6, 6, 6, 6);
  grid = new TqyDBGrid(left);
  grid->setObjectName(kind == Operators ? QStringLiteral("dbgOperator") : QStringLiteral("dbgRole"));
  grid->setDataSet(cds);
  qyDrawDBGridEh(grid, t.gridID);
  grid->setRowSelect(true);
  lv->addWidget(grid, 1);

  auto *fields = new QGroupBox(kind == Operators ? QStringLiteral("操作员资料") : QStringLiteral("角色资料"), left);
  auto *form = new QGridLayout(fields);
  form->setHorizontalSpacing(10);
  int row = 0;
  auto place = [&](const QString &caption, QWidget *w, int col, const QString &field) {
    form->addWidget(new QLabel(caption, fields), row, col * 2);
    form->addWidget(w, row, col * 2 + 1);
    if (!field.isEmpty()) {
      w->setObjectName(field);
      m_binder->bind(w, field);
    }
  };
  auto combo = [&] {
    auto *c = new QComboBox(fields);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
  };
  edtCode = new QLineEdit(fields);
  edtName = new QLineEdit(fields);
  place(QStringLiteral("编号："), edtCode, 0, QStringLiteral("OperatorCode"));
  place(QStringLiteral("名称："), edtName, 1, QStringLiteral("OperatorName"));
  ++row;
  // Department, role, password and contact fields exist only for operators; later code tests
  // edtPassWord, cbbDept and cbbRole before using them.
  if (kind == Operators) {
    cbbDept = combo();
    cbbRole = combo();
    place(QStringLiteral("部门："), cbbDept, 0, QStringLiteral("OperatorDept"));
    place(QStringLiteral("角色："), cbbRole, 1, QStringLiteral("OperatorRole"));
    ++row;
    edtPassWord = qyPasswordEdit(fields);
    edtPassWord->setMinimumWidth(0);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    // The password field is bound to no column. btnSaveClick writes it by its own update, and
    // kListSql never reads it.
    place(QStringLiteral("密码："), edtPassWord, 0, QString());
    edtTel = new QLineEdit(fields);
    place(QStringLiteral("电话："), edtTel, 1, QStringLiteral("OperatorTel"));
    ++row;
    edtMP = new QLineEdit(fields);
    edtMail = new QLineEdit(fields);
    place(QStringLiteral("手机："), edtMP, 0, QStringLiteral("OperatorMP"));
    place(QStringLiteral("电子邮箱："), edtMail, 1, QStringLiteral("OperatorMail"));
    ++row;
    edtIM = new QLineEdit(fields);
    place(QStringLiteral("即时通讯："), edtIM, 0, QStringLiteral("OperatorIM"));
  }
  chkEnabled = new QCheckBox(QString::fromUtf8(t.enabledCaption), fields);
  chkEnabled->setObjectName(QStringLiteral("OperatorEnabled"));
  m_binder->bind(chkEnabled, QStringLiteral("OperatorEnabled"));
  // For operators the check box sits in column 3 of the row after 即时通讯; for roles it sits in
  // column 1 of the row after code and name.
  form->addWidget(chkEnabled, row, kind == Operators ? 3 : 1);
  ++row;
  memRemark = new QPlainTextEdit(fields);
  memRemark->setMaximumHeight(60);
  form->addWidget(new QLabel(QStringLiteral("备注："), fields), row, 0, Qt::AlignTop);
  form->addWidget(memRemark, row, 1, 1, 3);
  memRemark->setObjectName(QStringLiteral("OperatorRemark"));
  m_binder->bind(memRemark, QStringLiteral("OperatorRemark"));
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);
  lv->addWidget(fields);

  auto *right = new QGroupBox(QStringLiteral("权限（勾选表示授予）"), split);
  auto *rv = new QVBoxLayout(right);
  tvAuthority = new TqyAuthorityTree(true, true, right);
  tvAuthority->setObjectName(QStringLiteral("tvAuthority"));
  tvAuthority->setContextMenuPolicy(Qt::CustomContextMenu);
  rv->addWidget(tvAuthority);
  m_treeMenu = new QMenu(this);
  // Both menu entries are shown only in the edit state, and showTreeMenu opens the menu only then.
  mniAll = m_treeMenu->addAction(QStringLiteral("全选"), this, [this] { tvAuthority->setAll(true); });
  mniNone = m_treeMenu->addAction(QStringLiteral("全否"), this, [this] { tvAuthority->setAll(false); });
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  split->setSizes({560, 480});
  main->addWidget(split, 1);

  if (cbbDept)
    FillFromDictionaryOnEntry(QStringLiteral("部门资料"), false, cbbDept);
  if (cbbRole)
    RefillOnEntry(cbbRole, [this] { fillRoles(); });
  connect(tvAuthority, &QWidget::customContextMenuRequested, this, &TqyOperatorPage::showTreeMenu);
  connect(cds, &TqyDataSet::afterScroll, this, &TqyOperatorPage::cdsAfterScroll);
  connect(btnNew, &QToolButton::clicked, this, &TqyOperatorPage::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TqyOperatorPage::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TqyOperatorPage::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TqyOperatorPage::btnSaveClick);
  connect(btnCancel, &QToolButton::clicked, this, &TqyOperatorPage::btnCancelClick);
  connect(btnClose, &QToolButton::clicked, this, &TqyOperatorPage::closeClicked);
  // The page starts in the browse state before any data is loaded.
  SetDefault();
}

QString TqyOperatorPage::operatorType() const { return m_kind == Operators ? kOperator : kRole; }

bool TqyOperatorPage::FormShow() {
  const bool ok = qyRunAction([&] {
    tvAuthority->build();
    cds->openOrThrow(QString::fromUtf8(kListSql), {operatorType()});
  });
  // This runs even when the action failed, so the tree shows the current row's grants or nothing.
  cdsAfterScroll();
  SetDefault();
  return ok;
}

void TqyOperatorPage::fillRoles() {
  // Nothing is reloaded while the combo is disabled.
  if (!cbbRole->isEnabled())
    return;
  QStringList names;
  TqyQuery q;
  // Only enabled roles are offered; setEditText below keeps a role name that is no longer in the
  // list.
  q.execOrThrow(QStringLiteral("select OperatorName from DicOperator where OperatorType=? and OperatorEnabled=? "
                               "order by OperatorCode"),
                {kRole, true});
  while (q.next())
    names << q.value(0).toString();
  const QString text = cbbRole->currentText();
  const QSignalBlocker block(cbbRole);
  cbbRole->clear();
  cbbRole->addItem(QString());
  cbbRole->addItems(names);
  cbbRole->setEditText(text);
}

// The stored grants as one text ordered by AuthorityID, in the form "ID=state;ID=state". Two equal
// snapshots mean nobody changed the grants in between.
QString TqyOperatorPage::grantsSnapshot(const QString &code) const {
  QStringList parts;
  TqyQuery q;
  q.execOrThrow(
      QStringLiteral("select AuthorityID, Authoritied from DicAuthoritys where UserCode=? order by AuthorityID"),
      {code});
  while (q.next())
    parts << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toInt());
  return parts.join(QLatin1Char(';'));
}

void TqyOperatorPage::cdsAfterScroll() {
  // While editing, the tree holds unsaved choices that a scroll must not overwrite.
  if (m_editing)
    return;
  if (edtPassWord) {
    // The stored password is never loaded. Clearing the field and its modified flag means an
    // untouched field does not count as a change.
    edtPassWord->clear();
    edtPassWord->setModified(false);
  }
  const QString code = cds->isActive() && !cds->isEmpty() ? cds->text(QStringLiteral("OperatorCode")) : QString();
  m_snapshot.clear();
  if (code.isEmpty()) {
    tvAuthority->setStates({});
    return;
  }
  // Exactly the grants of this row: nothing carries over from the row
  // shown before.
  if (!qyRunAction([&] {
        m_snapshot = grantsSnapshot(code);
        tvAuthority->setStates(storedStates(code));
      }))
    tvAuthority->setStates({});
}

void TqyOperatorPage::SetDefault() {
  m_editing = false;
  m_newRow = false;
  btnNew->setEnabled(true);
  btnEdit->setEnabled(true);
  btnDelete->setEnabled(true);
  btnClose->setEnabled(true);
  btnSave->setEnabled(false);
  btnCancel->setEnabled(false);
  // Every bound field becomes read-only, while the grid stays usable for moving between rows.
  m_binder->setReadOnly(true);
  if (edtPassWord) {
    edtPassWord->setReadOnly(true);
    edtPassWord->setPlaceholderText(QStringLiteral("（已保存的密码不显示）"));
  }
  tvAuthority->setEditable(false);
  mniAll->setVisible(false);
  mniNone->setVisible(false);
  grid->setEnabled(true);
  Q_EMIT editingChanged(false);
}

void TqyOperatorPage::SetEdit(bool newRow) {
  m_editing = true;
  m_newRow = newRow;
  btnNew->setEnabled(false);
  btnEdit->setEnabled(false);
  btnDelete->setEnabled(false);
  btnClose->setEnabled(false);
  btnSave->setEnabled(true);
  btnCancel->setEnabled(true);
  m_binder->setReadOnly(false);
  // Code and name identify the grants and the operator's records: they are
  // given once.
  m_binder->setReadOnly(QStringLiteral("OperatorCode"), !newRow);
  m_binder->setReadOnly(QStringLiteral("OperatorName"), !newRow);
  if (edtPassWord) {
    edtPassWord->setReadOnly(false);
    edtPassWord->setPlaceholderText(newRow ? QStringLiteral("登录密码，可以为空")
                                           : QStringLiteral("不修改密码时请留空"));
  }
  tvAuthority->setEditable(true);
  mniAll->setVisible(true);
  mniNone->setVisible(true);
  // The list stays on the row being edited.
  grid->setEnabled(false);
  Q_EMIT editingChanged(true);
}

void TqyOperatorPage::showTreeMenu(const QPoint &pos) {
  if (m_editing)
    m_treeMenu->popup(tvAuthority->viewport()->mapToGlobal(pos));
}

void TqyOperatorPage::btnNewClick() {
  // The list must be open for append to have a place to go.
  if (m_editing || !cds->isActive())
    return;
  // qyCheckAuthority returns true on a refusal; the code checked depends on the page's kind.
  if (qyCheckAuthority(QString::fromUtf8(kTexts[m_kind].codeNew), true))
    return;
  cds->append();
  // Type and enabled are set before the form loads, so the row belongs to this page's kind and the
  // check box starts checked.
  cds->setValue(QStringLiteral("OperatorType"), operatorType());
  cds->setValue(QStringLiteral("OperatorEnabled"), true);
  // A new operator or role starts with nothing granted.
  tvAuthority->setStates({});
  m_snapshot.clear();
  if (edtPassWord) {
    edtPassWord->clear();
    edtPassWord->setModified(false);
  }
  SetEdit(true);
  // load comes after SetEdit, so the new row appears in fields that are already editable.
  m_binder->load();
  edtCode->setFocus();
}

void TqyOperatorPage::btnEditClick() {
  if (m_editing || cds->isEmpty())
    return;
  if (qyCheckAuthority(QString::fromUtf8(kTexts[m_kind].codeEdit), true))
    return;
  cds->edit();
  SetEdit(false);
  edtName->setFocus();
}

void TqyOperatorPage::btnCancelClick() {
  if (!m_editing)
    return;
  cds->cancelUpdates();
  m_editing = false;
  SetDefault();
  m_binder->load();
  // This runs after leaving the edit state; otherwise it would return early. The tree and password
  // therefore go back to the stored values of the current row.
  cdsAfterScroll();
}

void TqyOperatorPage::saveGrants(const QString &code) {
  // One grant row for every code of the template as it is now; a code that
  // came after this tree was built is not granted.
  struct Row {
    QString id, code, name, remark;
  };
  QList<Row> rows;
  {
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select AuthorityID, AuthorityCode, AuthorityName, AuthorityRemark from DicAuthority "
                                 "order by AuthorityID"));
    while (q.next())
      rows.append(
          {q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
  }
  const QHash<QString, int> states = tvAuthority->states();
  TqyQuery del;
  // All old rows of this code are deleted and rewritten, one per template entry. This runs inside
  // the qyRunTransaction of btnSaveClick.
  del.execOrThrow(QStringLiteral("delete from DicAuthoritys where UserCode=?"), {code});
  QSqlDatabase db = TfrmDM::connection();
  // One prepared insert is reused for every template row; a failed prepare or exec throws, which
  // ends the transaction's lambda.
  QSqlQuery ins(db);
  if (!ins.prepare(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode, "
                                  "AuthorityName, AuthorityRemark) values (?,?,?,?,?,?)")))
    throw TqyDbError(ins.lastError().text());
  for (const Row &r : rows) {
    // The values bind positionally in the column order of the insert. An ID missing from the tree
    // gets state 1 from value()'s default.
    for (const QVariant &v : QVariantList{code, r.id, states.value(r.id, 1), r.code, r.name, r.remark})
      ins.addBindValue(v);
    if (!ins.exec())
      throw TqyDbError(ins.lastError().text());
  }
}

bool TqyOperatorPage::btnSaveClick() {
  if (!m_editing)
    return false;
  // Posting first makes the code and name below come from the row as typed.
  cds->post();
  const QString code = cds->text(QStringLiteral("OperatorCode")).trimmed();
  const QString name = cds->text(QStringLiteral("OperatorName")).trimmed();
  // The empty-code and empty-name checks apply only to operators.
  if (m_kind == Operators && code.isEmpty()) {
    qyInfo(QStringLiteral("操作员编号不能为空！"));
    edtCode->setFocus();
    return false;
  }
  if (m_kind == Operators && name.isEmpty()) {
    qyInfo(QStringLiteral("操作员名称不能为空！"));
    edtName->setFocus();
    return false;
  }
  if (m_newRow) {
    // Stored as typed without surrounding blanks.
    cds->setValue(QStringLiteral("OperatorCode"), code);
    cds->setValue(QStringLiteral("OperatorName"), name);
    cds->post();
  }
  // A new operator's password is always written, even when empty. An existing one is written only
  // when the field was typed in, since its modified flag was cleared on load.
  const bool passwordChanged = edtPassWord && (m_newRow || edtPassWord->isModified());
  const QString password = edtPassWord ? edtPassWord->text() : QString();
  const bool ok = qyRunTransaction([&] {
    if (m_newRow) {
      // A code must be unique across operators and roles. A name only needs to be unique within
      // its kind, so a role and an operator may share a name.
      if (qyScalar(QStringLiteral("select count(*) from DicOperator where OperatorCode=?"), {code}).toInt() > 0)
        throw TqyDbError(QStringLiteral("编号“%1”已经被使用，请换一个编号。").arg(code));
      if (qyScalar(QStringLiteral("select count(*) from DicOperator where OperatorType=? and OperatorName=?"),
                   {operatorType(), name})
              .toInt() > 0)
        throw TqyDbError(QStringLiteral("名称“%1”已经被使用，请换一个名称。").arg(name));
    } else {
      // Another administrator's save of the same row waits for this one
      // (and the other way round); then the grants read must still be there.
      TqyQuery touch;
      touch.execOrThrow(QStringLiteral("update DicOperator set OperatorCode=OperatorCode where OperatorCode=?"),
                        {code});
      // Zero touched rows means the row was deleted meanwhile. A changed snapshot means someone
      // stored other grants after this row was shown.
      if (touch.numRowsAffected() == 0 || grantsSnapshot(code) != m_snapshot)
        throw TqyDbError(TqyDataSet::conflictText());
    }
    // Grants are written before the row, and any throw here ends the transaction with the page
    // still editing.
    saveGrants(code);
    QString error;
    if (!cds->applyUpdates(&error))
      throw TqyDbError(error);
    if (passwordChanged) {
      TqyQuery pw;
      // qyOperatorPasswordText turns the typed text into the form stored in OperatorPassWord.
      pw.execOrThrow(QStringLiteral("update DicOperator set OperatorPassWord=? where OperatorCode=?"),
                     {qyOperatorPasswordText(password), code});
    }
  });
  if (!ok)
    return false; // the error has been shown; still editing, the input kept
  SetDefault();
  // Reloads the tree and snapshot from what was just stored, so the next edit compares against
  // them.
  cdsAfterScroll();
  qyInfo(QString::fromUtf8(kTexts[m_kind].saved));
  return true;
}

bool TqyOperatorPage::btnDeleteClick() {
  if (m_editing || cds->isEmpty())
    return false;
  if (qyCheckAuthority(QString::fromUtf8(kTexts[m_kind].codeDelete), true))
    return false;
  if (!qyAsk(QString::fromUtf8(kTexts[m_kind].deleteQuestion)))
    return false;
  const QString code = cds->text(QStringLiteral("OperatorCode"));
  const QString name = cds->text(QStringLiteral("OperatorName"));
  bool refused = false;
  if (!qyRunAction([&] {
        if (m_kind == Operators) {
          // The operator now logged in cannot be deleted; the match is by code.
          if (TfrmDM::instance() && code == TfrmDM::instance()->op.OperatorCode) {
            qyInfo(QStringLiteral("不能删除当前登录的操作员！"));
            refused = true;
          } else {
            refused = qyOperatorInUse(name);
          }
        } else if (qyScalar(QStringLiteral("select count(*) from DicOperator where OperatorRole=?"), {name}).toInt() >
                   0) {
          qyInfo(QStringLiteral("该角色已经被使用，不能删除！"));
          refused = true;
        }
      }) ||
      refused)
    return false;
  // The row is deleted in the data set first. Its grants and the row itself then leave the
  // database in one transaction.
  cds->deleteRecord();
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    q.execOrThrow(QStringLiteral("delete from DicAuthoritys where UserCode=?"), {code});
    QString error;
    if (!cds->applyUpdates(&error))
      throw TqyDbError(error);
  });
  if (!ok)
    cds->cancelUpdates(); // the row is still there
  // Reloads the tree for whichever row is current now.
  cdsAfterScroll();
  return ok;
}

// --- the window -------------------------------------------------------------------------------

TfrmOperatorMng::TfrmOperatorMng(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmOperatorMng"));
  setWindowTitle(QStringLiteral("管理操作员"));
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  pgcOperator = new QTabWidget(this);
  pageOperator = new TqyOperatorPage(TqyOperatorPage::Operators, pgcOperator);
  pageRole = new TqyOperatorPage(TqyOperatorPage::Roles, pgcOperator);
  pgcOperator->addTab(pageOperator, QStringLiteral("操作员"));
  pgcOperator->addTab(pageRole, QStringLiteral("角色"));
  lay->addWidget(pgcOperator);
  for (TqyOperatorPage *p : {pageOperator, pageRole}) {
    connect(p, &TqyOperatorPage::closeClicked, this, &TfrmOperatorMng::btnCloseClick);
    // While one page edits, the other waits.
    connect(p, &TqyOperatorPage::editingChanged, this, [this, p](bool editing) {
      // Disables the other page's tab; SetDefault's editingChanged(false) enables it again.
      pgcOperator->setTabEnabled(pgcOperator->indexOf(p == pageOperator ? pageRole : pageOperator), !editing);
    });
  }
}

void TfrmOperatorMng::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TfrmOperatorMng::FormShow() {
  m_shown = true;
  pageOperator->FormShow();
  pageRole->FormShow();
}

void TfrmOperatorMng::btnCloseClick() {
  Q_EMIT closeRequested();
  // closeRequested is emitted first either way. A form that is its own top-level window then
  // simply closes.
  if (window() == this)
    close();
  else
    deleteLater(); // the tab goes with its window
}
