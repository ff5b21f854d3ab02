// Loading 100,000 rows into a cached data set and applying 10,000 pending
// changes, beside the raw driver doing the same work. Engine from
// BREVIO_TEST_ENGINE (sqlite or postgres), as for the tests.
#include "TqyDataSet.h"
#include "TqyDialect.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

static void fill(int rows) {
  QSqlDatabase db = TfrmDM::connection();
  TqyTransaction tx;
  tx.begin();
  const int batch = 200;
  for (int start = 0; start < rows; start += batch) {
    QStringList marks;
    QVariantList vals;
    for (int i = start; i < qMin(rows, start + batch); ++i) {
      marks << "(?,?,?,?,?,?)";
      vals << QStringLiteral("S-%1").arg(i, 6, 10, QLatin1Char('0')) << QStringLiteral("货物 %1").arg(i)
           << QStringLiteral("2024-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')) << double(i % 97) * 1.5
           << QStringLiteral("收件单位 %1").arg(i % 500) << QStringLiteral("广东省深圳市南山区某某路 %1 号").arg(i);
    }
    QSqlQuery q(db);
    q.prepare("insert into TSend (SendCode, SendGoods, SendDate, SendPrice, SendSjComp, SendSjAddress) values " +
              marks.join(','));
    for (const QVariant &v : vals)
      q.addBindValue(v);
    if (!q.exec())
      qFatal("fill failed");
  }
  tx.commit();
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.error()));
    return 1;
  }
  const int rows = 100000, changes = 10000;
  fill(rows);
  QElapsedTimer t;

  // Raw driver: read every value of every row.
  t.start();
  {
    QSqlQuery q(TfrmDM::connection());
    q.setForwardOnly(true);
    q.exec("select * from TSend order by SendID");
    const int n = q.record().count();
    std::vector<QVector<QVariant>> data;
    while (q.next()) {
      QVector<QVariant> r(n);
      for (int i = 0; i < n; ++i)
        r[i] = q.value(i);
      data.push_back(std::move(r));
    }
    if (int(data.size()) != rows)
      qFatal("raw read %d rows", int(data.size()));
  }
  const qint64 rawLoad = t.elapsed();

  t.restart();
  TqyDataSet ds;
  ds.setTableName("TSend");
  if (!ds.open("select * from TSend order by SendID") || ds.recordCount() != rows)
    qFatal("data set load failed");
  const qint64 dsLoad = t.elapsed();

  // Each timed write starts from an empty write-ahead log, so that neither
  // pays for checkpointing what the other wrote (SQLite).
  auto checkpoint = [&] {
    if (!db.isPostgres())
      QSqlQuery(TfrmDM::connection()).exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
  };

  t.restart();
  for (int i = 0; i < changes; ++i) {
    ds.setRecNo(i * 10);
    ds.setValue("SendGoods", QStringLiteral("changed %1").arg(i));
  }
  ds.post();
  const qint64 dsEdit = t.elapsed();
  checkpoint();
  t.restart();
  QString err;
  if (!ds.applyUpdates(&err))
    qFatal("apply failed: %s", qPrintable(err));
  const qint64 dsApply = t.elapsed();

  // Raw driver: the same 10,000 updates in one transaction, after the data
  // set's (which would otherwise find the rows changed under it: a conflict).
  checkpoint();
  t.restart();
  {
    TqyTransaction tx;
    tx.begin();
    QSqlQuery q(TfrmDM::connection());
    q.prepare("update TSend set SendGoods=? where SendID=?");
    for (int i = 0; i < changes; ++i) {
      q.addBindValue(QStringLiteral("raw %1").arg(i));
      q.addBindValue(ds.value(i * 10, "SendID"));
      if (!q.exec())
        qFatal("raw update failed");
    }
    tx.commit();
  }
  const qint64 rawApply = t.elapsed();

  std::printf("engine %s, %d rows of TSend\n", qPrintable(db.engine()), rows);
  std::printf("  load all rows:   data set %6lld ms   raw driver %6lld ms   ratio %5.2f\n", dsLoad, rawLoad,
              double(dsLoad) / qMax<qint64>(1, rawLoad));
  std::printf("  %d changes:   data set %6lld ms (+%lld ms editing in memory)   raw driver %6lld ms   ratio %5.2f "
              "(target within 1.5)\n",
              changes, dsApply, dsEdit, rawApply, double(dsApply) / qMax<qint64>(1, rawApply));
  return 0;
}
