/*
 * Holds a query result in memory as an editable table whose changes are later written to one
 * business table. m_rows holds rows by source index, each with a status (Unchanged, Modified with
 * its original values, Inserted). m_view lists, in sort order, the source indexes that pass the
 * filters, and m_cur is a position in m_view. Editing works on a copy in m_buffer until post(),
 * and a delete is a Modified row with no values. applyUpdates() runs writeChanges() in a
 * transaction and then mergeChangeLog(), and a snapshot undoes this if the transaction is rolled
 * back.
 */
#include "TqyDataSet.h"

#include "TfrmDM.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qyNumber.h"

#include <QCollator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {
// Built once on first use: Chinese collation that ignores case, used to order text.
const QCollator &collator() {
  static const QCollator c = [] {
    QCollator x(QLocale(QLocale::Chinese, QLocale::China));
    x.setCaseSensitivity(Qt::CaseInsensitive);
    return x;
  }();
  return c;
}

// The type of a alone picks the comparison, and b is converted to match. Nulls come first: null
// against 5 gives -1. Numbers and bools compare as doubles, dates as date-times, and anything else
// as collated text.
int compareValues(const QVariant &a, const QVariant &b) {
  bool an = a.isNull(), bn = b.isNull();
  if (an || bn)
    return an == bn ? 0 : (an ? -1 : 1);
  switch (a.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Double:
  case QMetaType::Bool: {
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  case QMetaType::QDate:
  case QMetaType::QDateTime: {
    QDateTime x = a.toDateTime(), y = b.toDateTime();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  default:
    return collator().compare(a.toString(), b.toString());
  }
}

bool sameValue(const QVariant &a, const QVariant &b) {
  if (a.isNull() || b.isNull())
    return a.isNull() == b.isNull();
  // Text is the same when it is equal: no collation needed for that.
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
    return a.toString() == b.toString();
  // Int 1 and Double 1.0 count as the same. When a is text and b is not, the exact text must match
  // as well, because the case-insensitive collation would call "A" and "a" equal.
  return compareValues(a, b) == 0 && (a.typeId() != QMetaType::QString || a.toString() == b.toString());
}
} // namespace

TqyDataSet::TqyDataSet(QObject *parent) : QObject(parent) {}
TqyDataSet::TqyDataSet(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}
TqyDataSet::~TqyDataSet() = default;

QString TqyDataSet::conflictText() { return QStringLiteral("编辑冲突，保存操作被终止！"); }

// Only the connection name is kept, and database() looks it up on each use; an empty name means
// the shared connection.
void TqyDataSet::setDatabase(const QSqlDatabase &db) { m_connection = db.connectionName(); }

QSqlDatabase TqyDataSet::database() const {
  return m_connection.isEmpty() ? TfrmDM::connection() : QSqlDatabase::database(m_connection, false);
}

void TqyDataSet::setSql(const QString &sql, const QVariantList &params) {
  m_sql = sql;
  m_params = params;
}

bool TqyDataSet::open(const QString &sql, const QVariantList &params) {
  setSql(sql, params);
  return open();
}

// On failure the exception carries the text that loadRows left in m_error.
void TqyDataSet::openOrThrow(const QString &sql, const QVariantList &params) {
  if (!open(sql, params))
    throw TqyDbError(m_error);
}

// Closing first resets the fields, so each open takes the columns of its own query. The current
// row is then forced to the first row, or to -1 when there are none.
bool TqyDataSet::open() {
  if (isActive())
    close();
  if (!loadRows(m_sql, m_params))
    return false;
  m_state = Browse;
  rebuildView(false);
  Q_EMIT afterOpen();
  Q_EMIT stateChanged();
  setCurrent(m_view.isEmpty() ? -1 : 0, true);
  return true;
}

// Fills m_fields, m_types and m_rows from one forward-only query. Each column name is replaced by
// the schema's canonical name, and its value is converted by the dialect to that column's type. An
// error raised while stepping through the rows empties m_rows, so a partial read never stays in
// the cache.
bool TqyDataSet::loadRows(const QString &sql, const QVariantList &params) {
  m_error.clear();
  m_errorCode.clear();
  QSqlDatabase db = database();
  if (!db.isOpen()) {
    m_error = QStringLiteral("数据库未连接。");
    return false;
  }
  const TqyDialect &d = TqyDialect::forDatabase(db);
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok;
  if (params.isEmpty()) {
    ok = q.exec(sql);
  } else {
    ok = q.prepare(sql);
    if (ok) {
      for (const QVariant &p : params)
        q.addBindValue(d.toDb(p));
      ok = q.exec();
    }
  }
  if (!ok) {
    m_error = TqyDialect::errorText(q.lastError());
    m_errorCode = TqyDialect::errorCode(q.lastError());
    return false;
  }
  const QSqlRecord rec = q.record();
  const TqySchema &schema = TqySchema::business();
  QStringList fields;
  QVector<TqyFieldType> types;
  for (int i = 0; i < rec.count(); ++i) {
    fields << schema.canonicalColumn(rec.fieldName(i));
    types << schema.typeOfColumn(rec.fieldName(i));
  }
  createFields(fields, types);
  const int n = fields.size();
  while (q.next()) {
    Row r;
    r.values.resize(n);
    for (int i = 0; i < n; ++i)
      r.values[i] = d.fromDb(q.value(i), types[i]);
    m_rows.push_back(std::move(r));
  }
  if (q.lastError().isValid()) {
    m_error = TqyDialect::errorText(q.lastError());
    m_errorCode = TqyDialect::errorCode(q.lastError());
    m_rows.clear();
    return false;
  }
  return true;
}

// Missing types are padded with Unknown. Every row, the view and the buffer are cleared, and an
// inactive set becomes browsable with no current row. Calling setTableName again fills the keys
// from the schema when a table was named before any key was known.
void TqyDataSet::createFields(const QStringList &fields, const QVector<TqyFieldType> &types) {
  m_fields = fields;
  m_types = types;
  m_types.resize(fields.size());
  for (int i = types.size(); i < fields.size(); ++i)
    m_types[i] = TqyFieldType::Unknown;
  m_fieldIndex.clear();
  for (int i = fields.size() - 1; i >= 0; --i)
    m_fieldIndex.insert(fields[i].toLower(), i); // the first of equal names wins
  m_rows.clear();
  m_view.clear();
  m_buffer.clear();
  if (m_state == Inactive) {
    m_state = Browse;
    m_cur = -1;
  }
  if (m_table.isEmpty() == false && m_keys.isEmpty())
    setTableName(m_table);
}

// Adds a row without marking it Inserted, so applyUpdates does not write it. Values are padded or
// cut to the field count, and the row goes to the end of the view whatever the sort or filter. The
// current row moves only when there was none.
void TqyDataSet::appendStored(const QVariantList &values) {
  Row r;
  r.values = QVector<QVariant>(values.begin(), values.end());
  r.values.resize(m_fields.size());
  m_rows.push_back(std::move(r));
  m_view.append(int(m_rows.size()) - 1);
  Q_EMIT rowInserted(m_view.size() - 1);
  if (m_cur < 0)
    setCurrent(0, true);
}

// Unlike append(), this marks the row Inserted for the next apply but does not put the set into
// Insert state.
void TqyDataSet::appendInserted(const QVariantList &values) {
  if (m_state == Inactive)
    return;
  if (isEditing())
    post();
  Row r;
  r.values = QVector<QVariant>(values.begin(), values.end());
  r.values.resize(m_fields.size());
  r.status = Inserted;
  m_rows.push_back(std::move(r));
  m_view.append(int(m_rows.size()) - 1);
  Q_EMIT rowInserted(m_view.size() - 1);
  if (m_cur < 0)
    setCurrent(0, true);
}

// Adds the rows of another query to an open set. The prepared query m_more is reused while the
// statement text and the connection stay the same, and each call binds its own parameters. The
// result must have as many columns as the set, and its values are read with the set's existing
// types. Rows are collected apart and added only when the whole read succeeded, so a failure
// leaves the cache as it was.
bool TqyDataSet::appendRows(const QString &sql, const QVariantList &params) {
  if (!isActive())
    return open(sql, params);
  QSqlDatabase db = database();
  const TqyDialect &d = TqyDialect::forDatabase(db);
  // The statement is prepared once for the rows of every parent read.
  if (!m_more || m_moreSql != sql || m_moreConnection != db.connectionName()) {
    m_more = std::make_unique<QSqlQuery>(db);
    m_more->setForwardOnly(true);
    m_moreSql = sql;
    m_moreConnection = db.connectionName();
    if (!m_more->prepare(sql)) {
      m_error = m_more->lastError().text();
      m_errorCode = m_more->lastError().nativeErrorCode();
      m_more.reset();
      return false;
    }
  }
  QSqlQuery &q = *m_more;
  for (const QVariant &p : params)
    q.addBindValue(d.toDb(p));
  if (!q.exec() || q.record().count() != m_fields.size()) {
    m_error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("追加的数据与数据集的字段不一致。");
    m_errorCode = q.lastError().nativeErrorCode();
    return false;
  }
  if (isEditing())
    post();
  std::vector<Row> more;
  const int n = m_fields.size();
  while (q.next()) {
    Row r;
    r.values.resize(n);
    for (int i = 0; i < n; ++i)
      r.values[i] = d.fromDb(q.value(i), m_types[i]);
    more.push_back(std::move(r));
  }
  const bool failed = q.lastError().isValid();
  // Releases the result so the prepared statement can run again on the next call.
  q.finish();
  if (failed) {
    m_error = q.lastError().text();
    return false;
  }
  if (more.empty())
    return true;
  m_rows.reserve(m_rows.size() + more.size());
  for (Row &r : more)
    m_rows.push_back(std::move(r));
  rebuildView(true);
  return true;
}

// Removes rows from the cache only: they are not marked deleted, and nothing is written. pred
// receives source indexes counted before any removal. After a removal the current row returns to
// the first row.
void TqyDataSet::forgetRows(const std::function<bool(const TqyDataSet &, int)> &pred) {
  if (isEditing())
    post();
  std::vector<Row> kept;
  kept.reserve(m_rows.size());
  bool any = false;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (pred(*this, int(i))) {
      any = true;
      continue;
    }
    kept.push_back(std::move(m_rows[i]));
  }
  if (!any) {
    // Nothing dropped: the moved-from rows go back.
    for (size_t i = 0; i < kept.size(); ++i)
      m_rows[i] = std::move(kept[i]);
    return;
  }
  m_rows.swap(kept);
  m_cur = -1;
  rebuildView(false);
  setCurrent(m_view.isEmpty() ? -1 : 0, true);
}

