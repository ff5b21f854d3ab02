/*
 * Runs the type window for one group: a tree of the group's types built by TqyTV, beside a code
 * box and a name box. Each change is a single statement on DicType, filtered by TypeGroup and
 * TypeCode. After it, the tree is rebuilt and the changed or neighbouring node is selected again
 * by its shown text, which is the code and name joined by '-'. SetDefault and SetEdit switch
 * between browse and edit state, and DicType's NewFlag and EditFlag tell btnSaveClick whether to
 * insert or to rename. New codes are proposed from the group's codes as read at that moment, not
 * from the tree.
 */
#include "TfrmType.h"

#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "TqyTips.h"
#include "qyToolButtons.h"
#include "qyTypeCode.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmType::TfrmType(const QString &group, QWidget *parent) : QDialog(parent) {
  DicType.TypeGroup = group;
  setWindowTitle(group + QStringLiteral("类别管理"));
  setObjectName(QStringLiteral("TfrmType"));
  resize(620, 460);

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  // Fills the button pointers of the TqyEditButtons base with the buttons that qyEditButtons
  // places on the bar; the connects below need them set first.
  static_cast<TqyEditButtons &>(*this) = qyEditButtons(bar);

  auto *split = new QSplitter(this);
  tvType = new QTreeWidget(split);
  tvType->setHeaderHidden(true);
  tvType->setContextMenuPolicy(Qt::CustomContextMenu);
  auto *fields = new QWidget(split);
  auto *form = new QFormLayout(fields);
  form->setContentsMargins(14, 14, 14, 14);
  form->setVerticalSpacing(12);
  edtCode = new QLineEdit(fields);
  edtName = new QLineEdit(fields);
  edtCode->setMaxLength(40);
  edtName->setMaxLength(50);
  form->addRow(QStringLiteral("编号："), edtCode);
  form->addRow(QStringLiteral("名称："), edtName);
  split->addWidget(tvType);
  split->addWidget(fields);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setSizes({340, 260});
  main->addWidget(split, 1);

  lblTips = qyTipsLabel(this);
  main->addWidget(lblTips);

  pmType = new QMenu(this);
  mniNewSibling = pmType->addAction(QStringLiteral("新增同级节点"));
  mniNewChild = pmType->addAction(QStringLiteral("新增下级节点"));

  tv = new TqyTV(this);
  tips = new TqyTips(this);
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);

  connect(btnNew, &QToolButton::clicked, this, &TfrmType::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TfrmType::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmType::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmType::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmType::btnCloseClick);
  connect(mniNewSibling, &QAction::triggered, this, &TfrmType::mniNewSiblingClick);
  connect(mniNewChild, &QAction::triggered, this, &TfrmType::mniNewChildClick);
  // currentItemChanged fires for keyboard moves as well as clicks, so the fields follow the
  // selection either way; a null item blanks both fields.
  connect(tvType, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) { tvTypeClick(cur); });
  // The menu opens at the clicked point, mapped from viewport coordinates to the screen.
  connect(tvType, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { pmType->popup(tvType->viewport()->mapToGlobal(pos)); });

  // The dialog starts in browse state before any data is loaded.
  SetDefault();
}

void TfrmType::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow runs only on the first show; it sets m_shown itself too, so a caller that runs it
  // before showing keeps showEvent from loading a second time.
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
}

void TfrmType::FormShow() {
  m_shown = true;
  rebuild(QString());
  // Without a current node the fields would stay empty, so the first top-level node is picked.
  if (tvType->topLevelItemCount() > 0 && !tvType->currentItem())
    tvType->setCurrentItem(tvType->topLevelItem(0));
  tips->start(QStringLiteral("Type"));
  SetDefault();
}

