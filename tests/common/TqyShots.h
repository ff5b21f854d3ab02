#pragma once
// Screenshots taken by the window tests: with BREVIO_SHOT_DIR=<folder> set
// (BREVIO_SHOTS is read too), a test saves pictures of its windows there so
// that they can be looked at; without it nothing is saved.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

inline QString qyShotsDir() {
  const QString dir = qEnvironmentVariable("BREVIO_SHOT_DIR");
  return dir.isEmpty() ? qEnvironmentVariable("BREVIO_SHOTS") : dir;
}

inline void qyShot(QWidget *w, const QString &name) {
  const QString dir = qyShotsDir();
  if (dir.isEmpty() || !w)
    return;
  QDir().mkpath(dir);
  // Layouts and scroll bars settle in the event loop after show().
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  w->grab().save(QDir(dir).filePath(name));
}
