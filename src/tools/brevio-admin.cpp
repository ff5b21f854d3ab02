// Administration command.
//
//   brevio-admin init  [--sample] <database>  a new database from the template
//                                          (--sample: with a small sample firm)
//   brevio-admin copy  [--replace] <from> <to>
//                                          every table's rows, read in one snapshot and
//                                          written in one transaction; a target that
//                                          holds rows is replaced only with --replace
//   brevio-admin check <database>          integrity and tables of a database
//   brevio-admin render <template> <out>   a report template to PDF or PNG (AdminRender.h)
//
// <database> is a local file (path, optionally written sqlite:<path>) or a
// server database written postgresql://user@host[:port]/name. The server
// password is read from PGPASSWORD or asked for on the terminal.
#include "AdminRender.h"
#include "TfrmDM.h"
#include "TqyDatabaseBuilder.h"
#include "TqyDialect.h"
#include "TqyTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

void out(const QString &s) { std::printf("%s\n", qPrintable(s)); }
void err(const QString &s) { std::fprintf(stderr, "brevio-admin: %s\n", qPrintable(s)); }

struct Target {
  bool server = false;
  QString path; // local file
  QString host, user, database, password;
  int port = 5432;
  QString display() const {
    return server ? QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database) : path;
  }
};

// PGPASSWORD wins whenever it is set, even to an empty value, because isNull tests presence rather
// than emptiness. With no terminal on stdin, an empty password is returned without a prompt. One
// line of at most 511 bytes is read with echo off, and the terminal settings are restored
// afterwards.
QString askPassword(const QString &prompt) {
  QByteArray env = qgetenv("PGPASSWORD");
  if (!env.isNull())
    return QString::fromUtf8(env);
  if (!isatty(STDIN_FILENO))
    return {};
  std::fprintf(stderr, "%s", qPrintable(prompt));
  termios old{}, noecho{};
  tcgetattr(STDIN_FILENO, &old);
  noecho = old;
  // Only ECHO is cleared, so line input still ends at Enter and trimmed() removes the newline.
  noecho.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &noecho);
  char buf[512] = {0};
  if (!std::fgets(buf, sizeof buf, stdin))
    buf[0] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::fprintf(stderr, "\n");
  return QString::fromUtf8(buf).trimmed();
}

// Only parses the text and touches neither file nor server. The local path is made absolute so
// messages show the full path. An empty path, such as a bare "sqlite:", is refused.
bool parseTarget(const QString &text, Target *t) {
  if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
    QUrl u(text);
    if (!u.isValid() || u.host().isEmpty() || u.path().size() < 2)
      return false;
    t->server = true;
    t->host = u.host();
    t->port = u.port(5432);
    t->user = u.userName().isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : u.userName();
    t->database = u.path().mid(1);
    t->password = u.password();
    return true;
  }
  QString p = text.startsWith(QLatin1String("sqlite:")) ? text.mid(7) : text;
  if (p.isEmpty())
    return false;
  t->path = QFileInfo(p).absoluteFilePath();
  return true;
}

