/*
 * Owns the working database connection, registered under connectionName(): either a SQLite file
 * inside Database/ or a PostgreSQL server. Alongside it, the Links.dll SQLite store holds the
 * connection profiles and the Apps row. ensureProfileStore builds the store from the templates,
 * and profile/profiles read it. openProfile picks a profile, records the typed user and hands over
 * to openSqlite or openPostgres. Each of these closes the current connection, opens a new one
 * through openLocalOn or openServerOn, and only on success sets DBKind and DataPath and emits
 * databaseOpened. Store sessions, tests and withDatabase each use a throw-away connection with a
 * UUID name that is removed afterwards.
 */
#include "TfrmDM.h"

#include "TqyDataSet.h"
#include "TqyQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <sys/statfs.h>

namespace {
// Written by each constructor and cleared only by the destructor of that same object. The
// reconnect handler reaches the working connection through it.
TfrmDM *g_dm = nullptr;
// When set, it replaces the statfs check completely.
std::function<bool(const QString &)> g_shareProbe;

// File systems on which several desks would share one local file.
bool onNetworkShare(const QString &path) {
  if (g_shareProbe)
    return g_shareProbe(path);
  struct statfs s;
  // A failed statfs counts as "not a share", so the open goes ahead and succeeds or fails on its
  // own.
  if (statfs(QFile::encodeName(path).constData(), &s) != 0)
    return false;
  switch (static_cast<unsigned long>(s.f_type)) {
  case 0x6969UL:     // NFS
  case 0x517BUL:     // SMB
  case 0xFF534D42UL: // CIFS
  case 0xFE534D42UL: // SMB2
  case 0x65735546UL: // FUSE (sshfs and the like)
  case 0x564c:       // NCP
  case 0x73757245UL: // Coda
  case 0x5346414fUL: // AFS
    return true;
  default:
    return false;
  }
}

// Copies recursively, but never overwrites a file that already exists at the destination, so a
// second run only fills gaps. Copy failures are ignored.
void copyTree(const QString &from, const QString &to) {
  QDir src(from);
  QDir().mkpath(to);
  for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    QString dst = QDir(to).filePath(fi.fileName());
    if (fi.isDir())
      copyTree(fi.filePath(), dst);
    else if (!QFile::exists(dst))
      QFile::copy(fi.filePath(), dst);
  }
}
} // namespace

// Worked example: user " sa ", server "DB1:6543", database "acc" gives "sa@db1:6543/acc". If
// splitServer rejects the server, as with "db:abc", the whole trimmed text becomes the host and
// the port stays 5432, giving "sa@db:abc:5432/acc".
QString TqyProfile::keyringKey() const {
  QString host;
  int port = 5432;
  if (!TfrmDM::splitServer(server, &host, &port))
    host = server.trimmed();
  return QStringLiteral("%1@%2:%3/%4").arg(user.trimmed(), host.toLower()).arg(port).arg(database.trimmed());
}

void TfrmDM::setNetworkShareProbe(std::function<bool(const QString &)> probe) { g_shareProbe = std::move(probe); }

int TqyProfile::kind() const {
  // The comparison is exact and case-sensitive. Any other mode text, including "sqlite", gives 0.
  if (mode == QLatin1String("SQLite"))
    return TqyDialect::SQLite;
  if (mode == QLatin1String("PostgreSQL"))
    return TqyDialect::PostgreSQL;
  return 0;
}

TfrmDM::TfrmDM(const QString &dataRoot, QObject *parent)
    : QObject(parent), m_root(QDir(dataRoot).absolutePath()), m_ini(m_root),
      m_company(new TqyDataSet(QStringLiteral("企业资料"), this)),
      m_operator(new TqyDataSet(QStringLiteral("操作员资料"), this)) {
  // With several instances, the most recently built one is the one the reconnect handler uses.
  g_dm = this;
  m_company->setTableName(QStringLiteral("DicComp"));
  // The handler reads g_dm at call time, so after this object is destroyed it returns false
  // instead of touching a dead instance.
  qySetReconnectHandler([](QString *error) { return g_dm && g_dm->reconnect(error); });
}

TfrmDM::~TfrmDM() {
  // Closing first means databaseClosed is emitted while the object and its datasets are still
  // alive.
  closeDatabase();
  if (g_dm == this)
    g_dm = nullptr;
}

