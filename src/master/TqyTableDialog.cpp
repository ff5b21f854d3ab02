#include "TqyTableDialog.h"

#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "qyAuthority.h"
#include "qyGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
bool granted(const QString &code) {
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}
} // namespace

TqyTableDialog::TqyTableDialog(const QString &table, QWidget *parent) : QDialog(parent), m_table(table) {
  Q_ASSERT(qyIsIdentifier(table));
  resize(620, 520);
  cds = new TqyDataSet(this);
  cds->setTableName(table);
  binder = new TqyBinder(cds, this);
  QVBoxLayout *main = qyToolWindow(this, &m_bar);
  static_cast<TqyEditButtons &>(*this) = qyEditButtons(m_bar);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 6);
  m_form = new QFormLayout;
  m_form->setVerticalSpacing(7);
  body->addLayout(m_form);
  grid = new TqyDBGrid(this);
  grid->setDataSet(cds);
  qyDrawDBGridEh(grid, -1);
  grid->setEditable(false);
  grid->setRowSelect(true);
  body->addWidget(grid, 1);
  lblCount = new QLabel(this);
  lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  body->addWidget(lblCount);
  main->addLayout(body, 1);

  connect(btnNew, &QToolButton::clicked, this, &TqyTableDialog::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TqyTableDialog::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TqyTableDialog::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TqyTableDialog::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TqyTableDialog::btnCloseClick);
}

QWidget *TqyTableDialog::box(const QString &field) const { return m_boxes.value(field.toLower()); }

QLineEdit *TqyTableDialog::addText(const QString &caption, const QString &field) {
  auto *e = new QLineEdit(this);
  e->setObjectName(field);
  m_form->addRow(caption, e);
  binder->bind(e, field);
  m_boxes.insert(field.toLower(), e);
  if (!m_first)
    m_first = e;
  return e;
}

QComboBox *TqyTableDialog::addCombo(const QString &caption, const QString &field) {
  auto *c = new QComboBox(this);
  c->setObjectName(field);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  m_form->addRow(caption, c);
  binder->bind(c, field);
  m_boxes.insert(field.toLower(), c);
  if (!m_first)
    m_first = c;
  return c;
}

void TqyTableDialog::addColumn(const QString &field, const QString &caption, int width) {
  grid->addColumn(field, caption, width);
}

void TqyTableDialog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TqyTableDialog::FormShow() {
  m_shown = true;
  const QString key = TqySchema::business().table(m_table)->autoKey();
  if (!cds->open(QStringLiteral("select * from %1 order by %2").arg(m_table, key)))
    qyError(cds->lastError());
  showCount();
  SetDefault();
}

void TqyTableDialog::showCount() {
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(cds->recordCount()) + QStringLiteral(" 条"));
}

void TqyTableDialog::SetDefault() {
  m_editState = false;
  setEditState(false);
  binder->setReadOnly(true);
}

void TqyTableDialog::SetEdit() {
  m_editState = true;
  setEditState(true);
  binder->setReadOnly(false);
}

void TqyTableDialog::btnNewClick() {
  if (!cds->isActive() || !granted(QStringLiteral("S02M04B01")))
    return;
  SetEdit();
  cds->append();
  if (m_first)
    m_first->setFocus();
}

void TqyTableDialog::btnEditClick() {
  if (!cds->isActive() || !granted(QStringLiteral("S02M04B02")))
    return;
  SetEdit();
  if (!cds->isEmpty())
    cds->edit();
  if (m_first)
    m_first->setFocus();
}

void TqyTableDialog::btnDeleteClick() {
  if (!m_editState || !granted(QStringLiteral("S02M04B03")))
    return;
  SetDefault();
  if (!cds->isEmpty()) {
    if (cds->isEditing())
      cds->cancel();
    cds->deleteRecord();
  }
  QString error;
  if (!cds->applyUpdates(&error))
    qyError(error);
  showCount();
}

bool TqyTableDialog::btnSaveClick() {
  if (!m_editState)
    return false;
  QString error;
  if (!cds->applyUpdates(&error)) {
    qyError(error); // the row keeps what was typed, still in the edit state
    return false;
  }
  SetDefault();
  showCount();
  return true;
}

void TqyTableDialog::btnCloseClick() { close(); }

void TqyTableDialog::closeEvent(QCloseEvent *e) {
  cds->cancelUpdates();
  QDialog::closeEvent(e);
}

void TqyTableDialog::reject() {
  cds->cancelUpdates();
  QDialog::reject();
}
