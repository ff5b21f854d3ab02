/*
 * Gives each test its own business database. The constructor copies the template databases and the
 * default ini into a temporary data root and builds a TfrmDM on it. It then opens either a SQLite
 * copy of the template or, when BREVIO_TEST_ENGINE is postgres, a new server database cloned from
 * a shared server template. reopen and openSecond connect to that same database again. The
 * destructor closes those extra connections and the data module, then drops the server database.
 */
#include "TqyTestDb.h"

#include "TqyDatabaseBuilder.h"
#include "TqyDialect.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <unistd.h>

namespace {
QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString templateFile() { return QStringLiteral(BREVIO_TEMPLATE_DIR "/Brevio.db"); }

bool openPg(const QString &conn, const QString &dbname, QString *error) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
  db.setHostName(TqyTestDb::pgHost());
  db.setPort(TqyTestDb::pgPort());
  db.setUserName(TqyTestDb::pgUser());
  db.setPassword(TqyTestDb::pgPassword());
  db.setDatabaseName(dbname);
  if (!db.open()) {
    *error = db.lastError().text();
    return false;
  }
  // The connection counts as opened only when the dialect's afterOpen step also succeeds; its
  // error text goes to *error.
  return TqyDialect::forKind(TqyDialect::PostgreSQL).afterOpen(db, error);
}
} // namespace

bool TqyTestDb::wantPostgres() { return env("BREVIO_TEST_ENGINE") == QLatin1String("postgres"); }
QString TqyTestDb::pgHost() { return env("BREVIO_TEST_PG_HOST"); }
// An unset, non-numeric or zero value makes toInt() return 0, so the port falls back to 5432;
// "5433" gives 5433.
int TqyTestDb::pgPort() { return env("BREVIO_TEST_PG_PORT").toInt() ? env("BREVIO_TEST_PG_PORT").toInt() : 5432; }
QString TqyTestDb::pgUser() { return env("BREVIO_TEST_PG_USER"); }
QString TqyTestDb::pgPassword() { return env("BREVIO_TEST_PG_PASSWORD"); }

TqyTestDb::TqyTestDb() {
  m_pg = wantPostgres();
  QDir root(m_dir.path());
  root.mkpath(QStringLiteral("Database"));
  for (const char *f : {"Brevio.db", "Links.db"})
    QFile::copy(QStringLiteral(BREVIO_TEMPLATE_DIR "/") + QLatin1String(f), root.filePath(QStringLiteral("Database/") + QLatin1String(f)));
  QFile::copy(QStringLiteral(BREVIO_BIN_DIR "/brevio.ini.default"), root.filePath(QStringLiteral("brevio.ini.default")));
  m_dm = std::make_unique<TfrmDM>(m_dir.path());
  // Fixtures fill large tables in single statements: no server statement
  // limit unless a test sets one.
  m_dm->ini().setText(QStringLiteral("Database/StatementTimeout"), QStringLiteral("0"));
  // If the profile store cannot be made, m_ok stays false and m_error holds the reason.
  if (!m_dm->ensureProfileStore(&m_error))
    return;
  if (m_pg) {
    m_ok = setupPg();
    return;
  }
  QFile::copy(templateFile(), root.filePath(QStringLiteral("Database/test.db")));
  // Owner read and write are set on the copy, which the test then opens and writes.
  QFile::setPermissions(root.filePath(QStringLiteral("Database/test.db")), QFile::ReadOwner | QFile::WriteOwner);
  m_ok = m_dm->openSqlite(sqliteFile(), &m_error);
}

