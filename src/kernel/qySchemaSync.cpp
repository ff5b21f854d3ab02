/*
 * Compares a database with the schema and brings it in line, and fills tables from a template
 * database. Tables and columns are matched without regard to case, and qySyncSchema makes its
 * additions in one transaction. Template rows are read over a separate read-only SQLite connection
 * that qyWithTemplate opens for each call, and are converted to the program's types. They are then
 * written on the shared connection, either replacing the whole table or adding only rows whose key
 * text is missing. qyUpgradeDatabase runs the sync and the fill of each newly created table inside
 * one outer transaction.
 */
#include "qySchemaSync.h"

#include "TfrmDM.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

namespace {
// The table names of `db`, by lower-case name.
QHash<QString, QString> tablesOf(QSqlDatabase &db) {
  // Keys are lower-cased so a schema name matches the table however the database spells it; the
  // value keeps the database's spelling for later queries.
  QHash<QString, QString> r;
  for (const QString &n : TqyDialect::forDatabase(db).existingTables(db))
    r.insert(n.toLower(), n);
  return r;
}

QSet<QString> columnsOf(QSqlDatabase &db, const QString &table) {
  QSet<QString> r;
  const QSqlRecord rec = db.record(table);
  for (int i = 0; i < rec.count(); ++i)
    r.insert(rec.fieldName(i).toLower());
  return r;
}

// A not-null column needs a default so that existing rows can take it: 0 for Int and Real, the
// dialect's false for Bool, and empty text for Text and Memo. Other types get no not-null clause.
// Example: a not-null Int column Qty on T gives "alter table T add column Qty <type> not null
// default 0".
QString addColumnSql(const TqyDialect &d, const TqyTable &t, const TqyColumn &c) {
  QString sql = QStringLiteral("alter table %1 add column %2 %3").arg(t.name, c.name, d.columnType(c.type));
  if (c.notNull) {
    switch (c.type) {
    case TqyFieldType::Int:
    case TqyFieldType::Real:
      sql += QStringLiteral(" not null default 0");
      break;
    case TqyFieldType::Bool:
      sql += QStringLiteral(" not null default ") + d.boolLiteral(false);
      break;
    case TqyFieldType::Text:
    case TqyFieldType::Memo:
      sql += QStringLiteral(" not null default ''");
      break;
    default:
      break;
    }
  }
  return sql;
}

bool run(QSqlDatabase &db, const QString &sql, QString *error) {
  QSqlQuery q(db);
  if (q.exec(sql))
    return true;
  if (error)
    *error = QStringLiteral("%1\n%2").arg(q.lastError().text(), sql);
  return false;
}

QVector<TqyFieldType> typesOf(const TqyTable &t) {
  QVector<TqyFieldType> r;
  for (const TqyColumn &c : t.columns)
    r << c.type;
  return r;
}

const TqyTable &schemaTable(const QString &table) {
  const TqyTable *t = TqySchema::business().table(table);
  if (!t)
    throw TqyDbError(QStringLiteral("没有数据表 %1。").arg(table));
  return *t;
}

// Each value is turned into text through the SQLite dialect and the parts are joined with the
// control character 0x1f, so keys from the template and from the shared connection compare as
// plain strings; a null gives an empty part.
QString keyText(const QVariantList &values) {
  QStringList parts;
  for (const QVariant &v : values)
    parts << (v.isNull() ? QString() : TqyDialect::forKind(TqyDialect::SQLite).toDb(v).toString());
  return parts.join(QChar(0x1f));
}
} // namespace

QStringList qySchemaMissing(QSqlDatabase &db, const TqySchema &schema) {
  QStringList missing;
  const QHash<QString, QString> tables = tablesOf(db);
  for (const TqyTable &t : schema.tables()) {
    const QString have = tables.value(t.name.toLower());
    if (have.isEmpty()) {
      missing << t.name;
      continue;
    }
    const QSet<QString> cols = columnsOf(db, have);
    for (const TqyColumn &c : t.columns)
      if (!cols.contains(c.name.toLower()))
        missing << t.name + QLatin1Char('.') + c.name;
  }
  return missing;
}

