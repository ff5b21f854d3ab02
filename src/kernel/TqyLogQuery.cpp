/*
 * Pages through the SysLog entries that match a set of criteria, in LogID order, with each entry's
 * authority name joined from DicAuthority. Paging moves by key: the first and last LogID of the
 * page on show anchor the next query. An upper LogID bound, taken at the first fetch after
 * setCriteria, keeps entries written later out of every page. where builds the condition and its
 * parameters, which the count, the page reads and all share.
 */
#include "TqyLogQuery.h"

#include "TqyQuery.h"

#include <algorithm>

QStringList TqyLogQuery::fields() {
  return {QStringLiteral("LogID"),        QStringLiteral("LogDate"),  QStringLiteral("LogOCode"),
          QStringLiteral("LogOName"),     QStringLiteral("LogODept"), QStringLiteral("LogACode"),
          QStringLiteral("AuthorityName")};
}

QString TqyLogQuery::where(const TqyLogCriteria &c, QVariantList *params) {
  // Starting from 1=1 lets each condition, and the key condition that select appends, join with "
  // and ".
  QStringList parts{QStringLiteral("1=1")};
  auto equal = [&](const QString &field, const QString &value) {
    if (value.isEmpty())
      return;
    parts << field + QStringLiteral("=?");
    *params << value;
  };
  equal(QStringLiteral("LogOCode"), c.operatorCode);
  equal(QStringLiteral("LogOName"), c.operatorName);
  equal(QStringLiteral("LogODept"), c.operatorDept);
  equal(QStringLiteral("LogACode"), c.authorityCode);
  // Whole days: from the start of the first to the end of the last.
  if (c.from.isValid()) {
    parts << QStringLiteral("LogDate>=?");
    *params << QDateTime(c.from, QTime(0, 0));
  }
  if (c.to.isValid()) {
    // The end day is inclusive: the bound is midnight after it, so that day's late entries still
    // pass.
    parts << QStringLiteral("LogDate<?");
    *params << QDateTime(c.to.addDays(1), QTime(0, 0));
  }
  if (c.upToID > 0) {
    parts << QStringLiteral("LogID<=?");
    *params << c.upToID;
  }
  return parts.join(QStringLiteral(" and "));
}

void TqyLogQuery::setCriteria(const TqyLogCriteria &c) {
  m_criteria = c;
  m_fresh = true;
  m_counted = false;
  m_total = m_firstRow = m_rows = 0;
  m_firstKey = m_lastKey = QVariant();
}

QString TqyLogQuery::select(const QString &extra, bool descending, int limit) const {
  // Only the condition text is used here. Callers build the parameters with where and append the
  // key parameter last, matching the order of the placeholders.
  QVariantList ignored;
  QString sql = QStringLiteral("select SysLog.LogID, SysLog.LogDate, SysLog.LogOCode, SysLog.LogOName, "
                               "SysLog.LogODept, SysLog.LogACode, DicAuthority.AuthorityName from SysLog "
                               "left join DicAuthority on SysLog.LogACode=DicAuthority.AuthorityCode where ") +
                where(m_criteria, &ignored) + extra +
                (descending ? QStringLiteral(" order by SysLog.LogID desc") : QStringLiteral(" order by SysLog.LogID"));
  if (limit > 0)
    sql += QStringLiteral(" limit %1").arg(limit);
  return sql;
}

QList<QVariantList> TqyLogQuery::read(const QString &sql, const QVariantList &params) const {
  QList<QVariantList> rows;
  TqyQuery q;
  q.execOrThrow(sql, params);
  while (q.next()) {
    QVariantList r;
    // Takes the seven selected columns in the order fields() lists them.
    for (int i = 0; i < 7; ++i)
      r << q.value(i);
    rows << r;
  }
  return rows;
}

QList<QVariantList> TqyLogQuery::fetch(Page p) {
  if (m_fresh) {
    // Fixes the bound at the newest entry now. On an empty log, max is null, upToID becomes 0 and
    // where applies no bound.
    m_criteria.upToID = qyScalar(QStringLiteral("select max(LogID) from SysLog")).toInt();
    m_fresh = false;
    p = First;
  }
  QVariantList params;
  const QString cond = where(m_criteria, &params);
  // Entries after the query are outside its bound, so the count changes only
  // by deletes: it is taken again when the user starts over or deleted one.
  if (p == First || p == Again || !m_counted) {
    m_total = qyScalar(QStringLiteral("select count(*) from SysLog where ") + cond, params).toInt();
    m_counted = true;
  }
  QList<QVariantList> rows;
  auto after = [&](const QString &op, const QVariant &key, bool descending) {
    QVariantList ps = params;
    ps << key;
    return read(select(QStringLiteral(" and SysLog.LogID") + op + QStringLiteral("?"), descending, m_pageSize), ps);
  };
  // The page's place among the matching entries follows from the move.
  int firstRow = 1;
  switch (p) {
  case First:
    rows = read(select(QString(), false, m_pageSize), params);
    break;
  case Next:
    // Moving past the end falls back to the last page, and Prior at the start falls back to the
    // first page.
    rows = m_lastKey.isValid() ? after(QStringLiteral(">"), m_lastKey, false) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(Last);
    firstRow = m_firstRow + m_rows;
    break;
  case Prior:
    rows = m_firstKey.isValid() ? after(QStringLiteral("<"), m_firstKey, true) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(First);
    // Prior reads the entries below the page in descending order to get the nearest ones, then
    // restores ascending order.
    std::reverse(rows.begin(), rows.end());
    firstRow = m_firstRow - int(rows.size());
    break;
  case Last:
    rows = read(select(QString(), true, m_pageSize), params);
    std::reverse(rows.begin(), rows.end());
    // For example, with 95 matches and a page size of 20, the last page holds 20 rows and starts
    // at row 76.
    firstRow = m_total - int(rows.size()) + 1;
    break;
  case Again:
    // Again rereads the current page from its first key inclusive, so deletions show without
    // moving the page.
    rows = m_firstKey.isValid() ? after(QStringLiteral(">="), m_firstKey, false) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(Last);
    firstRow = m_firstRow;
    break;
  }
  m_rows = int(rows.size());
  if (rows.isEmpty()) {
    m_firstKey = m_lastKey = QVariant();
    m_firstRow = 0;
    return rows;
  }
  m_firstKey = rows.first().value(0);
  m_lastKey = rows.last().value(0);
  // Clamps the position when deletions have left the count stale, so a computed 0 becomes 1.
  m_firstRow = qBound(1, firstRow, qMax(1, m_total - m_rows + 1));
  return rows;
}

// A cap of 0 or less reads every matching entry.
QList<QVariantList> TqyLogQuery::all(int cap) const {
  QVariantList params;
  where(m_criteria, &params);
  return read(select(QString(), false, cap), params);
}
