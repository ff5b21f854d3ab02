/*
 * Keeps a header row (the master data set) and a tree of detail data sets in step, and loads,
 * edits, saves, deletes and copies the lines that hang off the header. Each detail reads its rows
 * with its select plus a link-field condition; top details follow the master, and nested ones
 * follow their parent detail's current row. Rows are cached per parent key in `loaded` and shown
 * through a named filter. Negative placeholder keys let lines be added under parents not stored
 * yet, and writeDetail swaps them for stored keys once the parent is applied. Saves and deletes
 * each run in one transaction, with cascaded lines deleted deepest first, and m_loading silences
 * the scroll handlers while data sets are reopened or written.
 */
#include "TqyDocument.h"

#include "TfrmDM.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {
// Name of the filter each detail data set uses to show only the rows of its current parent; reload
// and cancelDetail clear it by setting it to nullptr.
const QString kParentFilter = QStringLiteral("qyParent");

// Empty when the business schema has no such table or the table has no automatic key; callers
// treat empty as no key to map.
QString autoKeyOf(const QString &table) {
  const TqyTable *t = TqySchema::business().table(table);
  return t ? t->autoKey() : QString();
}

// A value counts as a placeholder only if it is non-null, not a string, and converts to a negative
// number: -3 does, while 0 and the string "-3" do not.
bool isPlaceholder(const QVariant &v) {
  if (v.isNull() || v.typeId() == QMetaType::QString)
    return false;
  return v.toLongLong() < 0;
}

// Inserts rows with statements prepared once per shape; returns the new
// automatic key (or an invalid value for a table without one).
class RowWriter {
public:
  explicit RowWriter(QSqlDatabase db) : m_db(db), m_dialect(TqyDialect::forDatabase(db)) {}
  // Builds "insert into t (a,b) values (?,?)", plus the dialect's returning clause when the table
  // has an automatic key. It reuses the statement prepared under that exact SQL text, so rows with
  // the same column list share one prepare. Values are bound positionally in the order of cols, so
  // both lists must match in length and order.
  QVariant insert(const TqyTable &t, const QStringList &cols, const QVariantList &values) {
    const QString key = t.autoKey();
    QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(t.name, cols.join(QLatin1Char(',')),
                           QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    if (!key.isEmpty())
      sql += m_dialect.returning(key);
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
      QSqlQuery q(m_db);
      if (!q.prepare(sql))
        throw TqyDbError(q.lastError().text(), q.lastError().nativeErrorCode());
      it = m_prepared.insert(sql, q);
    }
    QSqlQuery &q = *it;
    for (int i = 0; i < values.size(); ++i)
      q.addBindValue(values[i]);
    if (!q.exec())
      throw TqyDbError(q.lastError().text(), q.lastError().nativeErrorCode());
    // The new key is read back through the dialect from the executed statement and converted to
    // int; a table without an automatic key yields an invalid QVariant.
    return key.isEmpty() ? QVariant() : QVariant(m_dialect.insertedKey(q).toInt());
  }

private:
  QSqlDatabase m_db;
  const TqyDialect &m_dialect;
  QHash<QString, QSqlQuery> m_prepared;
};
} // namespace

// Snapshot of the bookkeeping that save() may change: the identity, the placeholder counter and,
// per detail by index, the loaded parent keys and pending cascades. A failed or rolled-back save
// uses it to put them back.
struct TqyDocument::State {
  QString identity;
  qlonglong placeholder = 0;
  std::vector<QSet<QString>> loaded;
  std::vector<QList<QVariant>> cascades;
};

// Normalises each detail definition: the select defaults to the whole table, and the order
// defaults to the order field or else the automatic key. It then creates the detail's data set and
// links it to its parent. keyParent marks a parent whose automatic key is the field its child
// links by, so new lines of that parent need a placeholder key.
TqyDocument::TqyDocument(const TqyDocumentDef &def, TqyDataSet *master, QObject *parent)
    : QObject(parent), m_def(def), m_master(master) {
  m_details.resize(def.details.size());
  for (int i = 0; i < def.details.size(); ++i) {
    Detail &d = m_details[size_t(i)];
    d.def = def.details[i];
    if (d.def.select.isEmpty())
      d.def.select = QStringLiteral("select * from ") + d.def.table;
    d.autoKey = autoKeyOf(d.def.table);
    if (d.def.orderBy.isEmpty())
      d.def.orderBy = !d.def.orderField.isEmpty() ? d.def.orderField : d.autoKey;
    // These table and field names are pasted into SQL text, so each non-empty one must be a plain
    // identifier.
    for (const QString &n : {d.def.table, d.def.linkField, d.def.parentField, d.def.codeField, d.def.orderField})
      if (!n.isEmpty() && !qyIsIdentifier(n))
        throw TqyDbError(QStringLiteral("明细“%1”的名称“%2”无效。").arg(d.def.name, n));
    d.ds = new TqyDataSet(d.def.name, this);
    d.ds->setTableName(d.def.table);
    if (!d.def.orderField.isEmpty())
      d.ds->setSort({{d.def.orderField, false, true}});
    if (!d.def.parent.isEmpty()) {
      d.parent = indexOf(d.def.parent);
      // The parent must come earlier in the list, so its data set and autoKey already exist; for
      // example, detail 2 may name detail 0 or 1 only.
      if (d.parent < 0 || d.parent >= i)
        throw TqyDbError(QStringLiteral("明细“%1”的上级“%2”必须先声明。").arg(d.def.name, d.def.parent));
      Detail &p = m_details[size_t(d.parent)];
      p.children << i;
      if (d.def.parentField.compare(p.autoKey, Qt::CaseInsensitive) == 0)
        p.keyParent = true;
    }
  }
  // Only details with children react to their own scrolling, because leaf details are never
  // parents.
  for (int i = 0; i < int(m_details.size()); ++i)
    if (!m_details[size_t(i)].children.isEmpty())
      connect(m_details[size_t(i)].ds, &TqyDataSet::afterScroll, this, [this, i] { parentScrolled(i); });
  connect(m_master, &TqyDataSet::afterScroll, this, &TqyDocument::masterScrolled);
  // Reopening the master can leave the same identity, so m_identity is set to a value that
  // docIdentity never returns (it returns empty or a value starting with new:, c: or k:). This
  // forces masterScrolled to reload.
  connect(m_master, &TqyDataSet::afterOpen, this, [this] {
    m_identity = QStringLiteral("\x01");
    masterScrolled();
  });
}

