/*
 * Builds and fills databases through TqyDialect, so every statement and value fits the engine in
 * use. run executes one statement and reports the driver error together with the start of the SQL.
 * BatchInserter collects converted values and writes them as multi-row prepared inserts.
 * createSchema, loadSeeds and copyDatabase each work inside a TqyTransaction and return false at
 * the first failure, before commit. rowCounts and createServerDatabase run single queries without
 * a transaction.
 */
#include "TqyDatabaseBuilder.h"

#include "TqyCsv.h"
#include "TqyDialect.h"
#include "TqyTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
bool run(QSqlDatabase &db, const QString &sql, QString *error) {
  QSqlQuery q(db);
  if (q.exec(sql))
    return true;
  if (error)
    *error = QStringLiteral("%1\n%2").arg(q.lastError().text(), sql.left(300));
  return false;
}

// Inserts rows in batches of multi-row statements.
class BatchInserter {
public:
  BatchInserter(QSqlDatabase &db, const TqyTable &t, const QStringList &cols, const QVector<TqyFieldType> &types)
      : m_db(db), m_dialect(TqyDialect::forDatabase(db)), m_table(t), m_cols(cols), m_types(types) {
    // Rows per statement keep the bound values near 30000, capped at 200 rows and never below 1.
    // With 12 columns, 30000/12 = 2500, capped to 200; with 400 columns, 75 rows (30000 values).
    m_batch = qMax(1, qMin(200, 30000 / qMax(1, int(cols.size()))));
  }
  bool add(const QVector<QVariant> &row, QString *error) {
    // Values are converted in column order, so a row must have exactly as many entries as there
    // are types.
    for (int i = 0; i < row.size(); ++i)
      m_pending << m_dialect.toDb(row[i], m_types[i]);
    ++m_rows;
    // Only a full batch is written here; the caller must call flush after the last add, or the
    // remaining rows are never inserted.
    return m_rows >= m_batch ? flush(error) : true;
  }
  bool flush(QString *error) {
    if (m_rows == 0)
      return true;
    // With 3 columns and 2 pending rows the text becomes "insert into T (a,b,c) values
    // (?,?,?),(?,?,?)".
    QString one = QLatin1Char('(') + QStringList(m_cols.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QString sql = QStringLiteral("insert into %1 (%2) values ").arg(m_table.name, m_cols.join(QLatin1Char(',')));
    sql += QStringList(m_rows, one).join(QLatin1Char(','));
    QSqlQuery q(m_db);
    bool ok = q.prepare(sql);
    if (ok) {
      for (const QVariant &v : m_pending)
        q.addBindValue(v);
      ok = q.exec();
    }
    if (!ok && error)
      *error = QStringLiteral("%1: %2").arg(m_table.name, q.lastError().text());
    // Pending values are cleared even after a failure, so a failed batch is dropped rather than
    // retried.
    m_pending.clear();
    m_rows = 0;
    return ok;
  }

private:
  QSqlDatabase &m_db;
  // Only references are kept, so the database, dialect and table must outlive the inserter.
  const TqyDialect &m_dialect;
  const TqyTable &m_table;
  QStringList m_cols;
  QVector<TqyFieldType> m_types;
  QVariantList m_pending;
  int m_rows = 0;
  int m_batch = 1;
};
} // namespace

bool TqyDatabaseBuilder::createSchema(QSqlDatabase &db, const TqySchema &schema, QString *error) {
  const TqyDialect &d = TqyDialect::forDatabase(db);
  TqyTransaction tx(db);
  if (!tx.begin(error))
    return false;
  for (const QString &sql : d.createSchema(schema))
    if (!run(db, sql, error))
      return false;
  return tx.commit(error);
}

bool TqyDatabaseBuilder::loadSeeds(QSqlDatabase &db, const TqySchema &schema, const QString &seedDir,
                                   const QString &baseDir, QMap<QString, int> *counts, QString *error) {
  QDir dir(seedDir);
  // Files are taken in name order, so the parts of one table load one after another, all in one
  // transaction.
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
  TqyTransaction tx(db);
  if (!tx.begin(error))
    return false;
  for (const QFileInfo &fi : files) {
    // The table name is the text before the first dot: "TQuos.2.csv" and "TQuos.csv" both load
    // into TQuos.
    const QString tableName = fi.fileName().section(QLatin1Char('.'), 0, 0);
    const TqyTable *t = schema.table(tableName);
    auto fail = [&](const QString &msg) {
      if (error)
        *error = QStringLiteral("%1: %2").arg(fi.fileName(), msg);
      return false;
    };
    if (!t)
      return fail(QStringLiteral("no table %1").arg(tableName));
    QFile f(fi.filePath());
    if (!f.open(QIODevice::ReadOnly))
      return fail(QStringLiteral("cannot read"));
    const QList<TqyCsv::Row> rows = TqyCsv::parse(QString::fromUtf8(f.readAll()));
    if (rows.isEmpty())
      continue;
    QStringList cols;
    QVector<TqyFieldType> types;
    // The header maps each trimmed name to a schema column; the insert uses the schema's column
    // name.
    for (const QVariant &h : rows.first()) {
      const TqyColumn *c = t->column(h.toString().trimmed());
      if (!c)
        return fail(QStringLiteral("no column %1").arg(h.toString()));
      cols << c->name;
      types << c->type;
    }
    BatchInserter ins(db, *t, cols, types);
    for (int r = 1; r < rows.size(); ++r) {
      const TqyCsv::Row &row = rows[r];
      // The parser returns a blank line as a single null field.
      if (row.size() == 1 && row[0].isNull())
        continue; // blank line
      if (row.size() != cols.size())
        return fail(QStringLiteral("row %1 has %2 fields, the header %3").arg(r + 1).arg(row.size()).arg(cols.size()));
      QVector<QVariant> vals(cols.size());
      for (int c = 0; c < cols.size(); ++c) {
        QVariant v = row[c];
        // "@file:" is 6 characters long; the rest is a path relative to baseDir, and the file's
        // bytes are bound as the value.
        if (types[c] == TqyFieldType::Blob && v.toString().startsWith(QLatin1String("@file:"))) {
          QFile bf(QDir(baseDir).filePath(v.toString().mid(6)));
          if (!bf.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("row %1: cannot read %2").arg(r + 1).arg(bf.fileName()));
          v = bf.readAll();
        }
        vals[c] = v;
      }
      if (!ins.add(vals, error))
        return false;
      if (counts)
        (*counts)[t->name]++;
    }
    if (!ins.flush(error))
      return false;
  }
  const TqyDialect &d = TqyDialect::forDatabase(db);
  // Automatic keys are reset for every table of the schema, including tables that had no seed
  // file.
  for (const TqyTable &t : schema.tables())
    for (const QString &sql : d.resetAutoKeys(t))
      if (!run(db, sql, error))
        return false;
  return tx.commit(error);
}