// Reads the same statement again and drops any changes not yet applied. The current row is found
// again by its key values. Without a match the old position is clamped: for example, old row 7
// with 5 rows now gives row 4.
bool TqyDataSet::refresh() {
  if (!isActive())
    return open();
  if (isEditing())
    post();
  QVector<QVariant> key;
  for (const QString &k : m_keys)
    key << value(k);
  int oldRec = m_cur;
  if (!loadRows(m_sql, m_params)) {
    return false;
  }
  m_state = Browse;
  rebuildView(false);
  int target = m_view.isEmpty() ? -1 : qMin(qMax(oldRec, 0), m_view.size() - 1);
  if (!m_keys.isEmpty() && !key.isEmpty()) {
    for (int r = 0; r < m_view.size(); ++r) {
      bool match = true;
      for (int k = 0; k < m_keys.size() && match; ++k)
        match = sameValue(value(r, m_keys[k]), key[k]);
      if (match) {
        target = r;
        break;
      }
    }
  }
  Q_EMIT stateChanged();
  setCurrent(target, true);
  return true;
}

// m_more is released even when the set is already inactive.
void TqyDataSet::close() {
  m_more.reset();
  if (m_state == Inactive)
    return;
  m_rows.clear();
  m_view.clear();
  m_buffer.clear();
  m_fields.clear();
  m_types.clear();
  m_fieldIndex.clear();
  m_cur = -1;
  m_bof = m_eof = true;
  m_state = Inactive;
  Q_EMIT rowsReset();
  Q_EMIT afterClose();
  Q_EMIT stateChanged();
}

