// The quotation editor as a salesman uses it, timed through its handlers on
// a database holding 10,000 quotations: saving a new quotation of 10 and of
// 200 project items (partner check, price check, numbering, header, items,
// line formula, reload), opening a quotation of 200 items (and one of 200
// items with 1,000 components), one quantity edited with the totals of the
// grid footer recomputed and painted, the editor's list of 10,000
// quotations, and the next quotation number. Beside each, where there is
// one, the raw statements doing the same reads or writes.
//
// Engine from BREVIO_TEST_ENGINE (sqlite or postgres), as for the tests.
#include "TfrmDM.h"
#include "TfrmQuote.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qyBenchTiming.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {
void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }

QVariantMap goodsRow(const QString &code) {
  TqyDataSet ds;
  ds.openOrThrow("select * from TGoods left join (select * from DicType where DicType.TypeGroup='商品') as b "
                 "on TGoods.GoodsType=b.TypeCode where GoodsCode=?",
                 {code});
  return ds.currentRecord();
}

// 10,000 quotations of 20 items each (QuoMoney filled), written raw in
// batches so that the setup stays short.
void storeQuotations(int count) {
  QSqlDatabase db = TfrmDM::connection();
  const TqyDialect &dl = TqyDialect::forDatabase(db);
  TqyTransaction tx;
  tx.begin();
  QSqlQuery h(db), l(db);
  h.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, "
                           "QuoType, QuoMoney) values (?,?,?,?,?,?,?)"));
  QString lines = QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, "
                                 "QuosPrice, QuosNumber, QuosMoney) values ");
  for (int k = 0; k < 20; ++k)
    lines += QStringLiteral("%1(?,0,?,'G1','伺服电机',100,2,200)").arg(k ? "," : "");
  l.prepare(lines);
  const QDate first(2024, 1, 1);
  for (int i = 0; i < count; ++i) {
    const QString code = QStringLiteral("BJ-%1-%2")
                             .arg(first.addDays(i % 700).toString(QStringLiteral("yyyyMMdd")))
                             .arg(i + 1, 4, 10, QLatin1Char('0'));
    for (const QVariant &v : QVariantList{code, QStringLiteral("报价单"), first.addDays(i % 700), QStringLiteral("Admin"),
                                          QStringLiteral("K001"), QStringLiteral("设备"),
                                          4000.0})
      h.addBindValue(v);
    if (!h.exec())
      qFatal("header %d: %s", i, qPrintable(h.lastError().text()));
    for (int k = 0; k < 20; ++k) {
      l.addBindValue(code);
      l.addBindValue(k + 1);
    }
    if (!l.exec())
      qFatal("lines: %s", qPrintable(l.lastError().text()));
  }
  Q_UNUSED(dl);
  tx.commit();
}

// A new quotation of `items` project items, made in the window (not timed)
// and saved by 保存 (timed). Returns the time of the save in ms.
double saveThroughEditor(TfrmQuote &w, int items, const QVariantMap &g, QString *code = nullptr) {
  w.btnNewClick();
  w.SetPartner({{"ClientName", "华东精工有限公司"}, {"BillClientCode", "K001"}});
  w.cds()->setValue("QuoType", "设备");
  for (int i = 0; i < items; ++i) {
    w.addGoodsLine(g);
    w.items()->setValue("QuosNumber", 1 + i % 5);
    w.items()->post();
  }
  QElapsedTimer t;
  t.start();
  if (!w.btnSaveClick())
    qFatal("save refused");
  const double ms = t.nsecsElapsed() / 1e6;
  if (code)
    *code = w.cds()->text("QuoACode");
  return ms;
}