TqyDocument::~TqyDocument() = default;

TqyDataSet *TqyDocument::detail(int i) const {
  return i >= 0 && i < int(m_details.size()) ? m_details[size_t(i)].ds : nullptr;
}

TqyDataSet *TqyDocument::detail(const QString &name) const { return detail(indexOf(name)); }

const TqyDetailDef *TqyDocument::detailDef(const QString &name) const {
  const int i = indexOf(name);
  return i < 0 ? nullptr : &m_details[size_t(i)].def;
}

QStringList TqyDocument::detailNames() const {
  QStringList r;
  for (const Detail &d : m_details)
    r << d.def.name;
  return r;
}

int TqyDocument::indexOf(const QString &name) const {
  for (int i = 0; i < int(m_details.size()); ++i)
    if (m_details[size_t(i)].def.name == name)
      return i;
  return -1;
}

// Throws rather than returning null for an unknown name; the const overload shares this body.
TqyDocument::Detail &TqyDocument::at(const QString &name) {
  const int i = indexOf(name);
  if (i < 0)
    throw TqyDbError(QStringLiteral("没有名为“%1”的明细。").arg(name));
  return m_details[size_t(i)];
}

const TqyDocument::Detail &TqyDocument::at(const QString &name) const {
  return const_cast<TqyDocument *>(this)->at(name);
}

// Top details (parent -1) hang off the master; nested details hang off their parent detail's data
// set.
TqyDataSet *TqyDocument::parentSet(const Detail &d) const {
  return d.parent < 0 ? m_master : m_details[size_t(d.parent)].ds;
}

// Null when the parent data set has no current row, which callers treat as nothing to load or
// show.
QVariant TqyDocument::parentValue(const Detail &d) const {
  const TqyDataSet *p = parentSet(d);
  if (p->recNo() < 0)
    return {};
  return p->value(d.def.parentField);
}

QString TqyDocument::keyOf(const QVariant &v) {
  if (v.isNull() || !v.isValid())
    return QStringLiteral("\x01null");
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
  case QMetaType::Double:
    return QString::number(v.toLongLong());
  default:
    return v.toString();
  }
}

// The link field takes one bound parameter, the parent value. The extra where is bracketed so that
// an "or" inside it stays inside the link condition.
QString TqyDocument::selectFor(const Detail &d) const {
  QString sql = d.def.select + QStringLiteral(" where ") + d.def.linkField + QStringLiteral("=?");
  if (!d.def.where.isEmpty())
    sql += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
  return sql;
}

QString TqyDocument::readSql(const Detail &d) const {
  return selectFor(d) + QStringLiteral(" order by ") + d.def.orderBy;
}

// Names the header row the details currently show. It is empty with no current row, "new:" plus
// the source row for an unsaved header, and otherwise "k:" plus the automatic key. It falls back
// to "c:" plus the code field when the table has no key or the data set lacks that field. A change
// in this value is what makes masterScrolled reload.
QString TqyDocument::docIdentity() const {
  const int row = m_master->currentSourceRow();
  if (row < 0)
    return {};
  if (m_master->sourceStatus(row) == TqyDataSet::Inserted)
    return QStringLiteral("new:%1").arg(quintptr(row));
  const QString key = autoKeyOf(m_def.table);
  return key.isEmpty() || m_master->fieldIndex(key) < 0 ? QStringLiteral("c:") + m_master->text(m_def.codeField)
                                                         : QStringLiteral("k:") + keyOf(m_master->value(key));
}

// --- reading -------------------------------------------------------------------

void TqyDocument::masterScrolled() {
  // Skipped while reload or a save is reopening or writing data sets, whose scroll signals would
  // otherwise start nested reloads.
  if (m_loading)
    return;
  const QString id = docIdentity();
  // Moving back onto the row already shown keeps its unsaved lines.
  if (id == m_identity)
    return;
  QString err;
  if (!reload(&err))
    qWarning("%s", qPrintable(err));
}

// Throws away every detail's cached rows and cascades, then reopens each one. A top detail reads
// its stored lines for the master's parent field. Nested details, and top details under an unsaved
// or missing header or a null link, open empty with "where 1=0" so their columns are still known.
// Nested lines are then fetched on demand through parentScrolled. Every detail is opened, but only
// the first failure's message is reported.
bool TqyDocument::reload(QString *error) {
  m_loading = true;
  m_identity = docIdentity();
  bool ok = true;
  QString err;
  const bool stored =
      m_master->currentSourceRow() >= 0 && m_master->sourceStatus(m_master->currentSourceRow()) != TqyDataSet::Inserted;
  for (Detail &d : m_details) {
    d.loaded.clear();
    d.cascades.clear();
    d.ds->setNamedFilter(kParentFilter, nullptr);
    // Nested details ignore this value; they always start empty and are filled by parentScrolled.
    const QVariant v = d.parent < 0 ? parentValue(d) : QVariant();
    bool opened;
    if (d.parent < 0 && stored && !v.isNull())
      opened = d.ds->open(readSql(d), {v});
    else
      opened = d.ds->open(d.def.select + QStringLiteral(" where 1=0"));
    if (!opened && ok) {
      ok = false;
      err = d.ds->lastError();
    }
  }
  // Cleared before the cascade into nested details, because parentScrolled does nothing while
  // m_loading is set.
  m_loading = false;
  for (int i = 0; i < int(m_details.size()); ++i)
    if (m_details[size_t(i)].parent < 0 && !m_details[size_t(i)].children.isEmpty())
      parentScrolled(i);
  Q_EMIT linesLoaded();
  if (!ok && error)
    *error = err;
  return ok;
}

