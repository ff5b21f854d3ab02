/*
 * Loads one page at a time of the goods or partner table into the window's data set, joined to
 * DicType for the type name, filtered by the partner flag and the chosen type, and ordered by the
 * key. A count fixes the total and the number of pages and records a data version. TurnPage
 * recounts only when that version or the type has changed, maps the control to a range of row
 * positions, turns the range into a first and last key with keyAt, keyAfter or lastKey, and loads
 * the rows between those two keys. Find searches the whole table and does not page. The page size,
 * page and type must be set before FirstPage or TurnPage.
 */
#include "TqyPagedList.h"

#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "TqyRecNo.h"
#include "TqySchema.h"

#include <QtMath>

TqyPagedList::TqyPagedList(TqyDataSet *ds, const TqyPagedSource &source) : m_ds(ds), m_src(source) {
  // Only the program's own names reach the statements: checked in every build.
  for (const QString &n : {m_src.table, m_src.key, m_src.typeField})
    qyCheckIdentifier(n);
  // Goods have no flag field, so an empty flag name is skipped instead of checked.
  if (!m_src.flagField.isEmpty())
    qyCheckIdentifier(m_src.flagField);
}

TqyPagedSource TqyPagedList::goods() {
  TqyPagedSource s;
  s.table = QStringLiteral("TGoods");
  s.key = QStringLiteral("GoodsID");
  s.typeField = QStringLiteral("GoodsType");
  s.typeGroup = QStringLiteral("商品");
  s.findFields = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"),
                  QStringLiteral("GoodsModel")};
  s.gridID = 4;
  return s;
}

TqyPagedSource TqyPagedList::partners(const QString &kind) {
  TqyPagedSource s;
  s.table = QStringLiteral("TClient");
  s.key = QStringLiteral("ClientID");
  s.typeField = QStringLiteral("ClientType");
  s.typeGroup = kind;
  s.flagField = QStringLiteral("ClientFlag");
  s.flagValue = kind;
  s.findFields = {QStringLiteral("ClientName")};
  // Every kind other than "供应商" gets grid 9.
  s.gridID = kind == QStringLiteral("供应商") ? 10 : 9;
  return s;
}

// There is no upper bound on the page; TurnPage sends a page past the end to the last page.
void TqyPagedList::setPageSize(int p) { m_size = qMax(30, p); }
void TqyPagedList::setPage(int c) { m_page = qMax(1, c); }

// Blob columns are left out of every page load; a table unknown to the schema falls back to all of
// its columns.
QString TqyPagedList::selectList() const {
  QStringList cols;
  if (const TqyTable *t = TqySchema::business().table(m_src.table)) {
    for (const TqyColumn &c : t->columns)
      if (c.type != TqyFieldType::Blob)
        cols << m_src.table + QLatin1Char('.') + c.name;
  } else {
    cols << m_src.table + QStringLiteral(".*");
  }
  cols << QStringLiteral("b.TypeName");
  return cols.join(QLatin1Char(','));
}

// The subquery's placeholder comes before any other in each statement built on this, so every
// caller puts the type group first in its parameters.
QString TqyPagedList::joinSql() const {
  return QStringLiteral("%1 left join (select * from DicType where DicType.TypeGroup=?) as b on %1.%2=b.TypeCode")
      .arg(m_src.table, m_src.typeField);
}

// Parameters are appended in the same order as their conditions, so a caller that places these
// conditions after its own placeholders must push its own values first.
QStringList TqyPagedList::conditions(QVariantList *params) const {
  QStringList c;
  if (!m_src.flagField.isEmpty()) {
    c << m_src.table + QLatin1Char('.') + m_src.flagField + QStringLiteral("=?");
    *params << m_src.flagValue;
  }
  if (!m_type.isEmpty()) {
    // The type and every sub-type: codes that begin with the type's code.
    c << m_src.table + QLatin1Char('.') + m_src.typeField + QStringLiteral(" like ? escape '\\'");
    *params << qyLikeLiteral(m_type) + QLatin1Char('%');
  }
  return c;
}

QString TqyPagedList::where(QVariantList *params) const {
  const QStringList c = conditions(params);
  return c.isEmpty() ? QString() : QStringLiteral(" where ") + c.join(QStringLiteral(" and "));
}

void TqyPagedList::CalcTotalRec() {
  // The version first: a change committed during the count makes the next
  // turn count again.
  QSqlDatabase db = TfrmDM::connection();
  // A count taken inside a transaction records no version, so the next turn always counts again.
  // The kept keys are dropped because row positions may have moved.
  m_countedVersion = TqyTransaction::inTransaction(db) ? QString() : TqyDialect::forDatabase(db).dataVersion(db);
  m_countedType = m_type;
  QVariantList params;
  const QString w = where(&params);
  const QVariant n = qyScalar(QStringLiteral("select count(%1.%2) as cnt from %1%3").arg(m_src.table, m_src.key, w), params);
  m_total = n.toInt();
  m_counted = true;
  m_marks.clear();
  m_marksRead = false;
  countPages();
}

