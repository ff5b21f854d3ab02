#pragma once
// A fresh business database for one test, on the engine the test run asks
// for (BREVIO_TEST_ENGINE=sqlite or postgres, set by CTest):
//
//   TqyTestDb db;              // data root in a temporary folder, database open
//   QVERIFY(db.ok());
//   ... frmDM->... / TqyQuery ...
//
// SQLite: a copy of the template Database/Brevio.db. PostgreSQL: a new
// database cloned from a server copy of the same template (made once per
// template). The database is dropped when the object goes.

#include "TfrmDM.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

class TqyTestDb {
public:
  TqyTestDb();
  ~TqyTestDb();
  bool ok() const { return m_ok; }
  QString error() const { return m_error; }
  bool isPostgres() const { return m_pg; }
  QString engine() const { return m_pg ? QStringLiteral("postgres") : QStringLiteral("sqlite"); }
  TfrmDM *dm() const { return m_dm.get(); }
  QString root() const { return m_dir.path(); }

  // A second connection to the same database (another desk), named `name`.
  QSqlDatabase openSecond(const QString &name);
  // Opens the test database on the shared connection again (after a test
  // closed or changed it).
  bool reopen();

  // Server settings of the test run (PostgreSQL only).
  static QString pgHost();
  static int pgPort();
  static QString pgUser();
  static QString pgPassword();
  static bool wantPostgres();
  QString pgDatabase() const { return m_pgName; }
  QString sqliteFile() const { return QStringLiteral("test.db"); }

private:
  bool setupPg();
  QTemporaryDir m_dir;
  std::unique_ptr<TfrmDM> m_dm;
  bool m_ok = false, m_pg = false;
  QString m_error, m_pgName;
  QStringList m_second;
};