// With no key fields given, the primary key that the business schema records for the table is
// used.
void TqyDataSet::setTableName(const QString &table, const QStringList &keyFields) {
  m_table = table;
  m_keys = keyFields;
  if (m_keys.isEmpty())
    if (const TqyTable *t = TqySchema::business().table(table))
      m_keys = t->primaryKey;
}

// Names are matched case-insensitively, and -1 means the set has no such field.
int TqyDataSet::fieldIndex(const QString &name) const { return m_fieldIndex.value(name.toLower(), -1); }

// Moving to another row posts a pending edit first. Staying on the same row emits nothing.
bool TqyDataSet::setRecNo(int row) {
  if (row < 0 || row >= m_view.size())
    return false;
  if (isEditing() && row != m_cur)
    post();
  setCurrent(row);
  return true;
}

bool TqyDataSet::first() {
  if (m_view.isEmpty())
    return false;
  setRecNo(0);
  m_bof = true;
  return true;
}

bool TqyDataSet::last() {
  if (m_view.isEmpty())
    return false;
  setRecNo(m_view.size() - 1);
  m_eof = true;
  return true;
}

// At the last row, or on an empty set, this sets eof and does not move.
bool TqyDataSet::next() {
  if (m_cur + 1 >= m_view.size()) {
    m_eof = true;
    return false;
  }
  setRecNo(m_cur + 1);
  return true;
}

bool TqyDataSet::prior() {
  if (m_cur <= 0) {
    m_bof = true;
    return false;
  }
  setRecNo(m_cur - 1);
  return true;
}

// bof is true at row 0 or -1, and eof is true at the last row or -1: with 3 rows, row 2 sets eof.
// Forcing emits afterScroll even when the row does not change.
void TqyDataSet::setCurrent(int row, bool force) {
  if (row == m_cur && !force)
    return;
  m_cur = row;
  m_bof = row <= 0;
  m_eof = row < 0 || row >= m_view.size() - 1;
  if (m_view.isEmpty())
    m_bof = m_eof = true;
  Q_EMIT afterScroll();
}

QVariant TqyDataSet::value(const QString &field) const { return value(m_cur, fieldIndex(field)); }
QVariant TqyDataSet::value(int col) const { return value(m_cur, col); }
QVariant TqyDataSet::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

// row is a view position. The row being edited is read from the buffer, and anything out of range
// reads as null.
QVariant TqyDataSet::value(int row, int col) const {
  if (col < 0 || col >= m_fields.size() || row < 0 || row >= m_view.size())
    return QVariant();
  if (row == m_cur && isEditing())
    return m_buffer.value(col);
  return m_rows[size_t(m_view[row])].values.value(col);
}

// Addresses m_rows directly, so rows hidden by filters are reachable; a pending delete reads as
// null because its values are empty.
QVariant TqyDataSet::sourceValue(int sourceRow, int col) const {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()))
    return QVariant();
  if (isEditing() && sourceRow == currentSourceRow())
    return m_buffer.value(col);
  return m_rows[size_t(sourceRow)].values.value(col);
}

bool TqyDataSet::sourceDeleted(int sourceRow) const {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()))
    return false;
  const Row &r = m_rows[size_t(sourceRow)];
  return r.status == Modified && r.values.isEmpty();
}

TqyDataSet::RowStatus TqyDataSet::sourceStatus(int sourceRow) const {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()))
    return Unchanged;
  return m_rows[size_t(sourceRow)].status;
}

// The value as it stands in the database: null for a new row, the original for a modified or
// deleted row, and the current value otherwise.
QVariant TqyDataSet::storedValue(int sourceRow, int col) const {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()))
    return {};
  const Row &r = m_rows[size_t(sourceRow)];
  if (r.status == Inserted)
    return {};
  return (r.status == Modified ? r.original : r.values).value(col);
}

// Sets the value in the original, the current values and the buffer without changing the status.
// applyUpdates therefore does not write it, and its conflict test expects this value.
void TqyDataSet::setStoredValue(int sourceRow, int col, const QVariant &v) {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()) || col < 0 || col >= m_fields.size())
    return;
  Row &r = m_rows[size_t(sourceRow)];
  if (r.status == Modified && !r.original.isEmpty())
    r.original[col] = v;
  if (!r.values.isEmpty())
    r.values[col] = v;
  if (isEditing() && sourceRow == currentSourceRow())
    m_buffer[col] = v;
  const int viewRow = int(m_view.indexOf(sourceRow));
  if (viewRow >= 0) {
    Q_EMIT rowChanged(viewRow);
    if (viewRow == m_cur)
      Q_EMIT fieldChanged(col);
  }
}

// Changes a row that is not being edited without entering edit state. The first change of an
// Unchanged row saves its originals and marks it Modified, and a pending delete is refused.
bool TqyDataSet::setSourceValue(int sourceRow, int col, const QVariant &v) {
  if (sourceRow < 0 || sourceRow >= int(m_rows.size()) || col < 0 || col >= m_fields.size() ||
      sourceDeleted(sourceRow))
    return false;
  if (isEditing() && sourceRow == currentSourceRow())
    return setValue(col, v);
  Row &r = m_rows[size_t(sourceRow)];
  // The type counts too: replacing Int 1 by Double 1.0 is a change.
  if (sameValue(r.values[col], v) && r.values[col].typeId() == v.typeId())
    return true;
  if (r.status == Unchanged) {
    r.original = r.values;
    r.status = Modified;
  }
  r.values[col] = v;
  const int viewRow = int(m_view.indexOf(sourceRow));
  if (viewRow >= 0)
    Q_EMIT rowChanged(viewRow);
  return true;
}

bool TqyDataSet::setValue(const QString &field, const QVariant &v) { return setValue(fieldIndex(field), v); }

