// Values of report expressions: conversions, comparisons and display
// formats.
#include "TqyExprNode.h"

#include "qyNumber.h"

#include <QLocale>
#include <cmath>

// ---------------------------------------------------------------------------
// Values

bool qyToNumber(const QVariant &v, double *out) {
  // An invalid or null value counts as 0, and the conversion succeeds.
  if (!v.isValid() || v.isNull()) {
    *out = 0;
    return true;
  }
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: *out = v.toDouble(); return true;
  // A bool converts to 1 or 0.
  case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
  case QMetaType::QString: {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) {
      *out = 0;
      return true;
    }
    bool ok = false;
    *out = s.toDouble(&ok);
    return ok;
  }
  // For any other type, QVariant's own conversion decides success.
  default: {
    bool ok = false;
    *out = v.toDouble(&ok);
    return ok;
  }
  }
}

QDate qyToDate(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::QDate: return v.toDate();
  case QMetaType::QDateTime: return v.toDateTime().date();
  case QMetaType::QString: {
    const QString s = v.toString().trimmed();
    // Only the first ten characters are read, so a trailing time part is ignored. The ISO form is
    // tried before the slash form. Any type other than date, date-time or text gives an invalid
    // date.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
      d = QDate::fromString(s.left(10), QStringLiteral("yyyy/MM/dd"));
    return d;
  }
  default: return {};
  }
}

namespace qyExprValues {

QDateTime toDateTime(const QVariant &v) {
  if (v.typeId() == QMetaType::QDateTime)
    return v.toDateTime();
  if (v.typeId() == QMetaType::QDate)
    return v.toDate().startOfDay();
  if (v.typeId() == QMetaType::QString) {
    // Text is tried as ISO, then as "yyyy-MM-dd HH:mm:ss" with a space, then as a plain date at
    // the start of that day.
    QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    if (!dt.isValid())
      dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
      const QDate d = qyToDate(v);
      if (d.isValid())
        dt = d.startOfDay();
    }
    return dt;
  }
  return {};
}

bool isNumberType(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  // Bool counts as a number here.
  case QMetaType::Bool: return true;
  default: return false;
  }
}

