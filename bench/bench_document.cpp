// Saving and opening documents through the document model, beside the raw
// statements doing the same writes and reads: a header with 10 and with 200
// lines, and a header with 200 lines and 1,000 lines under them. Engine
// from BREVIO_TEST_ENGINE (sqlite or postgres), as for the tests.
#include "TqyDialect.h"
#include "TqyQuoteDoc.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qyBenchTiming.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>

namespace {
int g_serial = 0;
QString nextCode() { return QStringLiteral("BJ-%1").arg(++g_serial, 6, 10, QLatin1Char('0')); }

// The model: a new document with `items` lines and `parts` lines under
// every item, made in memory (not timed) and saved in one go (timed).
double saveModel(TqyQuoteDoc &d, int runs, int items, int parts) {
  QVector<double> ms;
  for (int r = 0; r < runs; ++r) {
    d.newDoc(nextCode());
    for (int i = 0; i < items; ++i) {
      d.item(QStringLiteral("项目 %1").arg(i), i);
      for (int k = 0; k < parts; ++k)
        d.part(QStringLiteral("构件 %1").arg(k));
    }
    ms << timeIt(1, [&] { d.doc.save(); });
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The same rows written by prepared statements in one transaction (the
// values at hand, as a save has them).
void saveRaw(int items, int parts) {
  QSqlDatabase db = TfrmDM::connection();
  const TqyDialect &dl = TqyDialect::forDatabase(db);
  TqyTransaction tx;
  tx.begin();
  const QString code = nextCode();
  QSqlQuery h(db), line(db), part(db);
  h.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag, QuoSCode) values (?,?,?)") + dl.returning("QuoID"));
  h.addBindValue(code);
  h.addBindValue(QStringLiteral("报价单"));
  h.addBindValue(QStringLiteral("客户自编号"));
  if (!h.exec())
    qFatal("raw header");
  line.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosPrice, QuosNumber) "
                              "values (?,?,?,?,?,?)") +
               dl.returning("QuosItemID"));
  part.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName) values (?,?,?,?)"));
  for (int i = 0; i < items; ++i) {
    for (const QVariant &v : QVariantList{code, 0, i + 1, QStringLiteral("项目 %1").arg(i), double(i), 1})
      line.addBindValue(v);
    if (!line.exec())
      qFatal("raw line");
    const QVariant key = dl.insertedKey(line);
    for (int k = 0; k < parts; ++k) {
      for (const QVariant &v : QVariantList{code, key, k + 1, QStringLiteral("构件 %1").arg(k)})
        part.addBindValue(v);
      if (!part.exec())
        qFatal("raw part");
    }
  }
  tx.commit();
}

// Reads every line of document `code` (and, with `parts`, every line under
// them) through the model: the list is opened on the document, every item
// is visited so that its components are read.
int openModel(const QString &code, bool parts) {
  TqyQuoteDoc d(QStringLiteral("select * from TQuo where QuoACode='%1'").arg(code));
  int n = d.items()->recordCount();
  if (parts)
    for (int i = 0; i < d.items()->recordCount(); ++i) {
      d.items()->setRecNo(i);
      n += d.parts()->recordCount();
    }
  return n;
}

int openRaw(const QString &code, bool parts) {
  QSqlDatabase db = TfrmDM::connection();
  int n = 0;
  QSqlQuery h(db);
  h.prepare(QStringLiteral("select * from TQuo where QuoACode=?"));
  h.addBindValue(code);
  h.exec();
  while (h.next())
    ;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select * from TQuos where QuosACode=? and ItemID=0 order by QuosShowID, QuosItemID"));
  q.addBindValue(code);
  q.exec();
  QVariantList keys;
  while (q.next()) {
    ++n;
    keys << q.value(0);
  }
  if (parts) {
    QSqlQuery c(db);
    c.setForwardOnly(true);
    c.prepare(QStringLiteral("select * from TQuos where ItemID=? order by QuosShowID, QuosItemID"));
    for (const QVariant &k : keys) {
      c.addBindValue(k);
      c.exec();
      while (c.next())
        ++n;
    }
  }
  return n;
}

void row(const char *what, double model, double raw, const char *target = "") {
  std::printf("%-44s %9.2f ms  raw %8.2f ms  ratio %5.2f  %s\n", what, model, raw, model / raw, target);
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.error()));
    return 1;
  }
  const bool pg = db.isPostgres();
  // Some documents already stored, as in a firm's database.
  for (int i = 0; i < 300; ++i)
    saveRaw(20, 2);
  TqyQuoteDoc d(QStringLiteral("select * from TQuo where 1=0"));
  const int runs = 15;

  row("save 10 lines", saveModel(d, runs, 10, 0), timeIt(runs, [] { saveRaw(10, 0); }), "(≤ 5 ms)");
  row("save 200 lines", saveModel(d, runs, 200, 0), timeIt(runs, [] { saveRaw(200, 0); }),
      pg ? "(≤ 100 ms, ≤ 5× raw)" : "(≤ 50 ms, ≤ 5× raw)");
  row("save 200 lines with 1,000 under them", saveModel(d, 5, 200, 5), timeIt(5, [] { saveRaw(200, 5); }));
  const QString with200 = d.list.text(QStringLiteral("QuoACode"));
  saveModel(d, 1, 200, 0);
  const QString plain200 = d.list.text(QStringLiteral("QuoACode"));
  int a = 0, b = 0;
  row("open 200 lines", timeIt(runs, [&] { a = openModel(plain200, false); }),
      timeIt(runs, [&] { b = openRaw(plain200, false); }), "(≤ 20 ms)");
  if (a != b)
    qFatal("open 200: %d lines through the model, %d raw", a, b);
  row("open 200 lines with 1,000 under them", timeIt(5, [&] { a = openModel(with200, true); }),
      timeIt(5, [&] { b = openRaw(with200, true); }));
  if (a != b || a != 1200)
    qFatal("open 200+1000: %d lines through the model, %d raw", a, b);
  return 0;
}