bool TqyTestDb::setupPg() {
  if (pgHost().isEmpty()) {
    m_error = QStringLiteral("PostgreSQL test server not configured (BREVIO_TEST_PG_HOST is empty); run the tests with `make test`");
    return false;
  }
  QFile f(templateFile());
  if (!f.open(QIODevice::ReadOnly)) {
    m_error = QStringLiteral("template database missing: ") + templateFile();
    return false;
  }
  // The server template is named after the first 12 hex digits of the template file's SHA-1, so a
  // changed file gets a new server template and an unchanged one is reused.
  const QString hash = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex().left(12));
  const QString tpl = QStringLiteral("brevio_tpl_") + hash;
  static int counter = 0;
  // Process id, a per-process counter and six UUID characters keep names distinct across parallel
  // test programs and across fixtures in one program.
  m_pgName = QStringLiteral("brevio_t_%1_%2_%3").arg(getpid()).arg(++counter).arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
  const QString maint = QStringLiteral("maint-") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = false;
  {
    if (!openPg(maint, QStringLiteral("postgres"), &m_error)) {
      QSqlDatabase::removeDatabase(maint);
      return false;
    }
    QSqlDatabase m = QSqlDatabase::database(maint, false);
    QSqlQuery q(m);
    // One test program builds the server copy of the template; the others wait.
    q.exec(QStringLiteral("select pg_advisory_lock(71077)"));
    bool created = false;
    // created tells whether tpl was made just now; only then is it filled, first with the business
    // schema and then with the rows of the SQLite template.
    ok = TqyDatabaseBuilder::createServerDatabase(m, tpl, &created, &m_error);
    if (ok && created) {
      const QString tconn = maint + QStringLiteral("-tpl");
      const QString sconn = maint + QStringLiteral("-src");
      {
        ok = openPg(tconn, tpl, &m_error);
        QSqlDatabase t = QSqlDatabase::database(tconn, false);
        QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sconn);
        s.setDatabaseName(templateFile());
        ok = ok && s.open() && TqyDatabaseBuilder::createSchema(t, TqySchema::business(), &m_error) &&
             TqyDatabaseBuilder::copyDatabase(s, t, TqySchema::business(), nullptr, &m_error);
        t.close();
        s.close();
      }
      QSqlDatabase::removeDatabase(tconn);
      QSqlDatabase::removeDatabase(sconn);
      // A half-filled template is dropped, so the next run builds it again rather than cloning it.
      if (!ok)
        QSqlQuery(m).exec(QStringLiteral("drop database if exists %1").arg(tpl));
    }
    // PostgreSQL refuses to clone a template while other sessions use it, which is why the
    // template connections were removed first.
    if (ok && !q.exec(QStringLiteral("create database %1 template %2").arg(m_pgName, tpl))) {
      m_error = q.lastError().text();
      ok = false;
    }
    q.exec(QStringLiteral("select pg_advisory_unlock(71077)"));
    q.finish();
    m.close();
  }
  QSqlDatabase::removeDatabase(maint);
  if (!ok)
    return false;
  return m_dm->openPostgres(QStringLiteral("%1:%2").arg(pgHost()).arg(pgPort()), m_pgName, pgUser(), pgPassword(), &m_error);
}

bool TqyTestDb::reopen() {
  if (m_pg)
    return m_dm->openPostgres(QStringLiteral("%1:%2").arg(pgHost()).arg(pgPort()), m_pgName, pgUser(), pgPassword(), &m_error);
  return m_dm->openSqlite(sqliteFile(), &m_error);
}

QSqlDatabase TqyTestDb::openSecond(const QString &name) {
  // The name is recorded before opening, so the destructor removes it even when opening fails.
  m_second << name;
  if (m_pg) {
    QString e;
    // A failed open is not reported; the returned handle is simply not open.
    openPg(name, m_pgName, &e);
    return QSqlDatabase::database(name, false);
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  // The second connection waits up to 10000 ms for locks held by the first, rather than failing at
  // once.
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  db.setDatabaseName(QDir(m_dir.path()).filePath(QStringLiteral("Database/test.db")));
  db.open();
  QString e;
  TqyDialect::forKind(TqyDialect::SQLite).afterOpen(db, &e);
  return db;
}

TqyTestDb::~TqyTestDb() {
  for (const QString &n : m_second) {
    { QSqlDatabase::database(n, false).close(); }
    QSqlDatabase::removeDatabase(n);
  }
  if (m_dm)
    m_dm->closeDatabase();
  m_dm.reset();
  // m_pgName is set before the server database is created, so "if exists" covers a failed setup;
  // "with (force)" ends sessions still connected.
  if (m_pg && !m_pgName.isEmpty()) {
    const QString maint = QStringLiteral("drop-") + QUuid::createUuid().toString(QUuid::Id128);
    QString e;
    {
      if (openPg(maint, QStringLiteral("postgres"), &e))
        QSqlQuery(QSqlDatabase::database(maint, false)).exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgName));
      QSqlDatabase::database(maint, false).close();
    }
    QSqlDatabase::removeDatabase(maint);
  }
}