bool isDateType(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Null, empty text, or a picture field without a picture (a picture has no
// text, so IsNull(企业资料.CoHTZ) tells whether the seal is there).
bool isEmptyValue(const QVariant &v) {
  if (isNull(v))
    return true;
  // A byte array is checked by size because its display text is always empty. Without this check,
  // a stored picture would count as empty.
  if (v.typeId() == QMetaType::QByteArray)
    return v.toByteArray().isEmpty();
  return qyReportText(v).isEmpty();
}

bool truth(const QVariant &v) {
  if (isNull(v))
    return false;
  if (v.typeId() == QMetaType::QString) {
    // After trimming and lowering, text is false only when it is blank, "false", "0" or "否". So
    // "no" and "0.0" are true.
    const QString s = v.toString().trimmed().toLower();
    return !(s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0") || s == QStringLiteral("否"));
  }
  double d = 0;
  if (qyToNumber(v, &d))
    return d != 0;
  // A non-text value that cannot convert to a number, such as a date, counts as true.
  return true;
}

QString numberText(double v) {
  if (std::isnan(v) || std::isinf(v))
    return {};
  // Whole numbers below 1e15 print with no decimals: 3.0 gives "3".
  if (std::fabs(v) < 1e15 && v == std::floor(v))
    return QString::number(qint64(v));
  QString s = QString::number(v, 'f', 10);
  while (s.endsWith(QLatin1Char('0')))
    s.chop(1);
  if (s.endsWith(QLatin1Char('.')))
    s.chop(1);
  // Binary fractions such as 0.1+0.2 print as the short decimal.
  const QString g = QString::number(v, 'g', 15);
  // The 15-digit general form is preferred. The trimmed fixed form with ten decimals is used only
  // when the general form would switch to an exponent: 1e-7 gives "0.0000001" instead of "1e-07".
  return g.contains(QLatin1Char('e')) ? s : g;
}

// Compares two values: numbers as numbers, dates as dates, else as text.
int compareValues(const QVariant &a, const QVariant &b) {
  // When either side is a date and both convert to date-times, they compare chronologically. A
  // date against unconvertible text falls through to the checks below.
  if (isDateType(a) || isDateType(b)) {
    const QDateTime x = toDateTime(a), y = toDateTime(b);
    if (x.isValid() && y.isValid())
      return x < y ? -1 : (y < x ? 1 : 0);
  }
  double x = 0, y = 0;
  const bool textA = a.typeId() == QMetaType::QString, textB = b.typeId() == QMetaType::QString;
  // Values compare numerically unless both are text, so "10" vs 9 is numeric, while "10" vs "9"
  // compares as text and "10" sorts first.
  if ((!textA || !textB) && qyToNumber(a, &x) && qyToNumber(b, &y))
    return x < y ? -1 : (x > y ? 1 : 0);
  // QString::compare is case-sensitive and compares UTF-16 code units.
  return QString::compare(qyReportText(a), qyReportText(b));
}

} // namespace qyExprValues

using namespace qyExprValues;

QString qyFormatFloat(const QString &format, double v) {
  // An empty format gives the plain number text.
  if (format.isEmpty())
    return numberText(v);
  // Split into sections (positive;negative;zero) outside quotes.
  QStringList sections;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    // A ';' inside quotes does not split sections, and the quotes stay in the section for the
    // parse below.
    if (!quote.isNull()) {
      cur += c;
      if (c == quote)
        quote = QChar();
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      cur += c;
    } else if (c == QLatin1Char(';')) {
      sections << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  sections << cur;
  QString sec = sections[0];
  bool negSection = false;
  // The negative section is used only when it exists and is non-empty. It then supplies its own
  // sign, so no minus is added.
  if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    sec = sections[1];
    negSection = true;
  }
  // Parse the section: literal text around one number pattern.
  QString prefix, suffix;
  int intZeros = 0, decZeros = 0, decHashes = 0;
  bool grouping = false, inDec = false, seenDigit = false, percent = false, afterNumber = false;
  // Text before the first digit placeholder becomes the prefix. After the number has been followed
  // by any literal, later 0, # , or . characters are literal suffix text too.
  for (int i = 0; i < sec.size(); ++i) {
    const QChar c = sec[i];
    QString lit;
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int j = sec.indexOf(c, i + 1);
      if (j < 0)
        j = sec.size();
      // A quoted literal is copied without its quotes, and an unclosed quote runs to the end of
      // the section.
      lit = sec.mid(i + 1, j - i - 1);
      i = j;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (afterNumber) {
        lit = c;
      } else {
        seenDigit = true;
        if (inDec)
          (c == QLatin1Char('0') && decHashes == 0) ? ++decZeros : ++decHashes;
        else if (c == QLatin1Char('0'))
          ++intZeros;
        continue;
      }
    } else if (c == QLatin1Char(',') && !inDec && !afterNumber && (seenDigit || (i + 1 < sec.size() && (sec[i + 1] == QLatin1Char('#') || sec[i + 1] == QLatin1Char('0'))))) {
      grouping = true;
      continue;
    } else if (c == QLatin1Char('.') && !inDec && !afterNumber && (seenDigit || (i + 1 < sec.size() && (sec[i + 1] == QLatin1Char('#') || sec[i + 1] == QLatin1Char('0'))))) {
      inDec = true;
      seenDigit = true;
      continue;
    } else {
      // A '%' anywhere scales the value by 100 and stays in the text as a literal.
      if (c == QLatin1Char('%'))
        percent = true;
      lit = c;
    }
    if (seenDigit)
      afterNumber = true;
    (seenDigit ? suffix : prefix) += lit;
  }
  // A section with no placeholders is returned as written, with no sign.
  if (!seenDigit)
    return prefix + suffix; // a section of text only (e.g. "-" for zero)
  double a = std::fabs(v) * (percent ? 100 : 1);
  // At most 15 decimal places are kept.
  const int decimals = qMin(decZeros + decHashes, 15);
  // Rounded on the decimal value, half away from zero, as the grid and the
  // spreadsheets show it.
  QString digits = qyDecimalText(a, decimals).remove(QLatin1Char('.'));
  // Leading zeros are stripped down to a single digit, so a value that rounds to nothing becomes
  // exactly "0".
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
    digits.remove(0, 1);
  // For example, -0.004 with "0.00" gives the digits "000", which become "0". The value then
  // counts as zero and gets no minus sign.
  const bool isZero = digits == QLatin1String("0");
  // The zero section applies both to exact zero and to values that round to zero, and it is
  // formatted as 0.
  if (isZero && sections.size() > 2 && !sections[2].isEmpty() && v != 0) {
    return qyFormatFloat(sections[2], 0);
  }
  if (v == 0 && sections.size() > 2 && !sections[2].isEmpty())
    return qyFormatFloat(sections[2], 0);
  // Padding guarantees at least one integer digit: "5" with two decimals becomes "005", split into
  // "0" and "05".
  if (digits.size() <= decimals)
    digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
  QString intPart = digits.left(digits.size() - decimals);
  QString decPart = digits.right(decimals);
  // Optional trailing zeros are dropped down to the required count: "0.0#" shows 1.50 as "1.5" and
  // 1.25 as "1.25".
  while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
    decPart.chop(1);
  // With no 0 before the point, a lone zero integer part vanishes: "#.00" shows 0.5 as ".50".
  if (intPart == QLatin1String("0") && intZeros == 0)
    intPart.clear();
  while (intPart.size() < intZeros)
    intPart.prepend(QLatin1Char('0'));
  // "1234567" becomes "1,234,567".
  if (grouping)
    for (int i = intPart.size() - 3; i > 0; i -= 3)
      intPart.insert(i, QLatin1Char(','));
  QString n = intPart;
  if (!decPart.isEmpty())
    n += QLatin1Char('.') + decPart;
  // "#" applied to 0 would otherwise print nothing.
  if (n.isEmpty())
    n = QStringLiteral("0");
  const bool minus = v < 0 && !negSection && !isZero;
  // The minus sign goes before the prefix, as in "-$5".
  return (minus ? QStringLiteral("-") : QString()) + prefix + n + suffix;
}

QString qyFormatDateTime(const QString &format, const QDateTime &dt) {
  // An invalid date-time shows as empty text, and an empty format falls back to the default
  // display.
  if (!dt.isValid())
    return {};
  if (format.isEmpty())
    return qyReportText(dt);
  QString out;
  bool lastWasHour = false;
  const QString f = format;
  int i = 0;
  // Counts how many letters from position i match c, ignoring case.
  auto run = [&](QChar c) {
    int j = i;
    while (j < f.size() && f[j].toLower() == c)
      ++j;
    return j - i;
  };
  while (i < f.size()) {
    const QChar c = f[i];
    const QChar l = c.toLower();
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // Quoted text is copied without its quotes, and an unclosed quote runs to the end of the
      // format.
      int j = f.indexOf(c, i + 1);
      if (j < 0)
        j = f.size();
      out += f.mid(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    int n = run(l);
    if (l == QLatin1Char('y')) {
      // "y" or "yy" gives a two-digit year; three or more y give the full year.
      out += n <= 2 ? QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'))
                    : QString::number(dt.date().year());
      lastWasHour = false;
    } else if (l == QLatin1Char('m')) {
      // Capital M is always the month; "mm" right after an hour is the minute.
      const bool minute = lastWasHour && c == QLatin1Char('m');
      const int value = minute ? dt.time().minute() : dt.date().month();
      out += n >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
      lastWasHour = false;
    } else if (l == QLatin1Char('d')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.date().day(), 2, 10, QLatin1Char('0')) : QString::number(dt.date().day());
      lastWasHour = false;
    } else if (l == QLatin1Char('h')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QLatin1Char('0')) : QString::number(dt.time().hour());
      lastWasHour = true;
    } else if (l == QLatin1Char('n')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'))
                    : QString::number(dt.time().minute());
      lastWasHour = false;
    } else if (l == QLatin1Char('s')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'))
                    : QString::number(dt.time().second());
      lastWasHour = false;
    } else if (l == QLatin1Char('z')) {
      // A run of any number of z prints the milliseconds once, as three digits.
      out += QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
    } else {
      // Any other character is copied as is, one at a time.
      out += c;
      n = 1;
    }
    i += n;
  }
  return out;
}

QString qyReportText(const QVariant &v, const QString &format) {
  if (isNull(v))
    return {};
  // A format counts as numeric when it holds 0 or #. A numeric format is ignored for dates, and a
  // date format is ignored for numbers.
  const bool numericFormat = format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
  switch (v.typeId()) {
  case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
  case QMetaType::QDate:
    return format.isEmpty() || numericFormat ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                             : qyFormatDateTime(format, v.toDate().startOfDay());
  case QMetaType::QDateTime: {
    const QDateTime dt = v.toDateTime();
    if (!format.isEmpty() && !numericFormat)
      return qyFormatDateTime(format, dt);
    // A date-time at midnight shows as the date alone.
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  // Byte arrays, such as pictures, have no display text.
  case QMetaType::QByteArray: return {};
  default: break;
  }
  if (isNumberType(v))
    return numericFormat ? qyFormatFloat(format, v.toDouble()) : numberText(v.toDouble());
  // Text that holds a number takes a number format too.
  if (numericFormat && v.typeId() == QMetaType::QString) {
    bool ok = false;
    // Text that does not parse as a number is returned unchanged.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
      return qyFormatFloat(format, d);
  }
  return v.toString();
}
