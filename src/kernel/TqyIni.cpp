/*
 * Keeps brevio.ini in the data root. When the file is missing, it is seeded by copying the first
 * brevio.ini.default found in the data root, the program's folder or the generic data locations.
 * Each accessor opens the file through a fresh QSettings object in INI format.
 */
#include "TqyIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

TqyIni::TqyIni(const QString &dataRoot) : m_path(QDir(dataRoot).filePath(QStringLiteral("brevio.ini"))) {
  if (QFile::exists(m_path))
    return;
  // The shipped defaults sit beside the program, or in the installed share folder.
  QStringList candidates{QDir(dataRoot).filePath(QStringLiteral("brevio.ini.default"))};
  // applicationDirPath needs a running QCoreApplication, so that folder is searched only when one
  // exists.
  if (QCoreApplication::instance())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brevio.ini.default"));
  for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    candidates << QDir(dir).filePath(QStringLiteral("brevio/brevio.ini.default"));
  for (const QString &c : candidates)
    if (QFile::exists(c) && QFile::copy(c, m_path)) {
      // The copy is made readable and writable by its owner only.
      QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
      break;
    }
}

QString TqyIni::text(const QString &key) const {
  QSettings s(m_path, QSettings::IniFormat);
  return s.value(key).toString();
}

int TqyIni::integer(const QString &key, int fallback) const {
  QSettings s(m_path, QSettings::IniFormat);
  bool ok = false;
  int v = s.value(key).toInt(&ok);
  // A missing key or a non-numeric value yields the fallback.
  return ok ? v : fallback;
}

void TqyIni::setText(const QString &key, const QString &value) {
  QSettings s(m_path, QSettings::IniFormat);
  s.setValue(key, value);
}