// The same rows by prepared statements in one transaction, with the line
// formula as one statement (what the save adds to plain inserts).
void saveRaw(int items, int serial) {
  QSqlDatabase db = TfrmDM::connection();
  TqyTransaction tx;
  tx.begin();
  const QString code = QStringLiteral("RAW-%1").arg(serial);
  QSqlQuery h(db), line(db), formula(db);
  h.prepare(QStringLiteral("insert into TQuo (QuoACode, QuoFlag, BillClientCode, QuoType) values (?,?,?,?)"));
  for (const QVariant &v : QVariantList{code, QStringLiteral("报价单"), QStringLiteral("K001"), QStringLiteral("设备")})
    h.addBindValue(v);
  if (!h.exec())
    qFatal("raw header");
  line.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, "
                              "QuosPrice, QuosNumber, QuosDiscount, QuosInPrice) values (?,0,?,'G1','伺服电机',100,?,1,60)"));
  for (int i = 0; i < items; ++i) {
    line.addBindValue(code);
    line.addBindValue(i + 1);
    line.addBindValue(1 + i % 5);
    if (!line.exec())
      qFatal("raw line");
  }
  formula.prepare(QStringLiteral("update TQuos set QuosMoney=QuosPrice*QuosNumber*QuosDiscount where QuosACode=?"));
  formula.addBindValue(code);
  formula.exec();
  tx.commit();
}

int openRaw(const QString &code) {
  QSqlDatabase db = TfrmDM::connection();
  int n = 0;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select * from TQuos where QuosACode=? and ItemID=0 order by QuosShowID"));
  q.addBindValue(code);
  q.exec();
  while (q.next())
    ++n;
  return n;
}

int listRaw() {
  QSqlQuery q(TfrmDM::connection());
  q.setForwardOnly(true);
  q.exec(QStringLiteral("select TQuo.*, TClient.ClientName from TQuo left join TClient on TClient.ClientCode=TQuo.BillClientCode "
                        "where QuoFlag='报价单' order by QuoDate desc, QuoID desc"));
  int n = 0;
  while (q.next())
    ++n;
  return n;
}

void row(const char *what, double model, double raw, const char *target = "") {
  if (raw > 0)
    std::printf("%-48s %9.2f ms  raw %8.2f ms  ratio %5.2f  %s\n", what, model, raw, model / raw, target);
  else
    std::printf("%-48s %9.2f ms  %32s\n", what, model, target);
}

