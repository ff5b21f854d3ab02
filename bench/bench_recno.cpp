// Time to take the next code of a numbering rule with 10,000, 100,000 and
// 1,000,000 stored codes, beside the raw query that reads the same codes
// (target: 20 ms at 1,000,000). The codes are stored by plain statements, so
// the first code after each batch reads the rows added (shown apart).
// The code taken must equal the one the numbering rule gives when applied
// by hand to what the raw query read.
//
// Runs on the engine of BREVIO_TEST_ENGINE (sqlite or postgres), on a fresh
// database (see tools/run-bench).
#include "qyBenchTiming.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
const QDate day(2024, 6, 30);

// Stores the codes JS-<date>-<n> for n in [from, to), in a shuffled order and
// with dates spread over two years, so that neither the last row nor the
// latest date holds the highest number.
bool store(qlonglong from, qlonglong to) {
  QVector<qlonglong> numbers;
  numbers.reserve(int(to - from));
  for (qlonglong n = from; n < to; ++n)
    numbers << n;
  std::shuffle(numbers.begin(), numbers.end(), *QRandomGenerator::global());
  TqyTransaction tx;
  if (!tx.begin())
    return false;
  constexpr int perStatement = 500;
  for (int i = 0; i < numbers.size(); i += perStatement) {
    const int k = qMin(perStatement, int(numbers.size()) - i);
    QString sql = QStringLiteral("insert into TSend (SendCode) values (?)");
    for (int j = 1; j < k; ++j)
      sql += QStringLiteral(",(?)");
    QVariantList params;
    for (int j = 0; j < k; ++j) {
      const QDate d = day.addDays(-int(QRandomGenerator::global()->bounded(730)));
      params << QStringLiteral("JS-%1-%2").arg(d.toString(QStringLiteral("yyyyMMdd"))).arg(numbers[i + j], 4, 10,
                                                                                              QLatin1Char('0'));
    }
    TqyQuery q;
    if (!q.exec(sql, params)) {
      std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError()));
      return false;
    }
  }
  return tx.commit();
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "no database: %s\n", qPrintable(db.error()));
    return 1;
  }
  std::printf("numbering by table TSend (rule JS, date style 2, 4 digits) on %s\n", qPrintable(db.engine()));
  std::printf("%10s %12s %14s %8s %16s %18s  %s\n", "codes", "raw read ms", "next code ms", "ratio", "next by rule ms",
              "first after adds", "next code");
  qlonglong stored = 0;
  bool allEqual = true;
  for (qlonglong n : {10000LL, 100000LL, 1000000LL}) {
    if (!store(stored + 1, n + 1))
      return 1;
    stored = n;
    const int runs = n >= 1000000 ? 3 : 7;

    // The raw query: every code read, nothing else.
    int rows = 0;
    const double raw = timeIt(runs, [&] {
      QSqlQuery q(TfrmDM::connection());
      q.setForwardOnly(true);
      q.exec(QStringLiteral("select SendCode from TSend"));
      rows = 0;
      while (q.next()) {
        q.value(0).toString();
        ++rows;
      }
    });

    // The rule applied by hand to what the raw query reads.
    qlonglong highest = 0;
    {
      QSqlQuery q(TfrmDM::connection());
      q.setForwardOnly(true);
      q.exec(QStringLiteral("select SendCode from TSend"));
      while (q.next()) {
        const QString code = q.value(0).toString();
        highest = qMax(highest, code.mid(code.lastIndexOf(QLatin1Char('-')) + 1).toLongLong());
      }
    }
    const QString expected = QStringLiteral("JS-%1-%2").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(highest + 1, 4, 10,
                                                                                                       QLatin1Char('0'));

    TqyRecNo recNo;
    recNo.ADate = QDateTime(day, QTime(10, 0));
    QString byTable, byID;
    // The first code after codes were stored by plain statements reads the
    // rows added since (all of them the first time); every next one only
    // what was added since the one before.
    const double first = timeIt(1, [&] { byTable = recNo.GetNewBillCode(QStringLiteral("TSend")); });
    const double firstByID = timeIt(1, [&] { byID = recNo.GetNewBillCodeByID(1); });
    const double next = timeIt(runs, [&] { byTable = recNo.GetNewBillCode(QStringLiteral("TSend")); });
    const double nextByID = timeIt(runs, [&] { byID = recNo.GetNewBillCodeByID(1); });
    const bool equal = byTable == expected && byID == expected && highest == n && rows == n;
    allEqual = allEqual && equal;
    std::printf("%10lld %12.1f %14.1f %7.2fx %16.1f %8.1f / %7.1f  %s%s\n", n, raw, next, next / raw, nextByID, first,
                firstByID, qPrintable(byTable),
                equal ? "" : qPrintable(QStringLiteral("  DIFFERS from %1 (by rule %2)").arg(expected, byID)));
  }
  std::printf(allEqual ? "every code taken equals the rule applied to the raw read\n"
                       : "MISMATCH between the numbering and the raw read\n");
  return allEqual ? 0 : 1;
}
