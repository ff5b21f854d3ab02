#include "TfrmQuote.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDetailPane.h"
#include "TqyQuery.h"
#include "TqySalesFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// The quotation editor driven through its handlers as a user drives it, on
// the engine of this run: a quotation with items and components saved,
// reloaded and recalculated with figures worked out by hand, its atomicity,
// the date rule, moves, cascades, audit rules and the operator's scope.
class TestQuote : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  static int count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from " + table + " where " + where, p).toInt();
  }
  static QVariant line(const QString &field, const QString &name) {
    return qyScalar(QStringLiteral("select %1 from TQuos where QuosGoodsName=?").arg(field), {name});
  }
  static QVariantMap goods(const QString &code) { return qyTestGoods(code); }
  static void loginAs(const QString &code, const QString &name) { qyTestLoginAs(code, name); }
  // Goods G1 (default price 100, unit cost 60) and G2 (50, 20); a client.
  void fixture() {
    exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsQDPrice, GoodsInPrice, GoodsTax, GoodsUnits) "
         "values ('G1', '伺服电机', '01', 100, 60, 0.13, '台'), ('G2', '联轴器', '01', 50, 20, 0.13, '个')");
    exec("insert into TClient (ClientFlag, ClientCode, ClientName, ClientContact, ClientTel) "
         "values ('客户', 'K001', '华东精工有限公司', '王经理', '021-5555'), ('客户', 'K002', '南方机电', '李工', '020-1')");
    exec("update TQuo set QuoTaxRate=0 where 1=0");
  }
  // A new quotation for 华东精工 with the given items (goods code, quantity).
  void newQuote(TfrmQuote &w, const QList<QPair<QString, double>> &lines) {
    w.btnNewClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    w.SetPartner({{"ClientName", "华东精工有限公司"}, {"BillClientCode", "K001"}, {"QuoClientContact", "王经理"},
                  {"QuoClientContactMP", ""}, {"QuoClientTel", "021-5555"}, {"QuoClientFax", ""}});
    w.cds()->setValue("QuoType", "设备");
    w.cds()->setValue("QuoTaxRate", 0.13);
    for (const auto &l : lines) {
      QVERIFY(w.addGoodsLine(goods(l.first)));
      w.items()->setValue("QuosNumber", l.second);
      w.items()->post();
    }
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginAs("0001", "Admin");
    fixture();
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // Three items saved with the header in one go, positions 1..3 and the line
  // formula's figures; components under the first item saved by their pane,
  // the item recalculated from them; everything as stored when reopened.
  //   items (tax rate 0.13, discount 1 since 仅项目构件跟随折扣 is on):
  //     G1 ×2: amount 200, cost 60·2 = 120, tax 26, gain 200·0.87 − 120 = 54
  //     G2 ×4: amount 200, cost 80; G1 ×1: amount 100, cost 60
  //   components of the first item (header discount 1): G2 ×3 → amount 150,
  //   cost 60; G1 ×1 → amount 100, cost 60
  //   the item recalculated: unit price 250, unit cost 120, quantity 2 →
  //   amount 500, cost 240
  void quotationWithItemsAndComponents() {
    TfrmQuote w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("对方单位、报价类别为必填项目！"));
    w.cds()->setValue("ClientName", "不存在的公司");
    w.cds()->setValue("QuoType", "设备");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("往来资料中不存在您输入的对方单位名称！"));
    w.btnCancelClick();
    newQuote(w, {{"G1", 2}, {"G2", 4}, {"G1", 1}});
    const QString code = w.cds()->text("QuoACode");
    QVERIFY2(code.startsWith("BJ-20260608-"), qPrintable(code));
    QCOMPARE(w.cds()->text("QuoFlag"), QStringLiteral("报价单"));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QCOMPARE(count("TQuo", "QuoACode=? and BillClientCode='K001'", {code}), 1);
    TqyDataSet stored;
    stored.openOrThrow("select * from TQuos where QuosACode=? and ItemID=0 order by QuosShowID", {code});
    QCOMPARE(stored.recordCount(), 3);
    const double amount[] = {200, 200, 100}, cost[] = {120, 80, 60};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(stored.value(i, "QuosShowID").toInt(), i + 1);
      QCOMPARE(stored.value(i, "QuosMoney").toDouble(), amount[i]);
      QCOMPARE(stored.value(i, "QuosCost").toDouble(), cost[i]);
      QCOMPARE(stored.value(i, "QuosDiscount").toDouble(), 1.0);
    }
    QVERIFY(qAbs(stored.value(0, "QuosGain").toDouble() - 54) < 1e-9);
    QCOMPARE(w.items()->value(0, "QuosMoney").toDouble(), 200.0); // the window shows the formula's figures
    // Components of the first item.
    w.items()->first();
    w.btnPartNewClick();
    QVERIFY(w.isPartEditing());
    QVERIFY(!w.button("btnSave")->isEnabledTo(&w)); // the rest of the editor waits
    w.parts()->setValue("BillGoodsCode", "G2");
    w.parts()->setValue("QuosPrice", 50);
    w.parts()->setValue("QuosNumber", 3);
    w.parts()->post();
    QVERIFY(w.addGoodsLine(goods("G1")));
    QVERIFY(w.btnPartSaveClick());
    QVERIFY(!w.isPartEditing());
    const QVariant item = stored.value(0, "QuosItemID");
    QCOMPARE(count("TQuos", "ItemID=? and QuosACode=?", {item, code}), 2);
    QCOMPARE(qyScalar("select sum(QuosMoney) from TQuos where ItemID=?", {item}).toDouble(), 250.0);
    QCOMPARE(qyScalar("select QuosPrice from TQuos where QuosItemID=?", {item}).toDouble(), 250.0);
    QCOMPARE(qyScalar("select QuosInPrice from TQuos where QuosItemID=?", {item}).toDouble(), 120.0);
    QCOMPARE(qyScalar("select QuosMoney from TQuos where QuosItemID=?", {item}).toDouble(), 500.0);
    QCOMPARE(qyScalar("select QuosCost from TQuos where QuosItemID=?", {item}).toDouble(), 240.0);
    QCOMPARE(w.items()->value("QuosMoney").toDouble(), 500.0); // shown without a reload
    QCOMPARE(w.items()->changeCount(), 0);
    // A later header save runs the formula over the items: a fixed point.
    w.btnEditClick();
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select QuosMoney from TQuos where QuosItemID=?", {item}).toDouble(), 500.0);
    QCOMPARE(qyScalar("select QuosCost from TQuos where QuosItemID=?", {item}).toDouble(), 240.0);
    // Reopened.
    TfrmQuote again;
    QVERIFY(again.FormShow());
    QVERIFY(again.cds()->locate("QuoACode", code));
    QCOMPARE(again.items()->recordCount(), 3);
    again.items()->first();
    QCOMPARE(again.parts()->recordCount(), 2);
    QCOMPARE(again.cds()->text("ClientName"), QStringLiteral("华东精工有限公司"));
    qyShot(&again, QStringLiteral("quote-window.png"));
  }

  // A save that fails at its formula writes nothing: a new quotation stays
  // absent, an edited one unchanged, the window in its edit state with the
  // input; the pane's save fails the same way.
  void atomicity() {
    TfrmQuote w;
    QVERIFY(w.FormShow());
    newQuote(w, {{"G1", 1}});
    exec("update DicGrid set Formula='QuosMoney=NoSuchColumn' where GridID=16");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(count("TQuo"), 0);
    QCOMPARE(count("TQuos"), 0);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(w.items()->recordCount(), 1);
    QCOMPARE(w.cds()->text("ClientName"), QStringLiteral("华东精工有限公司"));
    exec("update DicGrid set Formula='QuosMoney=QuosPrice*QuosNumber' where GridID=16");
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("QuoACode");
    // An edited document keeps what it had.
    w.btnEditClick();
    w.cds()->setValue("QuoTitle", "改过的主题");
    QVERIFY(w.btnAddLineClick(qyQuoItemsName()));
    w.items()->setValue("QuosGoodsName", "新项目");
    w.items()->post();
    exec("update DicGrid set Formula='QuosMoney=NoSuchColumn' where GridID=16");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(count("TQuos", "QuosACode=?", {code}), 1);
    QVERIFY(qyScalar("select QuoTitle from TQuo where QuoACode=?", {code}).isNull());
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    QCOMPARE(w.cds()->text("QuoTitle"), QStringLiteral("改过的主题"));
    QCOMPARE(w.items()->recordCount(), 2);
  }

  // 复制 from both editors, kind × components: a new stored document of the
  // target kind with a code from its rule, the written fields reset, its
  // items at their positions, and (with components) every component under
  // the new item at the same position as in the source; never the charge
  // sheets nor the unit costs. An unsaved document is not copied; a source
  // another desk deleted gives a message and writes nothing.
  void copyMatrix_data() {
    QTest::addColumn<bool>("fromPact");
    QTest::addColumn<bool>("toPact");
    QTest::addColumn<bool>("withComponents");
    QTest::addColumn<int>("components");
    QTest::newRow("报价→报价") << false << false << false << 0;
    QTest::newRow("报价→报价[含构件]") << false << false << true << 3;
    QTest::newRow("报价→合同") << false << true << false << 0;
    QTest::newRow("报价→合同[含构件]") << false << true << true << 3;
    QTest::newRow("合同→合同") << true << true << false << 0;
    QTest::newRow("合同→报价") << true << false << false << 0;
  }
  void copyMatrix() {
    QFETCH(bool, fromPact);
    QFETCH(bool, toPact);
    QFETCH(bool, withComponents);
    QFETCH(int, components);
    const TqyQuoKind from = fromPact ? TqyQuoKind::Pact : TqyQuoKind::Quote;
    const TqyQuoKind to = toPact ? TqyQuoKind::Pact : TqyQuoKind::Quote;
    // The source: two items, three components (two under the first item,
    // one under the second), stored with an original code, dates, an audit
    // and unit costs, and a charge sheet under the first item.
    exec("insert into TQuo (QuoACode, QuoFlag, QuoSCode, QuoDate, QuoVDate, QuoMaker, Auditer, AuditDate, "
         "QuoUpDateMen, BillClientCode, QuoType, QuoTitle, QuoMoney) values ('SRC-1', ?, '客户自编', ?, ?, '张三', '李四', ?, "
         "'王五', 'K001', '设备', '生产线改造', 700)",
         {TqyQuoKindInfo::of(from).flag, QDate(2026, 1, 5), QDate(2026, 2, 5), QDate(2026, 1, 6)});
    auto item = [&](int pos, const QString &name) {
      exec("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber, "
           "QuosMoney, QuosInPrice, ProjPicNo) values ('SRC-1', 0, ?, 'G1', ?, 100, 2, 200, 60, 'T-01')",
           {pos, name});
      return qyScalar("select QuosItemID from TQuos where QuosACode='SRC-1' and QuosGoodsName=?", {name});
    };
    // Second item first, so that keys and positions differ in order.
    const QVariant second = item(2, "项目乙");
    const QVariant first = item(1, "项目甲");
    for (const auto &[parent, pos, name] :
         std::vector<std::tuple<QVariant, int, QString>>{{first, 1, "甲1"}, {first, 2, "甲2"}, {second, 1, "乙1"}})
      exec("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber, "
           "QuosInPrice) values ('SRC-1', ?, ?, 'G2', ?, 50, 1, 20)",
           {parent, pos, name});
    exec("insert into TPlusCharge (QuosACode, ItemID) values ('SRC-1', ?)", {first});

    TfrmQuote w(from, nullptr);
    QVERIFY(w.FormShow());
    QVERIFY(w.cds()->locate("QuoACode", "SRC-1"));
    QVERIFY(w.copyBill(to, withComponents));
    QVERIFY(dlg->texts().contains(QStringLiteral("单据已复制并保存。")));
    if (from != to)
      QCOMPARE(dlg->lastText(), from == TqyQuoKind::Quote ? QStringLiteral("当前单据已经复制为合同，请转到合同模块查看！")
                                                         : QStringLiteral("当前单据已经复制为报价单，请转到报价模块查看！"));
    const QString flag = TqyQuoKindInfo::of(to).flag;
    QCOMPARE(count("TQuo", "QuoFlag=? and QuoACode<>'SRC-1'", {flag}), 1);
    TqyDataSet copy;
    copy.openOrThrow("select * from TQuo where QuoACode<>'SRC-1'");
    const QString code = copy.text("QuoACode");
    QVERIFY2(code.startsWith(to == TqyQuoKind::Quote ? "BJ" : "HT"), qPrintable(code));
    QCOMPARE(copy.text("QuoFlag"), flag);
    QCOMPARE(copy.text("QuoSCode"), QString());
    QCOMPARE(copy.value("QuoDate").toDate(), QDate(2026, 6, 8));
    QVERIFY(copy.value("QuoVDate").isNull());
    QCOMPARE(copy.text("QuoMaker"), QStringLiteral("Admin"));
    QCOMPARE(copy.text("Auditer"), QString());
    QVERIFY(copy.value("AuditDate").isNull());
    QCOMPARE(copy.text("QuoUpDateMen"), QString());
    QCOMPARE(copy.text("QuoTitle"), QStringLiteral("生产线改造")); // the rest is copied
    QCOMPARE(copy.value("QuoMoney").toDouble(), 700.0);
    // Items at their positions, without unit cost nor detail columns.
    QCOMPARE(count("TQuos", "QuosACode=? and ItemID=0", {code}), 2);
    QCOMPARE(count("TQuos", "QuosACode=? and ItemID=0 and QuosInPrice is null and ProjPicNo is null", {code}), 2);
    QCOMPARE(count("TQuos", "QuosACode=? and ItemID>0", {code}), components);
    if (components) {
      // Each component under the new item at its source item's position.
      for (const auto &[name, pos] : std::vector<std::pair<QString, int>>{{"甲1", 1}, {"甲2", 1}, {"乙1", 2}}) {
        const QVariant parent = qyScalar("select ItemID from TQuos where QuosACode=? and QuosGoodsName=?", {code, name});
        QCOMPARE(qyScalar("select QuosShowID from TQuos where QuosItemID=? and QuosACode=? and ItemID=0", {parent, code}).toInt(),
                 pos);
      }
      QCOMPARE(count("TQuos", "QuosACode=? and ItemID>0 and QuosInPrice is null", {code}), 3);
    }
    QCOMPARE(count("TPlusCharge", "QuosACode=?", {code}), 0);
    // The source is unchanged.
    QCOMPARE(count("TQuos", "QuosACode='SRC-1'"), 5);
    QCOMPARE(qyScalar("select Auditer from TQuo where QuoACode='SRC-1'").toString(), QStringLiteral("李四"));
    // Same kind: the copy is the current document of the window.
    if (from == to)
      QCOMPARE(w.cds()->text("QuoACode"), code);

    // An unsaved document is not copied.
    w.btnNewClick();
    QVERIFY(!w.copyBill(to, withComponents));
    w.btnCancelClick();
    // A source deleted by another desk meanwhile: a message, nothing written.
    QVERIFY(w.cds()->locate("QuoACode", "SRC-1"));
    exec("delete from TQuos where QuosACode='SRC-1'");
    exec("delete from TQuo where QuoACode='SRC-1'");
    const int before = count("TQuo");
    QVERIFY(!w.copyBill(to, withComponents));
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(count("TQuo"), before);
  }

  // The contract editor: its captions, the 20 newest contracts only, the
  // required-field message, no price check.
  void contractEditor() {
    for (int i = 0; i < 25; ++i)
      exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, QuoType) "
           "values (?, '合同', ?, 'Admin', 'K001', '设备')",
           {QStringLiteral("HT-%1").arg(i, 2, 10, QLatin1Char('0')), QDate(2026, 1, 1).addDays(i)});
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker) values ('BJ-X', '报价单', ?, 'Admin')",
         {QDate(2026, 12, 1)});
    TfrmQuote w(TqyQuoKind::Pact, nullptr);
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 20);
    QCOMPARE(w.cds()->text("QuoACode"), QStringLiteral("HT-24")); // newest first
    w.btnNewClick();
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("对方单位、合同类别为必填项目！"));
    // Prices outside the goods' range are not checked in contracts.
    exec("update TGoods set GoodsQLPrice=500, GoodsQHPrice=600");
    exec("update SysConfig set ConfigValue='1' where ConfigCode='Y01QP006'");
    w.SetPartner({{"ClientName", "华东精工有限公司"}, {"BillClientCode", "K001"}});
    w.cds()->setValue("QuoType", "设备");
    QVERIFY(w.addGoodsLine(goods("G1")));
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("QuoACode");
    QVERIFY2(code.startsWith("HT"), qPrintable(code));
    QCOMPARE(qyScalar("select QuoFlag from TQuo where QuoACode=?", {code}).toString(), QStringLiteral("合同"));
  }

  // The contract's pages 收付记录 and 预警: rows only for a stored contract,
  // their own edit state and save, numbering by their rules, the audit
  // toggle, and everything deleted with the contract.
  void contractPages() {
    TfrmQuote w(TqyQuoKind::Pact, nullptr);
    QVERIFY(w.FormShow());
    TqyDetailPane *pay = w.payPane();
    TqyDetailPane *warn = w.warningPane();
    QVERIFY(pay && warn);
    w.btnNewClick();
    w.SetPartner({{"ClientName", "华东精工有限公司"}, {"BillClientCode", "K001"}});
    w.cds()->setValue("QuoType", "设备");
    QVERIFY(!pay->btnNewClick()); // the header is edited: the page waits
    QVERIFY(!pay->button("btnNew")->isEnabled());
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("QuoACode");

    QVERIFY(!warn->btnEditClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("当前合同没有预警记录，不能进行编辑操作。"));
    QVERIFY(pay->btnNewClick());
    QVERIFY(pay->isEditing());
    QVERIFY(!w.button("btnEdit")->isEnabledTo(&w)); // the rest of the editor waits
    QVERIFY(pay->rows()->text("PprACode").startsWith("SF"));
    QCOMPARE(pay->rows()->value("PprDate").toDate(), QDate(2026, 6, 8));
    QCOMPARE(pay->rows()->text("PprMaker"), QStringLiteral("Admin"));
    pay->rows()->setValue("PprSJMoney", 12000.5);
    QVERIFY(pay->btnSaveClick());
    QVERIFY(!pay->isEditing());
    QVERIFY(w.button("btnEdit")->isEnabledTo(&w));
    QCOMPARE(count("TPactPAndRs", "QuoACode=? and PprSJMoney=12000.5 and PprACode like 'SF%'", {code}), 1);
    // Cancel drops the input.
    QVERIFY(pay->btnEditClick());
    pay->rows()->setValue("PprSJMoney", 1);
    pay->btnCancelClick();
    QCOMPARE(pay->rows()->value("PprSJMoney").toDouble(), 12000.5);
    // Audit and back.
    QVERIFY(pay->btnAuditClick());
    QCOMPARE(qyScalar("select PprAuditor from TPactPAndRs where QuoACode=?", {code}).toString(), QStringLiteral("Admin"));
    QCOMPARE(pay->button("btnAudit")->text(), QStringLiteral("反审"));
    QVERIFY(pay->btnAuditClick());
    QCOMPARE(qyScalar("select PprAuditor from TPactPAndRs where QuoACode=?", {code}).toString(), QString());
    QVERIFY(qyScalar("select PprAuditDate from TPactPAndRs where QuoACode=?", {code}).isNull());

    QVERIFY(warn->btnNewClick());
    warn->rows()->setValue("PwTitle", "第二期款到期");
    warn->rows()->setValue("PwEDate", QDate(2026, 7, 1));
    QVERIFY(warn->btnSaveClick());
    QCOMPARE(count("TPactWarning", "QuoACode=? and PwTitle='第二期款到期' and PwACode like 'YJ%'", {code}), 1);
    QVERIFY(warn->btnEditClick());
    QCOMPARE(warn->rows()->text("PwUpDateMen"), QStringLiteral("Admin"));
    QVERIFY(warn->btnSaveClick());

    // Another contract shows its own (no) rows; back again shows these.
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker, BillClientCode, QuoType) "
         "values ('HT-OLD', '合同', ?, 'Admin', 'K001', '设备')",
         {QDate(2025, 1, 1)});
    QVERIFY(w.cds()->refresh());
    QVERIFY(w.cds()->locate("QuoACode", "HT-OLD"));
    QCOMPARE(pay->rows()->recordCount(), 0);
    QVERIFY(w.cds()->locate("QuoACode", code));
    QCOMPARE(pay->rows()->recordCount(), 1);
    QCOMPARE(warn->rows()->recordCount(), 1);

    // A payment record deleted on its page (asked first), then the contract
    // with its warning.
    dlg->answer(TqyDialogs::AnswerOk);
    QVERIFY(pay->btnDeleteClick());
    QCOMPARE(count("TPactPAndRs", "QuoACode=?", {code}), 0);
    QVERIFY(pay->btnNewClick());
    QVERIFY(pay->btnSaveClick());
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(count("TQuo", "QuoACode=?", {code}), 0);
    QCOMPARE(count("TPactPAndRs", "QuoACode=?", {code}), 0);
    QCOMPARE(count("TPactWarning", "QuoACode=?", {code}), 0);
  }

  // Clearing a date of a stored quotation keeps the stored date; a new one
  // with an empty date stores null.
  void emptyDateRule() {
    TfrmQuote w;
    QVERIFY(w.FormShow());
    newQuote(w, {{"G1", 1}});
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("QuoACode");
    QVERIFY(qyScalar("select QuoVDate from TQuo where QuoACode=?", {code}).isNull());
    w.btnEditClick();
    w.cds()->setValue("QuoVDate", QDate(2026, 7, 31));
    QVERIFY(w.btnSaveClick());
    w.btnEditClick();
    w.cds()->setValue("QuoVDate", QVariant());
    w.cds()->setValue("QuoBDate", QDate(2026, 6, 10));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select QuoVDate from TQuo where QuoACode=?", {code}).toDate(), QDate(2026, 7, 31));
    QCOMPARE(qyScalar("select QuoBDate from TQuo where QuoACode=?", {code}).toDate(), QDate(2026, 6, 10));
    QCOMPARE(qyScalar("select QuoUpDateMen from TQuo where QuoACode=?", {code}).toString(), QStringLiteral("Admin"));
  }

  // Moves in the browse state: the messages at either end; otherwise the
  // siblings are stored as 1..n, also after gaps.
  void moves() {
    exec("insert into TQuo (QuoACode, QuoFlag, QuoMaker, QuoDate, BillClientCode, QuoType) "
         "values ('BJ-M', '报价单', 'Admin', '2026-06-01', 'K001', '设备')");
    for (const auto &[pos, name] : {std::pair{2, "A"}, {5, "B"}, {9, "C"}})
      exec("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName) values ('BJ-M', 0, ?, ?)",
           {pos, QString::fromUtf8(name)});
    TfrmQuote w;
    QVERIFY(w.FormShow());
    QVERIFY(w.cds()->locate("QuoACode", "BJ-M"));
    QVERIFY(w.items()->first());
    QVERIFY(!w.btnLineUpClick(qyQuoItemsName()));
    QCOMPARE(dlg->lastText(), QStringLiteral("当前选择的行已经显示在首行！"));
    QVERIFY(w.items()->last());
    QVERIFY(!w.btnLineDownClick(qyQuoItemsName()));
    QCOMPARE(dlg->lastText(), QStringLiteral("当前选择的行已经显示在最后行！"));
    QVERIFY(w.btnLineUpClick(qyQuoItemsName()));
    QCOMPARE(w.items()->text("QuosGoodsName"), QStringLiteral("C"));
    TqyDataSet s;
    s.openOrThrow("select QuosGoodsName, QuosShowID from TQuos where QuosACode='BJ-M' order by QuosShowID");
    QStringList order;
    for (int i = 0; i < s.recordCount(); ++i)
      order << QStringLiteral("%1:%2").arg(s.value(i, "QuosShowID").toInt()).arg(s.value(i, "QuosGoodsName").toString());
    QCOMPARE(order, (QStringList{"1:A", "2:C", "3:B"}));
    // Not while editing.
    w.btnEditClick();
    QVERIFY(!w.btnLineUpClick(qyQuoItemsName()));
    w.btnCancelClick();
  }

  // 删行 deletes an item with its components and charge sheet; 删除 the
  // document with every line; an audited document cannot be edited but can
  // be deleted, and its components can be changed; auditing a document that
  // is not stored (deleted by another desk) is refused.
  void cascadesAndAudit() {
    TfrmQuote w;
    QVERIFY(w.FormShow());
    newQuote(w, {{"G1", 1}, {"G2", 1}});
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("QuoACode");
    w.items()->first();
    const QVariant first = w.items()->value("QuosItemID");
    w.btnPartNewClick();
    w.parts()->setValue("QuosGoodsName", "a1");
    w.parts()->post();
    QVERIFY(w.btnPartSaveClick());
    exec("insert into TPlusCharge (ItemID, QuosACode, QuosCost) values (?, ?, 1)", {first, code});
    // Audit, then the rules of an audited document.
    w.btnAuditClick();
    QCOMPARE(qyScalar("select Auditer from TQuo where QuoACode=?", {code}).toString(), QStringLiteral("Admin"));
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    w.btnEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    w.btnPartEditClick();
    w.parts()->setValue("QuosGoodsName", "a1-改");
    w.parts()->post();
    QVERIFY(w.btnPartSaveClick());
    QCOMPARE(count("TQuos", "QuosGoodsName='a1-改'"), 1);
    w.btnAuditClick();
    QVERIFY(qyScalar("select Auditer from TQuo where QuoACode=?", {code}).toString().isEmpty());
    // 删行 of the first item.
    w.btnEditClick();
    w.items()->first();
    QVERIFY(w.btnDeleteLineClick(qyQuoItemsName()));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("TQuos", "QuosItemID=? or ItemID=?", {first, first}), 0);
    QCOMPARE(count("TPlusCharge"), 0);
    QCOMPARE(count("TQuos", "QuosACode=?", {code}), 1);
    // 删除 the document.
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(count("TQuo", "QuoACode=?", {code}), 0);
    QCOMPARE(count("TQuos"), 0);
    // Auditing a document another desk deleted.
    newQuote(w, {{"G1", 1}});
    QVERIFY(w.btnSaveClick());
    exec("delete from TQuo");
    w.btnAuditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("单据未保存，不能审核或反审核。"));
  }

  // The component pane's refusals, and a recalculation the operator may not
  // run: the components are stored, the item keeps its figures.
  void componentPaneRules() {
    exec("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) "
         "values ('0009', '张三', '操作员', ?)",
         {true});
    for (const char *g : {"Y01Y01A1", "Y01Y01A1B01", "Y01Y01A1B02", "Y02Y01A5B02", "Y02Y01A5B03"})
      exec("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode) values ('0009', ?, 2, ?)",
           {QString::fromLatin1(g), QString::fromLatin1(g)});
    loginAs("0009", "张三");
    TfrmQuote w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 0);
    w.btnPartNewClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("当前单据没有项目明细，不能添加项目构件。"));
    newQuote(w, {{"G1", 2}});
    QVERIFY(w.btnSaveClick());
    w.btnPartEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("当前单据没项目构件，不能进行编辑操作。"));
    const double before = w.items()->value("QuosMoney").toDouble();
    w.btnPartNewClick();
    w.parts()->setValue("QuosPrice", 7);
    w.parts()->setValue("QuosNumber", 1);
    w.parts()->post();
    QVERIFY(w.btnPartSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(count("TQuos", "ItemID>0"), 1);
    QCOMPARE(w.items()->value("QuosMoney").toDouble(), before);
    QCOMPARE(qyScalar("select QuosMoney from TQuos where ItemID=0").toDouble(), before);
  }

  // Without Y02Y01A4B05 an operator lists only his own quotations.
  void ownQuotationsScope() {
    exec("insert into TQuo (QuoACode, QuoFlag, QuoMaker, QuoDate) values ('BJ-A', '报价单', 'Admin', '2026-06-01'), "
         "('BJ-Z', '报价单', '张三', '2026-06-02'), ('HT-Z', '合同', '张三', '2026-06-02')");
    exec("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) "
         "values ('0009', '张三', '操作员', ?)",
         {true});
    exec("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode) values ('0009', 'x', 2, 'Y01Y01A1')");
    loginAs("0009", "张三");
    {
      TfrmQuote w;
      QVERIFY(w.FormShow());
      QCOMPARE(w.cds()->recordCount(), 1);
      QCOMPARE(w.cds()->text("QuoACode"), QStringLiteral("BJ-Z"));
    }
    loginAs("0001", "Admin");
    TfrmQuote all;
    QVERIFY(all.FormShow());
    QCOMPARE(all.cds()->recordCount(), 2);
  }
};

QTEST_MAIN(TestQuote)
#include "tst_quote.moc"
