#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "qyQuoModel.h"
#include "qySql.h"

#include <QtTest>

// The sales document's calculations on the engine of this run: the seeded
// line formula and recalculation over a fixture whose figures are worked out
// by hand here, the price-range check, a new line from goods, and the guard
// of configured SQL.
class TestQuoModel : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  static QVariant item(const QString &field, const QString &name) {
    return qyScalar(QStringLiteral("select %1 from TQuos where QuosGoodsName=?").arg(field), {name});
  }
  static void goods(const QString &code, double qd, double in, double low, double high) {
    exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice, GoodsInPrice, GoodsQLPrice, GoodsQHPrice, "
         "GoodsTax, GoodsSpec) values (?,?,?,?,?,?,?,?,?)",
         {code, "货品" + code, "01", qd, in, low, high, 0.13, "规格" + code});
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  // A quotation with tax rate 0.13: item P (quantity 2, discount 1) with
  // components C1 (price 100, quantity 3, discount 0.9, own unit cost 60)
  // and C2 (price 50, quantity 1, no discount, unit cost from the goods:
  // 20). Worked out by hand:
  //   C1 amount 100·3·0.9 = 270, cost 60·3 = 180, tax 270·0.13 = 35.1,
  //      gain 270·0.87 − 180 = 54.9
  //   C2 amount 50, cost 20, tax 6.5, gain 50·0.87 − 20 = 23.5
  //   P recalculated: unit price 270+50 = 320, unit cost 180+20 = 200,
  //      amount 320·2 = 640, cost 200·2 = 400
  //   the formula over P afterwards: amount 320·2·1 = 640, cost 200·2 = 400,
  //      tax 83.2, gain 640·0.87 − 400 = 156.8 (a fixed point: amount and
  //      cost unchanged)
  void formulaAndRecalculation() {
    goods("G2", 55, 20, 0, 0);
    exec("insert into TQuo (QuoACode, QuoFlag, QuoTaxRate) values ('BJ-1', '报价单', 0.13)");
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosNumber, QuosDiscount) "
         "values ('BJ-1', 0, 1, 'P', 2, 1)");
    const QVariant p = item("QuosItemID", "P");
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosPrice, QuosNumber, QuosDiscount, "
         "QuosInPrice) values ('BJ-1', ?, 1, 'C1', 100, 3, 0.9, 60)",
         {p});
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, BillGoodsCode, QuosPrice, QuosNumber) "
         "values ('BJ-1', ?, 2, 'C2', 'G2', 50, 1)",
         {p});
    for (int run = 0; run < 2; ++run) { // the formula is stable: running it twice changes nothing
      qyApplyLineFormula(TqyQuoKind::Quote, "BJ-1", true);
      QCOMPARE(item("QuosMoney", "C1").toDouble(), 270.0);
      QCOMPARE(item("QuosCost", "C1").toDouble(), 180.0);
      QVERIFY(qAbs(item("QuosTax", "C1").toDouble() - 35.1) < 1e-9);
      QVERIFY(qAbs(item("QuosGain", "C1").toDouble() - 54.9) < 1e-9);
      QCOMPARE(item("QuosMoney", "C2").toDouble(), 50.0);
      QCOMPARE(item("QuosCost", "C2").toDouble(), 20.0);
      QVERIFY(qAbs(item("QuosGain", "C2").toDouble() - 23.5) < 1e-9);
      QVERIFY(item("QuosMoney", "P").isNull()); // items untouched by the component step
    }
    const TqyProjectRecalc r = qyRecalcProjectItem("BJ-1", p, 2);
    QCOMPARE(r.price, 320.0);
    QCOMPARE(r.unitCost, 200.0);
    QCOMPARE(r.money, 640.0);
    QCOMPARE(r.cost, 400.0);
    QCOMPARE(item("QuosPrice", "P").toDouble(), 320.0);
    QCOMPARE(item("QuosInPrice", "P").toDouble(), 200.0);
    QCOMPARE(item("QuosMoney", "P").toDouble(), 640.0);
    QCOMPARE(item("QuosCost", "P").toDouble(), 400.0);
    qyApplyLineFormula(TqyQuoKind::Quote, "BJ-1", false);
    QCOMPARE(item("QuosMoney", "P").toDouble(), 640.0);
    QCOMPARE(item("QuosCost", "P").toDouble(), 400.0);
    QVERIFY(qAbs(item("QuosTax", "P").toDouble() - 83.2) < 1e-9);
    QVERIFY(qAbs(item("QuosGain", "P").toDouble() - 156.8) < 1e-9);
    // An item without components recalculates to 0.
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosNumber, QuosPrice) "
         "values ('BJ-1', 0, 2, 'E', 5, 9)");
    const TqyProjectRecalc e = qyRecalcProjectItem("BJ-1", item("QuosItemID", "E"), 5);
    QCOMPARE(e.price, 0.0);
    QCOMPARE(item("QuosMoney", "E").toDouble(), 0.0);
    // The component total of the charge sheet.
    QVERIFY(ProjCost(p) > 0);
  }

  // An empty line formula skips the step; a broken one is refused before it
  // runs and nothing changes.
  void formulaGuard() {
    exec("insert into TQuos (QuosACode, ItemID, QuosGoodsName, QuosPrice, QuosNumber) values ('BJ-2', 0, 'X', 2, 3)");
    exec("update DicGrid set Formula='' where GridID=16");
    qyApplyLineFormula(TqyQuoKind::Quote, "BJ-2", false);
    QVERIFY(item("QuosMoney", "X").isNull());
    exec("update DicGrid set Formula=? where GridID=16", {"QuosMoney=QuosPrice*QuosNumber; delete from TQuo"});
    QVERIFY_THROWS_EXCEPTION(TqyDbError, qyApplyLineFormula(TqyQuoKind::Quote, "BJ-2", false));
    QVERIFY(item("QuosMoney", "X").isNull());
  }

  void fragmentGuard_data() {
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("assignments") << "QuosMoney=QuosPrice*QuosNumber, QuosTax=0" << true;
    QTest::newRow("sub-select") << "QuosCost=(select GoodsInPrice from TGoods where GoodsCode=TQuos.BillGoodsCode)" << true;
    QTest::newRow("; in quotes") << "QuosMemo='a;b -- c /* d */'" << true;
    QTest::newRow("doubled quote") << "QuosMemo='it''s; fine'" << true;
    QTest::newRow("second statement") << "QuosMoney=1; drop table TQuo" << false;
    QTest::newRow("line comment") << "QuosMoney=1 -- where 1=0" << false;
    QTest::newRow("block comment") << "QuosMoney=1 /* x */" << false;
    QTest::newRow("open quote") << "QuosMemo='abc" << false;
    QTest::newRow("quote closed late") << "QuosMemo='a'';' ; x" << false;
    QTest::newRow("double-quoted ;") << "\"QuosMemo\"=1" << true;
  }
  void fragmentGuard() {
    QFETCH(QString, fragment);
    QFETCH(bool, accepted);
    QCOMPARE(qySqlFragmentProblem(fragment).isEmpty(), accepted);
  }

  // The price-range check walks the items in their shown order and stops at
  // the first failure; prices print as their shortest decimal text.
  void checkPrice_data() {
    QTest::addColumn<QList<double>>("prices"); // one item per goods A, B, C
    QTest::addColumn<QString>("message");
    // A: range 10–20; B: low 10, high 0; C: missing from the catalogue.
    QTest::newRow("all in range") << QList<double>{15} << QString();
    QTest::newRow("below") << QList<double>{9.5} << "报价明细中商品“A”报价低于最低价格10.5。";
    QTest::newRow("above") << QList<double>{20.5} << "报价明细中商品“A”报价高于最高价格20.25。";
    QTest::newRow("no high price") << QList<double>{15, 12} << "报价明细中商品“B”报价高于最高价格0。";
    QTest::newRow("below no high") << QList<double>{15, 9} << "报价明细中商品“B”报价低于最低价格10。";
    QTest::newRow("missing goods") << QList<double>{15, -1, 0.01} << "报价明细中商品“C”报价高于最高价格0。";
  }
  void checkPrice() {
    QFETCH(QList<double>, prices);
    QFETCH(QString, message);
    goods("A", 15, 5, 10.5, 20.25);
    goods("B", 15, 5, 10, 0);
    TqyDataSet items;
    items.createFields({"BillGoodsCode", "QuosPrice"}, {TqyFieldType::Text, TqyFieldType::Real});
    const QStringList codes{"A", "B", "C"};
    for (int i = 0; i < prices.size(); ++i)
      if (prices[i] >= 0)
        items.appendStored({codes[i], prices[i]});
    QCOMPARE(CheckPrice(items), message);
  }

  // A new line from goods: the catalogue's price, unit cost and tax rate,
  // quantity 1, and the discount matrix of the setting "仅项目构件跟随折扣".
  void lineFromGoods_data() {
    QTest::addColumn<bool>("itemsAtOne");
    QTest::addColumn<bool>("projectItem");
    QTest::addColumn<double>("discount");
    QTest::newRow("on, item") << true << true << 1.0;
    QTest::newRow("on, component") << true << false << 0.8;
    QTest::newRow("off, item") << false << true << 0.8;
    QTest::newRow("off, component") << false << false << 0.8;
  }
  void lineFromGoods() {
    QFETCH(bool, itemsAtOne);
    QFETCH(bool, projectItem);
    QFETCH(double, discount);
    QVERIFY(SetConfigBool("Y01QP007", itemsAtOne));
    TqyDataSet line;
    line.open("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode where 1=0");
    line.append();
    const QVariantMap g{{"GoodsCode", "G9"}, {"GoodsName", "伺服电机"}, {"GoodsQDPrice", 1200.0},
                        {"GoodsInPrice", 800.0}, {"GoodsTax", 0.13}, {"GoodsSpec", "750W"}, {"TypeName", "电机"}};
    qyFillLineFromGoods(&line, g, TqyQuoKind::Quote, projectItem, 0.8);
    QCOMPARE(line.text("BillGoodsCode"), QStringLiteral("G9"));
    QCOMPARE(line.text("QuosGoodsName"), QStringLiteral("伺服电机"));
    QCOMPARE(line.text("GoodsSpec"), QStringLiteral("750W"));
    QCOMPARE(line.value("QuosPrice").toDouble(), 1200.0);
    QCOMPARE(line.value("QuosInPrice").toDouble(), 800.0);
    QCOMPARE(line.value("QuosTax").toDouble(), 0.13);
    QCOMPARE(line.value("QuosNumber").toDouble(), 1.0);
    QCOMPARE(line.value("QuosDiscount").toDouble(), discount);
  }
};

QTEST_MAIN(TestQuoModel)
#include "tst_quomodel.moc"
