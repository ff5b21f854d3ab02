#include "TfrmFjCalc.h"
#include "TfrmKeTi.h"
#include "TfrmQuote.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

// Additional charges on the engine of this run: the sheet of a project item
// through the quotation editor's handlers (新建 with the default rates, 汇算
// with the configured chain, a typed amount kept, a rate set and a housing
// chosen), the formula rewriting and its refusals, the formula page, the
// rate sets and the housings.
class TestCharge : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  QVariant itemId;

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  static double sheet(const QString &field) {
    return qyScalar(QStringLiteral("select %1 from TPlusCharge").arg(field)).toDouble();
  }
  // A quotation whose only project item has components costing 1000.
  void fixture() {
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, QuoType) values ('BJ-1','报价单','2026-06-01','Admin','设备')");
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosNumber, QuosPrice, QuosMoney) "
         "values ('BJ-1', 0, 1, '控制柜', 1, 0, 0)");
    itemId = qyScalar("select QuosItemID from TQuos where ItemID=0");
    exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName, QuosNumber, QuosPrice, QuosMoney, QuosCost) "
         "values ('BJ-1', ?, 1, '元件甲', 4, 200, 800, 600), ('BJ-1', ?, 2, '元件乙', 2, 300, 600, 400)",
         {itemId, itemId});
  }
  // The editor on that item with a new sheet in its edit state.
  void openSheet(TfrmQuote &w) {
    QVERIFY(w.FormShow());
    QVERIFY(w.cds()->locate("QuoACode", "BJ-1"));
    w.items()->first();
    w.btnChargeNewClick();
    QVERIFY(w.isChargeEditing());
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    frmDM->op.OperatorCode = "0001";
    frmDM->op.OperatorName = "Admin";
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 6, 8), QTime(9, 0));
    fixture();
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // The delivered chain: component total 1000, rates 0.1, 0.2, housing 50,
  // 0.05, 0.02, 0.1, 0.13 → 100, 200, 1350, 67.5, 27, 1444.5, 144.45,
  // 187.785, 1776.735 (every flag on); then row (5) typed as 1000 with its
  // flag off: the rows below it use 1000.
  void chainOfTheDefaults() {
    TfrmQuote w;
    openSheet(w);
    QCOMPARE(w.charge()->recordCount(), 1);
    QCOMPARE(w.chargeRowCaption(1), QStringLiteral("(1).元件费合计"));
    QCOMPARE(w.chargeRowCaption(11), QStringLiteral("造      价"));
    QCOMPARE(w.chargeRowSource(5), QStringLiteral("(1) +(2) +(3) +(4)"));
    QCOMPARE(w.charge()->value("PP2").toDouble(), 0.1); // the delivered default set
    QVERIFY(!w.button("btnEdit")->isEnabledTo(&w));  // the rest of the editor waits
    for (int n = 2; n <= 11; ++n)
      w.charge()->setValue(QStringLiteral("IsCalc%1").arg(n), true);
    w.applyHousing("标准柜", 50);
    QVERIFY(w.btnChargeCalcClick());
    const double want[] = {1000, 100, 200, 50, 1350, 67.5, 27, 1444.5, 144.45, 187.785, 1776.735};
    for (int n = 1; n <= 11; ++n) {
      const double got = sheet(n == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(n));
      QVERIFY2(qAbs(got - want[n - 1]) < 1e-9, qPrintable(QStringLiteral("row %1: %2").arg(n).arg(got, 0, 'g', 17)));
    }
    QVERIFY(qAbs(w.charge()->value("PP11Money").toDouble() - 1776.735) < 1e-9); // shown as stored
    QCOMPARE(qyScalar("select KeTi from TPlusCharge").toString(), QStringLiteral("标准柜"));
    // A row whose flag is off keeps its typed amount and feeds the rows below.
    w.charge()->setValue("IsCalc5", false);
    w.charge()->setValue("PP5Money", 1000);
    QVERIFY(w.btnChargeCalcClick());
    QCOMPARE(sheet("PP5Money"), 1000.0);
    QVERIFY(qAbs(sheet("PP8Money") - 1070) < 1e-9);
    QVERIFY(qAbs(sheet("PP11Money") - 1316.1) < 1e-9);
    QVERIFY(w.btnChargeSaveClick());
    QVERIFY(!w.isChargeEditing());
    QVERIFY(w.button("btnEdit")->isEnabledTo(&w));
    w.resize(1200, 800);
    qyShot(&w, QStringLiteral("quote-charge.png"));
  }

  // 新建 on an item that has its sheet resets rates and flags to the default
  // set and keeps the amounts; 编辑 edits the one sheet; a chosen rate set
  // leaves the rates of rows 4, 5, 8 and 11 alone; 删除 asks and removes it.
  void newEditRatesAndDelete() {
    TfrmQuote w;
    openSheet(w);
    w.charge()->setValue("PP2", 0.5);
    w.charge()->setValue("IsCalc3", false);
    w.charge()->setValue("PP3Money", 77);
    for (const char *f : {"PP4", "PP5", "PP8", "PP11"})
      w.charge()->setValue(QLatin1String(f), 9);
    QVERIFY(w.btnChargeSaveClick());
    w.btnChargeNewClick();
    QCOMPARE(sheet("PP2"), 0.1);
    QCOMPARE(qyScalar("select IsCalc3 from TPlusCharge").toBool(), true);
    QCOMPARE(sheet("PP3Money"), 77.0);
    QCOMPARE(sheet("PP4"), 0.0);
    QCOMPARE(qyScalar("select count(*) from TPlusCharge").toInt(), 1); // never a second sheet
    QVERIFY(w.btnChargeSaveClick());
    w.btnChargeEditClick();
    QVERIFY(w.isChargeEditing());
    for (const char *f : {"PP4", "PP5", "PP8", "PP11"})
      w.charge()->setValue(QLatin1String(f), 9);
    QVariantMap set;
    for (const QString &f : qyChosenRateFields())
      set.insert(f.toLower(), f.startsWith("IsCalc") ? QVariant(false) : QVariant(0.25));
    QVERIFY(w.applyRateSet(set));
    for (const char *f : {"PP2", "PP3", "PP6", "PP7", "PP9", "PP10"})
      QCOMPARE(sheet(QLatin1String(f)), 0.25);
    for (const char *f : {"PP4", "PP5", "PP8", "PP11"})
      QCOMPARE(sheet(QLatin1String(f)), 9.0);
    QCOMPARE(qyScalar("select IsCalc7 from TPlusCharge").toBool(), false);
    dlg->answer(TqyDialogs::AnswerCancel);
    w.btnChargeDeleteClick();
    QCOMPARE(qyScalar("select count(*) from TPlusCharge").toInt(), 1);
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnChargeDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
    QCOMPARE(qyScalar("select count(*) from TPlusCharge").toInt(), 0);
    QVERIFY(!w.isChargeEditing());
    // 编辑 without a sheet acts as 新建.
    w.btnChargeEditClick();
    QCOMPARE(qyScalar("select count(*) from TPlusCharge").toInt(), 1);
    QVERIFY(w.isChargeEditing());
  }

  // A formula that cannot run stops the chain before anything is written,
  // and the sheet keeps what it had.
  void refusedFormulasWriteNothing_data() {
    QTest::addColumn<QString>("formula");
    QTest::newRow("second statement") << "pc5+pc6+pc7; delete from TQuo";
    QTest::newRow("comment") << "pc5+pc6 -- +pc7";
    QTest::newRow("unknown amount code") << "pc5+pc12";
    QTest::newRow("unknown rate code") << "pc5*pp1";
    QTest::newRow("engine refuses") << "pc5+NoSuchColumn";
  }
  void refusedFormulasWriteNothing() {
    QFETCH(QString, formula);
    exec("update DicFjCaption set FjGS08=?", {formula});
    TfrmQuote w;
    openSheet(w);
    QVERIFY(!w.btnChargeCalcClick());
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(sheet("PP2Money"), 0.0); // row (2) did not run either
    QCOMPARE(sheet("QuosCost"), 0.0);
    QCOMPARE(qyScalar("select count(*) from TQuo").toInt(), 1);
    QVERIFY(w.isChargeEditing());
  }

  // The rewriting of the codes: case, longest codes, stored names untouched,
  // empty amounts as 0 on the engine.
  void rewriting_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sql");
    QTest::newRow("rate") << "pc1*pp2" << "coalesce(QuosCost,0)*coalesce(PP2,0)";
    QTest::newRow("two digits") << "PC10+pc1+Pp10" << "coalesce(PP10Money,0)+coalesce(QuosCost,0)+coalesce(PP10,0)";
    QTest::newRow("stored names stay") << "PP2Money+pc2*(1+PP3)"
                                       << "PP2Money+coalesce(PP2Money,0)*(1+coalesce(PP3,0))";
    QTest::newRow("eleven") << "pc11 - pp11" << "coalesce(PP11Money,0) - coalesce(PP11,0)";
  }
  void rewriting() {
    QFETCH(QString, formula);
    QFETCH(QString, sql);
    QCOMPARE(qyResolveChargeFormula(formula, 5), sql);
  }
  // Emptied amounts and rates count as 0 in the chain, which never turns empty.
  void emptyAmountsCountAsZero() {
    TfrmQuote w;
    openSheet(w);
    w.charge()->setValue("PP4Money", QVariant());
    w.charge()->setValue("PP2", QVariant());
    QVERIFY(w.btnChargeCalcClick());
    QCOMPARE(sheet("PP2Money"), 0.0);
    QVERIFY(qAbs(sheet("PP5Money") - 1200) < 1e-9); // 1000 + 0 + 200 + 0
    QVERIFY(!qyScalar("select PP11Money from TPlusCharge").isNull());
  }

  // The formula page: 确定 stores names and formulas and refuses a formula
  // that could not run; 默认 brings back the delivered rows.
  void formulaPage() {
    TfrmFjCalc f;
    f.loadFormulas();
    QTableWidget *t = f.formulas();
    QCOMPARE(t->item(1, 3)->text(), QStringLiteral("pc1*pp2"));
    t->item(1, 2)->setText("(2).辅料");
    t->item(4, 3)->setText("pc1+pc2");
    QVERIFY(f.btnFormulaOkClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("保存设置成功！公式的引用即时有效。"));
    QCOMPARE(qyFjCaptions()[1].name, QStringLiteral("(2).辅料"));
    QCOMPARE(qyFjCaptions()[4].formula, QStringLiteral("pc1+pc2"));
    t->item(4, 3)->setText("pc1+pc13");
    QVERIFY(!f.btnFormulaOkClick());
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(qyFjCaptions()[4].formula, QStringLiteral("pc1+pc2"));
    QVERIFY(f.btnFormulaDefaultClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("恢复默认设置成功！公式的引用即时有效。"));
    const QList<TqyFjRow> rows = qyFjCaptions();
    for (int n = 0; n < 11; ++n) {
      QCOMPARE(rows[n].name, qyFjDefaults()[n].name);
      QCOMPARE(rows[n].formula, qyFjDefaults()[n].formula);
      QCOMPARE(rows[n].source, qyFjDefaults()[n].source);
    }
    QCOMPARE(t->item(1, 2)->text(), qyFjDefaults()[1].name); // the page shows them again
  }

  // The rate page's tool strip: every picture at one size, so that the
  // captions under them line up (导出 was smaller and its caption higher);
  // Alt+E, shared by 编辑&E and 导出 &E, edits the current set.
  void rateStrip() {
    TfrmFjCalc f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QSet<int> heights;
    for (const char *name : {"btnAdd", "btnEdit", "btnDelete", "btnSave", "btnClose", "btnPrint", "btnExport"})
      heights << f.button(QLatin1String(name))->icon().pixmap(QSize(24, 24)).deviceIndependentSize().toSize().height();
    QCOMPARE(heights, QSet<int>{24});
    QVERIFY(!f.isEditState());
    QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(f.isEditState());
  }

  // Rate sets: a new set saved, the delete question with its answer, the
  // choice handing the set's rates and flags over.
  void rateSets() {
    TfrmFjCalc f;
    f.show();
    QCOMPARE(f.rates()->recordCount(), 1);
    QVERIFY(!f.button("btnChoose")->isVisibleTo(&f));
    f.btnAddClick();
    QVERIFY(f.isEditState());
    f.rates()->setValue("CName", "出口费率");
    f.rates()->setValue("PP2", 0.3);
    QVERIFY(f.btnSaveClick());
    QCOMPARE(qyScalar("select count(*) from DicCalc").toInt(), 2);
    f.btnEditClick();
    dlg->answer(TqyDialogs::AnswerCancel);
    f.btnDeleteClick();
    QCOMPARE(dlg->last().caption, QStringLiteral("警告"));
    QCOMPARE(dlg->last().defaultAnswer, TqyDialogs::AnswerCancel);
    QCOMPARE(qyScalar("select count(*) from DicCalc").toInt(), 2);
    f.btnSaveClick();
    QVERIFY(!f.btnChooseClick()); // not opened by a sheet
    f.setChooseMode(true);
    QVERIFY(f.rates()->locate("CName", "出口费率"));
    QVERIFY(f.btnChooseClick());
    QCOMPARE(f.chosen().value("PP2").toDouble(), 0.3);
    QCOMPARE(f.chosen().size(), qyChosenRateFields().size());
    QVERIFY(!f.chosen().contains("PP4"));
  }

  // Housings: required type and code, the delete message without a row,
  // the choices of the 选择 menu.
  void housings() {
    exec("insert into DicType (TypeGroup, TypeCode, TypeName) values ('壳体','01','标准柜'), ('壳体','0101','小型柜')");
    TfrmKeTi k;
    k.show();
    k.btnDeleteClick(); // browse state: nothing
    k.btnNewClick();
    QVERIFY(k.isEditState());
    dlg->clear();
    k.btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("没有可删除的数据！"));
    k.cds->setValue("KtCode", "KT-1");
    QVERIFY(!k.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("“壳体类别”及“壳体编号”不能为空！"));
    k.setType("0101", "小型柜");
    k.cds->setValue("KtName", "控制柜");
    k.cds->setValue("KtSpec", "600x400");
    k.cds->setValue("KtModel", "KG-6");
    k.cds->setValue("KtPrice", 320);
    QVERIFY(k.btnSaveClick());
    QCOMPARE(qyScalar("select KtType from TKeTi where KtCode='KT-1'").toString(), QStringLiteral("0101"));
    // The tree filters the list to a type and the types below it.
    QTreeWidgetItem *top = nullptr;
    for (QTreeWidgetItemIterator it(k.tvType); *it; ++it)
      if ((*it)->text(0).startsWith("01-"))
        top = *it;
    QVERIFY(top);
    k.tvType->setCurrentItem(top);
    k.tvTypeClick();
    QCOMPARE(k.cds->recordCount(), 1);
    const QStringList want{"600x400", "KT-1", "控制柜", "KG-6", "控制柜/600x400", "控制柜/KT-1", "控制柜/KG-6",
                           "控制柜/600x400/KG-6"};
    for (int e = 0; e < want.size(); ++e)
      QCOMPARE(TfrmKeTi::choiceText(e, k.cds->currentRecord()), want[e]);
    QVERIFY(!k.choose(4)); // not opened from a sheet
    k.setChooseMode(true);
    QVERIFY(k.choose(4));
    QCOMPARE(k.chosenText(), QStringLiteral("控制柜/600x400"));
    QCOMPARE(k.chosenPrice(), 320.0);
  }
};

QTEST_MAIN(TestCharge)
#include "tst_charge.moc"
