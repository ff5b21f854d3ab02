#pragma once
// Salted password hashes (PBKDF2-HMAC-SHA256) for operator passwords and
// profile protection passwords. Stored text: "pbkdf2-sha256$<rounds>$<salt>$<hash>".

#include <QString>

namespace TqyPassword {
QString hash(const QString &password);
// True when `password` matches the stored hash text (constant-time compare).
bool verify(const QString &password, const QString &stored);
// True when `stored` is a hash made by hash() (not an older stored form).
bool isHash(const QString &stored);
} // namespace TqyPassword