// Does three things for each child of detail i. It loads the child's lines for the parent's
// current row if they are not cached yet, filters the child to them, and recurses into
// grandchildren so the whole chain below follows. A parent with no current row gives a null value,
// which hides all of the child's rows.
void TqyDocument::parentScrolled(int i) {
  if (m_loading)
    return;
  Detail &p = m_details[size_t(i)];
  for (int c : p.children) {
    Detail &d = m_details[size_t(c)];
    const QVariant v = p.ds->recNo() >= 0 ? p.ds->value(d.def.parentField) : QVariant();
    QString err;
    if (!ensureLoaded(c, v, &err))
      qWarning("%s", qPrintable(err));
    showRowsOf(c, v);
    if (!d.children.isEmpty())
      parentScrolled(c);
  }
}

// Sets the parent filter of detail i. A null parent hides every row. An Int or LongLong parent
// compares the link column numerically. Any other type compares keyOf strings, so a parent "12"
// still matches a numeric link 12.
void TqyDocument::showRowsOf(int i, const QVariant &parentValue) {
  Detail &d = m_details[size_t(i)];
  const int col = d.ds->fieldIndex(d.def.linkField);
  if (parentValue.isNull()) {
    d.ds->setNamedFilter(kParentFilter, [](const TqyDataSet &, int) { return false; });
    return;
  }
  const QMetaType::Type t = QMetaType::Type(parentValue.typeId());
  if (t == QMetaType::Int || t == QMetaType::LongLong) {
    // Keys are compared as numbers: this runs for every cached row.
    const qlonglong key = parentValue.toLongLong();
    d.ds->setNamedFilter(kParentFilter, [col, key](const TqyDataSet &ds, int src) {
      const QVariant v = ds.sourceValue(src, col);
      return !v.isNull() && v.toLongLong() == key;
    });
    return;
  }
  const QString key = keyOf(parentValue);
  d.ds->setNamedFilter(kParentFilter,
                       [col, key](const TqyDataSet &ds, int src) { return keyOf(ds.sourceValue(src, col)) == key; });
}

// Appends the stored lines for one parent key to detail i's cached rows, at most once per key. The
// key is recorded before reading and removed again on failure, so a later scroll retries.
// Placeholder parents are only recorded, since nothing is stored under them. A null parent means
// there is no parent row and nothing to load.
bool TqyDocument::ensureLoaded(int i, const QVariant &parentValue, QString *error) {
  Detail &d = m_details[size_t(i)];
  if (parentValue.isNull())
    return true;
  const QString key = keyOf(parentValue);
  if (d.loaded.contains(key))
    return true;
  d.loaded.insert(key);
  if (isPlaceholder(parentValue))
    return true; // a parent not stored yet has no stored lines
  if (!d.ds->appendRows(readSql(d), {parentValue})) {
    d.loaded.remove(key);
    if (error)
      *error = d.ds->lastError();
    return false;
  }
  return true;
}

// Opens `into` with the detail's stored lines for one parent value, independent of this document's
// cached rows and filters; loader() hands this to the registry.
bool TqyDocument::loadLines(const QString &name, const QVariant &parentValue, TqyDataSet *into,
                            QString *error) const {
  const int i = indexOf(name);
  if (i < 0) {
    if (error)
      *error = QStringLiteral("没有名为“%1”的明细。").arg(name);
    return false;
  }
  if (!into->open(readSql(m_details[size_t(i)]), {parentValue})) {
    if (error)
      *error = into->lastError();
    return false;
  }
  return true;
}

TqyDataSetRegistry::DetailLoader TqyDocument::loader(const QString &name) const {
  // The closure captures this, so the document must outlive any registry entry that holds it.
  return [this, name](const QVariant &key, TqyDataSet *into, QString *error) {
    return loadLines(name, key, into, error);
  };
}

// Registers each detail's data set, link field and loader with the global registry under owner.
void TqyDocument::publish(QObject *owner) const {
  for (const Detail &d : m_details)
    TqyDataSetRegistry::global().publishDetail(owner, d.ds, d.def.linkField, loader(d.def.name));
}

// --- lines -----------------------------------------------------------------------

bool TqyDocument::canAppendLine(const QString &name) const {
  // A line needs a current parent row and a link value. Either the parent field is the parent's
  // own automatic key (appendLine issues a placeholder for it when missing), or the field already
  // holds non-empty text.
  const int i = indexOf(name);
  if (i < 0)
    return false;
  const Detail &d = m_details[size_t(i)];
  const TqyDataSet *p = parentSet(d);
  if (p->recNo() < 0)
    return false;
  // A parent's own automatic key is given a placeholder when missing.
  const QString pk = d.parent < 0 ? autoKeyOf(m_def.table) : m_details[size_t(d.parent)].autoKey;
  if (!pk.isEmpty() && d.def.parentField.compare(pk, Qt::CaseInsensitive) == 0)
    return true;
  return !p->value(d.def.parentField).toString().isEmpty();
}