double median(QVector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication app(argc, argv);
  TqyTestDb db;
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.error()));
    return 1;
  }
  TqyScriptedDialogs dialogs; // answers every message box
  const bool pg = db.isPostgres();
  frmDM->op.OperatorCode = QStringLiteral("0001");
  frmDM->op.OperatorName = QStringLiteral("Admin");
  frmDM->op.BusinessDate = QDateTime(QDate(2026, 6, 8), QTime(9, 0));
  exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice, GoodsInPrice, GoodsTax, GoodsUnits) "
       "values ('G1', '伺服电机', '01', 100, 60, 0.13, '台')");
  exec("insert into TClient (ClientFlag, ClientCode, ClientName) values ('客户', 'K001', '华东精工有限公司')");
  storeQuotations(10000);
  const QVariantMap g = goodsRow(QStringLiteral("G1"));

  // The editor's list: what opening 报价业务 reads (FormShow), the window
  // itself made beforehand.
  QVector<double> list;
  for (int i = 0; i < 5; ++i) {
    TfrmQuote l;
    list << timeIt(1, [&] { l.FormShow(); });
    if (l.cds()->recordCount() != 10000)
      qFatal("list: %d quotations", l.cds()->recordCount());
  }
  row("list of 10,000 quotations with totals", median(list), timeIt(5, [] { listRaw(); }), "(≤ 20 ms)");

  TfrmQuote w;
  w.resize(1400, 900);
  w.show();

  int serial = 0;
  QVector<double> s10, s200;
  for (int i = 0; i < 9; ++i)
    s10 << saveThroughEditor(w, 10, g);
  row("save 10 items", median(s10), timeIt(9, [&] { saveRaw(10, ++serial); }), "(≤ 5 ms)");
  QString code200;
  for (int i = 0; i < 7; ++i)
    s200 << saveThroughEditor(w, 200, g, &code200);
  row("save 200 items", median(s200), timeIt(7, [&] { saveRaw(200, ++serial); }),
      pg ? "(≤ 100 ms, ≤ 5× raw)" : "(≤ 50 ms, ≤ 5× raw)");

  // Opening: moving from another quotation onto the one of 200 items reads
  // its items (and the components of the current item) and shows them.
  const int at = w.cds()->recNo();
  QVector<double> open;
  for (int i = 0; i < 7; ++i) {
    w.cds()->setRecNo(at == 0 ? 1 : 0);
    QElapsedTimer t;
    t.start();
    w.cds()->setRecNo(at);
    QCoreApplication::processEvents();
    open << t.nsecsElapsed() / 1e6;
  }
  if (w.items()->recordCount() != 200)
    qFatal("open: %d items", w.items()->recordCount());
  row("open 200 items", median(open), timeIt(7, [&] { openRaw(code200); }), "(≤ 20 ms)");

  // One quantity edited at line 200, the footer sums recomputed and painted.
  w.btnEditClick();
  TqyDBGrid *grid = w.itemGrid();
  QVector<double> edit;
  for (int i = 0; i < 15; ++i) {
    w.items()->last();
    QElapsedTimer t;
    t.start();
    w.items()->setValue("QuosNumber", 10 + i);
    w.items()->post();
    grid->repaint();
    if (QWidget *f = grid->footerWidget())
      f->repaint();
    QCoreApplication::processEvents();
    edit << t.nsecsElapsed() / 1e6;
  }
  w.btnCancelClick();
  row("one line edit at line 200, totals on screen", median(edit), 0, "(≤ 16 ms)");

  // 200 items with 1,000 components: saved raw, opened in the editor with
  // every item visited (its components read and shown).
  {
    QSqlDatabase c = TfrmDM::connection();
    TqyTransaction tx;
    tx.begin();
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, QuoType) "
         "values ('BIG-1', '报价单', ?, 'Admin', 'K001', '设备')",
         {QDate(2026, 12, 31)});
    const TqyDialect &dl = TqyDialect::forDatabase(c);
    QSqlQuery item(c), part(c);
    item.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName) "
                                "values ('BIG-1', 0, ?, 'G1', '伺服电机')") +
                 dl.returning("QuosItemID"));
    part.prepare(QStringLiteral("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName) "
                                "values ('BIG-1', ?, ?, 'G1', '伺服电机')"));
    for (int i = 0; i < 200; ++i) {
      item.addBindValue(i + 1);
      item.exec();
      const QVariant key = dl.insertedKey(item);
      for (int k = 0; k < 5; ++k) {
        part.addBindValue(key);
        part.addBindValue(k + 1);
        part.exec();
      }
    }
    tx.commit();
    TfrmQuote b;
    b.resize(1400, 900);
    b.show();
    QCoreApplication::processEvents();
    b.btnFirstClick(); // newest date first
    if (b.cds()->text("QuoACode") != QLatin1String("BIG-1"))
      qFatal("big quotation not first");
    int parts = 0;
    const double ms = timeIt(1, [&] {
      b.btnNextClick();
      b.btnFirstClick();
      for (int i = 0; i < b.items()->recordCount(); ++i) {
        b.items()->setRecNo(i);
        parts += b.parts()->recordCount();
      }
      QCoreApplication::processEvents();
    });
    if (parts != 1000)
      qFatal("big quotation: %d components", parts);
    row("open 200 items and visit all 1,000 components", ms, 0);
  }

  TqyRecNo rec;
  QString next;
  const double nextMs = timeIt(15, [&] { next = rec.GetNewBillCodeByID(2); });
  if (next.isEmpty())
    qFatal("no next number");
  row("next quotation number at 10,000 quotations", nextMs, 0, "(≤ 5 ms)");
  return 0;
}
