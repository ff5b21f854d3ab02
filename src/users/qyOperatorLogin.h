#pragma once
// Operator passwords: how a typed password is checked against the stored
// text, and what is stored.
//
// Stored text is a salted hash (TqyPassword). A text in the old form (the
// lowercase hexadecimal DES cipher of the password under the key
// Cipher/DesKey of brevio.ini; empty for an empty password) is still
// accepted, and replaced by a hash as soon as it has been matched.

#include <QString>

enum class TqyPasswordMatch { No, Yes, YesOldForm };

// Compares a typed password with a stored text (hash or old form).
TqyPasswordMatch qyMatchOperatorPassword(const QString &typed, const QString &stored);

// The text to store for a new password.
QString qyOperatorPasswordText(const QString &typed);

// The enabled operator (type "操作员") named `name` whose password is
// `typed`: returns its OperatorCode, or an empty text when there is none.
// A match in the old form is upgraded to a hash on the spot. Database errors
// throw TqyDbError.
QString qyAuthenticateOperator(const QString &name, const QString &typed);

// Replaces every stored text of the old form by a salted hash of what it
// enciphers (the old cipher can be reversed with the key of brevio.ini), in
// one transaction, so that no reversible text stays in an opened database
// until its owner logs in. The old cipher kept only the low 8 bits of each
// character; the replacement is checked the same way, so exactly the
// passwords that logged in before still do, and the owner's next login
// stores a full hash. Texts that do not decipher are left alone. Returns the
// number replaced; database errors throw TqyDbError.
int qyUpgradeOldPasswords();

// True when the operator "Admin" logs in with an empty password.
bool qyAdminPasswordEmpty();
