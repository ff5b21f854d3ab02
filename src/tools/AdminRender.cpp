/*
 * Renders a report template to a PDF or PNG file from the command line. qyAdminRender sets up a
 * GUI application and passes the arguments after the program and subcommand names to render.
 * render parses the options and, when --db is given, opens the database under the program's shared
 * connection name. It opens each --data statement as a named data set and publishes it in a
 * registry, then loads the template, checks and sets the parameters, prepares the report and
 * exports it. The report object is destroyed first, then the data sets, and the connection is
 * closed and removed last.
 */
#include "AdminRender.h"

#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialect.h"
#include "TqyReport.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <QGuiApplication>
#include <QSqlError>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

void err(const QString &s) { std::fprintf(stderr, "brevio-admin render: %s\n", qPrintable(s)); }

// Returns 2, the exit code for a malformed command line, so callers can simply return usage().
int usage() {
  std::fprintf(stderr, "usage:\n"
                       "  brevio-admin render <template.fr3> <output.pdf|output.png>\n"
                       "               [--db <database>] [--data <name>=<select ...>]... [--param <name>=<value>]... [--dpi <n>]\n"
                       "<database>: a local file path, or postgresql://user@host[:port]/name\n"
                       "(the server password comes from PGPASSWORD)\n");
  return 2;
}

// Opens the database as the program's shared connection, which data sets use.
bool openDatabase(const QString &text, QString *error) {
  // Data sets query the connection registered under this name, and render removes the same name at
  // the end, so both sides must use TfrmDM's name.
  const QString conn = TfrmDM::connectionName();
  if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
    const QUrl u(text);
    if (!u.isValid() || u.host().isEmpty() || u.path().size() < 2) {
      *error = QStringLiteral("无法识别的数据库：%1").arg(text);
      return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
    db.setHostName(u.host());
    db.setPort(u.port(5432));
    db.setDatabaseName(u.path().mid(1));
    // With no user in the URL, the login name from USER is used. The password falls back to
    // PGPASSWORD, and no terminal prompt is ever shown here.
    db.setUserName(u.userName().isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : u.userName());
    db.setPassword(u.password().isEmpty() ? QString::fromUtf8(qgetenv("PGPASSWORD")) : u.password());
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
      *error = db.lastError().text();
      return false;
    }
    // A false from the dialect's afterOpen fails the whole open, with its message left in error.
    return TqyDialect::forKind(TqyDialect::PostgreSQL).afterOpen(db, error);
  }
  // Any other text is a local file, with an optional seven-character "sqlite:" prefix stripped,
  // e.g. "sqlite:/tmp/a.db" becomes "/tmp/a.db".
  const QString path = text.startsWith(QLatin1String("sqlite:")) ? text.mid(7) : text;
  // Existence is checked first because opening an absent file with the SQLite driver would create
  // an empty database rather than fail.
  if (!QFileInfo::exists(path)) {
    *error = QStringLiteral("数据库文件不存在：%1").arg(path);
    return false;
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
  // A 10000 ms busy timeout makes reads wait for another writer instead of failing at once.
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  db.setDatabaseName(QFileInfo(path).absoluteFilePath());
  if (!db.open()) {
    *error = db.lastError().text();
    return false;
  }
  return TqyDialect::forKind(TqyDialect::SQLite).afterOpen(db, error);
}

