#include "TfrmOther.h"

#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyTips.h"
#include "qyGrid.h"
#include "qyToolButtons.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TfrmOther::TfrmOther(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmOther"));
  resize(560, 480);
  cdsOther = new TqyDataSet(this);
  cdsOther->setTableName(QStringLiteral("DicOther"));

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  static_cast<TqyEditButtons &>(*this) = qyEditButtons(bar);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 6);
  auto *form = new QFormLayout;
  form->setVerticalSpacing(8);
  form->setContentsMargins(2, 2, 2, 6);
  edtName = new QLineEdit(this);
  edtMemo = new QLineEdit(this);
  edtName->setMaxLength(100);
  edtMemo->setMaxLength(200);
  form->addRow(QStringLiteral("名称："), edtName);
  form->addRow(QStringLiteral("备注："), edtMemo);
  body->addLayout(form);
  // The common look only (no layout of its own): name and remark.
  grdOther = new TqyDBGrid(this);
  grdOther->setDataSet(cdsOther);
  qyDrawDBGridEh(grdOther, -1);
  grdOther->setRowSelect(true);
  grdOther->addColumn(QStringLiteral("OtherName"), QStringLiteral("名称"), 220);
  grdOther->addColumn(QStringLiteral("OtherMemo"), QStringLiteral("备注"), 260);
  grdOther->horizontalHeader()->setStretchLastSection(true);
  body->addWidget(grdOther, 1);
  lblCount = new QLabel(this);
  lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  body->addWidget(lblCount);
  main->addLayout(body, 1);
  lblTips = qyTipsLabel(this);
  main->addWidget(lblTips);

  binder = new TqyBinder(cdsOther, this);
  binder->bind(edtName, QStringLiteral("OtherName"));
  binder->bind(edtMemo, QStringLiteral("OtherMemo"));
  tips = new TqyTips(this);
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);

  connect(btnNew, &QToolButton::clicked, this, &TfrmOther::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TfrmOther::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmOther::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmOther::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmOther::btnCloseClick);
  SetDefault();
}

void TfrmOther::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TfrmOther::FormShow() {
  m_shown = true;
  if (!cdsOther->open(QStringLiteral("select * from DicOther where OtherType = ? order by OtherID"), {OtherType}))
    qyError(cdsOther->lastError());
  binder->load();
  showCount();
  tips->start(QStringLiteral("Other"));
  SetDefault();
}

void TfrmOther::showCount() {
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(cdsOther->recordCount()) + QStringLiteral(" 条"));
}

void TfrmOther::SetDefault() {
  m_editState = false;
  setEditState(false);
  binder->setReadOnly(true);
}

void TfrmOther::SetEdit() {
  m_editState = true;
  setEditState(true);
  binder->setReadOnly(false);
}

void TfrmOther::btnNewClick() {
  if (!cdsOther->isActive())
    return;
  cdsOther->append();
  cdsOther->setValue(QStringLiteral("OtherType"), OtherType);
  SetEdit();
  edtName->setFocus();
}

void TfrmOther::btnEditClick() {
  if (cdsOther->isEmpty())
    return;
  cdsOther->edit();
  SetEdit();
  edtName->setFocus();
}

void TfrmOther::btnDeleteClick() {
  if (!m_editState || cdsOther->isEmpty())
    return;
  cdsOther->deleteRecord();
  QString error;
  if (!cdsOther->applyUpdates(&error))
    qyError(error);
  showCount();
}

void TfrmOther::btnSaveClick() {
  if (!m_editState)
    return;
  QString error;
  if (!cdsOther->applyUpdates(&error)) {
    qyError(error); // the entries stay as typed, still in the edit state
    return;
  }
  showCount();
  SetDefault();
}

void TfrmOther::btnCloseClick() { close(); }

void TfrmOther::closeEvent(QCloseEvent *e) {
  tips->stop();
  QDialog::closeEvent(e);
}

int ShowDictionary(const QString &otherType, const QString &caption, QWidget *parent) {
  auto *w = new TfrmOther(parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->OtherType = otherType;
  w->setWindowTitle(caption);
  return w->exec();
}
