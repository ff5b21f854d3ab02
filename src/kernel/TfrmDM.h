#pragma once
// The data module: the one shared business connection `conBrevio`, the
// connection state, the current operator, the profile store and the data sets
// that every report can use ("企业资料", "操作员资料").

#include "TqyDialect.h"
#include "TqyIni.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class TqyDataSet;

// A connection profile (a row of `Links`).
struct TqyProfile {
  QString code, name, protectHash, mode, server, database, user, operators;
  QString sslMode; // server profiles: "prefer" when empty
  int kind() const; // 1 SQLite, 2 PostgreSQL, 0 unknown mode
  // Key of the server password in the keyring: user@host:port/database, so
  // that a password never follows a profile to another server.
  QString keyringKey() const;
};

// The logged-in operator.
struct TqyOperator {
  QString OperatorName, OperatorCode, OperatorDept, RoleCode;
  QDateTime BusinessDate;
};

class TfrmDM : public QObject {
  Q_OBJECT
public:
  // `dataRoot` holds Links.dll, brevio.ini, Database/ and Images/.
  explicit TfrmDM(const QString &dataRoot, QObject *parent = nullptr);
  ~TfrmDM() override;

  static TfrmDM *instance();
  // The shared business connection (invalid before a database is opened).
  static QSqlDatabase connection();
  static QString connectionName() { return QStringLiteral("conBrevio"); }

  // The folder where this installation keeps its data: the program's folder
  // when it is writable, else the user's data folder, seeded from the
  // installed share folder.
  static QString defaultDataRoot();
  // The folder holding the shipped templates (Database/Brevio.db, Images,
  // the user guide): the program's folder in a build, <prefix>/share/brevio
  // once installed.
  static QString shareRoot();

  QString dataRoot() const { return m_root; }
  QString databaseFolder() const;
  QString templatePath() const; // Database/Brevio.db
  QString linksPath() const;    // Links.dll
  TqyIni &ini() { return m_ini; }
  const TqyDialect &dialect() const;

  // Connection state.
  int DBKind = 0;   // 1 SQLite, 2 PostgreSQL, 0 before the first login
  QString DataPath; // the database path shown in the status bar
  QString AppTitle;
  QString LastUser;
  TqyOperator op;

  // --- profile store --------------------------------------------------------
  // Creates Links.dll when missing: the identity row, the styles and one local
  // profile on a fresh copy of the template database.
  bool ensureProfileStore(QString *error);
  // A short-lived connection to the profile store; closed when `fn` returns.
  bool withProfileStore(const std::function<bool(QSqlDatabase &)> &fn, QString *error = nullptr);
  QList<TqyProfile> profiles(QString *error = nullptr);
  bool profile(const QString &code, TqyProfile *p, QString *error = nullptr);
  // Reads the identity row: sets AppTitle and LastUser.
  bool loadApps(QString *error = nullptr);
  static QString composeTitle(const QString &name, const QString &suffix, const QString &version, const QString &date);

  // --- opening the business database -----------------------------------------
  // Local file: only the file name counts; it is looked for in Database/.
  bool openSqlite(const QString &fileName, QString *error);
  // Server: host or host:port, database, user, password, libpq sslmode
  // (disable, allow, prefer, require, verify-ca, verify-full).
  bool openPostgres(const QString &server, const QString &database, const QString &user, const QString &password,
                    QString *error, const QString &sslMode = QString());
  // Opens the shared connection again with the same settings (after the
  // server connection was lost). False with the reason when it cannot.
  bool reconnect(QString *error);
  static QStringList sslModes();
  // How long a statement waits for another desk's lock (SQLite busy timeout,
  // PostgreSQL lock_timeout), in milliseconds (Database/BusyTimeout).
  int busyTimeoutMs() const;
  // How long a statement may run on the server (statement_timeout; 0 no
  // limit): Database/StatementTimeout, the busy timeout when not set.
  int statementTimeoutMs() const;
  // Opens the profile `code` as the login does: sets DBKind, writes LastUser,
  // opens the database. `password` is the server password (not stored).
  bool openProfile(const QString &code, const QString &typedUser, const QString &password, QString *error);
  void closeDatabase();
  bool isOpen() const;

  // Runs `fn` on a private connection to the database of profile `p`
  // (`password`: the server password); nothing else changes. False when the
  // database cannot be opened or `fn` returns false.
  bool withDatabase(const TqyProfile &p, const QString &password, const std::function<bool(QSqlDatabase &)> &fn,
                    QString *error) const;

  // Tests a profile's settings on a private connection (nothing changes).
  bool testSqlite(const QString &fileName, QString *error) const;
  bool testPostgres(const QString &server, const QString &database, const QString &user, const QString &password,
                    QString *error, const QString &sslMode = QString()) const;

  // The full path of a local database file name, or empty (with *error) when
  // the name is not a plain file name, names a template (Brevio.db,
  // Links.db) or resolves to a file on a network share.
  QString localDatabasePath(const QString &fileName, QString *error) const;
  static QString postgresDataPath(const QString &server, const QString &database);
  // Tests: decides which paths count as network shares (nullptr: the file system's type).
  static void setNetworkShareProbe(std::function<bool(const QString &)> probe);
  static bool splitServer(const QString &server, QString *host, int *port);

  // Data sets offered to every report.
  TqyDataSet *company() const { return m_company; }   // "企业资料"
  TqyDataSet *operatorData() const { return m_operator; } // "操作员资料"
  bool reloadCompany(QString *error = nullptr);

Q_SIGNALS:
  void databaseOpened();
  void databaseClosed();

private:
  bool finishOpen(QSqlDatabase &db, QString *error);
  bool openLocalOn(const QString &connName, const QString &path, QString *error) const;
  bool openServerOn(const QString &connName, const QString &server, const QString &database, const QString &user,
                    const QString &password, QString *error, const QString &sslMode = QString()) const;

  QString m_root;
  TqyIni m_ini;
  TqyDataSet *m_company;
  TqyDataSet *m_operator;
};

// The data module of the running program.
#define frmDM (TfrmDM::instance())
