#include "qyOperatorLogin.h"

#include "TfrmDM.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "qyCipher.h"

#include <openssl/crypto.h>

namespace {
QString oldFormKey() { return TfrmDM::instance() ? TfrmDM::instance()->ini().text(QStringLiteral("Cipher/DesKey")) : QString(); }

bool sameText(const QString &a, const QString &b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}
} // namespace

TqyPasswordMatch qyMatchOperatorPassword(const QString &typed, const QString &stored) {
  if (TqyPassword::isHash(stored))
    return TqyPassword::verify(typed, stored) ? TqyPasswordMatch::Yes : TqyPasswordMatch::No;
  // The old form: only hexadecimal digits, 16 per block.
  if (stored.size() % 16 != 0)
    return TqyPasswordMatch::No;
  for (QChar c : stored)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
      return TqyPasswordMatch::No;
  QString cipher;
  try {
    cipher = DesEncryptHex(typed, oldFormKey());
  } catch (const TqyCipherError &) {
    return TqyPasswordMatch::No;
  }
  return sameText(cipher, stored.toLower()) ? TqyPasswordMatch::YesOldForm : TqyPasswordMatch::No;
}

QString qyOperatorPasswordText(const QString &typed) { return TqyPassword::hash(typed); }

QString qyAuthenticateOperator(const QString &name, const QString &typed) {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select OperatorCode, OperatorPassWord from DicOperator where OperatorName=? and "
                               "OperatorType=? and OperatorEnabled=true order by OperatorCode"),
                {name, QStringLiteral("操作员")});
  QList<QPair<QString, QString>> rows; // code, stored text
  while (q.next())
    rows.append({q.value(0).toString(), q.value(1).toString()});
  for (const auto &[code, stored] : rows) {
    switch (qyMatchOperatorPassword(typed, stored)) {
    case TqyPasswordMatch::No:
      continue;
    case TqyPasswordMatch::YesOldForm: {
      TqyQuery up;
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