bool TqyDatabaseBuilder::copyDatabase(QSqlDatabase &src, QSqlDatabase &dst, const TqySchema &schema,
                                      QMap<QString, int> *counts, QString *error, const Progress &progress) {
  const TqyDialect &sd = TqyDialect::forDatabase(src);
  const TqyDialect &dd = TqyDialect::forDatabase(dst);
  // Every table as of one moment, whatever other desks write meanwhile.
  if (!sd.beginSnapshot(src, error))
    return false;
  // The guard ends the source snapshot on every return after beginSnapshot succeeded, whether the
  // copy commits or fails.
  struct EndSnapshot {
    const TqyDialect &d;
    QSqlDatabase &db;
    ~EndSnapshot() { d.endSnapshot(db); }
  } endSnapshot{sd, src};
  TqyTransaction tx(dst);
  if (!tx.begin(error))
    return false;
  // Every target table is emptied before any insert, so no table keeps old rows beside copied
  // ones.
  for (const TqyTable &t : schema.tables())
    if (!run(dst, QStringLiteral("delete from %1").arg(t.name), error))
      return false;
  for (const TqyTable &t : schema.tables()) {
    QStringList cols = t.columnNames();
    QVector<TqyFieldType> types;
    for (const TqyColumn &c : t.columns)
      types << c.type;
    QSqlQuery q(src);
    q.setForwardOnly(true);
    // Rows are read forward-only in primary-key order, so they are inserted in key order.
    if (!q.exec(QStringLiteral("select %1 from %2 order by %3")
                    .arg(cols.join(QLatin1Char(',')), t.name, t.primaryKey.join(QLatin1Char(','))))) {
      if (error)
        *error = QStringLiteral("%1: %2").arg(t.name, q.lastError().text());
      return false;
    }
    BatchInserter ins(dst, t, cols, types);
    int n = 0;
    while (q.next()) {
      QVector<QVariant> row(cols.size());
      for (int i = 0; i < cols.size(); ++i)
        row[i] = sd.fromDb(q.value(i), types[i]);
      if (!ins.add(row, error))
        return false;
      ++n;
    }
    if (!ins.flush(error))
      return false;
    // Keys are reset right after each table's rows, so the copied key values are kept and new keys
    // continue after the highest one.
    for (const QString &sql : dd.resetAutoKeys(t))
      if (!run(dst, sql, error))
        return false;
    if (counts)
      counts->insert(t.name, n);
    if (progress)
      progress(t.name, n);
  }
  return tx.commit(error);
}

QMap<QString, int> TqyDatabaseBuilder::rowCounts(QSqlDatabase &db, const TqySchema &schema, QString *error) {
  QMap<QString, int> r;
  for (const TqyTable &t : schema.tables()) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(t.name))) {
      if (error)
        *error = QStringLiteral("%1: %2").arg(t.name, q.lastError().text());
      // A table that cannot be read gets -1, and the loop goes on; *error keeps only the last
      // failure's message.
      r.insert(t.name, -1);
      continue;
    }
    // A query that returns no row counts as 0.
    r.insert(t.name, q.next() ? q.value(0).toInt() : 0);
  }
  return r;
}

bool TqyDatabaseBuilder::createServerDatabase(QSqlDatabase &maintenance, const QString &name, bool *created,
                                              QString *error) {
  if (created)
    *created = false;
  // The name is pasted unquoted into "create database", so only identifier characters are
  // accepted.
  static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!ok.match(name).hasMatch()) {
    if (error)
      *error = QStringLiteral("数据库名称只能包含字母、数字和下划线：%1").arg(name);
    return false;
  }
  QSqlQuery q(maintenance);
  q.prepare(QStringLiteral("select 1 from pg_database where datname=?"));
  // PostgreSQL folds unquoted identifiers to lower case, so the lower-case form is what
  // pg_database holds.
  q.addBindValue(name.toLower());
  if (!q.exec()) {
    if (error)
      *error = q.lastError().text();
    return false;
  }
  // An existing database is a success with *created left false.
  if (q.next())
    return true;
  if (!run(maintenance, QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(name), error))
    return false;
  if (created)
    *created = true;
  return true;
}
