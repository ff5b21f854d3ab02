/*
 * Drives the sample-request window TfrmSample and its search window TfrmSeachSample through their
 * button handlers, then checks the TSample rows they leave behind. Before every test, init builds
 * a new test database and a dialog recorder, and logs in as operator 0001, named Admin. Windows
 * live on each test's stack, so they are destroyed before cleanup drops the recorder and then the
 * database. A test that needs to see which module a button opens installs an opener on
 * TqyModuleRegistry, and sets it back to null afterwards.
 */
#include "TfrmChooseClientOrSupplier.h"
#include "TfrmChooseGoodsForCbb.h"
#include "TfrmDM.h"
#include "TfrmSample.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyOperatorFixture.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyMasterWindows.h"
#include "qySql.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

// Sample requests: the record window over TSample and its search, driven
// as a user drives them, on the engine of this run.
class TestSample : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Records the dialogs the windows raise, so tests can compare the last message through
  // lastText() or script an answer.
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // The whole refusal text the save must show when any of the four required fields is empty; it is
  // compared exactly, so changing the window's wording breaks newRequiredAndSave.
  const QString requiredMsg = QStringLiteral("需求类别、对方公司、商品名称、需求日期为必填项目！");

  // Counts TSample rows that match the condition, with p supplying the values for its ? marks; the
  // default 1=1 counts every row in the table.
  static int count(const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return rowCount(QStringLiteral("TSample"), where, p);
  }
  // Writes a request straight into the table, bypassing the window. The goods code is the request
  // code with C- in front, and the required date is seven days after the request date: code YP-2
  // dated day D gets goods code C-YP-2 and required date D+7.
  static void insertSample(const QString &code, const QDate &date, const QString &maker, const QString &comp,
                           const QString &goods, const QString &type = QStringLiteral("客户索样")) {
    // On failure, QVERIFY inside a void helper only returns from the helper; the failure is still
    // recorded against the calling test.
    QVERIFY(ExecSql("insert into TSample (SpCode, SpDate, SpMaker, SpComp, SpGoodsName, SpGoodsCode, SpType, "
                    "SpRequiredDate) values (?,?,?,?,?,?,?,?)",
                    {code, date, maker, comp, goods, "C-" + code, type, date.addDays(7)}));
  }