// Appends a line under the current parent row. When the parent's key is null, a placeholder is
// written into the parent first. For a nested parent, that key is also marked loaded and the
// filter is switched to it. Order numbers continue after the highest value among the detail's
// records: orders 1, 2, 5 give 6, and an empty detail starts at 1.
bool TqyDocument::appendLine(const QString &name) {
  if (!canAppendLine(name))
    return false;
  const int i = indexOf(name);
  Detail &d = m_details[size_t(i)];
  TqyDataSet *p = parentSet(d);
  QVariant link = p->value(d.def.parentField);
  if (link.isNull()) { // the parent's key, not stored yet
    link = nextPlaceholder();
    p->setSourceValue(p->currentSourceRow(), p->fieldIndex(d.def.parentField), link);
    if (d.parent >= 0) {
      m_details[size_t(i)].loaded.insert(keyOf(link));
      showRowsOf(i, link);
    }
  }
  int next = 1;
  if (!d.def.orderField.isEmpty())
    for (int r = 0; r < d.ds->recordCount(); ++r)
      next = qMax(next, d.ds->value(r, d.def.orderField).toInt() + 1);
  d.ds->append();
  d.ds->setValue(d.def.linkField, link);
  // Each line carries a copy of the header's code when the detail has a code field.
  if (!d.def.codeField.isEmpty())
    d.ds->setValue(d.def.codeField, m_master->value(m_def.codeField));
  for (auto it = d.def.fixed.constBegin(); it != d.def.fixed.constEnd(); ++it)
    d.ds->setValue(it.key(), it.value());
  if (!d.def.orderField.isEmpty())
    d.ds->setValue(d.def.orderField, next);
  // A line that is itself a parent by its automatic key gets a placeholder key now. Its children
  // mark that key loaded, since nothing stored can hang under it yet.
  if (d.keyParent) {
    const QVariant ph = nextPlaceholder();
    d.ds->setValue(d.autoKey, ph);
    for (int c : d.children)
      m_details[size_t(c)].loaded.insert(keyOf(ph));
  }
  // Refreshes the children so they show the new line's empty set of lines.
  if (!d.children.isEmpty())
    parentScrolled(i);
  return true;
}

// Removes every cached row of detail i linked to parentValue through forgetRows. It first recurses
// into each child for every such row's own key, so grandchildren go as well. It then drops the key
// from loaded so that it would be read again.
void TqyDocument::forgetBelow(int i, const QVariant &parentValue) {
  Detail &d = m_details[size_t(i)];
  const int linkCol = d.ds->fieldIndex(d.def.linkField);
  const QString key = keyOf(parentValue);
  // Rows below the forgotten ones go with them.
  for (int c : d.children) {
    const int fc = d.ds->fieldIndex(m_details[size_t(c)].def.parentField);
    for (int r = 0; r < d.ds->sourceRowCount(); ++r)
      if (keyOf(d.ds->sourceValue(r, linkCol)) == key)
        forgetBelow(c, d.ds->sourceValue(r, fc));
  }
  d.ds->forgetRows([linkCol, key](const TqyDataSet &ds, int src) { return keyOf(ds.sourceValue(src, linkCol)) == key; });
  d.loaded.remove(key);
}

// Deletes the current line of a detail. For each child, the line's key is queued in the child's
// cascades only when the child cascades, the key is not a placeholder, and the line itself was
// stored. The child's cached rows under that key are forgotten either way. The stored child rows
// are deleted later, at save time.
bool TqyDocument::deleteLine(const QString &name) {
  const int i = indexOf(name);
  if (i < 0)
    return false;
  Detail &d = m_details[size_t(i)];
  if (d.ds->recNo() < 0)
    return false;
  for (int c : d.children) {
    Detail &cd = m_details[size_t(c)];
    const QVariant v = d.ds->value(cd.def.parentField);
    if (v.isNull())
      continue;
    if (cd.def.cascade && !isPlaceholder(v) && d.ds->rowStatus(d.ds->recNo()) != TqyDataSet::Inserted)
      cd.cascades << v;
    forgetBelow(c, v);
  }
  return d.ds->deleteRecord();
}

// Swaps the current line with the one delta places away in the visible order, then rewrites every
// visible line's order field as 1..n, which closes gaps. For example, orders 1, 2, 5 moved +1 from
// the first line become 2, 1, 3.
bool TqyDocument::moveLine(const QString &name, int delta) {
  const int i = indexOf(name);
  if (i < 0)
    return false;
  Detail &d = m_details[size_t(i)];
  const int r = d.ds->recNo(), t = r + delta;
  if (d.def.orderField.isEmpty() || r < 0 || t < 0 || t >= d.ds->recordCount())
    return false;
  // An open edit is posted first, so its values are not lost when the rows are rewritten.
  if (d.ds->isEditing())
    d.ds->post();
  QVector<int> rows;
  for (int v = 0; v < d.ds->recordCount(); ++v)
    rows << d.ds->sourceRow(v);
  std::swap(rows[r], rows[t]);
  const int col = d.ds->fieldIndex(d.def.orderField);
  for (int v = 0; v < rows.size(); ++v)
    d.ds->setSourceValue(rows[v], col, v + 1);
  d.ds->resort(); // the moved line stays current
  return true;
}

