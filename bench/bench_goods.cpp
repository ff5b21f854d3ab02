// Time to show a page of the goods list and to go to the last page with
// 1,000,000 goods (with gaps in the keys), beside the raw query that reads
// the same page by its key range, and beside an offset query. Every page
// shown must hold exactly the rows the raw query reads.
//
// Runs on the engine of BREVIO_TEST_ENGINE (sqlite or postgres), on a fresh
// database (see tools/run-bench).
#include "qyBenchTiming.h"
#include "TfrmGoods.h"
#include "TqyDataSet.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int kGoods = 1000000;
constexpr int kPage = 60;

// 1,100,000 goods stored, every 11th removed again: 1,000,000 goods whose
// keys have gaps. Types 01, 0101, 02 in turn.
bool store() {
  TqyTransaction tx;
  if (!tx.begin())
    return false;
  TqyQuery q;
  const int stored = kGoods / 10 * 11;
  if (!q.exec(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsUnits, GoodsQDPrice) "
                             "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                             "select 'B' || i, '商品' || i, case i % 3 when 0 then '02' when 1 then '01' else '0101' end, "
                             "'M8x40', '个', i * 0.5 from n"),
              {stored})) {
    std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError()));
    return false;
  }
  if (!q.exec(QStringLiteral("delete from TGoods where GoodsID % 11 = 0"))) {
    std::fprintf(stderr, "delete failed: %s\n", qPrintable(q.lastError()));
    return false;
  }
  if (!tx.commit())
    return false;
  TqyQuery().exec(QStringLiteral("analyze"));
  return true;
}

QStringList codesOf(const TqyDataSet &ds) {
  QStringList r;
  for (int i = 0; i < ds.recordCount(); ++i)
    r << ds.value(i, QStringLiteral("GoodsCode")).toString();
  return r;
}

// The raw page: the rows of a key range, read into plain strings.
QStringList rawRange(const QVariant &from, const QVariant &to) {
  QSqlQuery q(TfrmDM::connection());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select * from TGoods where GoodsID between ? and ? order by GoodsID"));
  q.addBindValue(from);
  q.addBindValue(to);
  q.exec();
  QStringList r;
  while (q.next())
    r << q.value(QStringLiteral("GoodsCode")).toString();
  return r;
}

QStringList rawOffset(int page, const QString &typeLike = QString()) {
  QSqlQuery q(TfrmDM::connection());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select * from TGoods%1 order by GoodsID limit %2 offset %3")
                .arg(typeLike.isEmpty() ? QString() : QStringLiteral(" where GoodsType like ?"))
                .arg(kPage)
                .arg(qlonglong(page - 1) * kPage));
  if (!typeLike.isEmpty())
    q.addBindValue(typeLike);
  q.exec();
  QStringList r;
  while (q.next())
    r << q.value(QStringLiteral("GoodsCode")).toString();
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
  QElapsedTimer fill;
  fill.start();
  if (!store())
    return 1;
  std::printf("goods list on %s: %d goods (gaps in GoodsID), %d rows a page; filled in %.1f s\n", qPrintable(db.engine()),
              qyScalar(QStringLiteral("select count(*) from TGoods")).toInt(), kPage, fill.elapsed() / 1000.0);
  std::printf("%-34s %10s %10s %12s %8s %7s  %s\n", "page", "list ms", "window ms", "raw range ms", "offset", "ratio",
              "same rows");

  TfrmGoods w;
  w.edtPageSize->setText(QString::number(kPage));
  TqyDataSet ds;
  TqyPagedList pages(&ds, TqyPagedList::goods());
  pages.setPageSize(kPage);
  bool allSame = true;
  const int runs = 5;

  struct Case {
    const char *name;
    QString type;
    int page;
    QString control;
  };
  const int last = (kGoods + kPage - 1) / kPage;
  const QList<Case> cases{{"first page", {}, 1, QStringLiteral("imgFirst")},
                          {"next page (to 2)", {}, 1, QStringLiteral("imgNext")},
                          {"go to the middle page", {}, last / 2, QStringLiteral("imgGo")},
                          {"last page", {}, 1, QStringLiteral("imgLast")},
                          {"type 01 with sub-types, last page", QStringLiteral("01"), 1, QStringLiteral("imgLast")}};
  for (const Case &c : cases) {
    // The paging alone (counts, key queries, the page).
    pages.setTypeCode(c.type);
    const double list = timeIt(runs, [&] {
      pages.setPage(c.page);
      pages.TurnPage(c.control);
    });
    // The same through the window: boxes, paging, grid shown.
    double window = 0;
    if (c.type.isEmpty()) {
      window = timeIt(runs, [&] {
        w.edtPage->setText(QString::number(c.page));
        w.TurnPage(c.control);
        QCoreApplication::processEvents();
      });
    }
    const QStringList shown = codesOf(ds);
    const QVariant from = ds.isEmpty() ? QVariant() : ds.value(0, QStringLiteral("GoodsID"));
    const QVariant to = ds.isEmpty() ? QVariant() : ds.value(ds.recordCount() - 1, QStringLiteral("GoodsID"));
    QStringList raw;
    const double rawMs = timeIt(runs, [&] { raw = rawRange(from, to); });
    QStringList byOffset;
    const double offsetMs = timeIt(runs, [&] { byOffset = rawOffset(pages.page(), c.type.isEmpty() ? QString() : c.type + "%"); });
    // A typed page's key range also holds other types: compare the typed rows.
    QStringList rawTyped = raw;
    if (!c.type.isEmpty()) {
      rawTyped.clear();
      QSqlQuery q(TfrmDM::connection());
      q.prepare(QStringLiteral("select GoodsCode from TGoods where GoodsID between ? and ? and GoodsType like ? order by GoodsID"));
      q.addBindValue(from);
      q.addBindValue(to);
      q.addBindValue(c.type + "%");
      q.exec();
      while (q.next())
        rawTyped << q.value(0).toString();
    }
    const bool same = shown == rawTyped && shown == byOffset && shown.size() > 0 &&
                      (c.type.isEmpty() ? codesOf(*w.cds) == shown : true);
    allSame = allSame && same;
    std::printf("%-34s %10.1f %10s %12.1f %8.1f %6.1fx  %s (page %d, %lld rows)\n", c.name, list,
                c.type.isEmpty() ? qPrintable(QString::number(window, 'f', 1)) : "-", rawMs, offsetMs,
                list / qMax(0.001, rawMs), same ? "yes" : "NO", pages.page(), qlonglong(shown.size()));
  }
  // What a turn pays first when rows changed: the count, as the list takes it
  // (a turn with no change committed since keeps the last count).
  pages.setTypeCode(QString());
  const double count = timeIt(runs, [&] { pages.CalcTotalRec(); });
  pages.setTypeCode(QStringLiteral("01"));
  const double typeCount = timeIt(runs, [&] { pages.CalcTotalRec(); });
  std::printf("a full count (taken again only after a change): %.1f ms (all goods), %.1f ms (type 01)\n", count,
              typeCount);
  std::printf(allSame ? "every page shown holds exactly the rows of the raw query\n"
                      : "MISMATCH between a page shown and the raw query\n");
  return allSame ? 0 : 1;
}