// Opens a target on a connection of its own; the caller removes it.
bool openTarget(Target &t, const QString &conn, QString *error, bool mustExist = true) {
  // For a local file, mustExist selects URI mode=rw, where SQLite fails on an absent file, or
  // mode=rwc, where it creates one. fromLocalFile percent-encodes the path so spaces and similar
  // characters survive the URI form, which QSQLITE_OPEN_URI enables.
  if (!t.server) {
    if (mustExist && !QFile::exists(t.path)) {
      *error = QStringLiteral("数据库文件不存在：%1").arg(t.path);
      return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    db.setDatabaseName(QUrl::fromLocalFile(t.path).toString(QUrl::FullyEncoded) +
                       (mustExist ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=rwc")));
    if (!db.open()) {
      *error = db.lastError().text();
      return false;
    }
    return TqyDialect::forKind(TqyDialect::SQLite).afterOpen(db, error);
  }
  // A password is asked for only when the URL carried none. It is stored back into t so that a
  // later open of the same target, or a copy of t, reuses it.
  if (t.password.isEmpty())
    t.password = askPassword(QStringLiteral("%1 的密码: ").arg(t.user));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
  db.setHostName(t.host);
  db.setPort(t.port);
  db.setDatabaseName(t.database);
  db.setUserName(t.user);
  db.setPassword(t.password);
  db.setConnectOptions(QStringLiteral("connect_timeout=10"));
  if (!db.open()) {
    *error = db.lastError().text();
    return false;
  }
  return TqyDialect::forKind(TqyDialect::PostgreSQL).afterOpen(db, error);
}

QString templatePath() {
  return QDir(TfrmDM::shareRoot()).filePath(QStringLiteral("Database/Brevio.db"));
}

// Rows the target holds in all tables (-1 when a table cannot be read).
int targetRows(QSqlDatabase &db, QString *error) {
  int rows = 0;
  // A single unreadable table (-1) makes the whole result -1, e.g. counts 3 and -1 return -1, not
  // 2.
  for (int n : TqyDatabaseBuilder::rowCounts(db, TqySchema::business(), error)) {
    if (n < 0)
      return -1;
    rows += n;
  }
  return rows;
}

// Table names are compared case-insensitively because the server may fold unquoted names to lower
// case. Names are appended without clearing the list, so a caller reusing the list must clear it
// itself.
bool missingTables(QSqlDatabase &db, QStringList *missing) {
  const TqyDialect &d = TqyDialect::forDatabase(db);
  QStringList have;
  for (const QString &n : d.existingTables(db))
    have << n.toLower();
  for (const TqyTable &t : TqySchema::business().tables())
    if (!have.contains(t.name.toLower()))
      *missing << t.name;
  return !missing->isEmpty();
}

int cmdInit(const QString &arg, bool sample) {
  Target t;
  if (!parseTarget(arg, &t)) {
    err(QStringLiteral("无法识别的数据库：%1").arg(arg));
    return 2;
  }
  // The sample firm is the template with a few partners, goods, quotations
  // and a contract, to learn the program with.
  const QString tpl = sample ? QDir(TfrmDM::shareRoot()).filePath(QStringLiteral("Database/Sample.db")) : templatePath();
  if (!QFile::exists(tpl)) {
    err(QStringLiteral("找不到模板数据库：%1").arg(tpl));
    return 1;
  }
  if (!t.server) {
    // An existing file is never overwritten, even an empty one.
    if (QFile::exists(t.path)) {
      err(QStringLiteral("文件已存在，未做任何修改：%1").arg(t.path));
      return 1;
    }
    // Parent directories are created so a path into a new folder works.
    QDir().mkpath(QFileInfo(t.path).absolutePath());
    if (!QFile::copy(tpl, t.path)) {
      err(QStringLiteral("无法写入：%1").arg(t.path));
      return 1;
    }
    // Read and write access for owner and group, none for others.
    QFile::setPermissions(t.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    out(QStringLiteral("已创建本地数据库：%1").arg(t.path));
    return 0;
  }
  QString e;
  // Create the database from a maintenance connection on the same server.
  Target m = t;
  // Creation goes through the "postgres" database because the target database may not exist yet.
  m.database = QStringLiteral("postgres");
  bool created = false;
  if (!openTarget(m, QStringLiteral("maint"), &e)) {
    err(QStringLiteral("无法连接服务器：%1").arg(e));
    QSqlDatabase::removeDatabase(QStringLiteral("maint"));
    return 1;
  }
  // A password typed for the maintenance connection is carried over so the user is not asked
  // twice.
  t.password = m.password;
  {
    QSqlDatabase maint = QSqlDatabase::database(QStringLiteral("maint"), false);
    bool ok = TqyDatabaseBuilder::createServerDatabase(maint, t.database, &created, &e);
    maint.close();
    if (!ok) {
      QSqlDatabase::removeDatabase(QStringLiteral("maint"));
      err(e);
      return 1;
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("maint"));
  int rc = 0;
  {
    Target src;
    src.path = tpl;
    // The template is opened with mustExist at its default of true, so a missing template fails
    // rather than being created empty.
    if (!openTarget(t, QStringLiteral("dst"), &e) || !openTarget(src, QStringLiteral("src"), &e)) {
      err(e);
      rc = 1;
    } else {
      QSqlDatabase dst = QSqlDatabase::database(QStringLiteral("dst"), false);
      QSqlDatabase s = QSqlDatabase::database(QStringLiteral("src"), false);
      QStringList missing;
      // Init proceeds only when every business table is missing. If even one exists, missing holds
      // one fewer name than the schema has tables and nothing is touched.
      if (!missingTables(dst, &missing) || missing.size() != TqySchema::business().tables().size()) {
        err(QStringLiteral("数据库 %1 中已有数据表，未做任何修改。").arg(t.database));
        rc = 1;
      } else {
        // Tables and rows in one transaction: a failure leaves no half-built schema.
        QMap<QString, int> counts;
        // Schema creation and row copy share one transaction, so a failure in either rolls back to
        // an empty database.
        TqyTransaction tx(dst);
        if (!tx.begin(&e) || !TqyDatabaseBuilder::createSchema(dst, TqySchema::business(), &e) ||
            !TqyDatabaseBuilder::copyDatabase(s, dst, TqySchema::business(), &counts, &e) || !tx.commit(&e)) {
          tx.rollback();
          err(QStringLiteral("初始化失败，数据库未做任何修改：%1").arg(e));
          rc = 1;
        } else {
          int rows = 0;
          for (int n : counts)
            rows += n;
          out(QStringLiteral("已初始化 %1：%2 张表，%3 行初始数据。")
                  .arg(t.display())
                  .arg(TqySchema::business().tables().size())
                  .arg(rows));
        }
      }
      // The connections are closed here, and removal waits until after the block so the dst and s
      // handles have been destroyed.
      dst.close();
      s.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("dst"));
  QSqlDatabase::removeDatabase(QStringLiteral("src"));
  return rc;
}

// Both databases must already have every business table. The target must hold no rows unless
// --replace is given.
int cmdCopy(const QString &from, const QString &to, bool replace) {
  Target a, b;
  if (!parseTarget(from, &a) || !parseTarget(to, &b)) {
    err(QStringLiteral("无法识别的数据库"));
    return 2;
  }
  int rc = 0;
  QString e;
  {
    if (!openTarget(a, QStringLiteral("src"), &e) || !openTarget(b, QStringLiteral("dst"), &e)) {
      err(e);
      rc = 1;
    } else {
      QSqlDatabase s = QSqlDatabase::database(QStringLiteral("src"), false);
      QSqlDatabase d = QSqlDatabase::database(QStringLiteral("dst"), false);
      QStringList missing;
      if (missingTables(s, &missing)) {
        err(QStringLiteral("源数据库缺少数据表：%1").arg(missing.join(QStringLiteral(", "))));
        rc = 1;
      } else if (missing.clear(), missingTables(d, &missing)) {
        err(QStringLiteral("目标数据库缺少数据表（请先运行 init）：%1").arg(missing.join(QStringLiteral(", "))));
        rc = 1;
      } else if (int held = targetRows(d, &e); !replace && held != 0) {
        err(held < 0 ? QStringLiteral("无法读取目标数据库：%1").arg(e)
                     : QStringLiteral("目标数据库已有 %1 行数据（包括 init 写入的初始数据），未做任何修改。"
                                      "确认要用源数据库替换它们，请加 --replace。")
                           .arg(held));
        rc = 1;
      } else {
        QMap<QString, int> counts;
        bool ok = TqyDatabaseBuilder::copyDatabase(s, d, TqySchema::business(), &counts, &e,
                                                   [](const QString &table, int n) {
                                                     // The field width of -16 left-aligns each table name
                                                     // in a 16-character column ahead of its row count.
                                                     out(QStringLiteral("  %1  %2").arg(table, -16).arg(n));
                                                   });
        if (!ok) {
          err(QStringLiteral("复制失败，目标数据库未做任何修改：%1").arg(e));
          rc = 1;
        } else {
          int rows = 0;
          for (int n : counts)
            rows += n;
          out(QStringLiteral("已复制 %1 张表，共 %2 行：%3 -> %4")
                  .arg(counts.size())
                  .arg(rows)
                  .arg(a.display(), b.display()));
        }
      }
      s.close();
      d.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("src"));
  QSqlDatabase::removeDatabase(QStringLiteral("dst"));
  return rc;
}

int cmdCheck(const QString &arg) {
  Target t;
  if (!parseTarget(arg, &t)) {
    err(QStringLiteral("无法识别的数据库：%1").arg(arg));
    return 2;
  }
  int rc = 0;
  QString e;
  {
    if (!openTarget(t, QStringLiteral("chk"), &e)) {
      err(e);
      rc = 1;
    } else {
      QSqlDatabase db = QSqlDatabase::database(QStringLiteral("chk"), false);
      // Only a local file gets SQLite's integrity_check, which returns the single row "ok" or one
      // row per problem; every row other than "ok" is collected.
      if (!t.server) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("pragma integrity_check"));
        QStringList problems;
        while (q.next())
          if (q.value(0).toString() != QLatin1String("ok"))
            problems << q.value(0).toString();
        if (!problems.isEmpty()) {
          err(QStringLiteral("文件已损坏：\n%1").arg(problems.join(QLatin1Char('\n'))));
          rc = 1;
        }
      }
      QStringList missing;
      if (missingTables(db, &missing)) {
        err(QStringLiteral("缺少数据表：%1").arg(missing.join(QStringLiteral(", "))));
        rc = 1;
      }
      // The summary with table and row counts is printed only when both checks passed.
      if (rc == 0) {
        QMap<QString, int> counts = TqyDatabaseBuilder::rowCounts(db, TqySchema::business(), &e);
        int rows = 0;
        for (int n : counts)
          rows += n;
        out(QStringLiteral("完好：%1，%2 张表，%3 行。").arg(t.display()).arg(counts.size()).arg(rows));
      }
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("chk"));
  return rc;
}

void usage() {
  std::fprintf(stderr, "usage:\n"
                       "  brevio-admin init  [--sample] <database>\n"
                       "  brevio-admin copy  [--replace] <from> <to>\n"
                       "  brevio-admin check <database>\n"
                       "  brevio-admin render <template.fr3> <output.pdf|.png> [--db <database>] [--data <name>=<select>]...\n"
                       "<database>: a local file path, or postgresql://user@host[:port]/name\n"
                       "(the server password comes from PGPASSWORD or is asked for)\n");
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
    std::printf("brevio-admin %s\n", BREVIO_VERSION);
    return 0;
  }
  // render is dispatched before any application object is created because qyAdminRender builds its
  // own QGuiApplication, and Qt allows only one application object.
  if (argc > 1 && qstrcmp(argv[1], "render") == 0)
    return qyAdminRender(argc, argv);
  QCoreApplication app(argc, argv);
  QStringList a = app.arguments().mid(1);
  // Argument shapes are matched exactly, so --sample is accepted only as the word right after
  // init.
  if (a.size() == 2 && a[0] == QLatin1String("init"))
    return cmdInit(a[1], false);
  if (a.size() == 3 && a[0] == QLatin1String("init") && a[1] == QLatin1String("--sample"))
    return cmdInit(a[2], true);
  if (!a.isEmpty() && a[0] == QLatin1String("copy")) {
    // removeAll takes --replace from any position, so "copy a --replace b" leaves [copy, a, b]; a
    // repeated flag is also accepted.
    const bool replace = a.removeAll(QStringLiteral("--replace")) > 0;
    if (a.size() == 3)
      return cmdCopy(a[1], a[2], replace);
  }
  if (a.size() == 2 && a[0] == QLatin1String("check"))
    return cmdCheck(a[1]);
  // Any other shape prints usage and exits with 2, the same code as an unrecognised database.
  usage();
  return 2;
}