void TqyDocument::renumber(const QString &name) {
  const int i = indexOf(name);
  if (i < 0 || m_details[size_t(i)].def.orderField.isEmpty())
    return;
  Detail &d = m_details[size_t(i)];
  if (d.ds->isEditing())
    d.ds->post();
  const int col = d.ds->fieldIndex(d.def.orderField);
  QVector<int> rows;
  for (int v = 0; v < d.ds->recordCount(); ++v)
    rows << d.ds->sourceRow(v);
  for (int v = 0; v < rows.size(); ++v)
    d.ds->setSourceValue(rows[v], col, v + 1);
  d.ds->resort();
}

// Renumbers every non-deleted cached row, not just the visible ones, separately for each parent
// key, keeping the relative order. Rows with a null order go last: one parent's rows ordered 3,
// null, 7 become 1, 3, 2.
void TqyDocument::renumberAll(int i) {
  Detail &d = m_details[size_t(i)];
  if (d.def.orderField.isEmpty())
    return;
  const int col = d.ds->fieldIndex(d.def.orderField);
  const int linkCol = d.ds->fieldIndex(d.def.linkField);
  if (col < 0)
    return;
  QHash<QString, QVector<int>> groups;
  for (int r = 0; r < d.ds->sourceRowCount(); ++r)
    if (!d.ds->sourceDeleted(r))
      groups[keyOf(d.ds->sourceValue(r, linkCol))] << r;
  for (QVector<int> &g : groups) {
    std::stable_sort(g.begin(), g.end(), [&](int a, int b) {
      const QVariant x = d.ds->sourceValue(a, col), y = d.ds->sourceValue(b, col);
      if (x.isNull() != y.isNull())
        return y.isNull(); // unnumbered lines last
      return x.toLongLong() < y.toLongLong();
    });
    for (int n = 0; n < g.size(); ++n)
      d.ds->setSourceValue(g[n], col, n + 1);
  }
}

// --- saving ------------------------------------------------------------------------

bool TqyDocument::hasLineChanges() const {
  // Pending cascades count as changes even when no cached row changed, because they still delete
  // stored rows on save.
  for (const Detail &d : m_details)
    if (d.ds->changeCount() > 0 || !d.cascades.isEmpty())
      return true;
  return false;
}

bool TqyDocument::hasChanges() const { return m_master->changeCount() > 0 || hasLineChanges(); }

// Deletes the stored rows of detail i that match where. Before that, for each cascading child, it
// deletes the child rows whose link is in the parent field of those rows. The subquery chain
// therefore grows one level per depth, and the deepest rows go first. The same params are bound at
// every level, because each chain ends in the original condition.
void TqyDocument::deleteRowsBelow(int i, const QString &where, const QVariantList &params) {
  const Detail &d = m_details[size_t(i)];
  for (int c : d.children) {
    const Detail &cd = m_details[size_t(c)];
    if (!cd.def.cascade)
      continue;
    QString cw = QStringLiteral("%1 in (select %2 from %3 where %4)")
                     .arg(cd.def.linkField, cd.def.parentField, d.def.table, where);
    if (!cd.def.where.isEmpty())
      cw += QStringLiteral(" and (") + cd.def.where + QLatin1Char(')');
    deleteRowsBelow(c, cw, params);
  }
  TqyQuery q(m_master->database());
  q.execOrThrow(QStringLiteral("delete from ") + d.def.table + QStringLiteral(" where ") + where, params);
}

// Prepares detail i's cached rows and applies them. Links found in parentMap by keyOf are replaced
// with the parent's stored value; a placeholder left unmapped throws; and the code field is set to
// the header's code. The loaded keys are renamed, lines are renumbered per parent, and the changes
// are applied, throwing on failure. For example, a map of "-1" to 42 relinks rows under -1 to 42
// and turns the loaded key "-1" into "42".
void TqyDocument::writeDetail(int i, const QVariant &docCode, const QHash<QString, QVariant> &parentMap) {
  Detail &d = m_details[size_t(i)];
  TqyDataSet *ds = d.ds;
  if (ds->isEditing())
    ds->post();
  const int linkCol = ds->fieldIndex(d.def.linkField);
  if (linkCol < 0)
    throw TqyDbError(QStringLiteral("明细“%1”缺少关联字段 %2。").arg(d.def.name, d.def.linkField));
  const int codeCol = d.def.codeField.isEmpty() ? -1 : ds->fieldIndex(d.def.codeField);
  for (int r = 0; r < ds->sourceRowCount(); ++r) {
    if (ds->sourceDeleted(r))
      continue;
    const QVariant link = ds->sourceValue(r, linkCol);
    auto m = parentMap.constFind(keyOf(link));
    if (m != parentMap.constEnd())
      ds->setSourceValue(r, linkCol, *m);
    else if (isPlaceholder(link))
      throw TqyDbError(QStringLiteral("“%1”中有明细的上级记录尚未保存。").arg(d.def.name));
    if (codeCol >= 0 && keyOf(ds->sourceValue(r, codeCol)) != keyOf(docCode))
      ds->setSourceValue(r, codeCol, docCode);
  }
  // Cached rows of parents that got their stored key are known by it now.
  for (auto it = parentMap.constBegin(); it != parentMap.constEnd(); ++it)
    if (d.loaded.remove(it.key()))
      d.loaded.insert(keyOf(it.value()));
  renumberAll(i);
  ds->applyOrThrow();
}

