/*
 * Spells amounts and date parts in capital numerals. FloatToCnMoney rounds the amount to whole fen
 * and walks the fen digits from the lowest up. Each non-zero digit is prepended with its unit, a
 * run of zeros folds into one 零, and it adds the 元 and 万 markers that zero digits would have
 * skipped. The date helpers map digits through the same numeral table.
 */
#include "qyCnMoney.h"

#include <cfenv>
#include <cmath>

namespace {
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QChar digitName(int d) { return kDigits.at(d); }
} // namespace

QString FloatToCnMoney(double amount) {
  QString prefix;
  // Negative amounts get the prefix and are spelled as their magnitude.
  if (!(amount >= 0)) {
    prefix = QStringLiteral("（负）");
    amount = -amount;
  }
  // The amount in fen, halves to the even neighbour.
  std::fesetround(FE_TONEAREST);
  double fen = std::nearbyint(amount * 100.0);
  // Not a number or infinite: nothing to spell.
  QString s = std::isfinite(fen) ? QString::number(fen, 'f', 0) : QStringLiteral("0");
  // Minus zero would print as "-0", so it is spelled as zero.
  if (s.isEmpty() || s == QLatin1String("-0"))
    s = QStringLiteral("0");
  const int n = s.size();
  auto digitAt = [&](int p) { return p < n ? s.at(n - 1 - p).digitValue() : 0; };
  // Whole yuan and whole ten-thousands, as decimal text (can exceed 64 bits).
  const QString yuanText = n > 2 ? s.left(n - 2) : QStringLiteral("0");
  // The test works on the digit text, so amounts beyond 64 bits still test right: yuanText "1000"
  // is divisible by 10^3, "1005" is not.
  auto yuanDivisible = [&](int zeros) { // yuan % 10^zeros == 0
    for (int i = 0; i < zeros; ++i) {
      int idx = yuanText.size() - 1 - i;
      if (idx >= 0 && yuanText.at(idx) != QLatin1Char('0'))
        return false;
    }
    return true;
  };
  const QString wanText = yuanText.size() > 4 ? yuanText.left(yuanText.size() - 4) : QStringLiteral("0");
  auto wanDivisible = [&](int zeros) {
    for (int i = 0; i < zeros; ++i) {
      int idx = wanText.size() - 1 - i;
      if (idx >= 0 && wanText.at(idx) != QLatin1Char('0'))
        return false;
    }
    return true;
  };
  QString r;
  auto front = [&](const QString &t) { r.prepend(t); };
  // Y adds 元 ahead of a higher unit when every yuan digit below it is zero, because the zero at
  // position 2 wrote none; W does the same for 万. So 1000.00 reads 壹仟元整.
  auto Y = [&](int zeros) {
    if (yuanDivisible(zeros))
      front(QStringLiteral("元"));
  };
  auto W = [&](int zeros) {
    if (wanDivisible(zeros))
      front(QStringLiteral("万"));
  };
  // Starting true, zeros below the first non-zero digit write nothing, and any later run of zeros
  // writes a single 零.
  bool zeroPending = digitAt(0) == 0;
  for (int p = 0; p < n; ++p) {
    int d = digitAt(p);
    // Trace 1005.30 (fen 100530): 叁角, then 伍元, one 零 for the two zeros, then 壹仟, giving 壹仟零伍元叁角.
    if (d == 0) {
      if (!zeroPending)
        front(QStringLiteral("零"));
      zeroPending = true;
      continue;
    }
    switch (p) {
    case 0: front(QStringLiteral("分")); break;
    case 1: front(QStringLiteral("角")); break;
    case 2: front(QStringLiteral("元")); break;
    case 3: Y(1); front(QStringLiteral("拾")); break;
    case 4: Y(2); front(QStringLiteral("佰")); break;
    case 5: Y(3); front(QStringLiteral("仟")); break;
    case 6: Y(4); front(QStringLiteral("万")); break;
    // If digit 6 is non-zero, its case already wrote 万 and only 拾 is needed; otherwise the 万 goes
    // in here.
    case 7:
      if (digitAt(6) != 0)
        front(QStringLiteral("拾"));
      else {
        Y(5);
        front(QStringLiteral("拾万"));
      }
      break;
    case 8:
      if (digitAt(7) != 0 && digitAt(6) != 0)
        front(QStringLiteral("佰"));
      else {
        Y(6);
        W(2);
        front(QStringLiteral("佰"));
      }
      break;
    case 9:
      if (digitAt(8) != 0 && digitAt(7) != 0 && digitAt(6) != 0)
        front(QStringLiteral("仟"));
      else {
        Y(7);
        W(3);
        front(QStringLiteral("仟"));
      }
      break;
    case 10: Y(8); front(QStringLiteral("亿")); break;
    case 11:
      if (digitAt(10) != 0)
        front(QStringLiteral("拾"));
      else {
        Y(9);
        front(QStringLiteral("拾亿"));
      }
      break;
    default: break;
    }
    front(QString(digitName(d)));
    zeroPending = false;
  }
  // With 角 the text ends as it is; without 角 or 分 it ends with 整; 1.05 stays 壹元零伍分.
  if (r.contains(QStringLiteral("角")))
    return prefix + r;
  if (!r.contains(QStringLiteral("分")))
    return prefix + r + QStringLiteral("整");
  return prefix + r;
}

// Each digit of the yyyy text becomes its numeral, so 2024 gives 贰零贰肆.
QString DateToCnYear(const QDate &date) {
  QString y = date.toString(QStringLiteral("yyyy"));
  QString r;
  for (QChar c : y)
    r += c.isDigit() ? digitName(c.digitValue()) : c;
  return r;
}

// Months 1 to 9 take a leading 零 and 10 is 零壹拾; an invalid date gives empty text.
QString DateToCnMonth(const QDate &date) {
  int m = date.month();
  if (m >= 1 && m <= 9)
    return QStringLiteral("零") + digitName(m);
  if (m == 10)
    return QStringLiteral("零壹拾");
  if (m == 11)
    return QStringLiteral("壹拾壹");
  if (m == 12)
    return QStringLiteral("壹拾贰");
  return {};
}

// Days 10 to 31 are the tens numeral, then 拾, then the units numeral unless it is zero: 20 is 贰拾
// and 15 is 壹拾伍.
QString DateToCnDate(const QDate &date) {
  int d = date.day();
  if (d >= 1 && d <= 9)
    return QStringLiteral("零") + digitName(d);
  if (d >= 10 && d <= 31) {
    QString r = QString(digitName(d / 10)) + QStringLiteral("拾");
    if (d % 10)
      r += digitName(d % 10);
    return r;
  }
  return {};
}