bool qySyncSchema(QSqlDatabase &db, const TqySchema &schema, QStringList *added, QString *error) {
  const TqyDialect &d = TqyDialect::forDatabase(db);
  const QHash<QString, QString> tables = tablesOf(db);
  TqyTransaction tx(db);
  if (!tx.begin(error))
    return false;
  QStringList done;
  for (const TqyTable &t : schema.tables()) {
    const QString have = tables.value(t.name.toLower());
    if (have.isEmpty()) {
      // A created table is recorded by its bare name, and qyUpgradeDatabase relies on the missing
      // dot to tell whole tables from columns.
      for (const QString &sql : d.createTable(t))
        if (!run(db, sql, error))
          return false;
      done << t.name;
      continue;
    }
    const QSet<QString> cols = columnsOf(db, have);
    for (const TqyColumn &c : t.columns) {
      if (cols.contains(c.name.toLower()))
        continue;
      // A key column is not added to an existing table; the whole sync stops with an error
      // instead.
      if (c.type == TqyFieldType::AutoKey || t.primaryKey.contains(c.name)) {
        if (error)
          *error = QStringLiteral("数据表 %1 缺少关键字段 %2，无法自动补充。").arg(t.name, c.name);
        return false;
      }
      if (!run(db, addColumnSql(d, t, c), error))
        return false;
      done << t.name + QLatin1Char('.') + c.name;
    }
    // Indexes that the table lacks (the statements after "create table").
    const QStringList ddl = d.createTable(t);
    // Statements after the first are index statements: "create unique index IX on T(a)" becomes
    // "create unique index if not exists IX on T(a)", so indexes that already exist are skipped
    // rather than failing.
    for (int i = 1; i < ddl.size(); ++i) {
      QString sql = ddl[i];
      sql.replace(QStringLiteral(" index "), QStringLiteral(" index if not exists "));
      if (!run(db, sql, error))
        return false;
    }
  }
  if (!tx.commit(error))
    return false;
  if (added)
    *added = done;
  return true;
}

// Each call gets a uniquely named connection. Remove's destructor unregisters it on every exit,
// including a throw, and db is reset before each exit so that no open handle is left when it is
// removed.
void qyWithTemplate(const std::function<void(QSqlDatabase &)> &fn) {
  TfrmDM *dm = TfrmDM::instance();
  const QString path = dm ? dm->templatePath() : QString();
  if (path.isEmpty() || !QFileInfo(path).isFile())
    throw TqyDbError(QStringLiteral("找不到模板数据库：%1").arg(path));
  const QString name = QStringLiteral("template-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  struct Remove {
    QString name;
    ~Remove() { QSqlDatabase::removeDatabase(name); }
  } remove{name};
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  // The template never changes while the program runs.
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
  // A file URI with mode=ro and immutable=1 makes SQLite open the file read-only and treat it as
  // unchanging; full encoding keeps spaces and similar characters intact in the URI.
  db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                     QStringLiteral("?mode=ro&immutable=1"));
  if (!db.open()) {
    const QString e = db.lastError().text();
    db = QSqlDatabase();
    throw TqyDbError(QStringLiteral("无法打开模板数据库：%1\n%2").arg(path, e));
  }
  try {
    fn(db);
  } catch (...) {
    db.close();
    db = QSqlDatabase();
    throw;
  }
  db.close();
  db = QSqlDatabase();
}

// Columns are selected in the schema's order, so value i converts with types[i] through the
// template dialect's fromDb; rows come ordered by the primary key.
QList<QVariantList> qyTemplateRows(const QString &table) {
  const TqyTable &t = schemaTable(table);
  const QVector<TqyFieldType> types = typesOf(t);
  QList<QVariantList> rows;
  qyWithTemplate([&](QSqlDatabase &db) {
    const TqyDialect &d = TqyDialect::forDatabase(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select %1 from %2 order by %3")
                    .arg(t.columnNames().join(QLatin1Char(',')), t.name, t.primaryKey.join(QLatin1Char(',')))))
      throw TqyDbError(QStringLiteral("模板数据库：%1").arg(q.lastError().text()));
    while (q.next()) {
      QVariantList row;
      for (int i = 0; i < types.size(); ++i)
        row << d.fromDb(q.value(i), types[i]);
      rows << row;
    }
  });
  return rows;
}

