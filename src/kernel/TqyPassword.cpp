/*
 * Makes and checks salted PBKDF2-HMAC-SHA256 password hashes through OpenSSL. hash draws a 16-byte
 * salt through g_random, derives a 32-byte key through derive, and joins the tag, the rounds, the
 * salt and the key with '$'. verify splits that text into its four parts, derives again with the
 * stored rounds and salt, and compares the keys. setCryptoForTest swaps the two shared function
 * pointers, so tests can make either step fail.
 */
#include "TqyPassword.h"

#include "TqyQuery.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
// Only new hashes use this count; verify takes the rounds written in the stored text, so older
// hashes still verify after it changes.
const int kRounds = 120000;
const char *kTag = "pbkdf2-sha256";

int (*g_random)(unsigned char *, int) = &RAND_bytes;
int (*g_pbkdf2)(const char *, int, const unsigned char *, int, int, const EVP_MD *, int, unsigned char *) =
    &PKCS5_PBKDF2_HMAC;

// Empty when the derivation fails (never a hash of zeros).
QByteArray derive(const QString &password, const QByteArray &salt, int rounds) {
  QByteArray pw = password.toUtf8();
  QByteArray out(32, '\0');
  // OpenSSL returns 1 on success; any other result gives an empty array, which hash turns into an
  // error and verify into false.
  if (g_pbkdf2(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
               int(salt.size()), rounds, EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data())) != 1)
    return {};
  return out;
}
} // namespace

void TqyPassword::setCryptoForTest(int (*random)(unsigned char *, int),
                                   int (*pbkdf2)(const char *, int, const unsigned char *, int, int, const EVP_MD *, int,
                                                 unsigned char *)) {
  g_random = random ? random : &RAND_bytes;
  g_pbkdf2 = pbkdf2 ? pbkdf2 : &PKCS5_PBKDF2_HMAC;
}

QString TqyPassword::hash(const QString &password) {
  QByteArray salt(16, '\0');
  // Without fresh randomness or a derived key there is nothing safe to store.
  if (g_random(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
    throw TqyDbError(QStringLiteral("无法生成密码的随机盐（系统随机数不可用），密码未保存。"));
  const QByteArray key = derive(password, salt, kRounds);
  if (key.isEmpty())
    throw TqyDbError(QStringLiteral("无法计算密码摘要，密码未保存。"));
  // The salt gives 24 Base64 characters and the key 44. The Base64 alphabet has no '$', so the
  // text has exactly three separators.
  return QStringLiteral("%1$%2$%3$%4")
      .arg(QLatin1String(kTag))
      .arg(kRounds)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool TqyPassword::isHash(const QString &stored) {
  // Exactly three '$' means split gives four parts, so p[1] to p[3] in verify are in range.
  return stored.startsWith(QLatin1String(kTag) + QLatin1Char('$')) && stored.count(QLatin1Char('$')) == 3;
}

bool TqyPassword::verify(const QString &password, const QString &stored) {
  if (!isHash(stored))
    return false;
  const QStringList p = stored.split(QLatin1Char('$'));
  bool ok = false;
  int rounds = p[1].toInt(&ok);
  // Counts outside 1..10000000 are refused before any derivation runs.
  if (!ok || rounds < 1 || rounds > 10000000)
    return false;
  QByteArray salt = QByteArray::fromBase64(p[2].toLatin1());
  QByteArray want = QByteArray::fromBase64(p[3].toLatin1());
  QByteArray got = derive(password, salt, rounds);
  // Sizes are checked first because CRYPTO_memcmp reads got.size() bytes of both arrays.
  return !got.isEmpty() && want.size() == got.size() && CRYPTO_memcmp(want.constData(), got.constData(), size_t(got.size())) == 0;
}
