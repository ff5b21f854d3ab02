#include "TqyPassword.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const int kRounds = 120000;
const char *kTag = "pbkdf2-sha256";

QByteArray derive(const QString &password, const QByteArray &salt, int rounds) {
  QByteArray pw = password.toUtf8();
  QByteArray out(32, '\0');
  PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(),
                    rounds, EVP_sha256(), out.size(), reinterpret_cast<unsigned char *>(out.data()));
  return out;
}
} // namespace

QString TqyPassword::hash(const QString &password) {
  QByteArray salt(16, '\0');
  RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size());
  return QStringLiteral("%1$%2$%3$%4")
      .arg(QLatin1String(kTag))
      .arg(kRounds)
      .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, kRounds).toBase64()));
}

bool TqyPassword::isHash(const QString &stored) {
  return stored.startsWith(QLatin1String(kTag) + QLatin1Char('$')) && stored.count(QLatin1Char('$')) == 3;
}

bool TqyPassword::verify(const QString &password, const QString &stored) {
  if (!isHash(stored))
    return false;
  const QStringList p = stored.split(QLatin1Char('$'));
  bool ok = false;
  int rounds = p[1].toInt(&ok);
  if (!ok || rounds < 1 || rounds > 10000000)
    return false;
  QByteArray salt = QByteArray::fromBase64(p[2].toLatin1());
  QByteArray want = QByteArray::fromBase64(p[3].toLatin1());
  QByteArray got = derive(password, salt, rounds);
  return want.size() == got.size() && CRYPTO_memcmp(want.constData(), got.constData(), size_t(got.size())) == 0;
}