// Opens edit state when needed. Text for a number, date or bool field is converted first, and a
// refused conversion returns false and writes nothing, although edit state stays open. For an Int
// field, "1.5" or a value above 2147483647 is refused.
bool TqyDataSet::setValue(int col, const QVariant &v) {
  if (col < 0 || col >= m_fields.size())
    return false;
  if (!isEditing() && !edit())
    return false;
  QVariant nv = v;
  // Keep the program's types: text typed into a number or date field becomes
  // that type (empty text becomes null).
  if (nv.typeId() == QMetaType::QString && m_types[col] != TqyFieldType::Text && m_types[col] != TqyFieldType::Memo &&
      m_types[col] != TqyFieldType::Unknown) {
    QString s = nv.toString().trimmed();
    if (s.isEmpty())
      nv = QVariant();
    else if (m_types[col] == TqyFieldType::Int || m_types[col] == TqyFieldType::Real) {
      // Typed numbers are read one way everywhere: grouping accepted, text
      // that is no number (letters) refused with nothing written.
      double d = 0;
      if (!qyShownNumber(s, &d))
        return false;
      if (m_types[col] == TqyFieldType::Int) {
        if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
          return false;
        nv = int(d);
      } else {
        nv = d;
      }
    } else if (m_types[col] == TqyFieldType::Date || m_types[col] == TqyFieldType::DateTime ||
               m_types[col] == TqyFieldType::Bool) {
      // Date, date-time and bool text is read the way the PostgreSQL dialect reads values from the
      // database.
      nv = TqyDialect::forKind(TqyDialect::PostgreSQL).fromDb(s, m_types[col]);
    }
  }
  if (sameValue(m_buffer[col], nv) && m_buffer[col].typeId() == nv.typeId())
    return true;
  m_buffer[col] = nv;
  Q_EMIT fieldChanged(col);
  Q_EMIT rowChanged(m_cur);
  return true;
}

// The empty Inserted row goes to the end of m_rows and of the view, whatever the sort, and becomes
// current in Insert state.
void TqyDataSet::append() {
  if (m_state == Inactive)
    return;
  if (isEditing())
    post();
  Row r;
  r.values.resize(m_fields.size());
  r.status = Inserted;
  m_rows.push_back(std::move(r));
  m_view.append(int(m_rows.size()) - 1);
  Q_EMIT rowInserted(m_view.size() - 1);
  m_buffer = m_rows.back().values;
  m_state = Insert;
  setCurrent(m_view.size() - 1, true);
  Q_EMIT stateChanged();
}

// Needs Browse state and a current row. The buffer starts as a copy of that row.
bool TqyDataSet::edit() {
  if (isEditing())
    return true;
  if (m_state != Browse || m_cur < 0)
    return false;
  m_buffer = m_rows[size_t(m_view[m_cur])].values;
  m_state = Edit;
  Q_EMIT stateChanged();
  return true;
}

// Without an edit, this returns true only in Browse state. The original values are saved only on
// the first real change, so they stay the values that were read even across several edits. An
// Inserted row keeps its status.
bool TqyDataSet::post() {
  if (!isEditing())
    return m_state == Browse;
  Row &r = m_rows[size_t(m_view[m_cur])];
  if (m_state == Edit) {
    bool changed = false;
    for (int i = 0; i < m_buffer.size() && !changed; ++i)
      changed = !sameValue(m_buffer[i], r.values[i]);
    if (changed && r.status == Unchanged) {
      r.original = r.values;
      r.status = Modified;
    }
  }
  r.values = m_buffer;
  m_buffer.clear();
  m_state = Browse;
  Q_EMIT rowChanged(m_cur);
  Q_EMIT stateChanged();
  Q_EMIT afterPost();
  return true;
}

// append() put the new row last in m_rows and at view position m_cur, so both come out; the
// current row then stays at that position, clamped to the end.
void TqyDataSet::cancel() {
  if (m_state == Insert) {
    m_buffer.clear();
    m_state = Browse;
    int row = m_cur;
    m_rows.pop_back();
    m_view.removeAt(row);
    Q_EMIT rowRemoved(row);
    Q_EMIT stateChanged();
    setCurrent(qMin(row, m_view.size() - 1), true);
    return;
  }
  if (m_state == Edit) {
    m_buffer.clear();
    m_state = Browse;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT stateChanged();
    // Lets viewers show the stored values again after the buffer is dropped.
    Q_EMIT afterScroll();
  }
}

// A row never stored is dropped from the cache, and higher source indexes in the view shift down
// by one. Any other row becomes a pending delete that keeps its originals. An open edit is
// cancelled first. Deleting view row 2 of 3 leaves row 1 current.
bool TqyDataSet::deleteRecord() {
  if (m_state == Insert) {
    cancel();
    return true;
  }
  if (m_cur < 0 || m_state == Inactive)
    return false;
  if (m_state == Edit)
    cancel();
  int row = m_cur;
  int src = m_view[row];
  m_view.removeAt(row);
  if (m_rows[size_t(src)].status == Inserted) {
    m_rows.erase(m_rows.begin() + src);
    for (int &v : m_view)
      if (v > src)
        --v;
  } else {
    Row &r = m_rows[size_t(src)];
    if (r.status == Unchanged)
      r.original = r.values;
    r.status = Modified;
    r.values.clear(); // marks a pending delete
  }
  Q_EMIT rowRemoved(row);
  setCurrent(qMin(row, m_view.size() - 1), true);
  return true;
}

TqyDataSet::RowStatus TqyDataSet::rowStatus(int row) const {
  if (row < 0 || row >= m_view.size())
    return Unchanged;
  return m_rows[size_t(m_view[row])].status;
}