void TqyPagedList::CalcTotalRecIfChanged() {
  // The count is reused only when the same type was counted outside a transaction and the data
  // version is still the same.
  if (m_counted && !m_countedVersion.isEmpty() && m_countedType == m_type) {
    QSqlDatabase db = TfrmDM::connection();
    if (!TqyTransaction::inTransaction(db) && TqyDialect::forDatabase(db).dataVersion(db) == m_countedVersion) {
      countPages(); // the page size may have changed
      return;
    }
  }
  CalcTotalRec();
}

void TqyPagedList::countPages() {
  // A total of 0 still gives 1 page. A total of 95 with a size of 30 gives 4 pages, and a total of
  // 30 gives 1.
  m_pages = m_total < m_size ? 1 : int(qCeil(double(m_total) / double(m_size)));
}

QString TqyPagedList::countText() const {
  if (!m_counted)
    return initialCountText();
  return (m_type.isEmpty() ? QStringLiteral("总记录数：") : QStringLiteral("此类记录数：")) + QString::number(m_total) +
         QStringLiteral("条(") + QString::number(m_pages) + QStringLiteral("页)");
}

void TqyPagedList::load(const QString &sql, const QVariantList &params) {
  m_ds->close();
  m_ds->openOrThrow(sql, params);
}

// The first page is read with a plain limit, with no key lookup, and it always resets the page to
// 1.
void TqyPagedList::loadFirst() {
  m_page = 1;
  QVariantList params{m_src.typeGroup};
  const QString w = where(&params);
  params << m_size;
  load(QStringLiteral("select %1 from %2%3 order by %4.%5 limit ?").arg(selectList(), joinSql(), w, m_src.table, m_src.key),
       params);
}

void TqyPagedList::FirstPage() {
  CalcTotalRec();
  loadFirst();
}

// Returns the key at a 1-based position among the filtered rows in key order. The position is
// raised to at least 1.
QVariant TqyPagedList::keyAt(int position) const {
  QVariantList params;
  const QString w = where(&params);
  position = qMax(1, position);
  // Far from both ends: from the nearest kept key before the position (the
  // keys at every kMarkStep-th position, read once per count).
  if (m_counted && position > 2 * kMarkStep && position < m_total - 2 * kMarkStep) {
    if (!m_marksRead) {
      QVariantList mp = params;
      mp << kMarkStep;
      TqyQuery q;
      // row_number modulo the step keeps every step-th key. The step's parameter follows the where
      // clause's parameters.
      q.execOrThrow(QStringLiteral("select x.k from (select %1.%2 as k, row_number() over (order by %1.%2) as rn from %1%3) "
                                   "as x where x.rn % ? = 0 order by x.k")
                        .arg(m_src.table, m_src.key, w),
                    mp);
      m_marks.clear();
      while (q.next())
        m_marks << q.value(0);
      m_marksRead = true;
    }
    const int i = position / kMarkStep; // m_marks[i - 1] is the key at position i * kMarkStep
    // Example: position 3*kMarkStep+5 gives i=3 and rest 5, and keyAfter(m_marks[2], 6) counts 6
    // keys from the mark inclusive. An i beyond the kept keys, for example after deletions, falls
    // through to the plain queries.
    if (i >= 1 && i <= m_marks.size()) {
      const int rest = position - i * kMarkStep;
      return rest == 0 ? m_marks[i - 1] : keyAfter(m_marks[i - 1], rest + 1);
    }
  }
  // A position in the second half of the rows just counted is reached from
  // the end: the same row, fewer keys to pass over.
  if (m_counted && position > m_total / 2 && position <= m_total) {
    // Position p of T rows is the (T-p+1)th from the end. For T=100 and p=71, the query takes the
    // 30 highest keys and their minimum is the 71st key.
    params << m_total - position + 1;
    return qyScalar(QStringLiteral("select min(k.%2) from (select %1.%2 from %1%3 order by %1.%2 desc limit ?) as k")
                        .arg(m_src.table, m_src.key, w),
                    params);
  }
  // When no row matches, max is null, which resolve treats as rows gone.
  params << position;
  // The last of the first `position` keys: the highest key when fewer rows exist.
  return qyScalar(QStringLiteral("select max(k.%2) from (select %1.%2 from %1%3 order by %1.%2 limit ?) as k")
                      .arg(m_src.table, m_src.key, w),
                  params);
}

// Counting includes `from` itself, so a count of 1 returns `from` when it still matches. The where
// clause is built inline because the key test and its parameter come before the conditions.
QVariant TqyPagedList::keyAfter(const QVariant &from, int count) const {
  QVariantList params{from};
  const QStringList c = conditions(&params);
  params << qMax(1, count);
  QString sql = QStringLiteral("select max(k.%2) from (select %1.%2 from %1 where %1.%2>=?").arg(m_src.table, m_src.key);
  for (const QString &x : c)
    sql += QStringLiteral(" and ") + x;
  sql += QStringLiteral(" order by %1.%2 limit ?) as k").arg(m_src.table, m_src.key);
  return qyScalar(sql, params);
}

QVariant TqyPagedList::lastKey() const {
  QVariantList params;
  const QString w = where(&params);
  return qyScalar(QStringLiteral("select max(%1.%2) from %1%3").arg(m_src.table, m_src.key, w), params);
}

