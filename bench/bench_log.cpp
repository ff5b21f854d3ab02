// The log viewer on an operation log of 1,000,000 entries: each criterion's
// first, next, last and prior page as the window shows them (count, page,
// position), beside the raw engine reading the same page and counting the
// same entries. Every page shown must hold exactly the entries of the raw
// page.
//
// Runs on the engine of BREVIO_TEST_ENGINE (sqlite or postgres), on a fresh
// database (see tools/run-bench).
#include "TDicGrid.h"
#include "TfrmLog.h"
#include "TqyDataSet.h"
#include "TqyLogQuery.h"
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qyBenchTiming.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <cstdio>

namespace {
constexpr int kEntries = 1000000;

// One entry every 63 seconds from 2023-01-01 on (about 22 months), twenty
// operators in four departments, nine permission codes in turn and a rare
// one every 1000th entry.
bool store(bool server) {
  TqyTransaction tx;
  if (!tx.begin())
    return false;
  const QString columns =
      QStringLiteral("lpad_code, '操作员' || (i % 20 + 1), "
                     "case i % 4 when 0 then '销售部' when 1 then '财务部' when 2 then '行政部' else '采购部' end, "
                     "case when i % 1000 = 0 then 'S01M05E03' else 'S01M0' || (i % 9 + 1) end");
  QString sql;
  if (server)
    sql = QStringLiteral("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) "
                         "select timestamp '2023-01-01 08:00:00' + (i * 63) * interval '1 second', ") +
          QString(columns).replace(QStringLiteral("lpad_code"), QStringLiteral("lpad((i % 20 + 1)::text, 4, '0')")) +
          QStringLiteral(" from generate_series(1, %1) as g(i)").arg(kEntries);
  else
    sql = QStringLiteral("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) "
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                         "select datetime('2023-01-01 08:00:00', '+' || (i * 63) || ' seconds'), ")
              .arg(kEntries) +
          QString(columns).replace(QStringLiteral("lpad_code"), QStringLiteral("printf('%04d', i % 20 + 1)")) +
          QStringLiteral(" from n");
  TqyQuery q;
  if (!q.exec(sql)) {
    std::fprintf(stderr, "fill failed: %s\n", qPrintable(q.lastError()));
    return false;
  }
  if (!tx.commit())
    return false;
  TqyQuery().exec(QStringLiteral("analyze"));
  return true;
}

// The raw page: the same select run straight on the driver, entries read
// into plain values.
QList<int> rawPage(const QString &sql, const QVariantList &params) {
  QSqlQuery q(TfrmDM::connection());
  q.setForwardOnly(true);
  q.prepare(sql);
  for (const QVariant &p : params)
    q.addBindValue(TqyDialect::forDatabase(TfrmDM::connection()).toDb(p));
  q.exec();
  QList<int> ids;
  while (q.next()) {
    ids << q.value(0).toInt();
    for (int i = 1; i < 7; ++i)
      q.value(i);
  }
  return ids;
}

int rawCount(const QString &where, const QVariantList &params) {
  QSqlQuery q(TfrmDM::connection());
  q.prepare(QStringLiteral("select count(*) from SysLog where ") + where);
  for (const QVariant &p : params)
    q.addBindValue(TqyDialect::forDatabase(TfrmDM::connection()).toDb(p));
  q.exec();
  return q.next() ? q.value(0).toInt() : -1;
}

QList<int> idsOf(const TqyDataSet &ds) {
  QList<int> r;
  for (int i = 0; i < ds.recordCount(); ++i)
    r << ds.value(i, QStringLiteral("LogID")).toInt();
  return r;
}
} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
    return 1;
  }
  frmDM->op.OperatorCode = QStringLiteral("0001");
  frmDM->op.OperatorName = QStringLiteral("Admin");
  QElapsedTimer fill;
  fill.start();
  if (!store(db.isPostgres()))
    return 1;
  std::printf("log viewer on %s: %d entries, %d a page; filled in %.1f s\n", qPrintable(db.engine()),
              qyScalar(QStringLiteral("select count(*) from SysLog")).toInt(), GetPacketRec(TfrmLog::GridID),
              fill.elapsed() / 1000.0);
  std::printf("%-38s %8s %9s %10s %9s %9s  %s\n", "criteria, page", "matching", "window ms", "raw page ms", "count ms",
              "total ms", "same rows");

  TfrmLog w;
  w.FormShow();
  struct Case {
    const char *name;
    QString operatorName, dept, code;
    QDate from, to;
  };
  const QList<Case> cases{
      {"all entries", {}, {}, {}, {}, {}},
      {"one operator (1 in 20)", QStringLiteral("操作员7"), {}, {}, {}, {}},
      {"one department (1 in 4)", {}, QStringLiteral("财务部"), {}, {}, {}},
      {"a rare permission code (1 in 1000)", {}, {}, QStringLiteral("S01M05E03"), {}, {}},
      {"a single day", {}, {}, {}, QDate(2023, 6, 1), QDate(2023, 6, 1)},
      {"one operator, one month", QStringLiteral("操作员7"), {}, {}, QDate(2023, 6, 1), QDate(2023, 6, 30)},
  };
  const int runs = 3;
  bool allSame = true;
  for (const Case &c : cases) {
    w.cbbOName->setEditText(c.operatorName);
    w.cbbODept->setEditText(c.dept);
    w.edtACode->setText(c.code);
    w.dtpBegin->setDate(c.from.isValid() ? c.from : TfrmLog::noDate());
    w.dtpEnd->setDate(c.to.isValid() ? c.to : TfrmLog::noDate());
    struct Step {
      const char *name;
      std::function<void()> click;
    };
    const QList<Step> steps{{"first", [&] { w.btnQueryClick(); }},
                            {"next", [&] { w.btnNextClick(); }},
                            {"last", [&] { w.btnLastClick(); }},
                            {"prior", [&] { w.btnPriorClick(); }}};
    for (const Step &s : steps) {
      // The window: the check and its log entry, the count, the page, its
      // position and the grid refilled. "first" starts over each run; the
      // moves run from where the previous run left them, so they are timed
      // once.
      const double window = timeIt(QString::fromLatin1(s.name) == QLatin1String("first") ? runs : 1, [&] {
        s.click();
        QCoreApplication::processEvents();
      });
      const QList<int> shown = idsOf(*w.cdsLog);
      // The raw engine: the same page by its key range, and the count.
      QVariantList params;
      const QString where = TqyLogQuery::where(w.query().criteria(), &params);
      QVariantList pageParams = params;
      QList<int> raw;
      QString pageSql = QStringLiteral("select SysLog.LogID, SysLog.LogDate, SysLog.LogOCode, SysLog.LogOName, "
                                       "SysLog.LogODept, SysLog.LogACode, DicAuthority.AuthorityName from SysLog "
                                       "left join DicAuthority on SysLog.LogACode=DicAuthority.AuthorityCode where ") +
                        where;
      if (!shown.isEmpty()) {
        pageSql += QStringLiteral(" and SysLog.LogID between ? and ?");
        pageParams << shown.first() << shown.last();
      }
      pageSql += QStringLiteral(" order by SysLog.LogID");
      const double rawMs = timeIt(runs, [&] { raw = rawPage(pageSql, pageParams); });
      int matching = 0;
      const double countMs = timeIt(runs, [&] { matching = rawCount(where, params); });
      const bool same = raw == shown && matching == w.query().total();
      allSame = allSame && same;
      std::printf("%-38s %8d %9.1f %10.1f %9.1f %9.1f  %s\n",
                  qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(s.name))),
                  matching, window, rawMs, countMs, rawMs + countMs, same ? "yes" : "NO");
    }
  }
  std::printf("window = the click as the user makes it (check, count, page, position, grid); "
              "raw page = the same entries read by key range straight from the driver; count = the raw count\n");
  return allSame ? 0 : 1;
}
