#include "TfrmFilterQuote.h"
#include "TfrmQuote.h"
#include "TfrmSeachQuote.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyOperatorFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyPrintCheck.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// The quotation and contract searches on the engine of this run: every
// criterion on both lists, goods criteria on the lines only, the date rules,
// the scope (own / department / all) with each line once and nothing of the
// operator rows in the lists, text matched as typed, 显示 from
// either page, the count line, and the locate dialog.
class TestSeachQuote : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QDateTime day = QDateTime(QDate(2026, 6, 8), QTime(9, 0)); // the business day

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  static void doc(const QString &code, const QString &flag, const QDate &date, const QString &maker, const QString &client,
                  const QString &title, double money) {
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, QuoTitle, QuoType, QuoEstate, QuoOperation, "
         "Quoter, QuoSCode, QuoDeliverMode, QuoDeliverPlace, QuoPayMode, QuoPayPlace, QuoMoney) "
         "values (?,?,?,?,?,?,'设备','进行中','张三','李四',?,'汽运','上海','转账','上海',?)",
         {code, flag, date, maker, client, title, code + "-S", money});
  }
  static QVariant line(const QString &code, const QVariant &itemId, int pos, const QString &goods, double money) {
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosNumber, QuosPrice, QuosMoney) "
         "values (?,?,?,?,?,1,?,?)",
         {code, itemId, pos, goods, goods, money, money});
    return qyScalar("select max(QuosItemID) from TQuos");
  }
  // Quotations of 甲 and 乙 (销售部) and 丙 (财务部), a contract of 甲.
  void fixture() {
    addOperator("0201", "甲", "销售部");
    addOperator("0202", "乙", "销售部");
    addOperator("0203", "丙", "财务部");
    // A stored password, which no result may carry.
    exec("update DicOperator set OperatorPassWord='secret-hash'");
    exec("insert into TClient (ClientFlag, ClientCode, ClientName) values ('客户','K001','华东精工有限公司'), "
         "('客户','K002','南方机电'), ('客户','K003','百分之100%_公司')");
    exec("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsModel, GoodsSupplier, GoodsProduct) values "
         "('G1','伺服电机','400W','SV-1','上海电机厂','上海电机'), ('G2','联轴器','D20','LZ-2','苏州五金','苏州五金'), "
         "('G3','O''Brien 接头\\\\','M8','JT_3','宁波','宁波')");
    doc("BJ-1", "报价单", QDate(2026, 6, 1), "甲", "K001", "生产线改造", 300);
    const QVariant item = line("BJ-1", 0, 1, "G1", 300);
    line("BJ-1", item, 1, "G2", 100);
    line("BJ-1", item, 2, "G1", 200);
    doc("BJ-2", "报价单", QDate(2026, 6, 5), "乙", "K002", "备件 100% 供货", 50);
    line("BJ-2", 0, 1, "G2", 50);
    doc("BJ-3", "报价单", QDate(2026, 6, 7), "丙", "K003", "接头_询价", 20);
    line("BJ-3", 0, 1, "G3", 20);
    doc("BJ-4", "报价单", QDate(2026, 4, 1), "甲", "K001", "旧报价", 10);
    line("BJ-4", 0, 1, "G1", 10);
    doc("HT-1", "合同", QDate(2026, 6, 2), "甲", "K001", "生产线改造合同", 900);
    line("HT-1", 0, 1, "G1", 900);
  }
  static QStringList column(TqyDataSet *ds, const QString &field) {
    QStringList r;
    for (int i = 0; i < ds->recordCount(); ++i)
      r << ds->value(i, field).toString();
    return r;
  }
  static void noDates(TfrmSeachQuote &s) {
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.dateTo()->setDate(TqyBinder::nullDate());
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    fixture();
    loginAs("0001", "Admin", "", day);
  }
  void cleanup() {
    TqyModuleRegistry::setOpener(nullptr);
    dlg.reset();
    db.reset();
  }

  // Who sees what: own documents, the department's, all; in both lists,
  // each line once.
  void scopeMatrix_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<int>("lines");
    QTest::newRow("own") << QStringList{} << QStringList{"BJ-1", "BJ-4"} << 4;
    QTest::newRow("department") << QStringList{"Y02Y01A4B04"} << QStringList{"BJ-1", "BJ-2", "BJ-4"} << 5;
    QTest::newRow("all") << QStringList{"Y02Y01A4B05"} << QStringList{"BJ-1", "BJ-2", "BJ-3", "BJ-4"} << 6;
    QTest::newRow("all and department") << QStringList{"Y02Y01A4B04", "Y02Y01A4B05"}
                                        << QStringList{"BJ-1", "BJ-2", "BJ-3", "BJ-4"} << 6;
  }
  void scopeMatrix() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, docs);
    QFETCH(int, lines);
    exec("delete from DicOperator where OperatorCode='0201'");
    addOperator("0201", "甲", "销售部", grants);
    loginAs("0201", "甲", "销售部", day);
    TfrmSeachQuote s;
    s.FormShow();
    noDates(s);
    QVERIFY(s.btnQueryClick());
    QCOMPARE(column(s.result(), "QuoACode"), docs);
    QCOMPARE(s.pageLines()->recordCount(), lines);
    QSet<QString> ids;
    for (const QString &id : column(s.pageLines(), "QuosItemID"))
      ids.insert(id);
    QCOMPARE(int(ids.size()), lines); // no line twice
    // Nothing of the operator rows reaches either list (nor its templates).
    for (TqyDataSet *ds : {s.result(), s.pageLines()}) {
      QVERIFY(!ds->hasField("OperatorPassWord"));
      QVERIFY(!ds->hasField("OperatorDept"));
    }
  }

  // Each criterion alone, on a window that sees every quotation: the
  // documents found and the number of lines; goods criteria leave the
  // documents alone. Texts with %, _, ' and \ are matched as typed.
  void criteria_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<int>("lines");
    const QStringList all{"BJ-1", "BJ-2", "BJ-3", "BJ-4"};
    QTest::newRow("partner") << "ClientName" << "华东" << QStringList{"BJ-1", "BJ-4"} << 4;
    QTest::newRow("title") << "QuoTitle" << "改造" << QStringList{"BJ-1"} << 3;
    QTest::newRow("title with %") << "QuoTitle" << "100%" << QStringList{"BJ-2"} << 1;
    QTest::newRow("% alone is no wildcard") << "QuoTitle" << "%" << QStringList{"BJ-2"} << 1;
    QTest::newRow("_ is no wildcard") << "QuoTitle" << "_" << QStringList{"BJ-3"} << 1;
    QTest::newRow("partner with %_") << "ClientName" << "100%_" << QStringList{"BJ-3"} << 1;
    QTest::newRow("operation") << "QuoOperation" << "张" << all << 6;
    QTest::newRow("quoter") << "Quoter" << "王" << QStringList{} << 0;
    QTest::newRow("maker") << "QuoMaker" << "乙" << QStringList{"BJ-2"} << 1;
    QTest::newRow("type") << "QuoType" << "设备" << all << 6;
    QTest::newRow("state") << "QuoEstate" << "结束" << QStringList{} << 0;
    QTest::newRow("system code") << "QuoACode" << "BJ-3" << QStringList{"BJ-3"} << 1;
    QTest::newRow("original code") << "QuoSCode" << "BJ-2-S" << QStringList{"BJ-2"} << 1;
    QTest::newRow("deliver mode") << "QuoDeliverMode" << "汽运" << all << 6;
    QTest::newRow("deliver place") << "QuoDeliverPlace" << "北京" << QStringList{} << 0;
    QTest::newRow("pay mode") << "QuoPayMode" << "转账" << all << 6;
    QTest::newRow("pay place") << "QuoPayPlace" << "上海" << all << 6;
    QTest::newRow("goods code") << "GoodsCode" << "G2" << all << 2;
    QTest::newRow("goods name") << "GoodsName" << "电机" << all << 3;
    QTest::newRow("goods name quote and backslash") << "GoodsName" << "O'Brien 接头\\" << all << 1;
    QTest::newRow("goods 规格") << "GoodsSpec" << "D20" << all << 2;
    QTest::newRow("goods model _") << "GoodsModel" << "T_" << all << 1;
    QTest::newRow("goods model _ no wildcard") << "GoodsModel" << "V_1" << all << 0;
    QTest::newRow("supplier") << "GoodsSupplier" << "苏州" << all << 2;
    QTest::newRow("maker of goods") << "GoodsProduct" << "上海" << all << 3;
    QTest::newRow("goods matching nothing") << "GoodsName" << "不存在" << all << 0;
  }
  void criteria() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, docs);
    QFETCH(int, lines);
    TfrmSeachQuote s;
    s.FormShow();
    noDates(s);
    QVERIFY2(s.criterion(field), qPrintable(field));
    s.criterion(field)->setText(text);
    QVERIFY(s.btnQueryClick());
    QCOMPARE(column(s.result(), "QuoACode"), docs);
    QCOMPARE(s.pageLines()->recordCount(), lines);
    // Lines of other documents never show.
    for (const QString &c : column(s.pageLines(), "QuoACode"))
      QVERIFY(docs.contains(c));
  }

  // The date rules: the last 30 days at first; none, only the start, only
  // the end, the same day, a start after the end.
  void dates() {
    TfrmSeachQuote s;
    s.FormShow();
    QCOMPARE(s.dateFrom()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(s.dateTo()->date(), QDate::currentDate());
    auto run = [&](QDate from, QDate to) {
      s.dateFrom()->setDate(from.isValid() ? from : TqyBinder::nullDate());
      s.dateTo()->setDate(to.isValid() ? to : TqyBinder::nullDate());
      s.btnQueryClick();
      return column(s.result(), "QuoACode");
    };
    QCOMPARE(run({}, {}), (QStringList{"BJ-1", "BJ-2", "BJ-3", "BJ-4"}));
    QCOMPARE(run({}, QDate(2026, 6, 1)), (QStringList{"BJ-1", "BJ-4"}));
    QCOMPARE(run(QDate(2026, 6, 2), {}), (QStringList{"BJ-2", "BJ-3"}));
    QCOMPARE(run(QDate(2026, 6, 5), QDate(2026, 6, 5)), (QStringList{"BJ-2"}));
    QCOMPARE(run(QDate(2026, 6, 1), QDate(2026, 6, 5)), (QStringList{"BJ-1", "BJ-2"}));
    QCOMPARE(run(QDate(2026, 6, 6), QDate(2026, 6, 1)), QStringList{});
    QCOMPARE(s.pageLines()->recordCount(), 0);
  }

  // The contract search finds contracts only; the count line follows the
  // page shown; the window's parts as the user meets them.
  void contractSearchAndCount() {
    TfrmSeachPact s;
    s.FormShow();
    noDates(s);
    QCOMPARE(s.objectName(), QStringLiteral("TfrmSeachPact"));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(column(s.result(), "QuoACode"), QStringList{"HT-1"});
    QCOMPARE(s.countText(), QStringLiteral("符合条件的记录数为：1"));
    QCOMPARE(s.resultPages()->tabText(0), QStringLiteral("表头"));
    QCOMPARE(s.resultPages()->tabText(1), QStringLiteral("明细"));
    QCOMPARE(s.criterion("Quoter")->parentWidget()->objectName(), QStringLiteral("Quoter"));
    for (const char *b : {"btnQuery", "btnShow", "btnExport", "btnPrint", "btnClose"})
      QVERIFY2(s.button(QLatin1String(b)), b);
    QVERIFY(!s.button("btnDeleteRow"));
    QCOMPARE(s.button("btnShow")->text(), QStringLiteral("显示 &V"));
    TfrmSeachQuote q;
    q.FormShow();
    noDates(q);
    q.resultPages()->setCurrentIndex(1);
    q.btnQueryClick();
    QCOMPARE(q.countText(), QStringLiteral("符合条件的记录数为：6"));
    // Enter in a criterion searches.
    q.criterion("QuoTitle")->setText("改造");
    QTest::keyClick(q.criterion("QuoTitle"), Qt::Key_Return);
    QCOMPARE(q.countText(), QStringLiteral("符合条件的记录数为：3"));
    q.resize(1100, 700);
    qyShot(&q, QStringLiteral("seachquote-window.png"));
  }

  // 显示 from the documents page and from the lines page pins the editor to
  // that document (also after its own refresh); without a row nothing opens.
  void showOpensTheEditor() {
    QPointer<TfrmQuote> editor;
    QStringList opened;
    TqyModuleRegistry::setOpener([&](const QString &cls, bool) -> QWidget * {
      opened << cls;
      if (!editor)
        editor = new TfrmQuote(cls == "TfrmPact" ? TqyQuoKind::Pact : TqyQuoKind::Quote, nullptr);
      return editor;
    });
    TfrmSeachQuote s;
    s.FormShow();
    QVERIFY(!s.btnShowClick()); // nothing searched yet
    QVERIFY(opened.isEmpty());
    noDates(s);
    s.btnQueryClick();
    QVERIFY(s.result()->locate("QuoACode", "BJ-2"));
    QVERIFY(s.btnShowClick());
    QCOMPARE(opened, QStringList{"TfrmQuote"});
    QCOMPARE(editor->cds()->recordCount(), 1);
    QCOMPARE(editor->cds()->text("QuoACode"), QStringLiteral("BJ-2"));
    QCOMPARE(editor->cds()->text("ClientName"), QStringLiteral("南方机电"));
    QVERIFY(editor->cds()->refresh());
    QCOMPARE(editor->cds()->recordCount(), 1);
    // From the lines page: the document of the current line.
    s.resultPages()->setCurrentIndex(1);
    QVERIFY(s.pageLines()->locate("QuoACode", "BJ-3"));
    QVERIFY(s.btnShowClick());
    QCOMPARE(editor->cds()->text("QuoACode"), QStringLiteral("BJ-3"));
    QCOMPARE(editor->items()->recordCount(), 1);
    delete editor;
    // The contract search opens the contract editor.
    TfrmSeachPact p;
    p.FormShow();
    noDates(p);
    p.btnQueryClick();
    QVERIFY(p.btnShowClick());
    QCOMPARE(opened.last(), QStringLiteral("TfrmPact"));
    QCOMPARE(editor->cds()->text("QuoACode"), QStringLiteral("HT-1"));
    delete editor;
    // Without the permission: the message, nothing opens.
    exec("delete from DicAuthoritys where UserCode='0001' and AuthorityCode=?", {"Y02Y02A4B01"});
    opened.clear();
    QVERIFY(!p.btnShowClick());
    QVERIFY(opened.isEmpty());
    QVERIFY(dlg->count() > 0);
  }

  // The locate dialog: its criteria and dates, and 确定 making the chosen
  // document current in the editor.
  void locateDialog() {
    TfrmQuote editor;
    QVERIFY(editor.FormShow());
    QCOMPARE(editor.cds()->recordCount(), 4);
    TfrmFilterQuote f(TqyQuoKind::Quote, &editor);
    QVERIFY(!f.btnOkClick()); // empty list: nothing happens
    f.criterion("ClientName")->setText("南方");
    QVERIFY(f.btnQueryClick());
    QCOMPARE(column(f.list(), "QuoACode"), QStringList{"BJ-2"});
    QCOMPARE(f.tipText(), QStringLiteral("符合条件的记录数为：1"));
    QVERIFY(!f.list()->hasField("QuoMaker"));
    f.criterion("ClientName")->clear();
    f.dateTo()->setDate(QDate(2026, 6, 1));
    f.btnQueryClick();
    QCOMPARE(column(f.list(), "QuoACode"), (QStringList{"BJ-1", "BJ-4"}));
    QVERIFY(f.list()->locate("QuoACode", "BJ-4"));
    QVERIFY(f.btnOkClick());
    QCOMPARE(editor.cds()->text("QuoACode"), QStringLiteral("BJ-4"));
    // Typing a partner fills the box's list.
    f.ClientNameChanged("精工");
    QCOMPARE(f.clientBox()->count(), 1);
    QCOMPARE(f.clientBox()->itemText(0), QStringLiteral("华东精工有限公司"));
  }

  // Print menus 7 and 19: the documents found and the lines found, each
  // row printed, with the totals, fitting their boxes.
  void searchListsPrint_data() {
    QTest::addColumn<bool>("pact");
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("quotations") << false << 1
                                << QStringList{"报价查询结果", "上海岚川精密机械有限公司", "BJ-1", "BJ-2", "BJ-3", "BJ-4", "华东精工有限公司",
                                               "备件 100% 供货", "合计：共 4 份", "380.00", "叁佰捌拾元整"}
                                << QStringList{"HT-1"};
    QTest::newRow("quotation lines") << false << 2
                                     << QStringList{"报价明细查询结果", "伺服电机", "联轴器", "本单 3 行，金额小计：",
                                                    "600.00", "合计：共 6 行，金额", "680.00"}
                                     << QStringList{"HT-1"};
    QTest::newRow("contracts") << true << 1
                               << QStringList{"合同查询结果", "HT-1", "生产线改造合同", "合计：共 1 份", "900.00",
                                              "经办人"}
                               << QStringList{"BJ-1"};
    QTest::newRow("contract lines") << true << 2
                                    << QStringList{"合同明细查询结果", "HT-1", "伺服电机", "合计：共 1 行，金额"}
                                    << QStringList{"BJ-1"};
  }
  void searchListsPrint() {
    QFETCH(bool, pact);
    QFETCH(int, item);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext is missing");
    exec("update DicComp set CoCnName=?", {"上海岚川精密机械有限公司"});
    QVERIFY(frmDM->reloadCompany());
    std::unique_ptr<TfrmSeachQuote> s(pact ? new TfrmSeachPact : new TfrmSeachQuote);
    s->FormShow();
    noDates(*s);
    QVERIFY(s->btnQueryClick());
    QTemporaryDir out;
    QString text;
    const QString shot = QStringLiteral("%1-search-%2").arg(pact ? "pact" : "quote").arg(item);
    auto r = qyRenderMenuItem(pact ? 19 : 7, item, s.get(), out.path(), shot, &text);
    QVERIFY(r);
    checkLayout(r->document());
    for (const QString &w : expected)
      QVERIFY2(squeezed(text).contains(squeezed(w)), qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(w, text)));
    for (const QString &w : absent)
      QVERIFY2(!squeezed(text).contains(squeezed(w)), qPrintable(w));
  }

  // Every sales entry of the main window has its window.
  void entriesRegistered() {
    registerSalesWindows();
    for (const char *cls : {"TfrmQuote", "TfrmSeachQuote", "TfrmPact", "TfrmSeachPact"})
      QVERIFY2(bool(TqyModuleRegistry::tab(QLatin1String(cls))), cls);
    QVERIFY(bool(TqyModuleRegistry::dialog(QStringLiteral("TfrmPactWarning"))));
  }
};

QTEST_MAIN(TestSeachQuote)
#include "tst_seachquote.moc"
