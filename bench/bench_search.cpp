// The quotation search as a salesman uses it, timed through its handlers on
// a database of 10,000 quotations with 200,000 lines (500 partners, 1,000
// goods): 查询 with a partner name, with a goods name, and with no criterion
// (the list of 10,000 documents with its totals), each reading both lists;
// beside each, the raw statements reading the same rows.
//
// Engine from BREVIO_TEST_ENGINE (sqlite or postgres), as for the tests.
#include "TfrmDM.h"
#include "TfrmSeachQuote.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qyBenchTiming.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {
// Runs one statement through TqyQuery's throwing form; it is used here only for the engine's
// analyze at 329.
void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }

// A statement that fails to prepare stops the program with the driver's message. No timing is
// taken on a broken statement.
void prepare(QSqlQuery &q, const QString &sql) {
  if (!q.prepare(sql))
    qFatal("%s", qPrintable(q.lastError().text()));
}

// Fills 500 clients, 1,000 goods and 10,000 quotation headers with 20 lines each, all in one
// transaction. Each prepared statement is reused: positional bind values are added in column order
// and consumed by each exec.
void store() {
  QSqlDatabase db = TfrmDM::connection();
  TqyTransaction tx;
  tx.begin();
  QSqlQuery c(db), g(db), h(db), l(db);
  prepare(c, QStringLiteral("insert into TClient (ClientFlag, ClientCode, ClientName) values ('客户', ?, ?)"));
  for (int i = 0; i < 500; ++i) {
    c.addBindValue(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
    c.addBindValue(QStringLiteral("客户%1机电有限公司").arg(i, 4, 10, QLatin1Char('0')));
    if (!c.exec())
      qFatal("client: %s", qPrintable(c.lastError().text()));
  }
  prepare(g, QStringLiteral("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsSupplier) values (?, ?, ?, ?)"));
  for (int i = 0; i < 1000; ++i) {
    g.addBindValue(QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')));
    g.addBindValue(QStringLiteral("商品%1号电机").arg(i, 4, 10, QLatin1Char('0')));
    g.addBindValue(QStringLiteral("规格%1").arg(i % 37));
    g.addBindValue(QStringLiteral("供应商%1").arg(i % 50));
    if (!g.exec())
      qFatal("goods: %s", qPrintable(g.lastError().text()));
  }
  prepare(h, QStringLiteral("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, QuoType, QuoTitle, "
                            "QuoMoney) values (?,?,?,?,?,?,?,?)"));
  // One statement inserts 20 lines with 3 placeholders each (60 bindings per exec), so 10,000
  // executions give 200,000 lines. Price 100, quantity 2 and money 200 are fixed in the text.
  QString lines = QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, "
                                 "QuosPrice, QuosNumber, QuosMoney) values ");
  // The comma is written before every row but the first (k = 0).
  for (int k = 0; k < 20; ++k)
    lines += QStringLiteral("%1(?,0,?,?,'项目',100,2,200)").arg(k ? "," : "");
  prepare(l, lines);
  const QDate first(2024, 1, 1);
  // Quotation i goes to client K(i % 500), so each client gets 10,000 / 500 = 20 quotations.
  // QuoMoney is always 4000, which makes the list total checked at 366 equal 4.0e7. Dates cycle
  // over 700 days from 2024-01-01.
  for (int i = 0; i < 10000; ++i) {
    const QString code = QStringLiteral("BJ-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    for (const QVariant &v : QVariantList{code, QStringLiteral("报价单"), first.addDays(i % 700), QStringLiteral("Admin"),
                                          QStringLiteral("K%1").arg(i % 500, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("设备"), QStringLiteral("项目%1").arg(i), 4000.0})
      h.addBindValue(v);
    if (!h.exec())
      qFatal("header %d: %s", i, qPrintable(h.lastError().text()));
    for (int k = 0; k < 20; ++k) {
      l.addBindValue(code);
      l.addBindValue(k + 1);
      // Quotation i takes the block of 20 goods starting at (i × 20) % 1000. Each goods code
      // therefore appears once in each of 200 quotations. For example, G0456 appears in 200 lines,
      // as the goods case at 341 expects.
      l.addBindValue(QStringLiteral("G%1").arg((i * 20 + k) % 1000, 4, 10, QLatin1Char('0')));
    }
    if (!l.exec())
      qFatal("lines: %s", qPrintable(l.lastError().text()));
  }
  tx.commit();
}

// The window's two statements for the same criteria, read raw to the end.
void raw(const TfrmSeachQuote &s) {
  // Runs both of the window's statements for the current criteria, header list (false) then lines
  // (true), with the same bind values converted by the dialect.
  for (bool lines : {false, true}) {
    QVariantList p;
    // buildSql appends the bind values to p in placeholder order.
    const QString sql = TfrmSearchRecord::buildSql(s.def(), s.currentQuery(), frmDM->dialect().likeOp(), &p, lines);
    QSqlQuery q(TfrmDM::connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : p)
      q.addBindValue(frmDM->dialect().toDb(v));
    if (!q.exec())
      qFatal("raw: %s", qPrintable(q.lastError().text()));
    int n = 0;
    const int cols = q.record().count();
    // Every column of every row is read. Counting the non-null values makes each value actually
    // fetched, and the count itself is discarded.
    while (q.next())
      for (int c = 0; c < cols; ++c)
        n += q.value(c).isNull() ? 0 : 1;
    Q_UNUSED(n);
  }
}

// A ratio above 1 means the handler took longer than the raw statements for the same rows.
void row(const char *what, double model, double raw, const char *target) {
  std::printf("%-52s %9.2f ms  raw %8.2f ms  ratio %5.2f  %s\n", what, model, raw, model / raw, target);
}
} // namespace