// Counts rows with a status other than Unchanged, plus the row being edited when its buffer
// differs from an Unchanged row.
int TqyDataSet::changeCount() const {
  int n = 0;
  for (const Row &r : m_rows)
    if (r.status != Unchanged)
      ++n;
  if (isEditing()) {
    const Row &r = m_rows[size_t(m_view[m_cur])];
    if (r.status == Unchanged)
      for (int i = 0; i < m_buffer.size(); ++i)
        if (!sameValue(m_buffer[i], r.values[i])) {
          ++n;
          break;
        }
  }
  return n;
}

bool TqyDataSet::applyUpdates(QString *error) { return applyUpdates(error, nullptr); }

// Writes all changes in one transaction. refused, when given, lets new rows that the database
// refuses be listed and left out instead of failing the whole apply. On success the cache matches
// the database, and m_newKeys maps each placeholder key to the key the database assigned.
bool TqyDataSet::applyUpdates(QString *error, QList<Refusal> *refused) {
  m_newKeys.clear();
  if (refused)
    refused->clear();
  // With nothing to write, no transaction is opened.
  if (changeCount() == 0) {
    if (isEditing())
      post();
    return true;
  }
  QString err, code;
  QSqlDatabase db = database();
  // Prepared statements outlive the transaction, so that they are released
  // after a rollback, not while the transaction is aborted.
  QHash<QString, QSqlQuery> prepared;
  TqyTransaction tx(db);
  if (!tx.begin(&err)) {
    m_error = err;
    m_errorCode.clear();
    if (error)
      *error = err;
    return false;
  }
  // Undone if this apply, or a transaction around it, is rolled back.
  holdForRollback();
  if (isEditing())
    post();
  QList<QPair<int, QVariant>> newKeys;
  // The edit is posted after the snapshot, so a rollback restores the buffer and the edit state as
  // well.
  bool ok = writeChanges(db, &prepared, &err, &code, &newKeys, refused);
  if (ok && refused && !refused->isEmpty()) {
    // Refused new rows were not stored: they leave the cache.
    QSet<int> gone;
    for (const Refusal &r : *refused)
      gone.insert(r.sourceRow);
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    // Maps old source indexes to new ones: with rows 0 to 4 and row 2 refused, remap is 0, 1, -1,
    // 2, 3. newKeys is remapped because its indexes refer to the old order.
    QVector<int> remap(int(m_rows.size()), -1);
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (!gone.contains(int(i))) {
        remap[int(i)] = int(kept.size());
        kept.push_back(std::move(m_rows[i]));
      }
    m_rows.swap(kept);
    for (auto &nk : newKeys)
      nk.first = remap[nk.first];
    m_cur = -1;
    rebuildView(false);
    setCurrent(m_view.isEmpty() ? -1 : 0, true);
  }
  if (ok) {
    const TqyTable *t = TqySchema::business().table(m_table);
    const int keyCol = t && !t->autoKey().isEmpty() ? fieldIndex(t->autoKey()) : -1;
    for (const auto &nk : newKeys)
      if (keyCol >= 0) {
        QVariant &slot = m_rows[size_t(nk.first)].values[keyCol];
        // A placeholder already in the key column, such as -3, is recorded against the new key
        // before being replaced.
        if (!slot.isNull())
          m_newKeys.insert(slot.toLongLong(), nk.second.toLongLong());
        slot = nk.second;
      }
    // Runs before the commit, while the snapshot can still undo it if the transaction rolls back.
    mergeChangeLog();
    // Keys changed in place, so viewers reload every row.
    if (keyCol >= 0 && !newKeys.isEmpty())
      Q_EMIT rowsReset();
    ok = tx.commit(&err);
  } else {
    tx.rollback();
  }
  if (!ok) {
    m_error = err;
    m_errorCode = code;
    if (error)
      *error = err;
    return false;
  }
  return true;
}

// Copies rows, view, cursor, state and buffer, and registers a restore of that copy to run if the
// transaction on this connection rolls back.
void TqyDataSet::holdForRollback() {
  TqyTransaction::onRollback(database(), this,
                             [this, snap = Snapshot{m_rows, m_view, m_cur, m_bof, m_eof, m_state, m_buffer}] {
                               restore(snap);
                             });
}

void TqyDataSet::applyOrThrow() {
  QString err;
  if (!applyUpdates(&err))
    throw TqyDbError(err, m_errorCode);
}

// Keys assigned during the undone apply no longer hold, so m_newKeys is cleared. stateChanged is
// emitted only when the state differs.
void TqyDataSet::restore(const Snapshot &snap) {
  m_rows = snap.rows;
  m_view = snap.view;
  m_cur = snap.cur;
  m_bof = snap.bof;
  m_eof = snap.eof;
  const bool stateChange = m_state != snap.state;
  m_state = snap.state;
  m_buffer = snap.buffer;
  m_newKeys.clear();
  Q_EMIT rowsReset();
  if (stateChange)
    Q_EMIT stateChanged();
  Q_EMIT afterScroll();
}

// Afterwards every row is Unchanged and has no originals. Pending deletes leave m_rows, and view
// indexes are remapped: with rows 0 to 3 and row 1 deleted, remap is 0, -1, 1, 2. The view never
// holds a pending delete, so no -1 reaches it.
void TqyDataSet::mergeChangeLog() {
  if (isEditing())
    post();
  // Without deleted rows the rows stay where they are: only the changed
  // ones forget their stored values (an apply of a few changes to a large
  // list does not move every row).
  bool anyDeleted = false;
  for (const Row &r : m_rows)
    if (r.status == Modified && r.values.isEmpty()) {
      anyDeleted = true;
      break;
    }
  if (!anyDeleted) {
    for (Row &r : m_rows)
      if (r.status != Unchanged) {
        r.status = Unchanged;
        r.original.clear();
      }
    return;
  }
  bool removed = false;
  std::vector<Row> kept;
  kept.reserve(m_rows.size());
  QVector<int> remap(int(m_rows.size()), -1);
  for (size_t i = 0; i < m_rows.size(); ++i) {
    Row &r = m_rows[i];
    if (r.status == Modified && r.values.isEmpty()) {
      removed = true;
      continue;
    }
    r.status = Unchanged;
    r.original.clear();
    remap[int(i)] = int(kept.size());
    kept.push_back(std::move(r));
  }
  m_rows.swap(kept);
  if (removed)
    for (int &v : m_view)
      v = remap[v];
}