// Saves the header and all lines in one transaction. Queued cascades run first, starting with the
// deepest detail. The header follows, with the new code if one is given. Each detail is then
// written in declaration order, so parents are stored before their children. On any error the
// transaction is rolled back, the bookkeeping returns to the snapshot, and the exception is
// rethrown.
void TqyDocument::save(const QString &code) {
  QSqlDatabase db = m_master->database();
  State before{m_identity, m_placeholder, {}, {}};
  for (const Detail &d : m_details) {
    before.loaded.push_back(d.loaded);
    before.cascades.push_back(d.cascades);
  }
  auto restoreState = [this](const State &s) {
    m_identity = s.identity;
    m_placeholder = s.placeholder;
    for (size_t i = 0; i < m_details.size(); ++i) {
      m_details[i].loaded = s.loaded[i];
      m_details[i].cascades = s.cascades[i];
    }
  };
  m_loading = true;
  TqyTransaction tx(db);
  try {
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    // Everything below changes rows before they are applied: a rollback
    // returns each data set to this moment.
    m_master->holdForRollback();
    for (Detail &d : m_details)
      d.ds->holdForRollback();
    // Lines of deleted parent rows first, the deepest first.
    for (int i = int(m_details.size()) - 1; i >= 0; --i) {
      Detail &d = m_details[size_t(i)];
      for (const QVariant &v : d.cascades) {
        QString w = d.def.linkField + QStringLiteral("=?");
        if (!d.def.where.isEmpty())
          w += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
        deleteRowsBelow(i, w, {v});
      }
      d.cascades.clear();
    }
    // The header, with the values its lines refer to before and after.
    QHash<QString, QVariant> oldValues;
    // Recorded before applying the header, because applying it, or the new code set below, can
    // change the value its lines link by.
    for (const Detail &d : m_details)
      if (d.parent < 0 && m_master->recNo() >= 0)
        oldValues.insert(d.def.parentField, m_master->value(d.def.parentField));
    if (!code.isEmpty() && m_master->recNo() >= 0)
      m_master->setValue(m_def.codeField, code);
    m_master->applyOrThrow();
    const QVariant docCode = m_master->recNo() >= 0 ? m_master->value(m_def.codeField) : QVariant();
    for (int i = 0; i < int(m_details.size()); ++i) {
      Detail &d = m_details[size_t(i)];
      QHash<QString, QVariant> map;
      if (d.parent < 0) {
        const QVariant now = m_master->recNo() >= 0 ? m_master->value(d.def.parentField) : QVariant();
        // A top detail's map sends the header's link value before the apply to its value after,
        // which turns a placeholder into the stored key.
        map.insert(keyOf(oldValues.value(d.def.parentField)), now);
      } else {
        // Nested details map each parent placeholder number to its newly stored key. The key is
        // written with QString::number so it matches keyOf of the negative value held in the
        // child's link.
        const auto keys = m_details[size_t(d.parent)].ds->lastNewKeys();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
          map.insert(QString::number(it.key()), QVariant(int(it.value())));
      }
      writeDetail(i, docCode, map);
    }
    // Should a transaction around this one be rolled back, the model goes
    // back with the data sets (this undo runs before theirs).
    TqyTransaction::onRollback(db, this, [this, before, restoreState] { restoreState(before); });
    if (!tx.commit(&err))
      throw TqyDbError(err);
  } catch (...) {
    // The transaction is rolled back before the bookkeeping is restored, and m_loading is cleared
    // before rethrowing so later scrolls work again.
    tx.rollback();
    restoreState(before);
    m_loading = false;
    throw;
  }
  m_loading = false;
  // The header may now have a stored key, so the identity is refreshed; otherwise the next scroll
  // would reload and drop the lines just saved.
  m_identity = docIdentity();
  for (int i = 0; i < int(m_details.size()); ++i)
    if (m_details[size_t(i)].parent < 0 && !m_details[size_t(i)].children.isEmpty())
      parentScrolled(i);
}

// Saves one detail and every detail below it, without touching the header. The group is collected
// breadth-first and then sorted by index; since parents precede children, parents are stored first
// and cascades can run in reverse. The top detail gets an empty map, so any placeholder link in it
// makes writeDetail throw.
void TqyDocument::saveDetail(const QString &name) {
  const int top = indexOf(name);
  if (top < 0)
    throw TqyDbError(QStringLiteral("没有名为“%1”的明细。").arg(name));
  QList<int> group{top};
  for (int k = 0; k < group.size(); ++k)
    group << m_details[size_t(group[k])].children;
  std::sort(group.begin(), group.end());
  QSqlDatabase db = m_master->database();
  std::vector<QList<QVariant>> cascades;
  for (const Detail &d : m_details)
    cascades.push_back(d.cascades);
  m_loading = true;
  TqyTransaction tx(db);
  try {
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    for (int i : group)
      m_details[size_t(i)].ds->holdForRollback();
    for (auto it = group.crbegin(); it != group.crend(); ++it) {
      Detail &d = m_details[size_t(*it)];
      for (const QVariant &v : d.cascades) {
        QString w = d.def.linkField + QStringLiteral("=?");
        if (!d.def.where.isEmpty())
          w += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
        deleteRowsBelow(*it, w, {v});
      }
      d.cascades.clear();
    }
    const QVariant docCode = m_master->recNo() >= 0 ? m_master->value(m_def.codeField) : QVariant();
    for (int i : group) {
      QHash<QString, QVariant> map;
      if (i != top) {
        const auto keys = m_details[size_t(m_details[size_t(i)].parent)].ds->lastNewKeys();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
          map.insert(QString::number(it.key()), QVariant(int(it.value())));
      }
      writeDetail(i, docCode, map);
    }
    // Only the cascades are put back should an outer transaction roll back, matching what the
    // catch below restores.
    TqyTransaction::onRollback(db, this, [this, cascades] {
      for (size_t i = 0; i < m_details.size(); ++i)
        m_details[i].cascades = cascades[i];
    });
    if (!tx.commit(&err))
      throw TqyDbError(err);
  } catch (...) {
    tx.rollback();
    for (size_t i = 0; i < m_details.size(); ++i)
      m_details[i].cascades = cascades[i];
    m_loading = false;
    throw;
  }
  m_loading = false;
  if (!m_details[size_t(top)].children.isEmpty())
    parentScrolled(top);
}

