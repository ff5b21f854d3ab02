/*
 * A base for small list windows: a data set on the given table, a binder tying the form's boxes to
 * its fields, a row-select grid of the list and a record counter. The constructor builds the
 * layout and enters the browse state. The first show calls FormShow, which opens the list through
 * the subclass's openList and loads the boxes. SetEdit and SetDefault switch the buttons and boxes
 * between edit and browse, and applyUpdates writes the changes. Closing and Esc both cancel what
 * was not written.
 */
#include "TqyListEditDialog.h"

#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "qyGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TqyListEditDialog::TqyListEditDialog(const QString &table, QWidget *parent) : QDialog(parent) {
  cds = new TqyDataSet(this);
  cds->setTableName(table);
  binder = new TqyBinder(cds, this);
  m_main = qyToolWindow(this, &m_bar);
  // Copies the button pointers made by qyEditButtons into the TqyEditButtons base, so btnNew and
  // the other buttons exist before the connects below.
  static_cast<TqyEditButtons &>(*this) = qyEditButtons(m_bar);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 6);
  m_form = new QFormLayout;
  m_form->setVerticalSpacing(8);
  m_form->setContentsMargins(2, 2, 2, 6); // a little air between the boxes and the grid
  body->addLayout(m_form);
  // The common look only (no layout of its own).
  grid = new TqyDBGrid(this);
  grid->setDataSet(cds);
  qyDrawDBGridEh(grid, -1);
  grid->setRowSelect(true);
  body->addWidget(grid, 1);
  lblCount = new QLabel(this);
  lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  body->addWidget(lblCount);
  m_main->addLayout(body, 1);

  connect(btnNew, &QToolButton::clicked, this, &TqyListEditDialog::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TqyListEditDialog::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TqyListEditDialog::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TqyListEditDialog::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TqyListEditDialog::btnCloseClick);
  // The window is in the browse state before any list is opened.
  SetDefault();
}

// addBox stores the keys in lower case, so this lookup ignores case.
QWidget *TqyListEditDialog::box(const QString &field) const { return m_boxes.value(field.toLower()); }

void TqyListEditDialog::addBox(const QString &caption, const QString &field, QWidget *box) {
  box->setObjectName(field);
  m_form->addRow(caption, box);
  binder->bind(box, field);
  m_boxes.insert(field.toLower(), box);
  // The first box added takes the focus when editing starts.
  if (!m_first)
    m_first = box;
}

QLineEdit *TqyListEditDialog::addText(const QString &caption, const QString &field) {
  auto *e = new QLineEdit(this);
  addBox(caption, field, e);
  return e;
}

QComboBox *TqyListEditDialog::addCombo(const QString &caption, const QString &field) {
  auto *c = new QComboBox(this);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  addBox(caption, field, c);
  return c;
}

void TqyListEditDialog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow sets m_shown, so later shows do not reload the list.
  if (!m_shown)
    FormShow();
}

void TqyListEditDialog::FormShow() {
  m_shown = true;
  // A failed open is reported, but loading carries on with whatever cds holds.
  if (!openList())
    qyError(cds->lastError());
  binder->load();
  showCount();
  SetDefault();
}

void TqyListEditDialog::showCount() {
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(cds->recordCount()) + QStringLiteral(" 条"));
}

void TqyListEditDialog::SetDefault() {
  m_editState = false;
  setEditState(false);
  binder->setReadOnly(true);
  editStateChanged(false);
}

void TqyListEditDialog::SetEdit() {
  m_editState = true;
  setEditState(true);
  binder->setReadOnly(false);
  editStateChanged(true);
}

// By default editing needs at least one row. The empty-list branch in btnEditClick is therefore
// reached only when a subclass overrides this.
bool TqyListEditDialog::mayEdit() { return !cds->isEmpty(); }

void TqyListEditDialog::btnNewClick() {
  // A new row also needs an active data set.
  if (!cds->isActive() || !mayNew())
    return;
  cds->append();
  newRecord();
  SetEdit();
  if (m_first)
    m_first->setFocus();
}

void TqyListEditDialog::btnEditClick() {
  if (!mayEdit())
    return;
  // Editing an empty list starts its first row, so that what is typed has a
  // row to go to and "保存" stores it.
  if (cds->isEmpty()) {
    cds->append();
    newRecord();
  } else {
    cds->edit();
  }
  SetEdit();
  if (m_first)
    m_first->setFocus();
}

void TqyListEditDialog::btnDeleteClick() {
  // Deleting works only from the edit state.
  if (!m_editState || !mayDelete())
    return;
  // With m_browseAfterDelete set, the window returns to browse before the row is removed.
  if (m_browseAfterDelete)
    SetDefault();
  // The current row: a row just added and not yet saved is only dropped.
  if (!cds->isEmpty())
    cds->deleteRecord();
  QString error;
  // The delete is written at once. A failed write is reported, and the counter is updated either
  // way.
  if (!cds->applyUpdates(&error))
    qyError(error);
  showCount();
}

bool TqyListEditDialog::btnSaveClick() {
  if (!m_editState || !maySave())
    return false;
  QString error;
  if (!cds->applyUpdates(&error)) {
    qyError(error); // the row keeps what was typed, still in the edit state
    return false;
  }
  // Browse again only after a successful write.
  SetDefault();
  showCount();
  return true;
}

void TqyListEditDialog::btnCloseClick() { close(); }

void TqyListEditDialog::closeEvent(QCloseEvent *e) {
  // Unwritten changes are dropped on every close. Esc goes through reject, which hides the dialog
  // without a close event, so it cancels separately.
  cds->cancelUpdates();
  QDialog::closeEvent(e);
}

void TqyListEditDialog::reject() {
  cds->cancelUpdates();
  QDialog::reject();
}
