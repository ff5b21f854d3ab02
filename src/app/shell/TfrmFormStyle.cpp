/*
 * Modal skin chooser: lists the captions from qySkins and preselects the entry whose SkinSelected
 * is 0. OK or a double-click chooses the current caption; when qyChooseSkin accepts it, the
 * selected skin is applied. The dialog then closes as accepted.
 */
#include "TfrmFormStyle.h"

#include "qySkins.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFormStyle::TfrmFormStyle(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmFormStyle"));
  setWindowTitle(QStringLiteral("皮肤"));
  setModal(true);
  lstSkins = new QListWidget(this);
  for (const TqySkin &s : qySkins()) {
    auto *it = new QListWidgetItem(s.SkinCaption, lstSkins);
    // setCurrentItem runs for each matching skin, so if several are 0 the last one stays current.
    if (s.SkinSelected == 0)
      lstSkins->setCurrentItem(it);
  }
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消 &C"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmFormStyle::btnOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lstSkins, &QListWidget::itemDoubleClicked, this, &TfrmFormStyle::btnOKClick);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(lstSkins);
  lay->addWidget(buttons);
}

void TfrmFormStyle::btnOKClick() {
  // The skin is applied only when an item is current and qyChooseSkin succeeds. The dialog is
  // accepted either way.
  if (QListWidgetItem *it = lstSkins->currentItem(); it && qyChooseSkin(it->text()))
    qyApplySkin(qySelectedSkinName());
  accept();
}
