// Time to render a long list: goods rows read from the database on the
// engine of this run, laid out with the goods list template (repeated column
// headers, page numbers, a total) into about 100 pages, then written as PDF.
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyQuery.h"
#include "TqyReport.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

// Seeds TGoods, then separately times the database read, the layout (prepare), the PDF export and
// the rendering of one preview page, and prints each figure. QGuiApplication is used because
// laying out text and painting a page image need the GUI font and paint system.
int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.error()));
    return 1;
  }
  const int rows = 3800; // about 38 rows a page on A4: 100 pages
  {
    TqyTransaction tx;
    // One transaction around all 3,800 inserts, so the rows are committed together at 163 rather
    // than one by one.
    tx.begin();
    TqyQuery q;
    // Values cycle with i. For example, i = 123 gives code G000123, name M9×43 (6 + 3, 20 + 23)
    // and price 0.05 × 123 = 6.15. Prices run from 0 to 19.95 because i % 400 wraps.
    for (int i = 1; i <= rows; ++i)
      q.exec(QStringLiteral("insert into TGoods (GoodsCode,GoodsName,GoodsSpec,GoodsModel,GoodsUnits,GoodsQDPrice) "
                            "values (?,?,?,?,?,?)"),
             {QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("六角螺栓 M%1×%2").arg(6 + i % 10).arg(20 + i % 50),
              QStringLiteral("GB/T 5782"), QStringLiteral("8.8级"), QStringLiteral("个"), 0.05 * (i % 400)});
    tx.commit();
  }
  // Only opening the data set is timed here; the template load at 179 is outside every timing.
  QElapsedTimer t;
  t.start();
  TqyDataSet goods(QStringLiteral("商品明细表"));
  goods.open(QStringLiteral("select * from TGoods order by GoodsCode"));
  const qint64 readMs = t.elapsed();
  // The goods rows and the company record are published on one registry, which is handed to the
  // report at 177. The company is reloaded before it is published.
  db.dm()->reloadCompany();
  TqyDataSetRegistry reg;
  reg.publish(nullptr, &goods);
  reg.publish(nullptr, db.dm()->company());

  TqyReport r;
  r.addCnFunctions();
  r.setDataSets(&reg);
  QString error;
  if (!r.loadFromFile(QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/goods-list.fr3"), &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  t.restart();
  if (!r.prepare(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const qint64 prepareMs = t.elapsed();
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("goods.pdf"));
  t.restart();
  // Export works on the document built by prepare at 184, so this figure is the PDF writing alone.
  if (!r.document().exportPdf(pdf, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const qint64 pdfMs = t.elapsed();
  t.restart();
  // Renders page 0 of the same prepared document at 96 dpi.
  const QImage page = r.document().pageImage(0, 96);
  const qint64 pageMs = t.elapsed();
  std::printf("rows %d, pages %d\n", goods.recordCount(), r.document().pageCount());
  std::printf("read rows from the database   %6lld ms\n", readMs);
  std::printf("lay out (prepare)             %6lld ms\n", prepareMs);
  // The file size is divided by 1,048,576 (2^20) to print it in MB.
  std::printf("write PDF (%5.1f MB)           %6lld ms\n", QFileInfo(pdf).size() / 1048576.0, pdfMs);
  std::printf("total to PDF                  %6lld ms\n", prepareMs + pdfMs);
  std::printf("one preview page at 96 dpi    %6lld ms (%dx%d)\n", pageMs, page.width(), page.height());
  return 0;
}
