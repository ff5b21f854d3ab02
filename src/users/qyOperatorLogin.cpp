/*
 * Checks typed operator passwords against DicOperator's stored text in three forms: a salted hash,
 * a tagged hash of the low 8 bits of each character, and hexadecimal DES text.
 * qyMatchOperatorPassword decides the form, and both qyAuthenticateOperator and
 * qyAdminPasswordEmpty use it. A login that matches a non-hash form is rewritten at once as a full
 * hash. qyUpgradeOldPasswords turns each hexadecimal text that deciphers and re-enciphers to
 * itself into a tagged hash, all in one transaction.
 */
#include "qyOperatorLogin.h"

#include "TfrmDM.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qyCipher.h"

#include <openssl/crypto.h>

namespace {
// The key is read from the ini on each call. Without a TfrmDM instance the key is empty.
QString oldFormKey() { return TfrmDM::instance() ? TfrmDM::instance()->ini().text(QStringLiteral("Cipher/DesKey")) : QString(); }

// Lengths are compared first. CRYPTO_memcmp then takes the same time wherever the bytes differ.
bool sameText(const QString &a, const QString &b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}
} // namespace

namespace {
// Accepts a non-empty text of hex digits in either case whose length is a multiple of 16: 16 or 32
// digits pass, while 15 or 17 fail.
bool oldForm(const QString &stored) {
  if (stored.isEmpty() || stored.size() % 16 != 0)
    return false;
  for (QChar c : stored)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
      return false;
  return true;
}
} // namespace

namespace {
// A text of the old form replaced when the database was opened: a hash of
// what the old cipher kept of the password (the low 8 bits of each
// character), so that exactly the passwords that logged in before still do.
const QString kOldHashTag = QStringLiteral("des-bytes$");

// Keeps each character's low 8 bits, as the cipher did. For example, U+0141 becomes U+0041 'A'.
QString cipherBytes(const QString &text) {
  QString r = text;
  for (QChar &c : r)
    c = QChar(ushort(c.unicode() & 0xFF));
  return r;
}
} // namespace

TqyPasswordMatch qyMatchOperatorPassword(const QString &typed, const QString &stored) {
  // The tagged hash is checked against the low-8-bit form of the typed text. YesOldForm makes the
  // login rewrite it as a full hash.
  if (stored.startsWith(kOldHashTag))
    return TqyPassword::verify(cipherBytes(typed), stored.mid(kOldHashTag.size())) ? TqyPasswordMatch::YesOldForm
                                                                                     : TqyPasswordMatch::No;
  if (TqyPassword::isHash(stored))
    return TqyPassword::verify(typed, stored) ? TqyPasswordMatch::Yes : TqyPasswordMatch::No;
  // The old form: only hexadecimal digits, 16 per block.
  if (stored.size() % 16 != 0)
    return TqyPasswordMatch::No;
  for (QChar c : stored)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
      return TqyPasswordMatch::No;
  // DesEncryptHex throws when the typed text ends with a NUL. That case counts as no match.
  QString cipher;
  try {
    cipher = DesEncryptHex(typed, oldFormKey());
  } catch (const TqyCipherError &) {
    return TqyPasswordMatch::No;
  }
  // DesEncryptHex writes lowercase, so stored digits in either case compare equal.
  return sameText(cipher, stored.toLower()) ? TqyPasswordMatch::YesOldForm : TqyPasswordMatch::No;
}

QString qyOperatorPasswordText(const QString &typed) { return TqyPassword::hash(typed); }

QString qyAuthenticateOperator(const QString &name, const QString &typed) {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select OperatorCode, OperatorPassWord from DicOperator where OperatorName=? and "
                               "OperatorType=? and OperatorEnabled=true order by OperatorCode"),
                {name, QStringLiteral("操作员")});
  // Every row is read before any update runs. The first match in OperatorCode order wins.
  QList<QPair<QString, QString>> rows; // code, stored text
  while (q.next())
    rows.append({q.value(0).toString(), q.value(1).toString()});
  for (const auto &[code, stored] : rows) {
    switch (qyMatchOperatorPassword(typed, stored)) {
    case TqyPasswordMatch::No:
      continue;
    case TqyPasswordMatch::YesOldForm: {
      TqyQuery up;
      // Stores a hash of the full typed text, so the next login of this operator matches as Yes.
      up.execOrThrow(QStringLiteral("update DicOperator set OperatorPassWord=? where OperatorCode=?"),
                     {qyOperatorPasswordText(typed), code});
      return code;
    }
    case TqyPasswordMatch::Yes:
      return code;
    }
  }
  return {};
}

int qyUpgradeOldPasswords() {
  QList<QPair<QString, QString>> rows; // code, old text
  {
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select OperatorCode, OperatorPassWord from DicOperator where OperatorPassWord<>''"));
    while (q.next())
      if (oldForm(q.value(1).toString()))
        rows.append({q.value(0).toString(), q.value(1).toString()});
  }
  if (rows.isEmpty())
    return 0;
  int n = 0;
  TqyTransaction tx;
  QString e;
  if (!tx.begin(&e))
    throw TqyDbError(e);
  for (const auto &[code, old] : rows) {
    QString plain;
    try {
      // DesDecryptHex strips trailing NULs. Enciphering the result again must give back the same
      // digits, or the row stays as it is.
      plain = DesDecryptHex(old, oldFormKey());
    } catch (const TqyCipherError &) {
      continue;
    }
    // Only a text that enciphers back to the same form is the old form.
    if (DesEncryptHex(plain, oldFormKey()).compare(old, Qt::CaseInsensitive) != 0)
      continue;
    TqyQuery up;
    // The row is replaced only while it still holds the old text.
    up.execOrThrow(QStringLiteral("update DicOperator set OperatorPassWord=? where OperatorCode=? and OperatorPassWord=?"),
                   {kOldHashTag + TqyPassword::hash(plain), code, old});
    // An update that finds the row changed since the select affects nothing and is not counted.
    n += up.numRowsAffected() > 0 ? 1 : 0;
  }
  if (!tx.commit(&e))
    throw TqyDbError(e);
  return n;
}

bool qyAdminPasswordEmpty() {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select OperatorPassWord from DicOperator where OperatorName=? and OperatorType=? and "
                               "OperatorEnabled=true"),
                {QStringLiteral("Admin"), QStringLiteral("操作员")});
  while (q.next()) {
    const QString stored = q.value(0).toString();
    // True for any enabled Admin row that is empty or that any form matches with an empty typed
    // password.
    if (stored.isEmpty() || qyMatchOperatorPassword(QString(), stored) != TqyPasswordMatch::No)
      return true;
  }
  return false;
}