TfrmDM *TfrmDM::instance() { return g_dm; }

// The false argument means this only looks the connection up and never opens it. An unknown name
// gives an invalid handle.
QSqlDatabase TfrmDM::connection() { return QSqlDatabase::database(connectionName(), false); }

QString TfrmDM::shareRoot() {
  // The build folder is a complete installation; an installed program keeps
  // its templates under <prefix>/share/brevio.
  const QString exeDir = QCoreApplication::applicationDirPath();
  // Search order is the program folder, then ../share/brevio beside it, then brevio under each
  // generic data location. The first one holding Database/Brevio.db wins, and if none does the
  // program folder is returned.
  QStringList roots{exeDir, QDir(exeDir).filePath(QStringLiteral("../share/brevio"))};
  for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    roots << QDir(d).filePath(QStringLiteral("brevio"));
  for (const QString &r : roots)
    if (QFile::exists(QDir(r).filePath(QStringLiteral("Database/Brevio.db"))))
      return QDir(r).absolutePath();
  return exeDir;
}

QString TfrmDM::defaultDataRoot() {
  const QString share = shareRoot();
  // Only a build folder (templates beside the program) is used in place.
  if (share == QDir(QCoreApplication::applicationDirPath()).absolutePath() && QFileInfo(share).isWritable())
    return share;
  // An installed program: the user's folder is made from the share folder at
  // the first start, and nothing is written under the installation.
  const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Copies only when the user folder lacks Brevio.db and the share folder has it. Because copyTree
  // skips existing files, files the user already has are kept.
  if (!QFile::exists(QDir(user).filePath(QStringLiteral("Database/Brevio.db"))) &&
      QFile::exists(QDir(share).filePath(QStringLiteral("Database/Brevio.db"))))
    copyTree(share, user);
  return user;
}

QString TfrmDM::databaseFolder() const { return QDir(m_root).filePath(QStringLiteral("Database")); }
QString TfrmDM::templatePath() const { return QDir(databaseFolder()).filePath(QStringLiteral("Brevio.db")); }
// The profile store is opened as SQLite by withProfileStore. It sits in the data root, not in
// Database/.
QString TfrmDM::linksPath() const { return QDir(m_root).filePath(QStringLiteral("Links.dll")); }

// DBKind 2 selects dialect 2; every other value, including an unset one, selects dialect 1.
const TqyDialect &TfrmDM::dialect() const { return TqyDialect::forKind(DBKind == 2 ? 2 : 1); }

// --- profile store -------------------------------------------------------------

