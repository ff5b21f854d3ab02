#pragma once
// The operation log (SysLog) read a page at a time: the criteria of the log
// viewer, the number of matching entries, and pages of them in LogID order
// fetched by key (never by offset), so that the first, next, prior and last
// page of a log with millions of entries cost about the same.
//
// Each entry is read as LogID, LogDate, LogOCode, LogOName, LogODept,
// LogACode and the AuthorityName of its code in the permission template
// (empty when the code is not there).

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

struct TqyLogCriteria {
  QString operatorCode, operatorName, operatorDept, authorityCode; // equal when not empty
  // Dates from and to, both days included; a null date sets no bound.
  QDate from, to;
  // Entries up to this LogID only (0: no bound). The first fetch after
  // setCriteria sets it to the last entry, so that paging and export keep
  // to what the query found.
  int upToID = 0;
};

class TqyLogQuery {
public:
  enum Page { First, Prior, Next, Last, Again };

  static QStringList fields();
  // The condition of `c` with ? placeholders, appended to *params.
  static QString where(const TqyLogCriteria &c, QVariantList *params);

  void setCriteria(const TqyLogCriteria &c);
  const TqyLogCriteria &criteria() const { return m_criteria; }
  void setPageSize(int n) { m_pageSize = qMax(1, n); }
  int pageSize() const { return m_pageSize; }

  // Counts the matching entries and reads a page. Throws TqyDbError.
  // "Again" reads the page on view from its first key (after a delete).
  QList<QVariantList> fetch(Page p);
  // After fetch: all matching entries, the position of the page's first
  // entry among them (1-based, 0 when the page is empty), its size.
  int total() const { return m_total; }
  int firstRow() const { return m_firstRow; }
  int rowsOnPage() const { return m_rows; }
  bool atStart() const { return m_firstRow <= 1; }
  bool atEnd() const { return m_firstRow + m_rows - 1 >= m_total; }

  // Every matching entry, at most `cap` of them. Throws.
  QList<QVariantList> all(int cap) const;

private:
  QString select(const QString &extra, bool descending, int limit) const;
  QList<QVariantList> read(const QString &sql, const QVariantList &params) const;
  TqyLogCriteria m_criteria;
  bool m_fresh = true, m_counted = false;
  int m_pageSize = 1000;
  int m_total = 0, m_firstRow = 0, m_rows = 0;
  QVariant m_firstKey, m_lastKey;
};
