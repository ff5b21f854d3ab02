#include "TqyLogQuery.h"

#include "TqyQuery.h"

#include <algorithm>

QStringList TqyLogQuery::fields() {
  return {QStringLiteral("LogID"),    QStringLiteral("LogDate"),  QStringLiteral("LogOCode"),
          QStringLiteral("LogOName"), QStringLiteral("LogODept"), QStringLiteral("LogACode"),
          QStringLiteral("AuthorityName")};
}

QString TqyLogQuery::where(const TqyLogCriteria &c, QVariantList *params) {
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
  m_total = m_firstRow = m_rows = 0;
  m_firstKey = m_lastKey = QVariant();
}

QString TqyLogQuery::select(const QString &extra, bool descending, int limit) const {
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
    for (int i = 0; i < 7; ++i)
      r << q.value(i);
    rows << r;
  }
  return rows;
}

QList<QVariantList> TqyLogQuery::fetch(Page p) {
  if (m_fresh) {
    m_criteria.upToID = qyScalar(QStringLiteral("select max(LogID) from SysLog")).toInt();
    m_fresh = false;
  }
  QVariantList params;
  const QString cond = where(m_criteria, &params);
  m_total = qyScalar(QStringLiteral("select count(*) from SysLog where ") + cond, params).toInt();
  QList<QVariantList> rows;
  auto after = [&](const QString &op, const QVariant &key, bool descending) {
    QVariantList ps = params;
    ps << key;
    return read(select(QStringLiteral(" and SysLog.LogID") + op + QStringLiteral("?"), descending, m_pageSize), ps);
  };
  switch (p) {
  case First:
    rows = read(select(QString(), false, m_pageSize), params);
    break;
  case Next:
    rows = m_lastKey.isValid() ? after(QStringLiteral(">"), m_lastKey, false) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(Last);
    break;
  case Prior:
    rows = m_firstKey.isValid() ? after(QStringLiteral("<"), m_firstKey, true) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(First);
    std::reverse(rows.begin(), rows.end());
    break;
  case Last:
    rows = read(select(QString(), true, m_pageSize), params);
    std::reverse(rows.begin(), rows.end());
    break;
  case Again:
    rows = m_firstKey.isValid() ? after(QStringLiteral(">="), m_firstKey, false) : QList<QVariantList>();
    if (rows.isEmpty())
      return fetch(Last);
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
  // The page's place among all matching entries.
  QVariantList ps = params;
  ps << m_firstKey;
  m_firstRow =
      qyScalar(QStringLiteral("select count(*) from SysLog where ") + cond + QStringLiteral(" and LogID<?"), ps).toInt() + 1;
  return rows;
}

QList<QVariantList> TqyLogQuery::all(int cap) const {
  QVariantList params;
  where(m_criteria, &params);
  return read(select(QString(), false, cap), params);
}
