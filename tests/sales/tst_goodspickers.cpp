#include "TfrmChooseGoodsByFrom.h"
#include "TfrmChooseGoodsForBill.h"
#include "TfrmChooseGoodsForCbb.h"
#include "TfrmQuote.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyPageBar.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"
#include "TqySalesFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The goods pickers of the quotation and contract editors on the engine of
// this run: "选择存货" (pages by key ranges, the detailed search matched
// literally, goods already added left out, the discount of a picked line),
// the line drop-down of the goods cells and what it fills, the goods
// drop-down of a goods box, and the keys of the line grids.
class TestGoodsPickers : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  static QStringList codes(const TqyDataSet *ds) {
    QStringList r;
    for (int i = 0; i < ds->recordCount(); ++i)
      r << ds->value(i, "GoodsCode").toString();
    return r;
  }
  static QStringList column(const QString &sql, const QVariantList &p = {}) {
    QStringList r;
    TqyQuery q;
    q.execOrThrow(sql, p);
    while (q.next())
      r << q.value(0).toString();
    return r;
  }
  // `n` goods P001 … with types 0101, 0102, 0301 in turn, in one transaction.
  static void numberedGoods(int n) {
    TqyTransaction tx;
    QString err;
    QVERIFY2(tx.begin(&err), qPrintable(err));
    const QStringList types{"0101", "0102", "0301"};
    for (int i = 1; i <= n; ++i)
      exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice) values (?,?,?,?)",
           {QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("零件%1").arg(i), types[(i - 1) % 3],
            double(i)});
    QVERIFY2(tx.commit(&err), qPrintable(err));
  }
  // Goods whose texts hold the characters of a like pattern.
  static void trickyGoods() {
    exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsModel, GoodsSpec, GoodsBarcode, GoodsSupplier, "
         "GoodsProduct, GoodsClientCode, GoodsMemo, GRichView, GoodsQDPrice, GoodsUnits, GoodsSafety) values "
         "('A_1', '纯棉100%', '0101', 'MX-200', '10\\20', '690001', '华东供应', '苏州工厂', 'KH-1', '含_下划线', "
         "'详细：耐高温', 12.5, '件', 'CCC'),"
         "('AB1', '纯棉1000', '0102', 'mx-300', '1020', '690002', '华南供应', '广州工厂', 'KH-2', '普通备注', "
         "'详细：耐低温', 8, '件', ''),"
         "('A%1', '涤纶', '01', 'NX-200', '30', '690003', '华东供应', '苏州工厂', 'KH-3', '含X下划线', '', 3, '米', '')");
  }
  static void loginAs(const QString &code, const QString &name) { qyTestLoginAs(code, name); }
  static QVariantMap goods(const QString &code) { return qyTestGoods(code); }
  // A new document of the editor's kind for 华东精工, in its edit state.
  static void newDocument(TfrmQuote &w) {
    w.btnNewClick();
    w.SetPartner({{"ClientName", "华东精工有限公司"}, {"BillClientCode", "K001"}, {"QuoClientContact", "王经理"},
                  {"QuoClientContactMP", ""}, {"QuoClientTel", ""}, {"QuoClientFax", ""}});
    w.cds()->setValue("QuoType", "设备");
  }
  // The row of `ds` whose goods code is `code` (-1: none).
  static int rowOf(const TqyDataSet *ds, const QString &code) {
    for (int i = 0; i < ds->recordCount(); ++i)
      if (ds->value(i, "BillGoodsCode").toString() == code)
        return i;
    return -1;
  }
  // Runs `drive` on the modal window that `open` shows, then closes it;
  // false when no such window opened.
  template <class W>
  static bool whileModal(const std::function<void()> &open, const std::function<void(W *)> &drive) {
    bool seen = false;
    QTimer driver, guard;
    driver.setSingleShot(true);
    guard.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (W *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
        seen = true;
        w->activateWindow(); // the keys go to the active window
        QTest::qWaitForWindowExposed(w, 2000);
        QTest::qWaitForWindowActive(w, 2000);
        drive(w);
      }
      if (QWidget *m = QApplication::activeModalWidget())
        m->close();
    });
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget *m = QApplication::activeModalWidget())
        m->close();
    });
    driver.start(0);
    guard.start(5000);
    open();
    QCoreApplication::processEvents(); // the driver runs even when nothing opened
    return seen;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginAs("0001", "Admin");
    exec("insert into TClient (ClientFlag, ClientCode, ClientName) values ('客户', 'K001', '华东精工有限公司')");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // The picker's pages are cut by key ranges: full pages whatever the gaps
  // the deleted goods left, the last page holding the rest; a type of the
  // tree counts and pages its own goods and those of its sub-types; the
  // page size picture stores grid 81's page size.
  void pagesByKeyRanges() {
    numberedGoods(100);
    for (int i = 4; i <= 100; i += 4) // gaps in the keys
      exec("delete from TGoods where GoodsCode=?", {QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))});
    const QStringList all = column("select GoodsCode from TGoods order by GoodsID");
    QCOMPARE(all.size(), 75);
    TfrmChooseGoodsByFrom w(nullptr, "UsedForQuoteTQuoItem");
    QCOMPARE(w.lblCount->text(), QStringLiteral("总记录数：75条(2页)")); // counted on create, 60 a page
    QCOMPARE(w.pageBar->edtPageSize->text(), QStringLiteral("60"));
    w.pageBar->edtPageSize->setText("30");
    w.FormShow();
    QCOMPARE(codes(w.cdsGoods), all.mid(0, 30));
    QCOMPARE(w.lblCount->text(), QStringLiteral("总记录数：75条(3页)"));
    w.pageBar->imgNext->click();
    QCOMPARE(w.pageBar->edtPage->text(), QStringLiteral("2"));
    QCOMPARE(codes(w.cdsGoods), all.mid(30, 30));
    w.pageBar->imgLast->click();
    QCOMPARE(codes(w.cdsGoods), all.mid(60));
    w.pageBar->edtPage->setText("2");
    Q_EMIT w.pageBar->edtPage->returnPressed(); // Enter in "当前页：" goes there
    QCOMPARE(codes(w.cdsGoods), all.mid(30, 30));
    w.pageBar->edtPage->setText("二");
    w.pageBar->imgGo->click();
    QCOMPARE(dlg->lastText(), QStringLiteral("“当前页：”中请输入页码（数字）。"));
    QCOMPARE(codes(w.cdsGoods), all.mid(30, 30));
    w.pageBar->edtPage->setText("1");
    // The tree: the root lists all goods, a type its own.
    QCOMPARE(w.tvType->topLevelItem(0)->text(0), QStringLiteral("商品类别(全部)"));
    QVERIFY(w.tvType->topLevelItem(0)->isExpanded());
    QTreeWidgetItem *metal = nullptr;
    for (QTreeWidgetItemIterator it(w.tvType); *it; ++it)
      if ((*it)->text(0).startsWith("0101-"))
        metal = *it;
    QVERIFY(metal);
    w.tvTypeClick(metal);
    const QStringList metals = column("select GoodsCode from TGoods where GoodsType like '0101%' order by GoodsID");
    QCOMPARE(w.lblCount->text(), QStringLiteral("此类记录数：%1条(1页)").arg(metals.size()));
    QCOMPARE(codes(w.cdsGoods), metals);
    QCOMPARE(w.cdsGoods->text("TypeName"), QStringLiteral("金属材料"));
    // The page size of grid 81, kept for the next picker.
    w.pageBar->edtPageSize->setText("45");
    w.pageBar->imgSavePacket->click();
    QCOMPARE(dlg->lastText(), QStringLiteral("成功保存“每页记录数量”参数。"));
    QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
    QCOMPARE(qyScalar("select PacketRec from DicGrid where GridID=81").toInt(), 45);
    QCOMPARE(qyScalar("select PacketRec from DicGrid where GridID=4").toInt(), 0);
    TfrmChooseGoodsByFrom again(nullptr, "UsedForQuoteTQuoItem");
    QCOMPARE(again.pageBar->edtPageSize->text(), QStringLiteral("45"));
  }

  // The ten search fields and the type box: each filled field narrows the
  // list, its text matched literally ("%", "_" and "\" are plain
  // characters) and without case; the type box takes that type only.
  void literalSearch_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all empty: the whole catalogue") << "" << "" << "" << QStringList{"A_1", "AB1", "A%1"};
    QTest::newRow("percent in a name") << "GoodsName" << "100%" << "" << QStringList{"A_1"};
    QTest::newRow("underscore in a code") << "GoodsCode" << "A_" << "" << QStringList{"A_1"};
    QTest::newRow("percent in a code") << "GoodsCode" << "A%" << "" << QStringList{"A%1"};
    QTest::newRow("backslash in 规格") << "GoodsSpec" << "0\\2" << "" << QStringList{"A_1"};
    QTest::newRow("underscore in a memo") << "GoodsMemo" << "含_" << "" << QStringList{"A_1"};
    QTest::newRow("model without case") << "GoodsModel" << "mx-" << "" << QStringList{"A_1", "AB1"};
    QTest::newRow("barcode") << "GoodsBarcode" << "0002" << "" << QStringList{"AB1"};
    QTest::newRow("supplier") << "GoodsSupplier" << "华东" << "" << QStringList{"A_1", "A%1"};
    QTest::newRow("maker") << "GoodsProduct" << "广州" << "" << QStringList{"AB1"};
    QTest::newRow("client's code") << "GoodsClientCode" << "KH-3" << "" << QStringList{"A%1"};
    QTest::newRow("details") << "GRichView" << "耐低温" << "" << QStringList{"AB1"};
    QTest::newRow("type exactly, no sub-types") << "" << "" << "01" << QStringList{"A%1"};
    QTest::newRow("field and type") << "GoodsSupplier" << "华东" << "0101" << QStringList{"A_1"};
    QTest::newRow("nothing matches") << "GoodsName" << "%%" << "" << QStringList{};
  }
  void literalSearch() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    trickyGoods();
    TfrmChooseGoodsByFrom w(nullptr, "UsedForQuoteTQuoItem");
    w.FormShow();
    w.tvTypeClick(w.tvType->topLevelItem(0)->child(0)); // the tree's type is ignored by the search
    if (!field.isEmpty()) {
      QVERIFY(w.edit(field));
      w.edit(field)->setText(text);
    }
    if (!type.isEmpty())
      w.setTypeCode(type, "类别");
    w.pageBar->edtPage->setText("3");
    w.btnSearchClick();
    QCOMPARE(codes(w.cdsGoods), expected);
    QCOMPARE(w.lblCount->text(), QStringLiteral("查询结果：%1条(1页)").arg(expected.size()));
    QCOMPARE(w.pageBar->edtPage->text(), QStringLiteral("1"));
    QVERIFY2(QRegularExpression("^执行时间：[0-9.e-]+秒$").match(w.lblTime->text()).hasMatch(), qPrintable(w.lblTime->text()));
    // 清空 empties every box and lists everything again.
    w.btnClearClick();
    for (const char *f : {"GoodsCode", "GoodsName", "GoodsModel", "GoodsSpec", "GoodsBarcode", "GoodsSupplier",
                          "GoodsProduct", "GoodsClientCode", "GoodsMemo", "GRichView"})
      QVERIFY(w.edit(f)->text().isEmpty());
    QVERIFY(w.typeCode().isEmpty() && w.edtType->text().isEmpty());
    QCOMPARE(w.cdsGoods->recordCount(), 3);
  }

  // "选择 F4" adds the current goods as a new line of the open editor and
  // leaves it out of the list from then on (other pages and searches too),
  // the list staying at the same place; a new picker shows it again.
  void exclusion() {
    trickyGoods();
    TfrmQuote w;
    QVERIFY(w.FormShow());
    newDocument(w);
    {
      TfrmChooseGoodsByFrom p(&w, w.goodsPickerMode(false), &w);
      QCOMPARE(p.ChooseGoodsByFromMode, QStringLiteral("UsedForQuoteTQuoItem"));
      p.FormShow();
      QCOMPARE(codes(p.cdsGoods), QStringList({"A_1", "AB1", "A%1"}));
      p.cdsGoods->setRecNo(1);
      QVERIFY(p.btnChooseClick());
      QCOMPARE(codes(p.cdsGoods), QStringList({"A_1", "A%1"}));
      QCOMPARE(p.cdsGoods->text("GoodsCode"), QStringLiteral("A%1")); // the same place
      QCOMPARE(p.excluded(), QStringList({"AB1"}));
      QVERIFY(p.btnChooseClick()); // the last row: the list goes to the new last row
      QCOMPARE(p.cdsGoods->text("GoodsCode"), QStringLiteral("A_1"));
      p.btnSearchClick();
      QCOMPARE(codes(p.cdsGoods), QStringList({"A_1"}));
      QCOMPARE(p.lblCount->text(), QStringLiteral("查询结果：1条(1页)"));
      p.TurnPage("imgFirst");
      QCOMPARE(codes(p.cdsGoods), QStringList({"A_1"}));
      QVERIFY(p.btnChooseClick());
      QVERIFY(p.cdsGoods->isEmpty());
      QVERIFY(!p.btnChooseClick());
      QCOMPARE(dlg->lastText(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    }
    QCOMPARE(w.items()->recordCount(), 3);
    QCOMPARE(w.items()->value(0, "BillGoodsCode").toString(), QStringLiteral("AB1"));
    QCOMPARE(w.items()->value(0, "QuosGoodsName").toString(), QStringLiteral("纯棉1000"));
    QCOMPARE(w.items()->value(0, "QuosPrice").toDouble(), 8.0);
    QCOMPARE(w.items()->value(2, "QuosShowID").toInt(), 3);
    TfrmChooseGoodsByFrom again(&w, w.goodsPickerMode(false), &w);
    again.FormShow();
    QCOMPARE(codes(again.cdsGoods), QStringList({"A_1", "AB1", "A%1"}));
    // The editor stores what was picked.
    QVERIFY(w.btnSaveClick());
    QCOMPARE(column("select BillGoodsCode from TQuos where ItemID=0 order by QuosShowID"), QStringList({"AB1", "A%1", "A_1"}));
    // Browsing, nothing takes goods: the picker says so and leaves nothing out.
    again.cdsGoods->first();
    QVERIFY(!again.btnChooseClick());
    QVERIFY(again.excluded().isEmpty());
    QCOMPARE(again.cdsGoods->recordCount(), 3);
  }

  // The discount of a picked line: a project item gets 1 when the kind's
  // "仅项目构件跟随折扣" is on, else the header's 业务折扣; a component
  // always the header's; quotations and contracts by their own setting.
  void discountMatrix_data() {
    QTest::addColumn<bool>("contract");
    QTest::addColumn<bool>("itemsAtOne");
    QTest::addColumn<double>("item");
    QTest::addColumn<double>("component");
    QTest::newRow("quotation, on") << false << true << 1.0 << 0.8;
    QTest::newRow("quotation, off") << false << false << 0.8 << 0.8;
    QTest::newRow("contract, on") << true << true << 1.0 << 0.8;
    QTest::newRow("contract, off") << true << false << 0.8 << 0.8;
  }
  void discountMatrix() {
    QFETCH(bool, contract);
    QFETCH(bool, itemsAtOne);
    QFETCH(double, item);
    QFETCH(double, component);
    trickyGoods();
    // The other kind's setting the other way round: only the own one counts.
    QVERIFY(SetConfigBool(contract ? "Y02QP007" : "Y01QP007", itemsAtOne));
    QVERIFY(SetConfigBool(contract ? "Y01QP007" : "Y02QP007", !itemsAtOne));
    TfrmQuote w(contract ? TqyQuoKind::Pact : TqyQuoKind::Quote, nullptr);
    QVERIFY(w.FormShow());
    newDocument(w);
    w.cds()->setValue("QuoDiscount", 0.8);
    {
      TfrmChooseGoodsByFrom p(&w, w.goodsPickerMode(false), &w);
      QCOMPARE(p.ChooseGoodsByFromMode, contract ? QStringLiteral("UsedForPactTQuoItem") : QStringLiteral("UsedForQuoteTQuoItem"));
      p.FormShow();
      QVERIFY(p.btnChooseClick());
    }
    QCOMPARE(w.items()->value("QuosDiscount").toDouble(), item);
    QVERIFY(w.btnSaveClick());
    w.btnPartNewClick();
    QVERIFY(w.isPartEditing());
    {
      TfrmChooseGoodsByFrom p(&w, w.goodsPickerMode(true), &w);
      QCOMPARE(p.ChooseGoodsByFromMode, contract ? QStringLiteral("UsedForPactTQuoItems") : QStringLiteral("UsedForQuoteTQuoItems"));
      p.FormShow();
      p.cdsGoods->last();
      QVERIFY(p.btnChooseClick());
      QVERIFY(p.btnChooseClick());
    }
    // The blank component 新建 made took the first goods; the second came as a new line.
    QCOMPARE(w.parts()->recordCount(), 2);
    for (const char *g : {"A%1", "AB1"}) {
      const int r = rowOf(w.parts(), g);
      QVERIFY2(r >= 0, g);
      QCOMPARE(w.parts()->value(r, "QuosDiscount").toDouble(), component);
      QCOMPARE(w.parts()->value(r, "QuosNumber").toDouble(), 1.0);
    }
    QVERIFY(w.btnPartSaveClick());
    QCOMPARE(qyScalar("select count(*) from TQuos where ItemID>0 and QuosDiscount=?", {component}).toInt(), 2);
  }

  // The line drop-down fills the line it drops down from with what the
  // column's assign-back fields name and the drop-down gives: the goods,
  // "单价：" (the goods' price when empty) and "数量：" (the line's own
  // quantity when empty); the alias, unit cost, tax and discount stay.
  void lineDropDown_data() {
    QTest::addColumn<QString>("assignBack"); // empty: the seeded layout
    QTest::addColumn<QString>("price");      // "单价：" as typed
    QTest::addColumn<QString>("quantity");   // "数量：" as typed
    QTest::addColumn<double>("linePrice");
    QTest::addColumn<double>("lineQuantity");
    QTest::newRow("as proposed") << "" << "" << "3" << 12.5 << 3.0;
    QTest::newRow("own price") << "" << "11" << "2" << 11.0 << 2.0;
    QTest::newRow("emptied price: the goods' price") << "" << "-" << "2" << 12.5 << 2.0;
    QTest::newRow("emptied quantity: the line's") << "" << "9" << "-" << 9.0 << 5.0;
    QTest::newRow("layout without the price") << "BillGoodsCode;GoodsName;QuosNumber" << "11" << "4" << 100.0 << 4.0;
  }
  void lineDropDown() {
    QFETCH(QString, assignBack);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(double, linePrice);
    QFETCH(double, lineQuantity);
    trickyGoods();
    exec("insert into TGoods (GoodsCode, GoodsName, GoodsQDPrice, GoodsInPrice, GoodsTax) values ('G1', '伺服电机', 100, 60, 0.13)");
    TfrmQuote w;
    QVERIFY(w.FormShow());
    TqyDBGrid *g = w.itemGrid();
    const int col = g->columnOfField("GoodsName");
    QVERIFY(col >= 0);
    QCOMPARE(g->column(col)->ButtonStyle, 18);
    // Browsing: the line cannot change, so nothing drops down.
    newDocument(w);
    QVERIFY(w.addGoodsLine(goods("G1")));
    QVERIFY(w.btnSaveClick());
    QVERIFY(!g->openDropDown(col));
    w.btnEditClick();
    QVERIFY(w.isEditing());
    w.items()->setValue("QuosGoodsName", "别名");
    w.items()->setValue("QuosNumber", 5);
    w.items()->setValue("QuosDiscount", 0.9);
    w.items()->setValue("QuosInPrice", 61);
    w.items()->setValue("QuosTax", 7);
    w.items()->post();
    if (!assignBack.isEmpty()) {
      QList<TDicGridColumn> cols = g->columns();
      cols[col].DDAssignBackFieldNames = assignBack;
      g->setColumns(cols);
    }
    auto *p = qobject_cast<TfrmChooseGoodsForBill *>(g->openDropDown(col));
    QVERIFY(p);
    QCOMPARE(p->edtNumber->text(), QStringLiteral("1"));
    QCOMPARE(p->edtSearch->text(), QStringLiteral("伺服电机")); // the cell's goods, found at once
    QCOMPARE(codes(p->cdsGoods), QStringList({"G1"}));
    p->edtSearch->setText("100%"); // literally
    Q_EMIT p->edtSearch->returnPressed();
    QCOMPARE(codes(p->cdsGoods), QStringList({"A_1"}));
    QCOMPARE(p->edtPrice->text(), QStringLiteral("12.5"));
    p->edtNumber->setText("4");
    QCOMPARE(p->edtMoney->text(), QStringLiteral("50"));
    p->edtPrice->setText(price == "-" ? QString() : price.isEmpty() ? p->edtPrice->text() : price);
    p->edtNumber->setText(quantity == "-" ? QString() : quantity);
    QVERIFY(p->btnOkClick());
    const TqyDataSet *l = w.items();
    QCOMPARE(l->text("BillGoodsCode"), QStringLiteral("A_1"));
    QCOMPARE(l->text("GoodsName"), QStringLiteral("纯棉100%"));
    QCOMPARE(l->value("QuosPrice").toDouble(), linePrice);
    QCOMPARE(l->value("QuosNumber").toDouble(), lineQuantity);
    if (assignBack.isEmpty()) {
      QCOMPARE(l->text("GoodsCode"), QStringLiteral("A_1"));
      QCOMPARE(l->text("GoodsSpec"), QStringLiteral("10\\20"));
      QCOMPARE(l->text("GoodsModel"), QStringLiteral("MX-200"));
      QCOMPARE(l->text("GoodsUnits"), QStringLiteral("件"));
      QCOMPARE(l->text("GoodsSafety"), QStringLiteral("CCC"));
      QCOMPARE(l->text("GoodsSupplier"), QStringLiteral("华东供应"));
    } else {
      QCOMPARE(l->text("GoodsSpec"), QString()); // G1 has none and the layout does not fill it
    }
    QCOMPARE(l->text("TypeName"), QStringLiteral("金属材料")); // shown beside it, never stored
    QCOMPARE(l->text("QuosGoodsName"), QStringLiteral("别名"));
    QCOMPARE(l->value("QuosDiscount").toDouble(), 0.9);
    QCOMPARE(l->value("QuosInPrice").toDouble(), 61.0);
    QCOMPARE(l->value("QuosTax").toDouble(), 7.0);
    QCOMPARE(w.items()->recordCount(), 1);
    // Letters in a number box: said, and the line stays as it is.
    auto *again = qobject_cast<TfrmChooseGoodsForBill *>(g->openDropDown(col));
    QCOMPARE(again, p);
    again->edtNumber->setText("三");
    QVERIFY(!again->btnOkClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("“数量：”中请输入数字。"));
    QCOMPARE(l->text("BillGoodsCode"), QStringLiteral("A_1"));
    // An empty list.
    again->edtSearch->setText("没有这种商品");
    again->btnSearchClick();
    QVERIFY(!again->btnOkClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    // Stored with the document, the goods read back.
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select BillGoodsCode from TQuos where ItemID=0").toString(), QStringLiteral("A_1"));
    QCOMPARE(qyScalar("select QuosGoodsName from TQuos where ItemID=0").toString(), QStringLiteral("别名"));
  }

  // The goods drop-down of a goods box: every goods; acceptance hands the
  // five sample fields over and puts the name into the box.
  void sampleDropDown() {
    trickyGoods();
    QLineEdit box;
    QVariantMap got;
    qyAttachGoodsChooser(&box, [&](const QVariantMap &v) { got = v; });
    box.show();
    QVERIFY(!box.actions().isEmpty());
    box.actions().first()->trigger();
    TfrmChooseGoodsForCbb *p = TfrmChooseGoodsForCbb::instance();
    QVERIFY(p->panel() && p->panel()->isVisible());
    QCOMPARE(codes(p->cdsGoods), QStringList({"A_1", "AB1", "A%1"}));
    p->cdsGoods->setRecNo(1);
    QTest::keyClick(p->grdGoods, Qt::Key_Return); // Enter accepts
    QVERIFY(!p->panel()->isVisible());
    QCOMPARE(box.text(), QStringLiteral("纯棉1000"));
    QCOMPARE(got.value("SpGoodsCode").toString(), QStringLiteral("AB1"));
    QCOMPARE(got.value("SpGoodsName").toString(), QStringLiteral("纯棉1000"));
    QCOMPARE(got.value("SpGoodsSpec").toString(), QStringLiteral("1020"));
    QCOMPARE(got.value("SpGoodsModel").toString(), QStringLiteral("mx-300"));
    QCOMPARE(got.value("SpGoodsUnits").toString(), QStringLiteral("件"));
    QCOMPARE(got.size(), 5);
    // Read again when it drops down; Esc cancels.
    exec("delete from TGoods");
    got.clear();
    box.actions().first()->trigger();
    QVERIFY(p->cdsGoods->isEmpty());
    QVERIFY(!p->btnOkClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    QTest::keyClick(p->grdGoods, Qt::Key_Escape);
    QVERIFY(!p->panel()->isVisible());
    QVERIFY(got.isEmpty());
    // A box that cannot be written does not drop down.
    box.setReadOnly(true);
    p->panel()->hide();
    box.actions().first()->trigger();
    QVERIFY(!p->panel()->isVisible());
  }

  // The keys of the line grids: Insert adds a line and Ctrl+Del deletes one
  // where the window allows it (items while the document is edited,
  // components while their pane is); F4 on a goods cell opens the picker
  // for those lines.
  void gridKeys() {
    trickyGoods();
    TfrmQuote w;
    QVERIFY(w.FormShow());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w, 2000));
    TqyDBGrid *items = w.itemGrid();
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Insert);
    QCOMPARE(w.items()->recordCount(), 0); // browsing: nothing
    newDocument(w);
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Insert);
    QTest::keyClick(items, Qt::Key_Insert);
    QCOMPARE(w.items()->recordCount(), 2);
    QCOMPARE(items->currentIndex().row(), 1);
    QVERIFY(!items->column(items->currentIndex().column())->isReadOnly()); // on the first cell to type into
    QTest::keyClick(items, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.items()->recordCount(), 1);
    // F4 on a goods cell: the picker for the items; the blank line takes the goods.
    items->setCurrentIndex(items->gridModel()->index(0, items->columnOfField("BillGoodsCode")));
    auto seen = whileModal<TfrmChooseGoodsByFrom>([&] { QTest::keyClick(items, Qt::Key_F4); },
                                                  [](TfrmChooseGoodsByFrom *p) {
                                                    QCOMPARE(p->ChooseGoodsByFromMode, QStringLiteral("UsedForQuoteTQuoItem"));
                                                    p->cdsGoods->setRecNo(2);
                                                    QTest::keyClick(p->grdGoods, Qt::Key_F4); // 选择 F4
                                                    QTest::keyClick(p->grdGoods, Qt::Key_F4);
                                                  });
    QVERIFY(seen);
    QCOMPARE(w.items()->recordCount(), 2);
    QCOMPARE(w.items()->value(0, "BillGoodsCode").toString(), QStringLiteral("A%1"));
    QCOMPARE(w.items()->value(1, "BillGoodsCode").toString(), QStringLiteral("AB1"));
    // F4 on a cell that is not about goods does nothing.
    items->setCurrentIndex(items->gridModel()->index(0, items->columnOfField("QuosPrice")));
    seen = whileModal<TfrmChooseGoodsByFrom>([&] { QTest::keyClick(items, Qt::Key_F4); }, [](TfrmChooseGoodsByFrom *) {});
    QVERIFY(!seen);
    QVERIFY(w.btnSaveClick());
    w.activateWindow(); // back from the picker
    QVERIFY(QTest::qWaitForWindowActive(&w, 2000));
    // Components: keys only while their pane is edited.
    TqyDBGrid *parts = w.partGrid();
    parts->setFocus();
    QTest::keyClick(parts, Qt::Key_Insert);
    QCOMPARE(w.parts()->recordCount(), 0);
    w.btnPartNewClick();
    parts->setFocus();
    QTest::keyClick(parts, Qt::Key_Insert);
    QCOMPARE(w.parts()->recordCount(), 2);
    QTest::keyClick(parts, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.parts()->recordCount(), 1);
    parts->setCurrentIndex(parts->gridModel()->index(0, parts->columnOfField("GoodsName")));
    seen = whileModal<TfrmChooseGoodsByFrom>([&] { QTest::keyClick(parts, Qt::Key_F4); },
                                             [](TfrmChooseGoodsByFrom *p) {
                                               QCOMPARE(p->ChooseGoodsByFromMode, QStringLiteral("UsedForQuoteTQuoItems"));
                                               QTest::keyClick(p, Qt::Key_F4);
                                             });
    QVERIFY(seen);
    QCOMPARE(w.parts()->value(0, "BillGoodsCode").toString(), QStringLiteral("A_1"));
    QVERIFY(w.btnPartSaveClick());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w, 2000));
    // Browsing again: Insert adds nothing.
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Insert);
    QCOMPARE(w.items()->recordCount(), 2);
  }

  // 新建 F2 and 编辑 F3 need their permissions; the picker stays as it was.
  void editorPermissions() {
    trickyGoods();
    exec("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values ('0009', '张三', '操作员', ?)",
         {true});
    loginAs("0009", "张三");
    TfrmChooseGoodsByFrom p(nullptr, "UsedForQuoteTQuoItem");
    p.FormShow();
    p.btnNewClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    dlg->clear();
    p.btnEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(p.cdsGoods->recordCount(), 3);
  }
};

QTEST_MAIN(TestGoodsPickers)
#include "tst_goodspickers.moc"