// Discards an edit, drops new rows and restores the originals of modified rows, which brings
// pending deletes back into the view.
void TqyDataSet::cancelUpdates() {
  if (isEditing())
    cancel();
  std::vector<Row> kept;
  for (Row &r : m_rows) {
    if (r.status == Inserted)
      continue;
    if (r.status == Modified) {
      r.values = r.original;
      r.original.clear();
      r.status = Unchanged;
    }
    kept.push_back(std::move(r));
  }
  m_rows.swap(kept);
  rebuildView(true);
}

// Turns each changed row into SQL on table m_table. Changed and deleted rows are found by their
// key and by the original values of their columns, and new rows are inserted in batches or one at
// a time. Rows are written in source order, and any pending batch is flushed before a row of
// another kind. The first failure stops everything and fills *error and *errorCode.
bool TqyDataSet::writeChanges(QSqlDatabase &db, QHash<QString, QSqlQuery> *preparedCache, QString *error,
                              QString *errorCode, QList<QPair<int, QVariant>> *newKeys, QList<Refusal> *refused) {
  const TqyTable *t = TqySchema::business().table(m_table);
  if (!t) {
    *error = QStringLiteral("数据集没有指定可保存的表。");
    return false;
  }
  const TqyDialect &d = TqyDialect::forDatabase(db);
  // Fields of the data set that are columns of the table (first of equal names).
  QVector<int> cols;
  QVector<TqyFieldType> colTypes;
  QSet<QString> seen;
  for (int i = 0; i < m_fields.size(); ++i) {
    const TqyColumn *c = t->column(m_fields[i]);
    if (c && !seen.contains(c->name.toLower())) {
      seen.insert(c->name.toLower());
      cols << i;
      colTypes << c->type;
    }
  }
  // The key finds the rows to change or delete; new rows need none (an
  // import of some columns).
  QVector<int> keyCols;
  QString missingKey;
  for (const QString &k : m_keys) {
    int i = fieldIndex(k);
    if (i < 0 && missingKey.isEmpty())
      missingKey = QStringLiteral("数据集缺少关键字段 %1。").arg(k);
    keyCols << i;
  }
  const QString autoKey = t->autoKey();
  // Statements of the same shape are prepared once.
  QHash<QString, QSqlQuery> &prepared = *preparedCache;
  // Prepares each distinct statement text once in the cache and binds parameters by position.
  // affected receives the number of rows the statement touched.
  auto exec = [&](const QString &sql, const QVariantList &params, int *affected) -> bool {
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
      QSqlQuery nq(db);
      if (!nq.prepare(sql)) {
        *error = TqyDialect::errorText(nq.lastError());
        *errorCode = TqyDialect::errorCode(nq.lastError());
        return false;
      }
      it = prepared.insert(sql, nq);
    }
    QSqlQuery &q = *it;
    for (const QVariant &p : params)
      q.addBindValue(p);
    if (!q.exec()) {
      *error = TqyDialect::errorText(q.lastError());
      *errorCode = TqyDialect::errorCode(q.lastError());
      return false;
    }
    if (affected)
      *affected = q.numRowsAffected();
    return true;
  };
  // whereSql is built once, for example "code=? and line=?"; whereKey appends the key values taken
  // from the given values.
  QVector<TqyFieldType> keyTypes;
  QStringList keyParts;
  for (int k : keyCols) {
    const TqyColumn *c = k >= 0 ? t->column(m_fields[k]) : nullptr;
    keyTypes << (c ? c->type : TqyFieldType::Unknown);
    if (k >= 0)
      keyParts << m_fields[k] + QStringLiteral("=?");
  }
  const QString whereSql = keyParts.join(QStringLiteral(" and "));
  auto whereKey = [&](const QVector<QVariant> &vals, QVariantList *params) -> QString {
    for (int i = 0; i < keyCols.size(); ++i)
      *params << d.toDb(vals[keyCols[i]], keyTypes[i]);
    return whereSql;
  };
  QHash<QString, QString> updateSql; // changed columns -> statement
  // New rows that need no key back go several to a statement: runs of them
  // with the same columns (every column of the table but an automatic key
  // that is not given) are collected and written together.
  const int autoCol = autoKey.isEmpty() ? -1 : fieldIndex(autoKey);
  QVector<int> batch;   // rows of the run
  QVector<int> batchCols; // its columns (indexes of cols)
  // Columns for a new row: an automatic key that is null or negative is left out. needKey is set
  // only when that column is the set's own automatic key field.
  auto insertCols = [&](const Row &r, bool *needKey) {
    QVector<int> use;
    *needKey = false;
    for (int j = 0; j < cols.size(); ++j) {
      const int c = cols[j];
      if (colTypes[j] == TqyFieldType::AutoKey && (r.values[c].isNull() || r.values[c].toLongLong() < 0)) {
        *needKey = c == autoCol;
        continue;
      }
      use << j;
    }
    return use;
  };
  // Writes rows [from, to) of the run in one statement. With refusals
  // allowed, a refused statement is undone and split in halves until the
  // refused rows stand alone.
  std::function<bool(int, int)> writeRun = [&](int from, int to) -> bool {
    // Builds one multi-row insert such as "insert into T (a,b) values (?,?),(?,?)". Unlike a
    // single insert, null values are bound here rather than left out.
    QStringList names, marks;
    for (int j : batchCols) {
      names << m_fields[cols[j]];
      marks << QStringLiteral("?");
    }
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QString sql = QStringLiteral("insert into %1 (%2) values ").arg(t->name, names.join(QLatin1Char(',')));
    QVariantList params;
    params.reserve((to - from) * batchCols.size());
    for (int i = from; i < to; ++i) {
      if (i > from)
        sql += QLatin1Char(',');
      sql += row;
      const Row &r = m_rows[size_t(batch[i])];
      for (int j : batchCols)
        params << d.toDb(r.values[cols[j]], colTypes[j]);
    }
    if (!refused)
      return exec(sql, params, nullptr);
    QSqlQuery sp(db);
    if (!sp.exec(QStringLiteral("savepoint qybatch"))) {
      *error = sp.lastError().text();
      *errorCode = sp.lastError().nativeErrorCode();
      return false;
    }
    QString rowError, rowCode;
    // The swaps let a failed try write its error into rowError while *error keeps its earlier
    // value.
    std::swap(rowError, *error);
    std::swap(rowCode, *errorCode);
    const bool written = exec(sql, params, nullptr);
    std::swap(rowError, *error);
    std::swap(rowCode, *errorCode);
    if (written)
      return sp.exec(QStringLiteral("release savepoint qybatch"));
    sp.exec(QStringLiteral("rollback to savepoint qybatch"));
    sp.exec(QStringLiteral("release savepoint qybatch"));
    if (to - from == 1) {
      refused->append({batch[from], rowError, rowCode});
      return true;
    }
    // Example: a run of 8 with row 5 refused tries 0 to 8, then 0 to 4 (written), 4 to 8, 4 to 6,
    // 4 to 5 (written), 5 to 6 (refused) and 6 to 8 (written).
    const int mid = from + (to - from) / 2;
    return writeRun(from, mid) && writeRun(mid, to);
  };
  auto flush = [&]() -> bool {
    if (batch.isEmpty())
      return true;
    // Rows per statement stay within the dialect's bind limit and at most 500: with a limit of
    // 1000 and 3 columns, that is 333.
    const int per = qMax(1, qMin(500, d.maxBindValues() / qMax(1, int(batchCols.size()))));
    for (int i = 0; i < batch.size(); i += per)
      if (!writeRun(i, qMin(int(batch.size()), i + per)))
        return false;
    batch.clear();
    return true;
  };
  // Other desks: the where states the original value of a column next to
  // the key, so that a row changed meanwhile is not found (a conflict).
  auto whereUnchanged = [&](const QVector<QVariant> &orig, int j, QVariantList *params) -> QString {
    // Adds a condition that the column still holds the value read; a value is bound only when the
    // original is not null. Text is bound as text so the comparison does not depend on the cached
    // type.
    const int c = cols[j];
    QVariant v = d.toDb(orig[c], colTypes[j]);
    if (!v.isNull() && (colTypes[j] == TqyFieldType::Text || colTypes[j] == TqyFieldType::Memo))
      v = v.toString(); // compared as text whatever the cache held
    const QString cond = d.unchangedCondition(m_fields[c], colTypes[j], v);
    if (!v.isNull())
      *params << v;
    return QStringLiteral(" and ") + cond;
  };
  // Blobs, memos, automatic keys and key columns are left out of the conflict test for deletes.
  auto comparable = [&](int j) {
    return colTypes[j] != TqyFieldType::Blob && colTypes[j] != TqyFieldType::Memo &&
           colTypes[j] != TqyFieldType::AutoKey && !keyCols.contains(cols[j]);
  };
  for (size_t ri = 0; ri < m_rows.size(); ++ri) {
    const Row &r = m_rows[ri];
    if (r.status == Unchanged)
      continue;
    if (r.status == Inserted) {
      bool needKey = false;
      const QVector<int> use = insertCols(r, &needKey);
      // A new row that needs no key back joins the current batch, and a different column set
      // flushes the batch first. A row with no columns at all falls through to a single "default
      // values" insert.
      if (!needKey && !use.isEmpty()) {
        if (!batch.isEmpty() && use != batchCols && !flush())
          return false;
        batchCols = use;
        batch << int(ri);
        continue;
      }
    }
    if (!flush())
      return false;
    // Only changes and deletes need the key, so an import of new rows without it still works.
    if (r.status == Modified && !missingKey.isEmpty()) {
      *error = missingKey;
      return false;
    }
    if (r.status == Modified && r.values.isEmpty()) { // delete
      QVariantList params;
      QString sql = QStringLiteral("delete from %1 where %2").arg(t->name, whereKey(r.original, &params));
      // A row another desk changed since it was read stays.
      for (int j = 0; j < cols.size(); ++j)
        if (comparable(j))
          sql += whereUnchanged(r.original, j, &params);
      int n = 0;
      if (!exec(sql, params, &n))
        return false;
      // No row touched means another desk changed or removed it, and the whole apply fails.
      if (n == 0) {
        *error = conflictText();
        return false;
      }
    } else if (r.status == Modified) { // update of changed columns
      // The statement text depends only on which columns changed and which of
      // them were null when read (the conflict test says "is null" for
      // those): built once per such set (thousands of rows often share one).
      QString changed;
      QVariantList params;
      QVector<int> changedCols;
      for (int j = 0; j < cols.size(); ++j) {
        int c = cols[j];
        if (colTypes[j] == TqyFieldType::AutoKey)
          continue;
        if (sameValue(r.values[c], r.original[c]) && r.values[c].typeId() == r.original[c].typeId())
          continue;
        // The signature lists the changed column numbers as characters, then 'n' or 'v' for each
        // one whose original was null or not. The same statement text serves every row with that
        // signature.
        changed += QChar(char16_t(j + 1));
        params << d.toDb(r.values[c], colTypes[j]);
        changedCols << j;
      }
      // A row edited back to its read values has nothing to write.
      if (changedCols.isEmpty())
        continue;
      for (int j : std::as_const(changedCols))
        changed += d.toDb(r.original[cols[j]], colTypes[j]).isNull() ? QLatin1Char('n') : QLatin1Char('v');
      QString &sql = updateSql[changed];
      const bool build = sql.isEmpty();
      if (build) {
        QStringList sets;
        for (int j : std::as_const(changedCols))
          sets << m_fields[cols[j]] + QStringLiteral("=?");
        sql = QStringLiteral("update %1 set %2 where ").arg(t->name, sets.join(QLatin1Char(',')));
        QVariantList none;
        sql += whereKey(r.original, &none);
      }
      // Parameters are collected for every row, while the SQL text gets its where clause only when
      // it is built.
      whereKey(r.original, &params);
      // The changed columns must still hold what this desk read.
      for (int j : std::as_const(changedCols))
        if (colTypes[j] != TqyFieldType::Blob) {
          const QString cond = whereUnchanged(r.original, j, &params);
          if (build)
            sql += cond;
        }
      int n = 0;
      if (!exec(sql, params, &n))
        return false;
      if (n == 0) {
        *error = conflictText();
        return false;
      }
    } else { // insert
      QStringList names, marks;
      QVariantList params;
      bool needKey = false;
      for (int j = 0; j < cols.size(); ++j) {
        int c = cols[j];
        // A null or negative (placeholder) automatic key is taken from the database.
        if (colTypes[j] == TqyFieldType::AutoKey && (r.values[c].isNull() || r.values[c].toLongLong() < 0)) {
          needKey = true;
          continue;
        }
        // Null values are left out so the table's defaults apply.
        if (r.values[c].isNull())
          continue;
        names << m_fields[c];
        marks << QStringLiteral("?");
        params << d.toDb(r.values[c], colTypes[j]);
      }
      // Without the automatic key among the fields, there is nowhere to put a returned key.
      if (!autoKey.isEmpty() && fieldIndex(autoKey) < 0)
        needKey = false;
      QString sql = names.isEmpty()
                        ? QStringLiteral("insert into %1 default values").arg(t->name)
                        : QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(t->name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
      if (needKey) {
        const QString withKey = sql + d.returning(autoKey);
        if (!exec(withKey, params, nullptr))
          return false;
        // The key is read from the cached query that just ran the statement with the returning
        // clause.
        newKeys->append({int(ri), QVariant(d.insertedKey(prepared[withKey]).toInt())});
      } else if (!exec(sql, params, nullptr)) {
        return false;
      }
    }
  }
  return flush();
}

