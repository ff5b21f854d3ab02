/*
 * A dictionary window built on TqyListEditDialog for the DicOther table. It adds name and remark
 * editors and grid columns, limits the list to rows of its OtherType, stamps that type on each new
 * row and runs the "Other" tips while it is shown. ShowDictionary creates it, sets the type and
 * caption, and runs it modally.
 */
#include "TfrmOther.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyTips.h"
#include "qyToolButtons.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmOther::TfrmOther(QWidget *parent) : TqyListEditDialog(QStringLiteral("DicOther"), parent) {
  setObjectName(QStringLiteral("TfrmOther"));
  resize(560, 480);
  // Aliases of the base dialog's data set and grid, not new objects.
  cdsOther = cds;
  grdOther = grid;

  edtName = addText(QStringLiteral("名称："), QStringLiteral("OtherName"));
  edtMemo = addText(QStringLiteral("备注："), QStringLiteral("OtherMemo"));
  edtName->setMaxLength(100);
  edtMemo->setMaxLength(200);
  // Name and remark only.
  grdOther->addColumn(QStringLiteral("OtherName"), QStringLiteral("名称"), 220);
  grdOther->addColumn(QStringLiteral("OtherMemo"), QStringLiteral("备注"), 260);
  grdOther->horizontalHeader()->setStretchLastSection(true);
  lblTips = qyTipsLabel(this);
  mainLayout()->addWidget(lblTips);

  tips = new TqyTips(this);
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
}

bool TfrmOther::openList() {
  // OtherType is a bound parameter; ShowDictionary sets it before exec, so it is in place when the
  // list opens.
  return cdsOther->open(QStringLiteral("select * from DicOther where OtherType = ? order by OtherID"), {OtherType});
}

void TfrmOther::FormShow() {
  TqyListEditDialog::FormShow();
  tips->start(QStringLiteral("Other"));
}

void TfrmOther::newRecord() { cdsOther->setValue(QStringLiteral("OtherType"), OtherType); }

void TfrmOther::closeEvent(QCloseEvent *e) {
  // The tips rotation is stopped before the base class handles the close.
  tips->stop();
  TqyListEditDialog::closeEvent(e);
}

int ShowDictionary(const QString &otherType, const QString &caption, QWidget *parent) {
  auto *w = new TfrmOther(parent);
  // Because of WA_DeleteOnClose the heap-allocated window is deleted after it closes, and the
  // caller keeps only exec's result.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->OtherType = otherType;
  w->setWindowTitle(caption);
  return w->exec();
}