bool TfrmDM::withProfileStore(const std::function<bool(QSqlDatabase &)> &fn, QString *error) {
  // Checked first because the rw open below never creates a missing file.
  if (!QFile::exists(linksPath())) {
    if (error)
      *error = QStringLiteral("连接配置文件不存在：%1").arg(linksPath());
    return false;
  }
  // A fresh name per call keeps this session apart from the working connection and from any other
  // open session.
  const QString name = QStringLiteral("links-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // The 5-second busy timeout is fixed here and does not follow the Database/BusyTimeout
    // setting.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    db.setDatabaseName(QUrl::fromLocalFile(linksPath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    if (!db.open()) {
      if (error)
        *error = db.lastError().text();
    } else {
      // Stores made before the SSL mode was kept get its column.
      QSqlQuery probe(db);
      // The query "where 1=0" returns no rows; it can only fail when the column is missing. The
      // result of the alter is not checked.
      if (!probe.exec(QStringLiteral("select LinksSslMode from Links where 1=0")))
        QSqlQuery(db).exec(QStringLiteral("alter table Links add column LinksSslMode text"));
      // Frees the probe statement before fn works on the same connection.
      probe.finish();
      ok = fn(db);
      // A message that fn already wrote is kept; only an empty one is filled from the driver.
      if (!ok && error && error->isEmpty())
        *error = db.lastError().text();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

bool TfrmDM::ensureProfileStore(QString *error) {
  // An existing store is accepted without looking at its contents.
  if (QFile::exists(linksPath()))
    return true;
  const QString storeTemplate = QDir(databaseFolder()).filePath(QStringLiteral("Links.db"));
  // Both templates are required, even when BrevioData.db already exists.
  if (!QFile::exists(storeTemplate) || !QFile::exists(templatePath())) {
    if (error)
      *error = QStringLiteral("找不到模板数据库：%1").arg(databaseFolder());
    return false;
  }
  // A fresh copy of the template for the first local profile; the template
  // itself is never opened for work.
  QString dataFile = QStringLiteral("BrevioData.db");
  QString dataPath = QDir(databaseFolder()).filePath(dataFile);
  // An existing BrevioData.db is reused and never overwritten by the template.
  if (!QFile::exists(dataPath) && !QFile::copy(templatePath(), dataPath)) {
    if (error)
      *error = QStringLiteral("无法创建数据库文件：%1").arg(dataPath);
    return false;
  }
  QFile::setPermissions(dataPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
  // The store is written under ".new" and then renamed, so a half-copied file never appears under
  // the real name. The stale temporary file is removed first because QFile::copy does not
  // overwrite.
  QString tmp = linksPath() + QStringLiteral(".new");
  QFile::remove(tmp);
  if (!QFile::copy(storeTemplate, tmp)) {
    if (error)
      *error = QStringLiteral("无法创建连接配置文件：%1").arg(linksPath());
    return false;
  }
  QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);
  if (!QFile::rename(tmp, linksPath())) {
    QFile::remove(tmp);
    if (error)
      *error = QStringLiteral("无法创建连接配置文件：%1").arg(linksPath());
    return false;
  }
  // Seeds profile "01": a SQLite profile on BrevioData.db with operator "Admin" and the other
  // fields empty.
  return withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into Links (LinksCode, LinksName, LinksSetPassWord, LinksMode, LinksServer, "
                                 "LinksDB, LinksUser, LinksPassWord, LinksOperator) values (?,?,?,?,?,?,?,?,?)"));
        // Bound by position, so this list must follow the order of the column list in the insert.
        for (const QVariant &v : QVariantList{QStringLiteral("01"), QStringLiteral("本地账套"), QString(),
                                              QStringLiteral("SQLite"), QString(), dataFile, QString(), QString(),
                                              QStringLiteral("Admin")})
          q.addBindValue(v);
        return q.exec();
      },
      error);
}

QList<TqyProfile> TfrmDM::profiles(QString *error) {
  QList<TqyProfile> r;
  // The boolean result is dropped. A failure leaves the list empty and shows only through *error.
  withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select LinksCode, LinksName, LinksSetPassWord, LinksMode, LinksServer, LinksDB, "
                                   "LinksUser, LinksOperator, LinksSslMode from Links order by LinksCode")))
          return false;
        while (q.next())
          r.append(TqyProfile{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                              q.value(6).toString(), q.value(7).toString(), q.value(8).toString()});
        return true;
      },
      error);
  return r;
}

bool TfrmDM::profile(const QString &code, TqyProfile *p, QString *error) {
  bool found = false;
  bool ok = withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select LinksCode, LinksName, LinksSetPassWord, LinksMode, LinksServer, LinksDB, "
                                 "LinksUser, LinksOperator, LinksSslMode from Links where LinksCode=?"));
        q.addBindValue(code);
        if (!q.exec())
          return false;
        if (q.next()) {
          found = true;
          *p = TqyProfile{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                          q.value(6).toString(), q.value(7).toString(), q.value(8).toString()};
        }
        return true;
      },
      error);
  // The "not found" message is written only when the store itself worked, so a store error is not
  // overwritten. *p is left unchanged when the code is missing.
  if (ok && !found && error)
    *error = QStringLiteral("找不到连接“%1”，请先新建链接。").arg(code);
  return ok && found;
}

QString TfrmDM::composeTitle(const QString &name, const QString &suffix, const QString &version, const QString &date) {
  // Worked example: ("Acc", "Std", "2.1", "rel") gives "Acc(Std) v2.1(rel)".
  return name + QLatin1Char('(') + suffix + QLatin1Char(')') + QStringLiteral(" v") + version + QLatin1Char('(') +
         date + QLatin1Char(')');
}