bool TfrmType::rebuild(const QString &select) {
  // ok is false when qyRunAction reports that building the tree failed; the reselect is still
  // tried on whatever the tree then holds.
  const bool ok = qyRunAction([&] { tv->TvCreate(tvType, DicType.TypeGroup); });
  if (!select.isEmpty())
    TqyTV::selectNode(tvType, select);
  return ok;
}

// Reads the group's codes afresh on each call, so proposals and the child check see rows added
// since the tree was built.
QStringList TfrmType::codes() const {
  QStringList r;
  for (const TqyTypeRow &row : qyTypeRows(DicType.TypeGroup))
    r << row.code;
  return r;
}

void TfrmType::SetDefault() {
  m_editState = false;
  // Clearing the flags together with m_editState keeps btnSaveClick and btnDeleteClick from acting
  // until edit or new state is entered again.
  DicType.NewFlag = DicType.EditFlag = DicType.DeleteFlag = false;
  setEditState(false);
  mniNewSibling->setEnabled(true);
  mniNewChild->setEnabled(true);
  edtCode->setReadOnly(true);
  edtName->setReadOnly(true);
}

void TfrmType::SetEdit() {
  m_editState = true;
  setEditState(true);
  mniNewSibling->setEnabled(false);
  mniNewChild->setEnabled(false);
  edtCode->setReadOnly(false);
  edtName->setReadOnly(false);
}

void TfrmType::tvTypeClick(QTreeWidgetItem *item) {
  if (DicType.NewFlag)
    return; // the proposed code stays while a new type is entered
  edtCode->setText(item ? tv->GetTypeCode(tvType) : QString());
  edtName->setText(item ? tv->GetTypeName(tvType) : QString());
}

void TfrmType::startNew(bool child) {
  QString proposal, message;
  // The proposal helpers either give a code or fill message with why none can be given; a message
  // ends the attempt with an info box, and the window stays in browse state.
  const bool ok = qyRunAction([&] {
    const QStringList all = codes(); // reloaded: another desk may have added types
    const QString selected = tv->GetTypeCode(tvType);
    proposal = child ? qyFirstChildCode(all, selected, &message) : qyNextSiblingCode(all, selected, &message);
  });
  if (!ok)
    return;
  if (!message.isEmpty()) {
    qyInfo(message);
    return;
  }
  SetEdit();
  DicType.NewFlag = true;
  DicType.DeleteFlag = false;
  btnDelete->setEnabled(false);
  edtCode->setText(proposal);
  // A child's code is fixed by its parent, so only a sibling's proposed code may be retyped;
  // btnSaveClick then checks its form and that it is free.
  edtCode->setReadOnly(child);
  edtName->clear();
  edtName->setFocus();
}

void TfrmType::btnNewClick() { startNew(false); }
void TfrmType::mniNewSiblingClick() { startNew(false); }
void TfrmType::mniNewChildClick() { startNew(true); }

void TfrmType::btnEditClick() {
  if (tvType->topLevelItemCount() == 0) {
    qyInfo(QStringLiteral("没有任何节点可供编辑。"));
    return;
  }
  if (!tvType->currentItem())
    tvType->setCurrentItem(tvType->topLevelItem(0));
  SetEdit();
  DicType.EditFlag = true;
  DicType.DeleteFlag = true;
  edtCode->setReadOnly(true); // the code of a stored type never changes
  // Loads the fields from the chosen node; NewFlag is false here, so tvTypeClick does not skip.
  tvTypeClick(tvType->currentItem());
  edtName->setFocus();
  edtName->selectAll();
}

