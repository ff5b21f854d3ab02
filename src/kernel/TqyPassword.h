#pragma once
// Salted password hashes (PBKDF2-HMAC-SHA256) for operator passwords and
// profile protection passwords. Stored text: "pbkdf2-sha256$<rounds>$<salt>$<hash>".

#include <QString>

typedef struct evp_md_st EVP_MD;

namespace TqyPassword {
// Throws TqyDbError when the system's randomness or the derivation fails:
// nothing is stored then.
QString hash(const QString &password);
// True when `password` matches the stored hash text (constant-time compare).
bool verify(const QString &password, const QString &stored);
// True when `stored` is a hash made by hash() (not an older stored form).
bool isHash(const QString &stored);
// Tests: replaces the randomness and the derivation (nullptr: OpenSSL's).
void setCryptoForTest(int (*random)(unsigned char *, int),
                      int (*pbkdf2)(const char *, int, const unsigned char *, int, int, const EVP_MD *, int,
                                    unsigned char *));
} // namespace TqyPassword