bool TfrmDM::loadApps(QString *error) {
  return withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select SoftName, SoftSuffix, Version, EmitDate, LastUser from Apps order by AppsID")))
          return false;
        // Only the first Apps row by AppsID is used. With no rows, AppTitle and LastUser keep
        // their values and the call still returns true.
        if (q.next()) {
          AppTitle = composeTitle(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString());
          LastUser = q.value(4).toString();
        }
        return true;
      },
      error);
}

// --- opening ---------------------------------------------------------------------

QString TfrmDM::localDatabasePath(const QString &fileName, QString *error) const {
  QString name = fileName.trimmed();
  // Only a plain file name inside Database/ is accepted.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
      name == QLatin1String(".") || name.contains(QChar(0))) {
    if (error)
      *error = QStringLiteral("数据库文件名无效：%1").arg(fileName);
    return {};
  }
  // The templates are copied from, never worked in.
  for (const char *t : {"Brevio.db", "Links.db"})
    if (name.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) {
      if (error)
        *error = QStringLiteral("%1 是模板数据库，不能作为账套使用；请先复制一份再链接。").arg(name);
      return {};
    }
  // The file is not checked here; openLocalOn reports a missing file.
  return QDir(databaseFolder()).filePath(name);
}

QString TfrmDM::postgresDataPath(const QString &server, const QString &database) {
  // Worked example: server "db:5433" and database "acc" give: PostgreSQL"db:5433" (Data:acc). This
  // text becomes DataPath for a server database.
  return QStringLiteral("PostgreSQL\"%1\" (Data:%2)").arg(server, database);
}

bool TfrmDM::splitServer(const QString &server, QString *host, int *port) {
  QString s = server.trimmed();
  *port = 5432;
  int colon = s.lastIndexOf(QLatin1Char(':'));
  // A port is split off only when there is exactly one colon and no "]". So "host:5433" gives host
  // "host" and port 5433, while a bare "::1" stays whole.
  if (colon > 0 && !s.contains(QLatin1Char(']')) && s.count(QLatin1Char(':')) == 1) {
    bool ok = false;
    int p = s.mid(colon + 1).toInt(&ok);
    // A port that is not a number or lies outside 1–65535 fails before host is written.
    if (!ok || p <= 0 || p > 65535)
      return false;
    *port = p;
    s = s.left(colon);
  }
  // A bracketed address such as "[::1]" loses its brackets and becomes "::1".
  if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
    s = s.mid(1, s.size() - 2);
  *host = s.isEmpty() ? QStringLiteral("localhost") : s;
  // Empty text gives "localhost" and true. A backslash, as in "PC\inst", returns false even though
  // host has already been set.
  return !s.contains(QLatin1Char('\\'));
}

// Once addDatabase has run, connName stays registered even on failure. Every caller removes it
// afterwards.
bool TfrmDM::openLocalOn(const QString &connName, const QString &path, QString *error) const {
  QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) {
    if (error)
      *error = QStringLiteral("数据库文件不存在：%1").arg(path);
    return false;
  }
  // The file as it resolves (a link in Database/ may point to a share).
  const QString resolved = fi.canonicalFilePath();
  // Three places are checked: the folder named in the path, the file the path resolves to, and
  // that file's folder. A local link to a file on a share is refused too.
  if (onNetworkShare(fi.absolutePath()) || onNetworkShare(resolved) || onNetworkShare(QFileInfo(resolved).absolutePath())) {
    if (error)
      *error = QStringLiteral("数据库文件位于网络共享目录：%1\n多台电脑共用数据时请使用 PostgreSQL 服务器。").arg(path);
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
  // Unlike the profile store, this file uses the configurable busy timeout.
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
  // mode=rw never creates a missing file.
  db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
  if (!db.open()) {
    if (error)
      *error = QStringLiteral("无法打开数据库文件：%1\n%2").arg(path, db.lastError().text());
    return false;
  }
  QString err;
  // The dialect's checks run after the open, so a file SQLite can open but the dialect rejects is
  // closed and reported as not a valid database.
  if (!TqyDialect::forKind(TqyDialect::SQLite).afterOpen(db, &err)) {
    db.close();
    if (error)
      *error = QStringLiteral("不是有效的数据库文件：%1\n%2").arg(path, err);
    return false;
  }
  return true;
}