void TfrmType::btnSaveClick() {
  if (!m_editState)
    return;
  const QString code = edtCode->text().trimmed();
  const QString name = edtName->text().trimmed();
  // A '-' is refused first because after saving the node is found again by code, '-' and name
  // joined.
  if (name.contains(QLatin1Char('-'))) {
    qyInfo(QStringLiteral("类别名称不能包含“-”。"));
    return;
  }
  if (code.isEmpty() || name.isEmpty()) {
    qyInfo(QStringLiteral("类别编号和名称不能为空。"));
    return;
  }
  const QString group = DicType.TypeGroup;
  if (DicType.NewFlag) {
    if (!qyIsTypeCode(code)) {
      qyInfo(QStringLiteral("类别编号必须由每级两位数字组成。"));
      return;
    }
    // The count looks only for the same code within the same group.
    bool exists = false;
    if (!qyRunAction([&] {
          exists = qyScalar(QStringLiteral("select count(*) from DicType where TypeGroup = ? and TypeCode = ?"),
                            {group, code})
                       .toInt() > 0;
        }))
      return;
    if (exists) {
      qyInfo(QStringLiteral("您期望新建的节点的编号或名称已经存在！"));
      return;
    }
    if (!qyRunAction([&] {
          TqyQuery q;
          q.execOrThrow(QStringLiteral("insert into DicType (TypeCode, TypeName, TypeGroup) values (?, ?, ?)"),
                        {code, name, group});
        }))
      return;
  } else if (DicType.EditFlag) {
    // The selected type, found by its own code (shown read-only).
    const QString selected = tv->GetTypeCode(tvType);
    // With no node selected there is nothing to rename, and the window stays in edit state.
    if (selected.isEmpty())
      return;
    if (!qyRunAction([&] {
          TqyQuery q;
          q.execOrThrow(QStringLiteral("update DicType set TypeName = ? where TypeGroup = ? and TypeCode = ?"),
                        {name, group, selected});
        }))
      return;
  }
  // Built before NewFlag is cleared: a new type is reselected by its typed code, a renamed one by
  // the selected node's code, each with the new name.
  const QString shown = (DicType.NewFlag ? code : tv->GetTypeCode(tvType)) + QLatin1Char('-') + name;
  DicType.NewFlag = false;
  rebuild(shown);
  SetDefault();
  // NewFlag is false after SetDefault, so the fields show the reselected node, or go blank when no
  // node is current.
  tvTypeClick(tvType->currentItem());
}

void TfrmType::btnDeleteClick() {
  if (!m_editState)
    return;
  if (tvType->topLevelItemCount() == 0) {
    qyInfo(QStringLiteral("没有任何节点可供删除。"));
    return;
  }
  QTreeWidgetItem *item = tvType->currentItem();
  const QString code = tv->GetTypeCode(tvType);
  if (!item || code.isEmpty())
    return;
  // A child is looked for both in the tree and among the codes freshly read, so a sub-type added
  // elsewhere also blocks the delete.
  bool children = item->childCount() > 0;
  if (!qyRunAction([&] { children = children || qyTypeHasChildren(codes(), code); }))
    return;
  if (children) {
    qyInfo(QStringLiteral("包含子类的节点不允许删除！"));
    return;
  }
  // The node above is remembered by its text before the delete, so selection lands next to the
  // removed type after the rebuild; the first node has none, and the first top-level node is taken
  // instead.
  QTreeWidgetItem *before = tvType->itemAbove(item);
  const QString beforeText = before ? before->text(0) : QString();
  if (!qyRunAction([&] {
        TqyQuery q;
        q.execOrThrow(QStringLiteral("delete from DicType where TypeGroup = ? and TypeCode = ?"),
                      {DicType.TypeGroup, code});
      }))
    return;
  rebuild(beforeText);
  if (!tvType->currentItem() && tvType->topLevelItemCount() > 0)
    tvType->setCurrentItem(tvType->topLevelItem(0));
  tvTypeClick(tvType->currentItem());
}

void TfrmType::btnCloseClick() { close(); }

int ShowTypeWindow(const QString &group, int showSelect, QWidget *parent) {
  auto *w = new TfrmType(group, parent);
  // The dialog deletes itself once closed, so the caller never frees it; exec blocks until then
  // and gives back its result.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->DicType.ShowSelect = showSelect;
  return w->exec();
}
