/*
 * Writes doubles as decimal text and reads numbers back from formatted text. decimalDigits splits
 * a value into significant digits and a decimal exponent; qyNumberText lays them out without an
 * exponent for moderate sizes, and qyDecimalText rounds half up to a fixed count of places by
 * working on the digit string. qyDecimalTextTrimmed and qyDecimalRound build on qyDecimalText.
 * qyShownNumber strips brackets, currency, sign, percent and thousands separators before parsing.
 */
#include "qyNumber.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
// The significant digits and the decimal exponent of |v| (v finite, not 0):
// |v| = d0.d1d2… × 10^exp. `precision` as for QString::number's 'e' form.
void decimalDigits(double v, int precision, QString *digits, int *exp) {
  // Example: 0.0625 in shortest form is 6.25e-02, giving digits 625 and exponent -2.
  const QString e = QString::number(std::fabs(v), 'e', precision);
  const qsizetype at = e.indexOf(QLatin1Char('e'));
  *digits = e.left(at);
  digits->remove(QLatin1Char('.'));
  *exp = e.mid(at + 1).toInt();
}
} // namespace

QString qyNumberText(double v) {
  if (!std::isfinite(v))
    return QString::number(v);
  if (v == 0)
    return QStringLiteral("0");
  QString digits;
  int exp = 0;
  // Shortest digits that read back as v, so 0.1 gives digit 1 and exponent -1 rather than its
  // binary expansion.
  decimalDigits(v, QLocale::FloatingPointShortest, &digits, &exp);
  // Outside 1e-7 to below 1e21 the g form with an exponent is returned instead.
  if (exp < -7 || exp >= 21)
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
  // Example: digits 625 with exponent -2 give intLen -1 and 0.0625; digits 12 with exponent 3 give
  // 1200; digits 125 with exponent 0 give 1.25.
  const int intLen = exp + 1;
  QString out;
  if (intLen <= 0)
    out = QStringLiteral("0.") + QString(-intLen, QLatin1Char('0')) + digits;
  else if (intLen >= digits.size())
    out = digits + QString(intLen - digits.size(), QLatin1Char('0'));
  else
    out = digits.left(intLen) + QLatin1Char('.') + digits.mid(intLen);
  return v < 0 ? QLatin1Char('-') + out : out;
}

QString qyDecimalText(double v, int places) {
  places = qBound(0, places, 15);
  if (!std::isfinite(v))
    return QString::number(v);
  QString digits = QStringLiteral("0");
  int exp = 0;
  if (v != 0) // whole numbers past 15 digits keep every digit they have
    decimalDigits(v, std::fabs(v) >= 1e15 ? int(QLocale::FloatingPointShortest) : 14, &digits, &exp);
  // The digits that stay, as a whole number of 10^-places units, and
  // whether the first digit dropped rounds them up.
  const int keep = exp + 1 + places;
  QString units;
  bool up = false;
  // With fewer digits than needed, zeros are added and nothing rounds; when keep is below 0 units
  // stay empty and nothing rounds, so 0.0004 at 2 places gives 0.00.
  if (keep >= digits.size()) {
    units = digits + QString(keep - digits.size(), QLatin1Char('0'));
  } else if (keep >= 0) {
    units = digits.left(keep);
    up = digits.at(keep) >= QLatin1Char('5');
  }
  // Trailing 9s become 0 and the first other digit goes up; all 9s gain a leading 1, so 999
  // becomes 1000, and empty units from 0.006 at 2 places become 1.
  if (up) {
    int i = int(units.size()) - 1;
    for (; i >= 0 && units.at(i) == QLatin1Char('9'); --i)
      units[i] = QLatin1Char('0');
    if (i >= 0)
      units[i] = QChar(units.at(i).unicode() + 1);
    else
      units.prepend(QLatin1Char('1'));
  }
  // Pads with zeros so at least one digit stands before the point: units 5 at 2 places become 005,
  // shown as 0.05.
  if (units.size() <= places)
    units.prepend(QString(places - units.size() + 1, QLatin1Char('0')));
  QString out = units.left(units.size() - places);
  if (places)
    out += QLatin1Char('.') + units.right(places);
  // A result of only zeros loses its minus sign, so -0.001 at 2 places gives 0.00.
  const bool zero = std::all_of(units.cbegin(), units.cend(), [](QChar c) { return c == QLatin1Char('0'); });
  return v < 0 && !zero ? QLatin1Char('-') + out : out;
}