// The range is inclusive at both keys. Parameters follow the placeholders: the type group for the
// join, the two keys, then the conditions.
void TqyPagedList::loadRange(const QVariant &from, const QVariant &to) {
  QVariantList params{m_src.typeGroup, from, to};
  const QStringList c = conditions(&params);
  QString sql = QStringLiteral("select %1 from %2 where %3.%4 between ? and ?")
                    .arg(selectList(), joinSql(), m_src.table, m_src.key);
  for (const QString &x : c)
    sql += QStringLiteral(" and ") + x;
  sql += QStringLiteral(" order by %1.%2").arg(m_src.table, m_src.key);
  load(sql, params);
}

void TqyPagedList::resolve(int start, int end, bool toLast) {
  const QVariant from = keyAt(start);
  // The end key follows from the start key: the (end - start + 1)th key from it.
  const QVariant to = from.isNull() ? QVariant() : toLast ? lastKey() : keyAfter(from, end - start + 1);
  // Rows removed by another desk since the count: nothing left to range
  // over, so the first page (which may be empty) is the correct answer.
  if (from.isNull() || to.isNull()) {
    CalcTotalRec();
    loadFirst();
    return;
  }
  loadRange(from, to);
}

void TqyPagedList::TurnPage(const QString &control) {
  CalcTotalRecIfChanged();
  // These are taken after the possible recount, so the mapping below uses the current number of
  // pages.
  const int c = m_page, p = m_size, m = m_pages;
  QString name = control;
  // From page 1 or 2, "上一页" is page 1. "下一页" on the last page or beyond stays on the last page.
  // Going to a page of m or more, for example page 9 of 4, loads page 4.
  if (name == QLatin1String("imgPrior") && c <= 2)
    name = QStringLiteral("imgFirst");
  if (name == QLatin1String("imgNext") && c >= m)
    name = QStringLiteral("imgLast");
  if (name == QLatin1String("imgGo")) {
    if (c == 1)
      name = QStringLiteral("imgFirst");
    else if (c >= m)
      name = QStringLiteral("imgLast");
  }
  // With only one page, the last page is the first and is read with the plain limit.
  if (name == QLatin1String("imgLast") && m == 1)
    name = QStringLiteral("imgFirst");

  if (name == QLatin1String("imgPrior")) {
    m_page = c - 1;
    resolve((c - 2) * p + 1, (c - 1) * p, false);
  } else if (name == QLatin1String("imgNext")) {
    m_page = c + 1;
    resolve(c * p + 1, (c + 1) * p, false);
  } else if (name == QLatin1String("imgLast")) {
    m_page = m;
    // With 95 rows, a size of 30 and 4 pages, the start is 91 and the end is the last key.
    resolve((m - 1) * p + 1, 0, true);
  } else if (name == QLatin1String("imgGo")) {
    // imgGo keeps the page set from the box; any name not handled above loads page 1.
    resolve((c - 1) * p + 1, c * p, false);
  } else {
    loadFirst();
  }
}

// Searching ignores the type filter and the paging, and it leaves the count as it was. The same
// pattern is bound once for each find field, after the type group and the flag.
void TqyPagedList::Find(const QString &text) {
  QVariantList params{m_src.typeGroup};
  QStringList match;
  TqyQuery probe;
  const QString pattern = TqyDialect::containsPattern(text);
  for (const QString &f : m_src.findFields)
    match << probe.dialect().likeMatch(m_src.table + QLatin1Char('.') + qyCheckIdentifier(f));
  QString sql = QStringLiteral("select %1 from %2 where ").arg(selectList(), joinSql());
  if (!m_src.flagField.isEmpty()) {
    sql += m_src.table + QLatin1Char('.') + m_src.flagField + QStringLiteral("=? and ");
    params << m_src.flagValue;
  }
  sql += QLatin1Char('(') + match.join(QStringLiteral(" or ")) + QLatin1Char(')');
  for (int i = 0; i < match.size(); ++i)
    params << pattern;
  sql += QStringLiteral(" order by %1.%2").arg(m_src.table, m_src.key);
  load(sql, params);
}

// Builds the goods select without a data set. The type group is appended for the join, so the
// caller's own where clause and parameters come after it.
QString qyGoodsSelect(QVariantList *params) {
  const TqyPagedSource src = TqyPagedList::goods();
  TqyPagedList list(nullptr, src);
  *params << src.typeGroup;
  return QStringLiteral("select %1 from %2").arg(list.selectList(), list.joinSql());
}

// The field's last part is checked only in debug builds. The text is bound as %text% with its
// wildcards escaped, using the dialect's like operator.
QString qyContainsLiteral(const QString &field, const QString &text, QVariantList *params) {
  Q_ASSERT(qyIsIdentifier(field.section(QLatin1Char('.'), -1)));
  TqyQuery probe;
  *params << QLatin1Char('%') + qyLikeLiteral(text) + QLatin1Char('%');
  return field + QLatin1Char(' ') + probe.dialect().likeOp() + QStringLiteral(" ? escape '\\'");
}