// A RowFilter receives the set and a source index. The rebuild keeps the current row when it still
// passes.
void TqyDataSet::setFilter(RowFilter f) {
  if (isEditing())
    post();
  m_filter = std::move(f);
  rebuildView(true);
}

// A null filter removes the named one, and removing a name that is not there changes nothing. A
// row must pass m_filter and every named filter.
void TqyDataSet::setNamedFilter(const QString &name, RowFilter f) {
  if (isEditing())
    post();
  if (f)
    m_namedFilters.insert(name, std::move(f));
  else if (!m_namedFilters.remove(name))
    return;
  rebuildView(true);
}

void TqyDataSet::setSort(const QList<SortKey> &keys) {
  if (isEditing())
    post();
  m_sort = keys;
  rebuildView(true);
}

// Compares the stored values of two source rows, key by key, and skips keys naming unknown fields.
// Nulls come first unless nullsLast is set. Descending flips the result, so with descending and
// without nullsLast nulls come last.
int TqyDataSet::compareRows(int a, int b) const {
  for (const SortKey &k : m_sort) {
    int c = fieldIndex(k.field);
    if (c < 0)
      continue;
    const QVariant &x = m_rows[size_t(a)].values.at(c), &y = m_rows[size_t(b)].values.at(c);
    if (k.nullsLast && x.isNull() != y.isNull())
      return x.isNull() ? 1 : -1;
    int r = compareValues(x, y);
    if (r != 0)
      return k.descending ? -r : r;
  }
  return 0;
}