QString qyDecimalTextTrimmed(double v, int places) {
  QString t = qyDecimalText(v, places);
  // Infinity, NaN and texts without a point are returned unchanged, so only digits after a point
  // are trimmed.
  if (!std::isfinite(v) || !t.contains(QLatin1Char('.')))
    return t;
  while (t.endsWith(QLatin1Char('0')))
    t.chop(1);
  if (t.endsWith(QLatin1Char('.')))
    t.chop(1);
  return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

double qyDecimalRound(double v, int places) {
  if (!std::isfinite(v))
    return v;
  // Rounds through the decimal text, so the result is the double nearest the decimal that
  // qyDecimalText shows.
  return qyDecimalText(v, places).toDouble();
}

bool qyShownNumber(const QString &text, double *value) {
  // Full-width digits and signs as their plain forms (NFKC), then the
  // marks of a number format taken off one by one.
  QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
  t.remove(QLatin1Char(' '));
  t.remove(QChar(0xA0));
  bool negative = false, percent = false;
  // The size test keeps a bare "()" from being taken as a bracketed negative.
  if (t.size() > 2 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    negative = true; // accounting formats show negatives in brackets
    t = t.mid(1, t.size() - 2);
  }
  // US$ and HK$ come before $ because the first match wins and would otherwise leave the letters
  // behind.
  static const QStringList currency = {QStringLiteral("US$"), QStringLiteral("HK$"), QStringLiteral("¥"),
                                       QStringLiteral("$"),   QStringLiteral("€"),   QStringLiteral("£"),
                                       QStringLiteral("RMB"), QStringLiteral("CNY")};
  // Removes at most one currency mark, from the front or the back, ignoring case.
  auto dropCurrency = [&] {
    for (const QString &c : currency) {
      if (t.startsWith(c, Qt::CaseInsensitive)) {
        t.remove(0, c.size());
        return true;
      }
      if (t.endsWith(c, Qt::CaseInsensitive)) {
        t.chop(c.size());
        return true;
      }
    }
    return false;
  };
  bool hadCurrency = dropCurrency();
  QString sign;
  if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
    sign = t.left(1);
    t.remove(0, 1);
    if (!hadCurrency)
      hadCurrency = dropCurrency(); // -¥1,234.00
  }
  if (t.endsWith(QLatin1Char('%'))) {
    percent = true;
    t.chop(1);
  }
  // Commas are removed only when they group digits in threes, as in 1,234,567.8; a text such as
  // 1,23 keeps its comma and fails the check below.
  static const QRegularExpression thousands(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (thousands.match(t).hasMatch())
    t.remove(QLatin1Char(','));
  static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
  // A bracketed negative that also carries a sign, such as (-5), is refused.
  if (!plain.match(t).hasMatch() || (negative && !sign.isEmpty()))
    return false;
  // 12.5% is 0.125: the decimal point moves (no binary division).
  const bool exponent = t.contains(QLatin1Char('e'), Qt::CaseInsensitive);
  bool ok = false;
  // Without an exponent 12.5% is parsed as 12.5e-2, that is 0.125 directly; with an exponent the
  // parsed value is divided by 100.
  double d = (percent && !exponent ? t + QStringLiteral("e-2") : t).toDouble(&ok);
  if (percent && exponent)
    d /= 100;
  // Overflow to infinity, such as 1e999, is refused as well as a failed parse.
  if (!ok || !std::isfinite(d))
    return false;
  *value = (negative || sign == QLatin1String("-")) ? -d : d;
  return true;
}
