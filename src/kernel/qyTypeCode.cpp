#include "qyTypeCode.h"

#include "TfrmDM.h"
#include "TqyQuery.h"

#include <algorithm>

namespace {
bool allDigits(const QString &s) {
  if (s.isEmpty())
    return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}

// The highest code of `len` characters that begins with `parent`.
QString highest(const QStringList &codes, int len, const QString &parent) {
  QString best;
  for (const QString &c : codes)
    if (c.size() == len && c.startsWith(parent) && (best.isNull() || c > best))
      best = c;
  return best;
}

// `last` read as a whole number, plus one, written in decimal; one "0" is put
// back in front when the text got shorter ("0109" -> "0110"). Empty with a
// message when the level is full or `last` is not a number.
QString increment(const QString &last, QString *message) {
  if (!allDigits(last)) {
    *message = QStringLiteral("类别编号“%1”不是数字，无法推算新的编号。").arg(last);
    return {};
  }
  if (last.right(2).toInt() == 99) {
    *message = qyTypeLevelFullText();
    return {};
  }
  QString inc = last;
  int i = int(inc.size()) - 1;
  for (; i >= 0; --i) {
    if (inc[i] == QLatin1Char('9')) {
      inc[i] = QLatin1Char('0');
    } else {
      inc[i] = QChar(inc[i].unicode() + 1);
      break;
    }
  }
  if (i < 0)
    inc.prepend(QLatin1Char('1'));
  int k = 0;
  while (k < inc.size() - 1 && inc[k] == QLatin1Char('0'))
    ++k;
  inc = inc.mid(k);
  if (inc.size() < last.size())
    inc.prepend(QLatin1Char('0'));
  return inc;
}
} // namespace

QString qyTypeLevelFullText() { return QStringLiteral("每级类别不能超过99个。"); }
QString qyTypeNoParentText() { return QStringLiteral("没有任何可以作为父节点的节点，不能创建下级节点。"); }

QList<TqyTypeRow> qyTypeRows(const QString &group) { return qyTypeRows(TfrmDM::connection(), group); }

QList<TqyTypeRow> qyTypeRows(const QSqlDatabase &db, const QString &group) {
  TqyQuery q(db);
  q.execOrThrow(QStringLiteral("select TypeCode, TypeName from DicType where TypeGroup = ? order by TypeCode"), {group});
  QList<TqyTypeRow> rows;
  while (q.next())
    rows.append({q.value(0).toString(), q.value(1).toString()});
  // The server's collation may order text differently; codes are compared as
  // plain characters everywhere in the program.
  std::stable_sort(rows.begin(), rows.end(), [](const TqyTypeRow &a, const TqyTypeRow &b) { return a.code < b.code; });
  return rows;
}

int qyTypeLevel(const QString &code) { return int(code.size() + 1) / 2; }

bool qyIsTypeCode(const QString &code) { return allDigits(code) && code.size() % 2 == 0; }

QString qyNextSiblingCode(const QStringList &codes, const QString &selected, QString *message) {
  message->clear();
  if (codes.isEmpty())
    return QStringLiteral("01");
  const int len = selected.isEmpty() ? 2 : int(selected.size());
  const QString parent = selected.left(qMax(0, len - 2));
  const QString last = highest(codes, len, parent);
  if (last.isNull())
    return parent + QStringLiteral("01");
  return increment(last, message);
}

QString qyFirstChildCode(const QStringList &codes, const QString &selected, QString *message) {
  message->clear();
  if (codes.isEmpty() || selected.isEmpty()) {
    *message = qyTypeNoParentText();
    return {};
  }
  const QString last = highest(codes, int(selected.size()) + 2, selected);
  if (last.isNull())
    return selected + QStringLiteral("01");
  return increment(last, message);
}

bool qyTypeHasChildren(const QStringList &codes, const QString &code) {
  for (const QString &c : codes)
    if (c.size() > code.size() && c.startsWith(code))
      return true;
  return false;
}