int main(int argc, char **argv) {
  // Set before QApplication is built, so the search window's widgets can be created without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Unbuffered, so each result line appears as soon as it is printed.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.error()));
    return 1;
  }
  TqyScriptedDialogs dialogs;
  frmDM->op.OperatorCode = QStringLiteral("0001");
  frmDM->op.OperatorName = QStringLiteral("Admin");
  store();
  // Refreshes the planner statistics after the bulk load; the same statement is accepted by both
  // SQLite and PostgreSQL.
  exec(QStringLiteral("analyze"));
  std::printf("engine %s: 10,000 quotations, 200,000 lines\n", qPrintable(db.engine()));

  TfrmSeachQuote s;
  s.FormShow();
  // Both date bounds are set to the binder's null date before any case runs.
  s.dateFrom()->setDate(TqyBinder::nullDate());
  s.dateTo()->setDate(TqyBinder::nullDate());
  struct Case {
    const char *what, *field, *text, *target;
    int docs, lines;
  } cases[] = {
      {"search by partner name (20 documents, 400 lines)", "ClientName", "客户0123机电", "(≤ 100 ms)", 20, 400},
      {"search by goods name (10,000 documents, 200 lines)", "GoodsName", "商品0456号", "(≤ 100 ms)", 10000, 200},
      {"search without criteria (10,000 documents, 200,000 lines)", nullptr, nullptr, "", 10000, 200000},
  };
  for (const Case &c : cases) {
    // Both text criteria are cleared on every pass, so the previous case's text does not carry
    // into the next one. For example, 客户0123机电 matches only client K0123: 20 documents and 400
    // lines.
    for (const char *f : {"ClientName", "GoodsName"})
      s.criterion(QLatin1String(f))->clear();
    if (c.field)
      s.criterion(QLatin1String(c.field))->setText(QString::fromUtf8(c.text));
    // Median of five clicks, each rerunning both lists through the window's handler.
    const double model = timeIt(5, [&] { s.btnQueryClick(); });
    // The counts are checked before the raw timing, so a wrong result stops the bench instead of
    // printing a timing.
    if (s.result()->recordCount() != c.docs || s.pageLines()->recordCount() != c.lines)
      qFatal("%s: %d documents, %d lines", c.what, s.result()->recordCount(), s.pageLines()->recordCount());
    row(c.what, model, timeIt(5, [&] { raw(s); }), c.target);
  }
  // The document list alone with its total (what the 表头 page shows).
  s.criterion(QStringLiteral("ClientName"))->clear();
  TqyDataSet list;
  QVariantList p;
  // With lines left at its default, only the header statement is built. After the last case no
  // text criterion is set.
  const QString sql = TfrmSearchRecord::buildSql(s.def(), s.currentQuery(), frmDM->dialect().likeOp(), &p);
  double total = 0;
  const double model = timeIt(5, [&] {
    list.openOrThrow(sql, p);
    total = 0;
    for (int r = 0; r < list.recordCount(); ++r)
      total += list.value(r, QStringLiteral("QuoMoney")).toDouble();
  });
  // 10,000 × 4000 = 4.0e7. Every addend is a whole number, so the double sum is exact and compares
  // equal.
  if (list.recordCount() != 10000 || total != 4.0e7)
    qFatal("list: %d documents, total %f", list.recordCount(), total);
  // The raw reading counts non-null values instead of summing QuoMoney, matching the reading in
  // raw().
  row("list of 10,000 documents with totals", model, timeIt(5, [&] {
        QSqlQuery r(TfrmDM::connection());
        r.setForwardOnly(true);
        r.prepare(sql);
        for (const QVariant &v : p)
          r.addBindValue(frmDM->dialect().toDb(v));
        r.exec();
        double t = 0;
        const int cols = r.record().count();
        while (r.next())
          for (int c = 0; c < cols; ++c)
            t += r.value(c).isNull() ? 0 : 1;
        Q_UNUSED(t);
      }),
      "");
  return 0;
}