private Q_SLOTS:
  void initTestCase() { registerMasterWindows(); } // the partner chooser
  // A new database per test keeps rows written by one test out of every later count.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginAs("0001", "Admin", "");
  }
  // Torn down in the reverse order of init.
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // 新建 fills code, date and maker; the save is refused until type,
  // partner, goods name and the date needed are there, each one alone
  // missing is enough.
  void newRequiredAndSave_data() {
    // One row per required field; each run leaves only that field empty, to show that each check
    // stands on its own.
    QTest::addColumn<QString>("missing");
    for (const char *f : {"SpType", "SpComp", "SpGoodsName", "SpRequiredDate"})
      QTest::newRow(f) << QString::fromLatin1(f);
  }
  void newRequiredAndSave() {
    QFETCH(QString, missing);
    TfrmSample w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    const QString code = w.cds()->text("SpCode");
    // The generated code carries the YP prefix and the business day as yyyyMMdd digits.
    QVERIFY2(code.startsWith("YP") && code.contains("20260315"), qPrintable(code));
    QCOMPARE(w.cds()->value("SpDate"), QVariant(QDate(2026, 3, 15)));
    QCOMPARE(w.cds()->text("SpMaker"), QStringLiteral("Admin"));
    // Code, maker and auditor are filled by the window, so their boxes refuse typing even while a
    // new record is open.
    for (const char *f : {"SpCode", "SpMaker", "SpAuditor"})
      QVERIFY2(qobject_cast<QLineEdit *>(w.binder()->widget(f))->isReadOnly(), f);
    QVERIFY(!w.goodsBox()->isReadOnly());

    // The quotes in the partner name check that it is stored exactly as typed; the count below
    // finds it through a ? value, not through statement text.
    const QVariantMap values{{"SpType", "客户索样"},
                             {"SpComp", "华南'机电'有限公司"},
                             {"SpGoodsName", "定制轴承"},
                             {"SpRequiredDate", QDate(2026, 4, 1)}};
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
      if (it.key() != missing)
        w.cds()->setValue(it.key(), it.value());
    // The refused save writes nothing and keeps NewRecord, so the same record can be completed and
    // saved again.
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), requiredMsg);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(count(), 0);

    w.cds()->setValue(missing, values.value(missing));
    w.cds()->setValue("SpMoney", "150.5"); // typed, not calculated
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    // SpAmount must stay null: setting only the money fills no other amount field.
    QCOMPARE(count("SpCode=? and SpComp=? and SpMoney=150.5 and SpAmount is null", {code, "华南'机电'有限公司"}), 1);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：1 条"));
  }

  // The goods drop-down of 商品名称 fills all five goods fields of the
  // request; they stay free text (goods not in the catalogue can be saved);
  // in the browse state the box does not drop down.
  void goodsPickFillsTheGoodsFields() {
    // Exactly one catalogue row, so the chooser's list below must hold a single record.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsSpec, GoodsModel, GoodsUnits, GoodsType) "
                    "values ('G-01', '伺服电机', '400W', 'SM-40', '台', '01')"));
    TfrmSample w;
    // Shown at a real size, so that the drop-down panel can actually become visible; its
    // visibility is what the test checks.
    w.resize(1280, 800);
    w.show();
    QVERIFY(w.FormShow());
    w.btnNewClick();
    // A model typed before the pick must be replaced by the catalogue's SM-40, which the saved-row
    // count below confirms.
    w.cds()->setValue("SpGoodsModel", "旧型号");
    TfrmChooseGoodsForCbb *p = TfrmChooseGoodsForCbb::instance();
    QVERIFY(!w.goodsBox()->actions().isEmpty());
    // The first action on the goods box is the one that opens the goods panel.
    w.goodsBox()->actions().first()->trigger();
    QVERIFY(p->panel() && p->panel()->isVisible());
    QCOMPARE(p->cdsGoods->recordCount(), 1);
    // Return on the goods grid takes the current row and closes the panel.
    QTest::keyClick(p->grdGoods, Qt::Key_Return);
    QVERIFY(!p->panel()->isVisible());
    // Listed in the order of goodsFields(): code, name, spec, model, units.
    const QStringList expected{"G-01", "伺服电机", "400W", "SM-40", "台"};
    for (int i = 0; i < expected.size(); ++i)
      QCOMPARE(w.cds()->text(TfrmSample::goodsFields()[i]), expected[i]);
    QCOMPARE(w.goodsBox()->text(), QStringLiteral("伺服电机"));

    // Typed over afterwards: what is typed is stored.
    w.cds()->setValue("SpGoodsName", "伺服电机（改）");
    w.cds()->setValue("SpGoodsSpec", "非标");
    w.cds()->setValue("SpType", "新品打样");
    w.cds()->setValue("SpComp", "某公司");
    w.cds()->setValue("SpRequiredDate", QDate(2026, 4, 1));
    QVERIFY(w.btnSaveClick());
    // Code and model come from the pick, name and spec from the typing afterwards, and units stay
    // as picked.
    QCOMPARE(count("SpGoodsCode='G-01' and SpGoodsName=? and SpGoodsSpec=? and SpGoodsModel='SM-40' and SpGoodsUnits=?",
                   {"伺服电机（改）", "非标", "台"}),
             1);

    // Browse state: no drop-down, and a pick handed over changes nothing.
    QVERIFY(w.goodsBox()->isReadOnly());
    // The panel is hidden by hand first, so its visibility after the trigger can only come from
    // the trigger itself.
    p->panel()->hide();
    w.goodsBox()->actions().first()->trigger();
    QVERIFY(!p->panel()->isVisible());
    // A pick handed over in Browse is ignored; the stored goods code stays G-01.
    w.AssignGoods({{"SpGoodsCode", "X"}, {"SpGoodsName", "Y"}});
    QCOMPARE(w.cds()->text("SpGoodsCode"), QStringLiteral("G-01"));
  }

  // The window lists the operator's own requests, newest first; 复制 and
  // 查找 do nothing in this window.
  void listCopyAndFind() {
    // Two requests by Admin and one by another maker. The window lists only the logged-in
    // operator's requests, newest first, so YP-2 becomes row 0.
    insertSample("YP-1", QDate(2026, 1, 5), "Admin", "甲公司", "一号");
    insertSample("YP-2", QDate(2026, 2, 5), "Admin", "乙公司", "二号");
    insertSample("YP-3", QDate(2026, 3, 5), "别人", "丙公司", "三号");
    TfrmSample w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 2);
    QCOMPARE(w.cds()->value(0, "SpCode").toString(), QStringLiteral("YP-2"));
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QCOMPARE(count(), 3);
    QPointer<QWidget> opened;
    // Any module 查找 tries to open is created here; the QPointer stays null if nothing is opened.
    TqyModuleRegistry::setOpener([&](const QString &cls, bool) -> QWidget * {
      opened = new QWidget;
      opened->setObjectName(cls);
      return opened;
    });
    w.btnFindClick();
    // Set back before the check, so later tests do not inherit this opener.
    TqyModuleRegistry::setOpener(nullptr);
    QVERIFY(!opened);
  }

  // --- the search window ---------------------------------------------------
  // Scope by the maker's operator row: own records, own department (B04),
  // all (B05).
  void searchScope_data() {
    // Each row gives the grants of the searching operator and the makers the result must contain.
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("makers");
    QTest::newRow("own records") << QStringList{} << QStringList{"甲"};
    QTest::newRow("own department") << QStringList{"O01Y02A1B04"} << QStringList{"乙", "甲"};
    QTest::newRow("all") << QStringList{"O01Y02A1B05"} << QStringList{"丙", "乙", "甲"};
  }
  void searchScope() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, makers);
    // 甲 and 乙 share a department while 丙 is in another one, which separates the department scope
    // from the all scope.
    addOperator("0201", "甲", "销售部", grants);
    addOperator("0202", "乙", "销售部", {});
    addOperator("0203", "丙", "财务部", {});
    for (const char *m : {"甲", "乙", "丙"})
      insertSample(QStringLiteral("YP-%1").arg(QString::fromUtf8(m)), QDate::currentDate(), QString::fromUtf8(m),
                   "某公司", "货");
    // Logged in only after the operators exist, so the session belongs to 甲.
    loginAs("0201", "甲", "销售部");
    TfrmSeachSample s;
    s.FormShow();
    QVERIFY(s.btnQueryClick());
    QStringList found;
    for (int r = 0; r < s.result()->recordCount(); ++r)
      found << s.result()->value(r, "SpMaker").toString();
    // Both lists are sorted because the scope, not the row order, is under test.
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
    // The maker's operator row must add no columns to the result, so the password column never
    // appears.
    QVERIFY(!s.result()->hasField("OperatorPassWord"));
  }

  // Each criterion matches a part of its own column only; typed quotes and
  // "%" are values; the result is newest first; 显示 opens the request in
  // the sample window.
  void searchCriteria_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // Results are newest first: YP-3, then YP-2, then YP-1. Goods code YP-2 finds C-YP-2 as a part
    // match, 100% finds only the spec 满100%, and 'x finds the model a'x.
    QTest::newRow("partner") << "SpComp" << "机电" << QStringList{"YP-3", "YP-1"};
    QTest::newRow("goods name") << "SpGoodsName" << "轴承" << QStringList{"YP-2", "YP-1"};
    QTest::newRow("goods code") << "SpGoodsCode" << "YP-2" << QStringList{"YP-2"};
    QTest::newRow("goods size") << "SpGoodsSpec" << "100%" << QStringList{"YP-3"};
    QTest::newRow("type") << "SpType" << "打样" << QStringList{"YP-2"};
    QTest::newRow("model") << "SpGoodsModel" << "'x" << QStringList{"YP-1"};
    QTest::newRow("nothing") << "SpComp" << "不存在" << QStringList{};
  }
  void searchCriteria() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    insertSample("YP-1", QDate(2026, 1, 10), "Admin", "华南机电", "轴承A");
    insertSample("YP-2", QDate(2026, 2, 10), "Admin", "北方贸易", "轴承B", "新品打样");
    insertSample("YP-3", QDate(2026, 3, 10), "Admin", "东方机电", "电机");
    // The doubled quote in the SQL literal stores the model a'x.
    QVERIFY(ExecSql("update TSample set SpGoodsModel='a''x' where SpCode='YP-1'"));
    QVERIFY(ExecSql("update TSample set SpGoodsSpec='满100%' where SpCode='YP-3'"));
    TfrmSeachSample s;
    s.FormShow();
    // Both dates are set to the null date, so no date limit drops the requests.
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.dateTo()->setDate(TqyBinder::nullDate());
    // criterion returns null for a field that has no criterion box.
    QVERIFY(s.criterion(field));
    s.criterion(field)->setText(text);
    QVERIFY(s.btnQueryClick());
    QStringList found;
    for (int r = 0; r < s.result()->recordCount(); ++r)
      found << s.result()->value(r, "SpCode").toString();
    QCOMPARE(found, codes);
    // With no result there is nothing for 显示 to open.
    if (codes.isEmpty())
      return;

    QPointer<TfrmSample> module;
    // The opener hands back the same TfrmSample on every call and refuses any other class.
    TqyModuleRegistry::setOpener([&](const QString &cls, bool) -> QWidget * {
      if (cls != "TfrmSample")
        return nullptr;
      if (!module)
        module = new TfrmSample;
      return module;
    });
    // 显示 opens the current result row, which is the first one, so the module must hold
    // codes.first().
    QVERIFY(s.btnShowClick());
    TqyModuleRegistry::setOpener(nullptr);
    QVERIFY(module);
    QCOMPARE(module->cds()->recordCount(), 1);
    QCOMPARE(module->cds()->text("SpCode"), codes.first());
    // The window made by the opener belongs to the test, so the test deletes it.
    delete module;
  }

  // 对方公司 drops down the partner chooser: it lists clients and
  // suppliers, the partner picked fills the criterion, and the query finds
  // that partner's requests only.
  void partnerCriterionPicks() {
    // Two clients and one supplier, so the chooser must list both kinds of partner.
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag, ClientContact) values "
                    "('C01', '华南机电', '客户', '周工'), ('S01', '东方机电', '供应商', '吴经理'), "
                    "('C02', '北方贸易', '客户', '郑总')"));
    insertSample("YP-1", QDate::currentDate(), "Admin", "华南机电", "轴承A");
    insertSample("YP-2", QDate::currentDate(), "Admin", "北方贸易", "轴承B");
    // The request's partner name is longer than the client name; the query still finds it because
    // criteria match a part of the column.
    insertSample("YP-3", QDate::currentDate(), "Admin", "东方机电有限公司", "电机");
    TfrmSeachSample s;
    s.resize(1100, 700);
    // Shown, so that the chooser's panel can become visible.
    s.show();
    QLineEdit *box = s.criterion("SpComp");
    QVERIFY(box);
    QVERIFY2(!box->actions().isEmpty(), "no partner chooser on 对方公司");
    box->actions().first()->trigger();
    TfrmChooseClientOrSupplier *chooser = TfrmChooseClientOrSupplier::instance();
    QVERIFY(chooser->panel() && chooser->panel()->isVisible());
    // Searching with empty text lists every partner.
    chooser->edtSearch->clear();
    chooser->btnSearchClick();
    QStringList listed;
    for (int r = 0; r < chooser->cdsClient->recordCount(); ++r)
      listed << chooser->cdsClient->value(r, "ClientName").toString();
    QCOMPARE(listed, (QStringList{"华南机电", "东方机电", "北方贸易"}));
    // Narrowing to 东方 leaves one row, and the double-click takes that row and closes the panel.
    chooser->edtSearch->setText("东方");
    chooser->btnSearchClick();
    QVERIFY(chooser->grdClientDblClick());
    QVERIFY(!chooser->panel()->isVisible());
    QCOMPARE(box->text(), QStringLiteral("东方机电"));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
    QCOMPARE(s.result()->text("SpCode"), QStringLiteral("YP-3"));
    // The other criteria have no chooser.
    QVERIFY(s.criterion("SpGoodsName")->actions().isEmpty());
  }

  // Both windows open from the main window's entries.
  void registered() {
    // After registration, both class names can be opened from the main window's entries.
    registerSampleWindows();
    QVERIFY(TqyModuleRegistry::has(QStringLiteral("TfrmSample")));
    QVERIFY(TqyModuleRegistry::has(QStringLiteral("TfrmSeachSample")));
  }
};

QTEST_MAIN(TestSample)
#include "tst_sample.moc"
