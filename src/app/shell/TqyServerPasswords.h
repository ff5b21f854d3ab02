#pragma once
// Server passwords of PostgreSQL profiles, kept in the desktop keyring and
// never in the profile store. Where no keyring answers, nothing is stored
// and the login asks for the password each time.

#include <QHash>
#include <QString>

namespace TqyServerPasswords {
// The stored password of a profile; false when the keyring does not answer
// or holds none.
bool read(const QString &profileKey, QString *password);
// Stores the password; false when the keyring does not answer.
bool write(const QString &profileKey, const QString &password);
void remove(const QString &profileKey);
// Turns the keyring off for this process (tests, machines without one).
void setEnabled(bool on);
bool enabled();
// Tests: a map stands in for the keyring (nullptr: the keyring again).
void useMemoryStore(QHash<QString, QString> *store);
} // namespace TqyServerPasswords