int render(const QStringList &args) {
  if (args.size() < 2)
    return usage();
  const QString templ = args[0], output = args[1];
  QString database;
  QList<QPair<QString, QString>> data;
  QList<QPair<QString, QString>> params;
  double dpi = 150;
  // Every option takes exactly one value, so each pass consumes a name and its value; an option
  // with no value after it, or an unknown option, prints usage.
  for (int i = 2; i < args.size(); ++i) {
    const QString a = args[i];
    if (i + 1 >= args.size())
      return usage();
    const QString v = args[++i];
    if (a == QLatin1String("--db")) {
      database = v;
    } else if (a == QLatin1String("--data")) {
      // eq <= 0 rejects both a missing "=" (-1) and an empty name ("=select …" gives 0). Only the
      // name is trimmed, and the text after the first "=" is kept whole, so statements may contain
      // "=".
      const int eq = int(v.indexOf(QLatin1Char('=')));
      if (eq <= 0) {
        err(QStringLiteral("--data 应写成 名称=select …：%1").arg(v));
        return 2;
      }
      data << qMakePair(v.left(eq).trimmed(), v.mid(eq + 1));
    } else if (a == QLatin1String("--param")) {
      const int eq = int(v.indexOf(QLatin1Char('=')));
      if (eq <= 0) {
        err(QStringLiteral("--param 应写成 参数名=值：%1").arg(v));
        return 2;
      }
      params << qMakePair(v.left(eq).trimmed(), v.mid(eq + 1));
    } else if (a == QLatin1String("--dpi")) {
      // Unparsable text becomes 0, which the range check then rejects.
      dpi = v.toDouble();
      if (dpi < 36 || dpi > 1200) {
        err(QStringLiteral("--dpi 应在 36 到 1200 之间"));
        return 2;
      }
    } else {
      return usage();
    }
  }
  const bool pdf = output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
  if (!pdf && !output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    err(QStringLiteral("输出文件须以 .pdf 或 .png 结尾：%1").arg(output));
    return 2;
  }
  // Statements run on the shared connection, so --data without --db has nothing to run against.
  if (!data.isEmpty() && database.isEmpty()) {
    err(QStringLiteral("--data 需要 --db 指明数据库"));
    return 2;
  }
  QString e;
  if (!database.isEmpty() && !openDatabase(database, &e)) {
    err(e);
    return 1;
  }
  TqyDataSetRegistry reg;
  // The vector owns the data sets and the registry receives raw pointers, so the sets must outlive
  // the report; they are cleared only after its block closes.
  std::vector<std::unique_ptr<TqyDataSet>> sets;
  bool haveCompany = false;
  for (const auto &d : data) {
    auto ds = std::make_unique<TqyDataSet>(d.first);
    if (!ds->open(d.second)) {
      err(QStringLiteral("数据集“%1”：%2").arg(d.first, ds->lastError()));
      return 1;
    }
    haveCompany = haveCompany || d.first == QStringLiteral("企业资料");
    reg.publish(nullptr, ds.get());
    sets.push_back(std::move(ds));
  }
  // When the caller did not supply "企业资料", it is read from DicComp. A failed open here is not
  // reported: the report simply runs without that data set.
  if (!database.isEmpty() && !haveCompany) {
    auto ds = std::make_unique<TqyDataSet>(QStringLiteral("企业资料"));
    if (ds->open(QStringLiteral("select * from DicComp order by CompID"))) {
      reg.publish(nullptr, ds.get());
      sets.push_back(std::move(ds));
    }
  }
  int rc = 0;
  {
    // This block limits the report's lifetime so it is destroyed before the data sets it points to
    // and before the connection is removed.
    TqyReport r;
    r.addCnFunctions();
    r.setDataSets(&reg);
    bool ok = r.loadFromFile(templ, &e);
    // Parameters are applied in command-line order and stop at the first failure. Names match the
    // template's declared parameters case-insensitively. A Number must parse and lie within
    // min..max inclusive, so with 1..12 the value "13" is refused. A Date must be yyyy-mm-dd, and
    // any other type receives the raw text.
    for (const auto &p : params) {
      if (!ok)
        break;
      const auto &declared = r.reportTemplate().parameters;
      const auto it = std::find_if(declared.begin(), declared.end(), [&](const TqyReportParameter &d) {
        return d.name.compare(p.first, Qt::CaseInsensitive) == 0;
      });
      if (it == declared.end()) {
        e = QStringLiteral("报表模板没有参数“%1”").arg(p.first);
        ok = false;
      } else if (it->type == TqyReportParameter::Number) {
        bool isNumber = false;
        const double n = p.second.toDouble(&isNumber);
        if (!isNumber || n < it->min || n > it->max) {
          e = QStringLiteral("参数“%1”应为 %2 到 %3 之间的数字：%4").arg(p.first).arg(it->min).arg(it->max).arg(p.second);
          ok = false;
        } else {
          r.setParameter(p.first, n);
        }
      } else if (it->type == TqyReportParameter::Date) {
        const QDate d = QDate::fromString(p.second, Qt::ISODate);
        if (!d.isValid()) {
          e = QStringLiteral("参数“%1”应为 yyyy-mm-dd 格式的日期：%2").arg(p.first, p.second);
          ok = false;
        } else {
          r.setParameter(p.first, d);
        }
      } else {
        r.setParameter(p.first, p.second);
      }
    }
    // prepare runs only when every parameter was accepted; e then holds the message of whichever
    // step failed.
    if (!ok || !r.prepare(&e)) {
      err(e);
      rc = 1;
    } else {
      QStringList written;
      // PNG export may write several files, listed in written and printed in the summary; PDF
      // prints the single output path.
      const bool ok = pdf ? r.document().exportPdf(output, &e) : r.document().exportPng(output, dpi, &written, &e);
      if (!ok) {
        err(e);
        rc = 1;
      } else {
        std::printf("%s\n", qPrintable(QStringLiteral("已输出 %1 页：%2")
                                           .arg(r.document().pageCount())
                                           .arg(pdf ? output : written.join(QStringLiteral(", ")))));
      }
    }
  }
  // The data sets go first so no query still uses the connection when it is closed and removed.
  sets.clear();
  if (QSqlDatabase::contains(TfrmDM::connectionName())) {
    QSqlDatabase::database(TfrmDM::connectionName(), false).close();
    QSqlDatabase::removeDatabase(TfrmDM::connectionName());
  }
  return rc;
}

} // namespace

int qyAdminRender(int argc, char **argv) {
  // Fonts need a platform; without a display the off-screen one serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // mid(2) drops the program name and the word "render".
  return render(app.arguments().mid(2));
}
