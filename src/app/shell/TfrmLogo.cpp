/*
 * A borderless splash window with a fixed size, centred on the primary screen, that paints its
 * picture stretched over the whole area on the window colour.
 */
#include "TfrmLogo.h"

#include "qyPictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TfrmLogo::TfrmLogo(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TfrmLogo"));
  setFixedSize(488, 300);
  m_picture = qyLoadPicture(QStringLiteral("Images/Logo.png"), QStringLiteral("ImgsLogo"));
  if (QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TfrmLogo::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The background is filled first, so when no picture is found the window is plain.
  p.fillRect(rect(), palette().window());
  if (!m_picture.isNull())
    p.drawImage(rect(), m_picture);
}