// The setting is in seconds, with at least 1 and 10 when unset: unset gives 10000 ms, and 0 or -3
// gives 1000 ms.
int TfrmDM::busyTimeoutMs() const { return qMax(1, m_ini.integer(QStringLiteral("Database/BusyTimeout"), 10)) * 1000; }

int TfrmDM::statementTimeoutMs() const {
  // Defaults to the busy timeout in seconds and may be 0: busy 10 with nothing set gives 10000 ms,
  // and -5 gives 0.
  return qMax(0, m_ini.integer(QStringLiteral("Database/StatementTimeout"), busyTimeoutMs() / 1000)) * 1000;
}

QStringList TfrmDM::sslModes() {
  return {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"), QStringLiteral("require"),
          QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

bool TfrmDM::openServerOn(const QString &connName, const QString &server, const QString &database, const QString &user,
                          const QString &password, QString *error, const QString &sslMode) const {
  QString host;
  int port = 5432;
  if (!splitServer(server, &host, &port)) {
    if (error)
      *error = QStringLiteral("服务器地址无效：%1").arg(server);
    return false;
  }
  // Empty text means "prefer". The list check is case-sensitive, so "REQUIRE" is rejected.
  const QString ssl = sslMode.trimmed().isEmpty() ? QStringLiteral("prefer") : sslMode.trimmed();
  if (!sslModes().contains(ssl)) {
    if (error)
      *error = QStringLiteral("SSL 模式无效：%1").arg(sslMode);
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
  db.setHostName(host);
  db.setPort(port);
  db.setDatabaseName(database.trimmed());
  db.setUserName(user.trimmed());
  db.setPassword(password);
  // connect_timeout is 10 seconds, so an unreachable host fails instead of hanging.
  db.setConnectOptions(QStringLiteral("connect_timeout=10;sslmode=%1").arg(ssl));
  if (!db.open()) {
    QString e = db.lastError().text();
    // The driver message may repeat the password, so it is masked before being shown. Only a
    // non-empty password is masked.
    if (!password.isEmpty())
      e.replace(password, QStringLiteral("***"));
    if (error)
      *error = QStringLiteral("无法连接数据库服务器 %1 (数据库 %2)：\n%3").arg(server, database, e);
    return false;
  }
  QString err;
  const TqyDialect &d = TqyDialect::forKind(TqyDialect::PostgreSQL);
  // A lock held by another desk gives a message after the busy timeout
  // instead of a frozen window.
  if (!d.afterOpen(db, &err) || !d.setTimeouts(db, busyTimeoutMs(), statementTimeoutMs(), &err)) {
    db.close();
    if (error)
      *error = err;
    return false;
  }
  return true;
}

bool TfrmDM::reconnect(QString *error) {
  // Only an existing working connection can be reopened; its host, file and options are kept.
  if (!QSqlDatabase::contains(connectionName())) {
    if (error)
      *error = QStringLiteral("没有打开的数据库。");
    return false;
  }
  QSqlDatabase db = connection();
  db.close();
  if (!db.open()) {
    if (error)
      *error = db.lastError().text();
    return false;
  }
  QString err;
  // The dialect is taken from the connection itself, not from DBKind. Session settings are applied
  // again because reopening starts a new session.
  const TqyDialect &d = TqyDialect::forDatabase(db);
  if (!d.afterOpen(db, &err) || !d.setTimeouts(db, busyTimeoutMs(), statementTimeoutMs(), &err)) {
    if (error)
      *error = err;
    return false;
  }
  return true;
}

bool TfrmDM::openSqlite(const QString &fileName, QString *error) {
  // The current database is closed before the name is checked, so a failed open leaves no database
  // open.
  closeDatabase();
  QString path = localDatabasePath(fileName, error);
  if (path.isEmpty())
    return false;
  if (!openLocalOn(connectionName(), path, error)) {
    // Removes the connection openLocalOn may have registered, so the next open can add the name
    // again.
    QSqlDatabase::removeDatabase(connectionName());
    return false;
  }
  // DBKind and DataPath change only after a successful open, just before the signal.
  DBKind = TqyDialect::SQLite;
  DataPath = QFileInfo(path).absoluteFilePath();
  Q_EMIT databaseOpened();
  return true;
}

bool TfrmDM::openPostgres(const QString &server, const QString &database, const QString &user, const QString &password,
                          QString *error, const QString &sslMode) {
  closeDatabase();
  if (!openServerOn(connectionName(), server, database, user, password, error, sslMode)) {
    QSqlDatabase::removeDatabase(connectionName());
    return false;
  }
  DBKind = TqyDialect::PostgreSQL;
  DataPath = postgresDataPath(server, database);
  Q_EMIT databaseOpened();
  return true;
}

bool TfrmDM::openProfile(const QString &code, const QString &typedUser, const QString &password, QString *error) {
  TqyProfile p;
  if (!profile(code, &p, error))
    return false;
  // DBKind follows the profile before the open is tried. It keeps that value if the open fails,
  // and is left untouched for an unknown mode.
  if (p.kind() != 0)
    DBKind = p.kind();
  // The name typed at login is remembered even when the open then fails.
  LastUser = typedUser;
  // With no where clause, every Apps row gets the name. The outcome and any store error are
  // ignored.
  withProfileStore([&](QSqlDatabase &db) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update Apps set LastUser=?"));
    q.addBindValue(typedUser);
    return q.exec();
  });
  switch (p.kind()) {
  case TqyDialect::SQLite:
    return openSqlite(p.database, error);
  case TqyDialect::PostgreSQL:
    return openPostgres(p.server, p.database, p.user, password, error, p.sslMode);
  default:
    // An unknown mode also closes the current database, matching the two open paths.
    closeDatabase();
    if (error)
      *error = QStringLiteral("连接“%1”的链接方式无效：%2").arg(code, p.mode);
    return false;
  }
}

// Opens a separate connection for the profile, runs fn, then closes and removes it. The working
// connection, DBKind and DataPath are never touched, and the password is used only for PostgreSQL.
bool TfrmDM::withDatabase(const TqyProfile &p, const QString &password, const std::function<bool(QSqlDatabase &)> &fn,
                          QString *error) const {
  const QString name = QStringLiteral("private-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = false;
  switch (p.kind()) {
  case TqyDialect::SQLite: {
    const QString path = localDatabasePath(p.database, error);
    ok = !path.isEmpty() && openLocalOn(name, path, error);
    break;
  }
  case TqyDialect::PostgreSQL:
    ok = openServerOn(name, p.server, p.database, p.user, password, error, p.sslMode);
    break;
  default:
    if (error)
      *error = QStringLiteral("连接“%1”的链接方式无效：%2").arg(p.code, p.mode);
    break;
  }
  if (ok) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    ok = fn(db);
    if (!ok && error && error->isEmpty())
      *error = db.lastError().text();
    // db is declared inside this block, so the handle is gone before removeDatabase below.
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

// Runs the same name and file checks as openSqlite, but keeps no connection.
bool TfrmDM::testSqlite(const QString &fileName, QString *error) const {
  QString path = localDatabasePath(fileName, error);
  if (path.isEmpty())
    return false;
  const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = openLocalOn(name, path, error);
  if (ok)
    QSqlDatabase::database(name, false).close();
  QSqlDatabase::removeDatabase(name);
  return ok;
}

bool TfrmDM::testPostgres(const QString &server, const QString &database, const QString &user, const QString &password,
                          QString *error, const QString &sslMode) const {
  const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = openServerOn(name, server, database, user, password, error, sslMode);
  if (ok)
    QSqlDatabase::database(name, false).close();
  QSqlDatabase::removeDatabase(name);
  return ok;
}

void TfrmDM::closeDatabase() {
  // Returns without emitting databaseClosed when nothing is registered.
  if (!QSqlDatabase::contains(connectionName()))
    return;
  // The datasets are closed before their connection goes away.
  m_company->close();
  m_operator->close();
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName());
  Q_EMIT databaseClosed();
}

// The contains check comes first because connection() gives an invalid handle for a name that was
// never added.
bool TfrmDM::isOpen() const { return QSqlDatabase::contains(connectionName()) && connection().isOpen(); }

bool TfrmDM::reloadCompany(QString *error) {
  // Reloads the company data from DicComp in CompID order. On failure, the message comes from the
  // dataset.
  if (!m_company->open(QStringLiteral("select * from DicComp order by CompID"))) {
    if (error)
      *error = m_company->lastError();
    return false;
  }
  return true;
}
