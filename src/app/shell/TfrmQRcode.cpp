/*
 * Builds the modal "扫码联系" dialog: every readable QRcode*.png or QRcode*.jpg in the data root's
 * Images folder is shown side by side in name order, scaled to fit 220×220 and captioned. When
 * none loads, a plain-text hint takes their place; m_count keeps how many were shown.
 */
#include "TfrmQRcode.h"

#include "TfrmDM.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmQRcode::TfrmQRcode(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmQRcode"));
  setWindowTitle(QStringLiteral("扫码联系"));
  setModal(true);
  auto *lay = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  const QDir images(QDir(TfrmDM::instance()->dataRoot()).filePath(QStringLiteral("Images")));
  for (const QString &f : images.entryList({QStringLiteral("QRcode*.png"), QStringLiteral("QRcode*.jpg")}, QDir::Files, QDir::Name)) {
    const QImage img(images.filePath(f));
    // A file that fails to load is skipped and not counted.
    if (img.isNull())
      continue;
    auto *box = new QVBoxLayout;
    auto *pic = new QLabel(this);
    pic->setPixmap(QPixmap::fromImage(img.scaled(220, 220, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    pic->setAlignment(Qt::AlignCenter);
    // mid(6) drops the six-letter "QRcode" prefix: "QRcode微信.png" gives "QRcode微信", so the caption
    // is "微信".
    auto *caption = new QLabel(QFileInfo(f).completeBaseName().mid(6), this);
    caption->setAlignment(Qt::AlignCenter);
    box->addWidget(pic);
    box->addWidget(caption);
    row->addLayout(box);
    ++m_count;
  }
  // Tested after the loop, so a folder holding only unreadable files also shows the hint.
  if (m_count == 0) {
    auto *none = new QLabel(QStringLiteral("尚未设置联系二维码。\n\n请把二维码图片放入程序数据文件夹的 Images 子文件夹，\n"
                                           "文件名以 QRcode 开头（例如 QRcode微信.png）。"),
                            this);
    none->setTextFormat(Qt::PlainText);
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(24, 24, 24, 24);
    row->addWidget(none);
  }
  lay->addLayout(row);
  auto *buttons = new QDialogButtonBox(this);
  // The only button has the reject role, so closing always ends the dialog as Rejected.
  buttons->addButton(QStringLiteral("关闭 &C"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);
}
