/*
 * Builds the modal "关于我们" dialog: a picture when one loads, a selectable plain-text block with the
 * data module's title, the build version and the data folder, and an OK button. F12 with no
 * modifier opens a TfrmAccessCheck dialog. That dialog is given a callback that asks the main
 * window to reveal its hidden entries.
 */
#include "TfrmAboutUs.h"

#include "TfrmAccessCheck.h"
#include "TfrmDM.h"
#include "TfrmMain.h"
#include "qyPictures.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAboutUs::TfrmAboutUs(TfrmMain *main, QWidget *parent) : QDialog(parent), m_main(main) {
  setObjectName(QStringLiteral("TfrmAboutUs"));
  setWindowTitle(QStringLiteral("关于我们"));
  setModal(true);
  // With no data module the title and data folder are left empty.
  TfrmDM *dm = TfrmDM::instance();
  auto *pic = new QLabel(this);
  const QImage img = qyLoadPicture(QStringLiteral("Images/AboutUs.png"), QStringLiteral("ImgsAboutUs"));
  if (!img.isNull())
    pic->setPixmap(QPixmap::fromImage(img));
  pic->setAlignment(Qt::AlignCenter);
  auto *text = new QLabel(this);
  // Plain text, so the title and folder path are shown literally and never read as rich text.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setText(QStringLiteral("%1\n\n报价、合同、商品与往来、财务辅助和行政记录的业务管理软件。\n\n程序版本：%2\n数据文件夹：%3")
                    .arg(dm ? dm->AppTitle : QString(), QStringLiteral(BREVIO_VERSION), dm ? dm->dataRoot() : QString()));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setContentsMargins(16, 8, 16, 8);
  auto *buttons = new QDialogButtonBox(this);
  QPushButton *ok = buttons->addButton(QStringLiteral("确定 &O"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(pic);
  lay->addWidget(text);
  lay->addWidget(buttons);
  // Width is 480 or the picture width plus 24, whichever is larger. A 600-pixel picture gives 624;
  // a missing picture (width 0) gives 480.
  setFixedWidth(qMax(480, img.width() + 24));
}

void TfrmAboutUs::keyPressEvent(QKeyEvent *e) {
  // Only a bare F12 is taken; Shift+F12 and others go to QDialog's own handling.
  if (e->key() == Qt::Key_F12 && e->modifiers() == Qt::NoModifier) {
    FormKeyF12();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmAboutUs::FormKeyF12() {
  // The pointer is copied into the callback by value and checked there, so a null main window
  // makes the callback do nothing.
  TfrmMain *main = m_main;
  TfrmAccessCheck check([main] {
    if (main)
      main->revealHiddenEntries(true);
  }, this);
  check.exec();
}