// Cancels every detail's pending edits, then rereads all lines from the database for the current
// header.
void TqyDocument::cancelLines() {
  for (Detail &d : m_details)
    d.ds->cancel();
  QString err;
  if (!reload(&err))
    qWarning("%s", qPrintable(err));
}

// A top detail falls back to cancelLines, which reloads every detail. Otherwise the detail and its
// descendants are cancelled, emptied and have their caches cleared. The parent's scroll handler
// then reads the lines of its current row again.
void TqyDocument::cancelDetail(const QString &name) {
  const int top = indexOf(name);
  if (top < 0)
    return;
  Detail &t = m_details[size_t(top)];
  if (t.parent < 0) {
    cancelLines();
    return;
  }
  QList<int> group{top};
  for (int k = 0; k < group.size(); ++k)
    group << m_details[size_t(group[k])].children;
  m_loading = true;
  for (int i : group) {
    Detail &d = m_details[size_t(i)];
    d.ds->cancel();
    d.ds->setNamedFilter(kParentFilter, nullptr);
    d.ds->open(d.def.select + QStringLiteral(" where 1=0"));
    d.loaded.clear();
    d.cascades.clear();
  }
  m_loading = false;
  parentScrolled(t.parent);
}

void TqyDocument::setDetailEditing(const QString &name, bool on) {
  // Emits detailEditingChanged only when the state actually changes; calling twice with the same
  // flag does nothing.
  if (on == m_editing.contains(name))
    return;
  if (on)
    m_editing.insert(name);
  else
    m_editing.remove(name);
  Q_EMIT detailEditingChanged(name);
}

// --- whole documents ----------------------------------------------------------------

void TqyDocument::deleteCurrent() {
  // Deletes the current header in one transaction. For a stored header, it first deletes the
  // stored lines of its cascading top details, recursively through deleteRowsBelow. The link
  // values are captured before the delete, while the row is still there. An unsaved header has
  // nothing stored below it, so only its row is removed.
  if (m_master->recNo() < 0)
    return;
  QSqlDatabase db = m_master->database();
  const bool stored = m_master->rowStatus(m_master->recNo()) != TqyDataSet::Inserted;
  QHash<QString, QVariant> values;
  for (const Detail &d : m_details)
    if (d.parent < 0)
      values.insert(d.def.parentField, m_master->value(d.def.parentField));
  TqyTransaction tx(db);
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);
  m_master->holdForRollback(); // the row comes back should the delete fail
  if (stored)
    for (int i = 0; i < int(m_details.size()); ++i) {
      const Detail &d = m_details[size_t(i)];
      const QVariant v = values.value(d.def.parentField);
      if (d.parent >= 0 || !d.def.cascade || v.isNull())
        continue;
      QString w = d.def.linkField + QStringLiteral("=?");
      if (!d.def.where.isEmpty())
        w += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
      deleteRowsBelow(i, w, {v});
    }
  m_master->deleteRecord();
  m_master->applyOrThrow();
  if (!tx.commit(&err))
    throw TqyDbError(err);
}

// Deletes a stored document by its code without reading it, all in one transaction. The cascading
// top details are selected through a subquery on the header's code, then the header rows with that
// code are deleted. The cached data sets are left as they are.
void TqyDocument::deleteDocument(const QVariant &code) {
  QSqlDatabase db = m_master->database();
  TqyTransaction tx(db);
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);
  for (int i = 0; i < int(m_details.size()); ++i) {
    const Detail &d = m_details[size_t(i)];
    if (d.parent >= 0 || !d.def.cascade)
      continue;
    QString w = QStringLiteral("%1 in (select %2 from %3 where %4=?)")
                    .arg(d.def.linkField, d.def.parentField, m_def.table, m_def.codeField);
    if (!d.def.where.isEmpty())
      w += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
    deleteRowsBelow(i, w, {code});
  }
  TqyQuery q(db);
  q.execOrThrow(QStringLiteral("delete from %1 where %2=?").arg(m_def.table, m_def.codeField), {code});
  if (!tx.commit(&err))
    throw TqyDbError(err);
}

