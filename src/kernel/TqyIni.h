#pragma once
// The local settings file brevio.ini in the data root: values this
// installation keeps outside the database (local password, cipher key,
// access code, web-message address). Created from the shipped defaults at the
// first start.

#include <QString>
#include <QVariant>

class TqyIni {
public:
  explicit TqyIni(const QString &dataRoot);
  QString path() const { return m_path; }
  QString text(const QString &key) const;  // "Group/Key"
  int integer(const QString &key, int fallback) const;
  void setText(const QString &key, const QString &value);

private:
  QString m_path;
};