namespace {
// One prepared insert is reused for every row. When withAutoKey is false, the automatic key column
// is left out so the database assigns it. idx maps each placeholder to its position in the row.
// The first row that fails throws, naming the table.
void insertRows(const TqyTable &t, const QList<QVariantList> &rows, bool withAutoKey) {
  const QString autoKey = t.autoKey();
  QStringList cols;
  QList<int> idx;
  for (int i = 0; i < t.columns.size(); ++i)
    if (withAutoKey || t.columns[i].name != autoKey) {
      cols << t.columns[i].name;
      idx << i;
    }
  const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(t.name, cols.join(QLatin1Char(',')),
                               QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
  const TqyDialect &d = TqyDialect::forDatabase(TfrmDM::connection());
  QSqlQuery q(TfrmDM::connection());
  if (!q.prepare(sql))
    throw TqyDbError(q.lastError().text());
  for (const QVariantList &row : rows) {
    for (int i : idx)
      q.addBindValue(d.toDb(row.value(i), t.columns[i].type));
    if (!q.exec())
      throw TqyDbError(QStringLiteral("%1: %2").arg(t.name, q.lastError().text()));
  }
}
} // namespace

void qyReplaceFromTemplate(const QString &table) {
  const TqyTable &t = schemaTable(table);
  // The template is read before the transaction begins. Then every row is deleted, the template
  // rows are inserted with their keys, and the dialect's auto-key reset statements run, all
  // committed together.
  const QList<QVariantList> rows = qyTemplateRows(table);
  TqyTransaction tx;
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);
  TqyQuery del;
  del.execOrThrow(QStringLiteral("delete from %1").arg(t.name));
  insertRows(t, rows, true);
  for (const QString &sql : TqyDialect::forDatabase(TfrmDM::connection()).resetAutoKeys(t)) {
    TqyQuery q;
    q.execOrThrow(sql);
  }
  if (!tx.commit(&err))
    throw TqyDbError(err);
}

int qyAddMissingFromTemplate(const QString &table, const QStringList &keyColumns) {
  const TqyTable &t = schemaTable(table);
  QList<int> keyIdx;
  for (const QString &k : keyColumns) {
    const int i = t.columnIndex(k);
    if (i < 0)
      throw TqyDbError(QStringLiteral("数据表 %1 没有字段 %2。").arg(table, k));
    keyIdx << i;
  }
  const QList<QVariantList> rows = qyTemplateRows(table);
  TqyTransaction tx;
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);
  QSet<QString> have;
  {
    QStringList cols;
    for (int i : keyIdx)
      cols << t.columns[i].name;
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select %1 from %2").arg(cols.join(QLatin1Char(',')), t.name));
    while (q.next()) {
      QVariantList key;
      // Existing key values are converted with each column's type so they produce the same key
      // text as the template values.
      for (int c = 0; c < keyIdx.size(); ++c)
        key << TqyDialect::forDatabase(TfrmDM::connection()).fromDb(q.value(c), t.columns[keyIdx[c]].type);
      have.insert(keyText(key));
    }
  }
  QList<QVariantList> add;
  for (const QVariantList &row : rows) {
    QVariantList key;
    for (int i : keyIdx)
      key << row.value(i);
    const QString k = keyText(key);
    // Each added key joins the set, so a key repeated in the template is added only once. Example
    // with key GridID: the table has 1 and 2 and the template has 1, 2, 3, 3; one row with 3 is
    // added and 1 is returned.
    if (!have.contains(k)) {
      have.insert(k);
      add << row;
    }
  }
  insertRows(t, add, false);
  if (!tx.commit(&err))
    throw TqyDbError(err);
  return int(add.size());
}

void qyUpgradeDatabase(QStringList *added) {
  TqyTransaction tx;
  QString error;
  if (!tx.begin(&error))
    throw TqyDbError(error);
  QSqlDatabase db = TfrmDM::connection();
  QStringList done;
  if (!qySyncSchema(db, TqySchema::business(), &done, &error))
    throw TqyDbError(error);
  // Only entries without a dot, which are the tables just created, get their template rows; added
  // columns such as "SysLog.LogODept" do not.
  for (const QString &a : done)
    if (!a.contains(QLatin1Char('.')))
      qyReplaceFromTemplate(a);
  if (!tx.commit(&error))
    throw TqyDbError(error);
  if (added)
    *added = done;
}
