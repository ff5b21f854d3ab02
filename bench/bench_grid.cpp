// Figures for the configurable grid with 100,000 rows: the raw insert of the
// rows, loading them, drawing the grid at several places and its footer
// sums, exporting them to .xlsx (and CSV), reading the workbook back and
// importing it through the spreadsheet import.
#include "TDicGrid.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "TqyWorkbook.h"
#include "qyExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRows = 100000;

// Prints one figure per line, padded so the columns line up, and flushes at once so each figure
// shows up as soon as it is taken, even if a later step returns early with an error.
void line(const char *what, qint64 ms, const QString &extra = QString()) {
  std::printf("  %-44s %8lld ms %s\n", what, ms, qPrintable(extra));
  std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "bench_grid: %s\n", qPrintable(db.error()));
    return 1;
  }
  std::printf("bench_grid on %s, %d rows\n", qPrintable(db.engine()), kRows);
  QElapsedTimer t;
  // Kept outside the insert block because it is also the denominator of the import ratio at the
  // end.
  qint64 rawInsert = 0;

  // 1. The raw insert: one prepared statement, one transaction.
  {
    t.start();
    QSqlDatabase c = TfrmDM::connection();
    // All kRows inserts run in this one transaction, committed only after the loop, so the timing
    // covers one commit rather than one per row.
    TqyTransaction tx(c);
    tx.begin();
    QSqlQuery q(c);
    q.prepare(QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsQDPrice, GoodsInPrice) values (?,?,?,?,?)"));
    for (int i = 0; i < kRows; ++i) {
      // Codes are zero-padded to six digits (i = 42 gives G000042), so ordering by GoodsCode when
      // loading matches insertion order.
      q.bindValue(0, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')));
      q.bindValue(1, QStringLiteral("商品名称%1").arg(i % 997));
      q.bindValue(2, QStringLiteral("规格 %1×%2").arg(i % 13).arg(i % 7));
      // Quoted prices cycle from 0.0 to 99.9 in steps of 0.1; for example i = 1234 gives 23.4.
      q.bindValue(3, (i % 1000) / 10.0);
      q.bindValue(4, double(i % 50));
      if (!q.exec()) {
        std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
        return 1;
      }
    }
    tx.commit();
    rawInsert = t.elapsed();
    line("raw database insert", rawInsert);
  }

  // 2. Load and show.
  TqyDataSet ds;
  t.start();
  if (!ds.open(QStringLiteral("select GoodsCode, GoodsName, GoodsSpec, GoodsQDPrice, GoodsInPrice from TGoods order by GoodsCode"))) {
    std::fprintf(stderr, "open: %s\n", qPrintable(ds.lastError()));
    return 1;
  }
  line("load into the cached data set", t.elapsed());
  TqyDBGrid grid;
  TDicGrid opt;
  opt.EhSumList = 0;
  opt.EhFootText = QStringLiteral("合计");
  opt.EhShowRecNo = opt.RowSelect = opt.STFilter = opt.EhAutoSortMarking = true;
  opt.FrozenCols = 1;
  QList<TDicGridColumn> cols;
  const QStringList fields = {"GoodsCode", "GoodsName", "GoodsSpec", "GoodsQDPrice", "GoodsInPrice"};
  const QStringList caps = {"商品编号", "商品名称", "规格", "默认报价", "入库价"};
  for (int i = 0; i < fields.size(); ++i) {
    TDicGridColumn c;
    c.FieldName = fields[i];
    c.Caption = caps[i];
    c.Width = 110;
    // Only the two price columns (index 3 and 4) are summed in the footer and shown with two
    // decimals.
    c.SumField = i >= 3;
    c.DotSize = i >= 3 ? 2 : 0;
    cols << c;
  }
  t.start();
  grid.setDataSet(&ds);
  grid.applyLayout(opt, cols);
  grid.resize(900, 600);
  grid.show();
  // Lets the pending layout and paint of show() run inside the timed span.
  QCoreApplication::processEvents();
  line("set data set, lay out and show the grid", t.elapsed());

  t.start();
  const int paints = 20;
  for (int i = 0; i < paints; ++i) {
    // Spreads the 20 places evenly from row 0 to row kRows - 1, with the product taken in 64 bits
    // before the division; i = 19 lands on 99999.
    ds.setRecNo(int(qint64(kRows - 1) * i / (paints - 1)));
    // repaint() paints at once, unlike update(), so each pass really draws the viewport and
    // footer.
    grid.viewport()->repaint();
    grid.footerWidget()->repaint();
  }
  line("move and repaint (each, average)", t.elapsed() / paints, QStringLiteral("over %1 places").arg(paints));
  t.start();
  // Edits the current row (the last place visited) and reads the footer text of column 3; the
  // cancel below drops the edit so that the sort, filter and export see the loaded values.
  ds.setValue(QStringLiteral("GoodsQDPrice"), 1.0);
  const QString sum = grid.footerText(3);
  line("footer sums after an edit", t.elapsed(), sum);
  ds.cancel();
  t.start();
  grid.sortByColumn(1, false);
  line("sort by a title (loaded rows)", t.elapsed());
  t.start();
  grid.setColumnFilterText(1, QStringLiteral("名称1"));
  line("text filter on a column", t.elapsed(), QStringLiteral("%1 rows left").arg(ds.recordCount()));
  // Filter and sort are cleared so that the export takes every row, which the final check of kRows
  // stored relies on.
  grid.clearFilters();
  grid.clearSort();

  // 3. Export.
  QTemporaryDir tmp;
  const QString xlsx = tmp.filePath(QStringLiteral("goods.xlsx"));
  QString err;
  t.start();
  if (!qyExportTable(grid.exportTable(QStringLiteral("商品")), xlsx, TqyExportFormat::Xlsx, &err)) {
    std::fprintf(stderr, "export: %s\n", qPrintable(err));
    return 1;
  }
  line("export to .xlsx", t.elapsed(), QStringLiteral("%1 KB").arg(QFileInfo(xlsx).size() / 1024));
  t.start();
  // The CSV export's result is not checked; only its time is printed.
  qyExportTable(grid.exportTable(QStringLiteral("商品")), tmp.filePath(QStringLiteral("goods.csv")), TqyExportFormat::Csv, &err);
  line("export to .csv", t.elapsed());

  // 4. Import the workbook into the emptied table.
  TqyQuery().exec(QStringLiteral("delete from TGoods"));
  t.start();
  TqyWorkbook wb;
  QList<QStringList> rows;
  if (!wb.open(xlsx, &err) || !wb.readSheet(0, &rows, &err)) {
    std::fprintf(stderr, "read: %s\n", qPrintable(err));
    return 1;
  }
  // One less than the sheet's row count, because the first row holds the headers that mapHeaders
  // matches below.
  line("read the .xlsx back", t.elapsed(), QStringLiteral("%1 rows").arg(rows.size() - 1));
  QList<QPair<QString, QString>> map;
  for (int i = 0; i < fields.size(); ++i)
    map << qMakePair(fields[i], caps[i]);
  TqyImporter imp(QStringLiteral("TGoods"));
  t.start();
  int progressCalls = 0;
  // Headers are matched to fields through the captions used in the export; the callback counts its
  // calls and pumps events, then returns true.
  const auto res = imp.run(rows, TqyImporter::mapHeaders(map, rows.first()), [&](int, int) {
    ++progressCalls;
    QCoreApplication::processEvents(); // as the import window does between chunks
    return true;
  });
  const qint64 importMs = t.elapsed();
  line("import (chunks of 500, rows batched)", importMs,
       QStringLiteral("%1 stored, %2 skipped, %3 progress calls; ratio to the raw insert %4 (target ≤ 3000 ms)")
           .arg(res.stored)
           .arg(res.skipped)
           .arg(progressCalls)
           .arg(double(importMs) / qMax<qint64>(1, rawInsert), 0, 'f', 2));
  // The exit code is 0 only when the import stored exactly kRows rows.
  return res.stored == kRows ? 0 : 1;
}
