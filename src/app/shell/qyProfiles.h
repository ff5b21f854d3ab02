#pragma once
// Writing connection profiles (rows of Links in the profile store). Reading
// them is the data module's (TfrmDM::profiles, TfrmDM::profile).

#include "TfrmDM.h"

// Stores a profile: a new row, or the row `originalCode` replaced (its code
// may change). `protectHash` is stored as is (a hash or empty). Fails on a
// duplicate or empty code.
bool qySaveProfile(const TqyProfile &p, bool isNew, const QString &originalCode, QString *error);
// Deletes a profile (and its server password in the keyring).
bool qyDeleteProfile(const QString &code, QString *error = nullptr);
// Stores the operator names offered at login ("刷新用户").
bool qySetProfileOperators(const QString &code, const QString &names, QString *error = nullptr);
// Key of a profile's server password in the desktop keyring:
// user@host:port/database (see TqyProfile::keyringKey).
QString qyProfileKeyringKey(const TqyProfile &p);
// The server password of a profile: from the keyring, else asked for (not
// stored). False when the user cancels.
bool qyProfilePassword(const TqyProfile &p, QString *password);