// Copies a stored document to newCode in one transaction and returns the new header's automatic
// key, or newCode when the table has none. Each detail is copied when options.details is empty or
// names it, and only if its parent was copied. It reads its source rows through a subquery chain
// and relinks them through an old-to-new map built from the rows written one level up.
QVariant TqyDocument::copyDocument(const QVariant &sourceCode, const QString &newCode, const TqyCopyOptions &options) {
  QSqlDatabase db = m_master->database();
  const TqyDialect &dialect = TqyDialect::forDatabase(db);
  const TqySchema &schema = TqySchema::business();
  const TqyTable *mt = schema.table(m_def.table);
  if (!mt)
    throw TqyDbError(QStringLiteral("没有表格 %1。").arg(m_def.table));
  RowWriter writer(db); // its statements are released after the transaction ends
  TqyTransaction tx(db);
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);

  // Builds the columns and values of row `r` of `rows` for table `t`.
  auto rowValues = [&](const TqyDataSet &rows, int r, const TqyTable &t, const QStringList &resets, QStringList *cols,
                       QVariantList *vals, const std::function<void(const QString &, QVariant *)> &override) {
    // Automatic-key columns and schema columns missing from the data set are skipped. Values that
    // are null after resets and overrides are left out of the insert entirely.
    for (const TqyColumn &c : t.columns) {
      const int f = rows.fieldIndex(c.name);
      if (c.type == TqyFieldType::AutoKey || f < 0)
        continue;
      QVariant v = rows.value(r, f);
      if (resets.contains(c.name, Qt::CaseInsensitive))
        v = QVariant();
      override(c.name, &v);
      if (v.isNull())
        continue;
      *cols << c.name;
      *vals << dialect.toDb(v, c.type);
    }
  };
  // Rows are read whole before anything is written (a server connection
  // reads one result at a time).
  auto read = [&](const QString &sql, const QVariantList &params) {
    auto ds = std::make_unique<TqyDataSet>();
    ds->setDatabase(db);
    if (!ds->open(sql, params))
      throw TqyDbError(ds->lastError(), ds->lastErrorCode());
    return ds;
  };

  const auto src = read(QStringLiteral("select * from %1 where %2=?").arg(m_def.table, m_def.codeField), {sourceCode});
  if (src->isEmpty())
    throw TqyDbError(QStringLiteral("单据“%1”已不存在，可能已被其他用户删除。").arg(sourceCode.toString()));
  const QString masterKey = mt->autoKey();
  const QVariant oldKey = masterKey.isEmpty() ? QVariant() : src->value(masterKey);
  QStringList cols;
  QVariantList vals;
  // The code field becomes newCode, then options.masterValues override any matching column
  // case-insensitively, so they win over the new code.
  rowValues(*src, 0, *mt, m_def.copyResets, &cols, &vals, [&](const QString &name, QVariant *v) {
    if (name.compare(m_def.codeField, Qt::CaseInsensitive) == 0)
      *v = newCode;
    for (auto it = options.masterValues.constBegin(); it != options.masterValues.constEnd(); ++it)
      if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
        *v = it.value();
  });
  const QVariant newKey = writer.insert(*mt, cols, vals);

  // The values the header's lines refer to, old and new.
  auto masterMap = [&](const QString &field) {
    QHash<QString, QVariant> m;
    if (field.compare(m_def.codeField, Qt::CaseInsensitive) == 0)
      m.insert(keyOf(sourceCode), newCode);
    else if (field.compare(masterKey, Qt::CaseInsensitive) == 0)
      m.insert(keyOf(oldKey), newKey);
    return m;
  };
  // Per detail: the source rows' condition and, per field their children
  // refer to, the old value -> the new one.
  std::vector<QString> whereOf(m_details.size());
  std::vector<QHash<QString, QHash<QString, QVariant>>> mapsOf(m_details.size());
  for (int i = 0; i < int(m_details.size()); ++i) {
    const Detail &d = m_details[size_t(i)];
    bool wanted = options.details.isEmpty() || options.details.contains(d.def.name);
    // whereOf stays null for a detail that was not copied, which tells its children to skip as
    // well.
    if (d.parent >= 0 && whereOf[size_t(d.parent)].isNull())
      wanted = false; // its parent was not copied
    if (!wanted)
      continue;
    const TqyTable *t = schema.table(d.def.table);
    if (!t)
      throw TqyDbError(QStringLiteral("没有表格 %1。").arg(d.def.table));
    QString where;
    QHash<QString, QVariant> map;
    if (d.parent < 0) {
      where = QStringLiteral("%1 in (select %2 from %3 where %4=?)")
                  .arg(d.def.linkField, d.def.parentField, m_def.table, m_def.codeField);
      map = masterMap(d.def.parentField);
    } else {
      const Detail &p = m_details[size_t(d.parent)];
      where = QStringLiteral("%1 in (select %2 from %3 where %4)")
                  .arg(d.def.linkField, d.def.parentField, p.def.table, whereOf[size_t(d.parent)]);
      // Children look up their parent's map by the lower-cased parent field, which is how
      // childFields are recorded.
      map = mapsOf[size_t(d.parent)].value(d.def.parentField.toLower());
    }
    if (!d.def.where.isEmpty())
      where += QStringLiteral(" and (") + d.def.where + QLatin1Char(')');
    whereOf[size_t(i)] = where;
    QStringList childFields;
    for (int c : d.children)
      childFields << m_details[size_t(c)].def.parentField.toLower();
    // Every subquery chain ends in the header's code condition, so sourceCode is the only
    // parameter at any depth.
    const auto rows =
        read(QStringLiteral("select * from %1 where %2 order by %3").arg(d.def.table, where, d.def.orderBy), {sourceCode});
    for (int r = 0; r < rows->recordCount(); ++r) {
      auto parent = map.constFind(keyOf(rows->value(r, d.def.linkField)));
      if (parent == map.constEnd())
        continue; // not under a copied row
      QStringList rc;
      QVariantList rv;
      rowValues(*rows, r, *t, d.def.copyResets, &rc, &rv, [&](const QString &name, QVariant *v) {
        if (name.compare(d.def.linkField, Qt::CaseInsensitive) == 0)
          *v = *parent;
        else if (name.compare(d.def.codeField, Qt::CaseInsensitive) == 0)
          *v = newCode;
      });
      const QVariant key = writer.insert(*t, rc, rv);
      // For each field the children link by, records the source value and its copied value. The
      // copied value is the new automatic key when that field is this table's key, and the value
      // unchanged otherwise. For example, a line with id 7 inserted as 19 maps "7" to 19.
      for (const QString &f : childFields) {
        const QVariant now = f.compare(d.autoKey, Qt::CaseInsensitive) == 0 ? key : rows->value(r, f);
        mapsOf[size_t(i)][f].insert(keyOf(rows->value(r, f)), now);
      }
    }
  }
  if (!tx.commit(&err))
    throw TqyDbError(err);
  return masterKey.isEmpty() ? QVariant(newCode) : newKey;
}