// Leaves out pending deletes and rows refused by a filter. The stable sort keeps the read order
// among equal rows. With keepCurrent the same source row stays current, falling back to the first
// row; otherwise m_cur is left for the caller to set.
void TqyDataSet::rebuildView(bool keepCurrent) {
  int curSrc = keepCurrent && m_cur >= 0 && m_cur < m_view.size() ? m_view[m_cur] : -1;
  m_view.clear();
  m_view.reserve(int(m_rows.size()));
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const Row &r = m_rows[i];
    if (r.status == Modified && r.values.isEmpty())
      continue; // pending delete
    if (m_filter && !m_filter(*this, int(i)))
      continue;
    bool keep = true;
    for (auto it = m_namedFilters.cbegin(); keep && it != m_namedFilters.cend(); ++it)
      keep = (*it)(*this, int(i));
    if (!keep)
      continue;
    m_view.append(int(i));
  }
  if (!m_sort.isEmpty())
    std::stable_sort(m_view.begin(), m_view.end(), [this](int a, int b) { return compareRows(a, b) < 0; });
  Q_EMIT rowsReset();
  if (keepCurrent) {
    int row = curSrc >= 0 ? int(m_view.indexOf(curSrc)) : -1;
    if (row < 0)
      row = m_view.isEmpty() ? -1 : 0;
    setCurrent(row, true);
  }
}

// Moves to the first match in view order. Ignoring case applies only when v is text.
bool TqyDataSet::locate(const QString &field, const QVariant &v, bool caseInsensitive) {
  int c = fieldIndex(field);
  if (c < 0)
    return false;
  for (int r = 0; r < m_view.size(); ++r) {
    QVariant x = value(r, c);
    bool eq = caseInsensitive && v.typeId() == QMetaType::QString
                  ? x.toString().compare(v.toString(), Qt::CaseInsensitive) == 0
                  : sameValue(x, v);
    if (eq) {
      setRecNo(r);
      return true;
    }
  }
  return false;
}

// Adds the field over the visible rows, including the edit buffer; nulls and text that is no
// number count as 0.
double TqyDataSet::sum(const QString &field) const {
  int c = fieldIndex(field);
  double s = 0;
  if (c < 0)
    return 0;
  for (int r = 0; r < m_view.size(); ++r)
    s += value(r, c).toDouble();
  return s;
}

// Inserting from the last field back lets the first of equal names win. With no current row, every
// value is null.
QVariantMap TqyDataSet::currentRecord() const {
  QVariantMap m;
  for (int i = m_fields.size() - 1; i >= 0; --i)
    m.insert(m_fields[i], value(i));
  return m;
}
