/*
 * Backs up, restores, compacts and clears the business database. Local SQLite work goes through
 * withFile, which opens a private connection for each call, and writeChecked, which writes a
 * temporary copy beside the target, checks it with qyVerifyDatabaseFile or verifyDump, and only
 * then renames it over the target. Routines that replace the live file first close the shared
 * connection with closeLive; on any later failure they open it again through reopenAfter, and on
 * success they leave it closed. Server work reads the login of the open connection with
 * serverLogin and runs pg_dump and pg_restore through runClient.
 */
#include "qyMaintenance.h"

#include "TfrmDM.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <cstdio>

namespace {
// Tables without which a file is not one of our databases.
const char *const kCoreTables[] = {"DicOperator", "DicAuthority", "DicAuthoritys", "SysConfig"};

// Local time from year down to second as yyyyMMddHHmmss, used in the names of kept files.
QString nowStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")); }

// Sets *error only when a pointer is given and always returns false, so callers can write return
// fail(...).
bool fail(QString *error, const QString &text) {
  if (error)
    *error = text;
  return false;
}

// Runs `fn` on a private connection to the SQLite file `path`. The
// connection is writable when the file is, so that closing it tidies the
// journal files it may have needed; nothing here writes.
bool withFile(const QString &path, const std::function<bool(QSqlDatabase &, QString *)> &fn, QString *error) {
  // A new UUID in each name keeps this connection apart from the shared one and from any other
  // opened at the same time.
  const QString name = QStringLiteral("maint-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool ok = false;
  {
    // The handle lives only in this inner block, so it is destroyed before removeDatabase runs and
    // no handle to the connection is left.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const bool writable = QFileInfo(path).isWritable();
    // URI mode lets the name below carry mode=rw or mode=ro, and the busy timeout waits up to ten
    // seconds for another connection's lock instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000") +
                         (writable ? QString() : QStringLiteral(";QSQLITE_OPEN_READONLY")));
    // The absolute path as a percent-encoded file URL, so spaces or non-ASCII characters survive
    // the URI parsing.
    db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                       (writable ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=ro")));
    if (!db.open()) {
      fail(error, db.lastError().text());
    } else {
      // On failure fn fills *error itself.
      ok = fn(db, error);
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

// Compares resolved paths when both files exist, so a symlink or relative path to the live file
// still matches; otherwise cleaned absolute paths, which need no file on disk.
bool sameFile(const QString &a, const QString &b) {
  const QFileInfo x(a), y(b);
  if (x.exists() && y.exists())
    return x.canonicalFilePath() == y.canonicalFilePath();
  return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// A name in `folder` that no file has yet: base, base-1, base-2 …
QString freeName(const QString &path) {
  // The suffix goes after the whole name, extension included: x.dump, x.dump-1, x.dump-2.
  QString p = path;
  for (int i = 1; QFileInfo::exists(p); ++i)
    p = path + QLatin1Char('-') + QString::number(i);
  return p;
}

// A hidden name (leading dot, random UUID, .partial) in the same folder as path, so the later
// rename stays on one file system and does not collide with an existing file.
QString tempBeside(const QString &path) {
  const QFileInfo fi(path);
  return fi.absoluteDir().filePath(
      QStringLiteral(".%1.%2.partial").arg(fi.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Renames `from` over `to`, replacing `to` at once.
bool replaceFile(const QString &from, const QString &to, QString *error) {
  // std::rename rather than QFile::rename, which refuses to overwrite an existing destination.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  return fail(error, QStringLiteral("无法写入文件：%1").arg(to));
}

// Makes `target` from a copy beside it: `write` writes the copy, `check`
// accepts it, and only then does it take the target's name. On any failure
// the copy goes and the target is as it was.
using FileStep = std::function<bool(const QString &path, QString *error)>;
bool writeChecked(const QString &target, const FileStep &write, const FileStep &check, QString *error) {
  // Each step runs only if the one before succeeded; any false falls through to removing the
  // temporary copy, so no .partial file is left.
  const QString tmp = tempBeside(target);
  if (write(tmp, error) && check(tmp, error) && replaceFile(tmp, target, error))
    return true;
  QFile::remove(tmp);
  return false;
}

// The folder must exist, be a directory and be writable, because the temporary copy is created
// inside it.
bool folderWritable(const QString &folder, QString *error) {
  const QFileInfo fi(folder);
  if (!fi.exists() || !fi.isDir())
    return fail(error, QStringLiteral("文件夹不存在：%1").arg(folder));
  if (!fi.isWritable())
    return fail(error, QStringLiteral("文件夹不能写入：%1").arg(folder));
  return true;
}

// A fresh, consistent copy of the SQLite file `source` (its journal
// included) written to `target`, which must not exist.
bool vacuumInto(const QString &source, const QString &target, QString *error) {
  // VACUUM INTO writes a new database from the current contents. SQLite refuses a target that
  // already exists, which the random name from tempBeside avoids.
  return withFile(
      source,
      [&](QSqlDatabase &db, QString *err) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("vacuum into ?"));
        q.addBindValue(target);
        if (q.exec())
          return true;
        return fail(err, q.lastError().text());
      },
      error);
}

// The local database file of the open profile.
bool liveFile(const TfrmDM *dm, QString *path, QString *error) {
  // Only DBKind 1 with a non-empty DataPath passes; every other case, a null dm included, gets the
  // same message.
  if (!dm || dm->DBKind != 1 || dm->DataPath.isEmpty())
    return fail(error, QStringLiteral("注意：只适用于备份与恢复本地数据库。"));
  *path = QFileInfo(dm->DataPath).absoluteFilePath();
  return true;
}

// Closes the shared connection; false (and open again) when another program
// still holds the file, which shows as a write-ahead journal left behind.
bool closeLive(TfrmDM *dm, const QString &live, QString *error) {
  dm->closeDatabase();
  const QFileInfo wal(live + QStringLiteral("-wal"));
  if (wal.exists() && wal.size() > 0) {
    QString ignored;
    // Reopens by file name, as every reopen in this file does; the reopen error is dropped because
    // the busy message is the one returned.
    dm->openSqlite(QFileInfo(live).fileName(), &ignored);
    return fail(error, QStringLiteral("数据库正被其他程序使用，请先关闭其他正在使用它的 Brevio 窗口。"));
  }
  return true;
}

// After a failure with the connection closed: opens it again and passes the
// failure on.
bool reopenAfter(TfrmDM *dm, const QString &live, QString *error, const QString &text) {
  // When reopening fails as well, both texts are returned on separate lines, so the user learns
  // the program is left without a connection.
  QString reopenError;
  if (!dm->openSqlite(QFileInfo(live).fileName(), &reopenError))
    return fail(error, text + QStringLiteral("\n") + reopenError);
  return fail(error, text);
}

// --- server programs ---------------------------------------------------------------

struct ServerLogin {
  QString host, user, password, database;
  int port = 5432;
};

bool serverLogin(const TfrmDM *dm, ServerLogin *s, QString *error) {
  // Needs DBKind 2 and an open shared connection, since every login field is read back from that
  // connection.
  if (!dm || dm->DBKind != 2 || !dm->isOpen())
    return fail(error, QStringLiteral("当前不是服务器数据库。"));
  const QSqlDatabase db = TfrmDM::connection();
  s->host = db.hostName();
  // A port of 0 or less becomes PostgreSQL's default 5432.
  s->port = db.port() > 0 ? db.port() : 5432;
  s->user = db.userName();
  s->password = db.password();
  s->database = db.databaseName();
  return true;
}

// Runs a PostgreSQL client program; the password goes through the
// environment, never on the command line. Lock waits are bounded so that a
// desk that keeps a table busy gives an error instead of a hang.
bool runClient(const QString &program, const QStringList &args, const ServerLogin &s, QString *output, QString *error) {
  if (program.isEmpty())
    return fail(error, QStringLiteral("本机没有安装 PostgreSQL 客户端程序（pg_dump/pg_restore）。"));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PGPASSWORD"), s.password);
  // lock_timeout is in milliseconds, so a lock wait ends after 15 seconds; PGCONNECT_TIMEOUT caps
  // the connection attempt at 10 seconds.
  env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=15000"));
  env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForStarted(10000))
    return fail(error, QStringLiteral("无法启动 %1。").arg(QFileInfo(program).fileName()));
  // Nothing is ever sent on stdin; closing it stops a program that reads stdin from waiting for
  // ever.
  p.closeWriteChannel();
  // Waits up to 30 minutes; on timeout the process is killed and given 5 more seconds to end
  // before QProcess goes out of scope.
  if (!p.waitForFinished(30 * 60 * 1000)) {
    p.kill();
    p.waitForFinished(5000);
    return fail(error, QStringLiteral("%1 运行超时。").arg(QFileInfo(program).fileName()));
  }
  // Output is read only after the program has ended, so the listing of pg_restore --list arrives
  // here whole.
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  if (output)
    *output = out;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // Any copy of the password in the program's error text is masked before the text is shown.
    QString text = err.isEmpty() ? QStringLiteral("%1 运行失败。").arg(QFileInfo(program).fileName()) : err;
    if (!s.password.isEmpty())
      text.replace(s.password, QStringLiteral("***"));
    return fail(error, text);
  }
  return true;
}

QStringList connectionArgs(const ServerLogin &s) {
  // --no-password makes the client fail instead of prompting when PGPASSWORD is rejected, since
  // there is no terminal to answer.
  return {QStringLiteral("-h"), s.host, QStringLiteral("-p"),           QString::number(s.port),
          QStringLiteral("-U"), s.user, QStringLiteral("--no-password")};
}

bool dumpServer(const ServerLogin &s, const QString &target, QString *error) {
  QStringList args = connectionArgs(s);
  // -Fc selects the custom archive format, the one that pg_restore --list and the restore below
  // read.
  args << QStringLiteral("-Fc") << QStringLiteral("-f") << target << QStringLiteral("-d") << s.database;
  return runClient(qyPgDumpProgram(), args, s, nullptr, error);
}

// A dump file is sound when pg_restore can list what it holds and it holds
// the operator table.
bool verifyDump(const ServerLogin &s, const QString &path, QString *error) {
  if (!QFileInfo(path).isFile())
    return fail(error, QStringLiteral("文件不存在：%1").arg(path));
  QString listing;
  if (!runClient(qyPgRestoreProgram(), {QStringLiteral("--list"), path}, s, &listing, error))
    return false;
  // The name is padded with spaces so that a longer table name containing it does not count.
  if (!listing.contains(QStringLiteral(" dicoperator "), Qt::CaseInsensitive))
    return fail(error, QStringLiteral("不是 Brevio 的数据库备份（缺少数据表 DicOperator）。"));
  return true;
}
} // namespace

// --- local database -----------------------------------------------------------------------

bool qyVerifyDatabaseFile(const QString &path, QString *error) {
  QFile f(path);
  if (!QFileInfo(path).isFile())
    return fail(error, QStringLiteral("文件不存在：%1").arg(path));
  if (!f.open(QIODevice::ReadOnly))
    return fail(error, QStringLiteral("无法读取文件：%1").arg(path));
  // Every SQLite 3 file begins with these 16 bytes, the NUL included; checking them first refuses
  // other files before SQLite is asked to open them.
  if (f.read(16) != QByteArray("SQLite format 3\0", 16))
    return fail(error, QStringLiteral("不是数据库文件。"));
  f.close();
  return withFile(
      path,
      [](QSqlDatabase &db, QString *err) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("pragma integrity_check")))
          return fail(err, QStringLiteral("文件已损坏：%1").arg(q.lastError().text()));
        QStringList problems;
        // integrity_check returns one row ok when the file is sound, otherwise a row per problem;
        // at most five of them go into the message.
        while (q.next())
          if (q.value(0).toString() != QLatin1String("ok"))
            problems << q.value(0).toString();
        if (!problems.isEmpty())
          return fail(err, QStringLiteral("文件已损坏：%1").arg(problems.mid(0, 5).join(QLatin1Char('\n'))));
        // finish releases the pending result before the same query object runs the next statement.
        q.finish();
        QStringList tables;
        // Names are lowered so the comparison with kCoreTables ignores case.
        if (!q.exec(QStringLiteral("select lower(name) from sqlite_master where type='table'")))
          return fail(err, QStringLiteral("文件已损坏：%1").arg(q.lastError().text()));
        while (q.next())
          tables << q.value(0).toString();
        for (const char *t : kCoreTables)
          if (!tables.contains(QString::fromLatin1(t).toLower()))
            return fail(err, QStringLiteral("不是 Brevio 的数据库（缺少数据表 %1）。").arg(QLatin1String(t)));
        return true;
      },
      error);
}

// DBKind 2 gets the server database name plus .dump; any other kind gets the local file name with
// no extension added; a null dm gives an empty name.
QString qyBackupFileName(const TfrmDM *dm, const QString &stamp) {
  QString base;
  if (dm && dm->DBKind == 2)
    base = TfrmDM::connection().databaseName() + QLatin1Char('-') + stamp + QStringLiteral(".dump");
  else if (dm)
    base = QFileInfo(dm->DataPath).fileName() + QLatin1Char('-') + stamp;
  return base;
}

bool qyBackupLocal(const TfrmDM *dm, const QString &target, QString *error) {
  QString live;
  if (!liveFile(dm, &live, error))
    return false;
  const QString folder = QFileInfo(target).absolutePath();
  // Refused because the checked copy would otherwise be renamed over the open database.
  if (sameFile(target, live))
    return fail(error, QStringLiteral("不能备份到正在使用的数据库文件上：%1").arg(target));
  if (!folderWritable(folder, error))
    return false;
  if (QFileInfo(target).isDir())
    return fail(error, QStringLiteral("同名的文件夹已经存在：%1").arg(target));
  QString err;
  if (!writeChecked(
          target, [&](const QString &tmp, QString *e) { return vacuumInto(live, tmp, e); }, qyVerifyDatabaseFile, &err))
    return fail(error, QStringLiteral("备份失败：%1").arg(err));
  // The copy holds password hashes: only the owner reads it.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  return true;
}

bool qyRestoreLocal(TfrmDM *dm, const QString &source, QString *kept, QString *error) {
  QString live;
  if (!liveFile(dm, &live, error))
    return false;
  if (sameFile(source, live))
    return fail(error, QStringLiteral("所选文件就是正在使用的数据库，不能用它恢复自身。"));
  QString err;
  // The source is checked while the connection is still open, so a bad file is refused without
  // closing anything.
  if (!qyVerifyDatabaseFile(source, &err))
    return fail(error, QStringLiteral("所选文件不能用于恢复：%1").arg(err));
  if (!folderWritable(QFileInfo(live).absolutePath(), error))
    return false;
  if (!closeLive(dm, live, error))
    return false;
  // A copy of the source beside the live file, checked again, then put in
  // place; the live file is kept under a name of its own.
  const QString tmp = tempBeside(live);
  // The source is copied with VACUUM INTO rather than moved, so the live name ends up with a fresh
  // file that includes any journal of the source and is checked once more where it will live.
  if (!vacuumInto(source, tmp, &err) || !qyVerifyDatabaseFile(tmp, &err)) {
    QFile::remove(tmp);
    return reopenAfter(dm, live, error, QStringLiteral("恢复失败，当前数据库未做任何修改：%1").arg(err));
  }
  // The old contents stay under live-stamp, with -1, -2 … added if that name is taken; this is the
  // name *kept reports.
  const QString keep = freeName(live + QLatin1Char('-') + nowStamp());
  if (!QFile::rename(live, keep)) {
    QFile::remove(tmp);
    return reopenAfter(dm, live, error, QStringLiteral("恢复失败，当前数据库未做任何修改：无法改名 %1").arg(live));
  }
  // Between the two renames no file has the live name, so when the second rename fails the first
  // is undone.
  if (!replaceFile(tmp, live, &err)) {
    QFile::rename(keep, live);
    QFile::remove(tmp);
    return reopenAfter(dm, live, error, QStringLiteral("恢复失败，当前数据库未做任何修改：%1").arg(err));
  }
  // Journal files of the old database would not match the new file, so they are removed before
  // anything opens it.
  for (const char *suffix : {"-wal", "-shm"})
    QFile::remove(live + QLatin1String(suffix));
  // Owner and group may read and write the new live file, while backups are left readable by the
  // owner only.
  QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
  if (kept)
    *kept = keep;
  return true;
}

bool qyCompactLocal(TfrmDM *dm, QString *error) {
  QString live;
  if (!liveFile(dm, &live, error))
    return false;
  if (!folderWritable(QFileInfo(live).absolutePath(), error))
    return false;
  if (!closeLive(dm, live, error))
    return false;
  QString err;
  // The live file is both source and target: the copy is made from the closed file and then
  // renamed over it.
  if (!writeChecked(
          live, [&](const QString &tmp, QString *e) { return vacuumInto(live, tmp, e); }, qyVerifyDatabaseFile, &err))
    return reopenAfter(dm, live, error, err);
  for (const char *suffix : {"-wal", "-shm"})
    QFile::remove(live + QLatin1String(suffix));
  QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
  return true;
}

// --- server database ----------------------------------------------------------------------

QString qyPgDumpProgram() { return QStandardPaths::findExecutable(QStringLiteral("pg_dump")); }
// findExecutable searches PATH and returns an empty text when nothing is found, which runClient
// turns into the not-installed message.
QString qyPgRestoreProgram() { return QStandardPaths::findExecutable(QStringLiteral("pg_restore")); }

bool qyBackupServer(const TfrmDM *dm, const QString &target, QString *error) {
  ServerLogin s;
  if (!serverLogin(dm, &s, error))
    return false;
  if (!folderWritable(QFileInfo(target).absolutePath(), error))
    return false;
  QString err;
  if (!writeChecked(
          target, [&](const QString &tmp, QString *e) { return dumpServer(s, tmp, e); },
          [&](const QString &tmp, QString *e) { return verifyDump(s, tmp, e); }, &err))
    return fail(error, QStringLiteral("备份失败：%1").arg(err));
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  return true;
}

bool qyRestoreServer(TfrmDM *dm, const QString &source, QString *kept, QString *error) {
  ServerLogin s;
  if (!serverLogin(dm, &s, error))
    return false;
  QString err;
  // The source is verified before anything else is written or closed.
  if (!verifyDump(s, source, &err))
    return fail(error, QStringLiteral("所选文件不能用于恢复：%1").arg(err));
  // What is replaced is kept first, beside the source.
  const QFileInfo src(source);
  // Built from the database name, the stamp and the 恢复前 suffix, in the source's folder, with a
  // counter added if that name is taken.
  const QString keep =
      freeName(src.absoluteDir().filePath(s.database + QLatin1Char('-') + nowStamp() + QStringLiteral("-恢复前.dump")));
  if (!folderWritable(src.absolutePath(), error))
    return false;
  // The current database is dumped and that dump verified before the connection is closed; if
  // either fails, no restore is tried.
  if (!dumpServer(s, keep, &err) || !verifyDump(s, keep, &err)) {
    QFile::remove(keep);
    return fail(error, QStringLiteral("恢复前无法备份当前数据库，未做任何修改：%1").arg(err));
  }
  QFile::setPermissions(keep, QFile::ReadOwner | QFile::WriteOwner);
  // host:port is built only for a port other than 5432; this text goes to openPostgres if the
  // restore fails.
  const QString server = s.port == 5432 ? s.host : s.host + QLatin1Char(':') + QString::number(s.port);
  dm->closeDatabase();
  QStringList args = connectionArgs(s);
  // --clean with --if-exists drops each object before recreating it, --single-transaction with
  // --exit-on-error makes the first error roll everything back, and --no-owner skips ownership
  // commands.
  args << QStringLiteral("--clean") << QStringLiteral("--if-exists") << QStringLiteral("--single-transaction")
       << QStringLiteral("--no-owner") << QStringLiteral("--exit-on-error") << QStringLiteral("-d") << s.database
       << source;
  const bool ok = runClient(qyPgRestoreProgram(), args, s, nullptr, &err);
  if (!ok) {
    QString reopenError;
    // Reopens with the login read before closing; its error is dropped so the caller sees the
    // restore failure.
    dm->openPostgres(server, s.database, s.user, s.password, &reopenError);
    return fail(error, QStringLiteral("恢复失败，当前数据库未做任何修改：%1").arg(err));
  }
  if (kept)
    *kept = keep;
  return true;
}

// --- clearing -----------------------------------------------------------------------------

QList<TqyClearAction> qyClearActions() {
  QList<TqyClearAction> r;
  TqyQuery q;
  // execOrThrow lets a failing query throw out of this function.
  q.execOrThrow(QStringLiteral("select ClearID, CdAction, CdF_Flag, CdSQL from DicClearData order by ClearID"));
  while (q.next())
    r.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toBool(), q.value(3).toString()});
  return r;
}

void qyClearData(const QList<TqyClearAction> &actions) {
  // Every statement runs inside tx, and a throw leaves the function before commit is reached.
  TqyTransaction tx;
  QString err;
  if (!tx.begin(&err))
    throw TqyDbError(err);
  for (const TqyClearAction &a : actions) {
    TqyQuery q;
    // Each statement runs as stored in DicClearData, with no binding; the first failure stops the
    // rest.
    if (!q.exec(a.sql))
      throw TqyDbError(QStringLiteral("“%1”执行失败，所有清除操作均已撤销：\n%2").arg(a.caption, q.lastError()));
  }
  if (!tx.commit(&err))
    throw TqyDbError(err);
}
