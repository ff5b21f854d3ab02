#include "TfrmSend.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

// The shipments module and its search window, driven through their handlers
// as a user drives them, on the engine of this run.
class TestSend : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QString requiredMsg = QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");

  void loginAs(const QString &code, const QString &name, const QString &dept) {
    frmDM->op.OperatorCode = code;
    frmDM->op.OperatorName = name;
    frmDM->op.OperatorDept = dept;
    frmDM->op.RoleCode.clear();
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
  }
  // An operator with the given grants of the shipments module.
  void addOperator(const QString &code, const QString &name, const QString &dept, const QStringList &grants) {
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) "
                    "values (?,?,?,?,?)",
                    {code, name, "操作员", dept, true}));
    for (const QString &g : grants)
      QVERIFY(ExecSql("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode) values (?,?,?,?)",
                      {code, g, 2, g}));
  }
  static int count(const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from TSend where " + where, p).toInt();
  }
  static int logRows(const QString &code) {
    return qyScalar("select count(*) from SysLog where LogACode=?", {code}).toInt();
  }
  static void fillRequired(TfrmSend &w) {
    w.cds()->setValue("SendGoods", "样品两箱");
    w.cds()->setValue("SendSjComp", "华南'机电'有限公司");
    w.cds()->setValue("SendComp", "顺丰速运");
    w.cds()->setValue("SendNo", "SF1234567890");
    w.cds()->setValue("SendType", "寄出");
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginAs("0001", "Admin", "");
    QVERIFY(frmDM->reloadCompany());
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  void newRequiredAndSave() {
    TfrmSend w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：0 条"));
    QVERIFY(!w.button("btnSave")->isEnabled());
    w.btnNewClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.numberOnSave());
    QVERIFY(w.button("btnSave")->isEnabled());
    QVERIFY(!w.button("btnNew")->isEnabled());
    QVERIFY(w.button("btnSwap")->isEnabled());
    const QString code = w.cds()->text("SendCode");
    QVERIFY2(code.contains("20260315"), qPrintable(code));
    QCOMPARE(w.cds()->value("SendDate"), QVariant(QDate(2026, 3, 15)));
    QCOMPARE(w.cds()->text("SendMaker"), QStringLiteral("Admin"));
    QCOMPARE(w.cds()->text("SendJjComp"), frmDM->company()->text("CoCnName"));
    QCOMPARE(w.cds()->text("SendJjCountry"), QStringLiteral("中国"));
    // The code field stays read-only while editing; the goods field is open.
    QVERIFY(qobject_cast<QLineEdit *>(w.binder()->widget("SendCode"))->isReadOnly());
    QVERIFY(!qobject_cast<QLineEdit *>(w.binder()->widget("SendGoods"))->isReadOnly());

    w.cds()->setValue("SendGoods", "样品");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), requiredMsg);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(count(), 0);
    fillRequired(w);
    w.cds()->setValue("SendShipping", "23.5");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QVERIFY(!w.numberOnSave());
    QCOMPARE(count("SendCode=? and SendSjComp=? and SendShipping=23.5", {code, "华南'机电'有限公司"}), 1);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：1 条"));
    QVERIFY(logRows("O02Y02A1B01") == 1);
  }

  // Numbers typed into a number box: grouping is accepted; letters are not
  // written, and the save names the box and writes nothing.
  void typedNumbersOnePolicy() {
    TfrmSend w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    auto *box = qobject_cast<QLineEdit *>(w.binder()->widget("SendShipping"));
    QVERIFY(box);
    auto type = [box](const QString &text) {
      box->setText(text);
      Q_EMIT box->textEdited(text);
    };
    type("1,234.5");
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(1234.5));
    type("12元");
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(1234.5)); // not written
    QCOMPARE(box->text(), QStringLiteral("12元"));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("“运　费”必须是数字，请重新输入。"));
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(count(), 0);
    type("20");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendShipping=20"), 1);
    // Set directly, text that is no number is refused the same way.
    w.btnEditClick();
    QVERIFY(!w.cds()->setValue("SendShipping", "abc"));
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(20.0));
    QVERIFY(w.cds()->setValue("SendNumber", "1,000"));
    QCOMPARE(w.cds()->value("SendNumber"), QVariant(1000.0));
  }

  // Two desks start a shipment on the same day: the one that saves second
  // gets the next free code, not the one it was shown.
  void codeTakenByAnotherDesk() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    const QString shown = w.cds()->text("SendCode");
    QSqlDatabase other = db->openSecond("desk2");
    QSqlQuery q(other);
    q.prepare("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?, '2026-03-15', '李四', 'x')");
    q.addBindValue(shown);
    QVERIFY(q.exec());
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("SendCode");
    QVERIFY(saved != shown);
    QCOMPARE(count("SendCode=?", {saved}), 1);
    QCOMPARE(count(), 2);
  }

  void auditCaptionAndEdit() {
    TfrmSend w;
    w.FormShow();
    for (int i = 0; i < 2; ++i) {
      w.btnNewClick();
      fillRequired(w);
      QVERIFY(w.btnSaveClick());
    }
    w.btnFirstClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("审核 &A"));
    w.btnAuditClick();
    QCOMPARE(w.cds()->text("SendAuditor"), QStringLiteral("Admin"));
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    QCOMPARE(count("SendAuditor='Admin' and SendAuditDate='2026-03-15'"), 1);
    // The caption follows the current record.
    w.btnNextClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("审核 &A"));
    w.btnPriorClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    dlg->clear();
    w.btnEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    w.btnAuditClick(); // withdraw
    QCOMPARE(count("SendAuditor is null and SendAuditDate is null"), 2);
    w.btnEditClick();
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    QVERIFY(!w.numberOnSave());
    w.cds()->setValue("SendGoods", "改过的货物");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendGoods='改过的货物'"), 1);
  }

  void copyAndSwap() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SendSjPerson", "王五");
    w.cds()->setValue("SendSjCity", "广州");
    QVERIFY(w.btnSaveClick());
    const QString first = w.cds()->text("SendCode");
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 16), QTime(9, 0));
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.cds()->text("SendCode") != first);
    QCOMPARE(w.cds()->value("SendDate"), QVariant(QDate(2026, 3, 16)));
    QCOMPARE(w.cds()->text("SendSjComp"), QStringLiteral("华南'机电'有限公司"));
    QCOMPARE(w.cds()->text("SendSjPerson"), QStringLiteral("王五"));
    QCOMPARE(w.cds()->text("SendComp"), QStringLiteral("顺丰速运"));
    QCOMPARE(w.cds()->text("SendType"), QStringLiteral("寄出"));
    QVERIFY(w.cds()->text("SendGoods").isEmpty()); // not one of the kept fields
    const QString sender = w.cds()->text("SendJjComp");
    w.btnSwapClick();
    QCOMPARE(w.cds()->text("SendSjComp"), sender);
    QCOMPARE(w.cds()->text("SendJjComp"), QStringLiteral("华南'机电'有限公司"));
    QCOMPARE(w.cds()->text("SendJjCity"), QStringLiteral("广州"));
    QVERIFY(w.cds()->text("SendSjCity").isEmpty());
    w.btnCancelClick();
    QCOMPARE(w.cds()->recordCount(), 1);
    QCOMPARE(count(), 1);
  }

  void deleteAsksAndChecksAfterTheRecord() {
    TfrmSend w;
    w.FormShow();
    w.btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("没有可删除的数据！"));
    QCOMPARE(logRows("O02Y02A1B04"), 0); // no permission check before the message
    w.btnNewClick();
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    dlg->answer(TqyDialogs::AnswerCancel);
    w.btnDeleteClick();
    QCOMPARE(dlg->last().caption, QStringLiteral("询问"));
    QCOMPARE(dlg->last().defaultAnswer, TqyDialogs::AnswerCancel);
    QCOMPARE(dlg->lastText(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
    QCOMPARE(count(), 1);
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(count(), 0);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：0 条"));
  }

  void refusedAndSilentPermissions() {
    addOperator("0100", "新人", "销售部", {"O02Y02A1"});
    loginAs("0100", "新人", "销售部");
    TfrmSend w;
    w.FormShow();
    // The print code is tested silently: disabled, nothing logged.
    QVERIFY(!w.button("btnPrint")->isEnabled());
    QCOMPARE(logRows("O02Y02A1B07"), 0);
    QCOMPARE(dlg->count(), 0);
    w.btnNewClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QCOMPARE(w.cds()->recordCount(), 0);
  }

  void failedSaveKeepsTheInput() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SendRemark", "留着我");
    // The database refuses: the table is briefly not there.
    QVERIFY(ExecSql("alter table TSend rename to TSendAway"));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->last().caption, QStringLiteral("错误"));
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.button("btnSave")->isEnabled());
    QCOMPARE(w.cds()->text("SendRemark"), QStringLiteral("留着我"));
    QVERIFY(ExecSql("alter table TSendAway rename to TSend"));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendRemark='留着我'"), 1);
  }

  // --- the search window ---------------------------------------------------
  void searchScope_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("makers");
    QTest::newRow("own records") << QStringList{} << QStringList{"甲"};
    QTest::newRow("own department") << QStringList{"O02Y02A1B10B4"} << QStringList{"乙", "甲"};
    QTest::newRow("all") << QStringList{"O02Y02A1B10B5"} << QStringList{"丙", "乙", "甲"};
  }
  void searchScope() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, makers);
    addOperator("0201", "甲", "销售部", grants);
    addOperator("0202", "乙", "销售部", {});
    addOperator("0203", "丙", "财务部", {});
    for (const char *m : {"甲", "乙", "丙"})
      QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?,?,?,?)",
                      {QStringLiteral("S-%1").arg(QString::fromUtf8(m)), QDate::currentDate(), QString::fromUtf8(m), "货"}));
    loginAs("0201", "甲", "销售部");
    TfrmSearchSend s;
    s.FormShow();
    QVERIFY(s.btnQueryClick());
    QStringList found;
    for (int r = 0; r < s.result()->recordCount(); ++r)
      found << s.result()->value(r, "SendMaker").toString();
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
    // The maker's operator row brings nothing into the result.
    QVERIFY(!s.result()->hasField("OperatorPassWord"));
    QVERIFY(!s.result()->hasField("OperatorDept"));
  }

  void searchDatesCriteriaAndRows() {
    const QList<QPair<QDate, QString>> rows{{QDate(2026, 1, 10), "一月"}, {QDate(2026, 2, 1), "二月'初"},
                                             {QDate(2026, 2, 28), "二月底 100%"}};
    for (const auto &r : rows)
      QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?,?,?,?)",
                      {r.second, r.first, "Admin", r.second}));
    TfrmSearchSend s;
    s.FormShow();
    QCOMPARE(s.dateFrom()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(s.dateTo()->date(), QDate::currentDate());
    auto run = [&](QDate from, QDate to) {
      s.dateFrom()->setDate(from.isValid() ? from : TqyBinder::nullDate());
      s.dateTo()->setDate(to.isValid() ? to : TqyBinder::nullDate());
      s.btnQueryClick();
      return s.result()->recordCount();
    };
    QCOMPARE(run(QDate(2026, 2, 1), QDate(2026, 2, 28)), 2);
    QCOMPARE(run(QDate(2026, 2, 1), QDate(2026, 2, 1)), 1); // same day
    QCOMPARE(run(QDate(2026, 2, 2), QDate()), 1);          // only from
    QCOMPARE(run(QDate(), QDate(2026, 2, 1)), 2);          // only to
    QCOMPARE(run(QDate(2026, 3, 1), QDate(2026, 2, 1)), 0); // start after end: nothing
    // Quotes and "%" typed into criteria are values, never statement text.
    s.criterion("SendGoods")->setText("'初");
    QCOMPARE(run(QDate(), QDate()), 1);
    s.criterion("SendGoods")->setText("100%");
    QCOMPARE(run(QDate(), QDate()), 1);
    s.criterion("SendGoods")->setText("二月");
    QCOMPARE(run(QDate(), QDate()), 2);
    // 删行 takes the row out of the result only.
    s.btnDeleteRowClick();
    QCOMPARE(s.result()->recordCount(), 1);
    QCOMPARE(count(), 3);

    // 显示 opens the module on the selected record.
    QPointer<TfrmSend> module;
    TqyModuleRegistry::setOpener([&](const QString &cls) -> QWidget * {
      if (cls != "TfrmSend")
        return nullptr;
      if (!module)
        module = new TfrmSend;
      return module;
    });
    const QString code = s.result()->text("SendCode");
    QVERIFY(s.btnShowClick());
    QVERIFY(module);
    QCOMPARE(module->cds()->recordCount(), 1);
    QCOMPARE(module->cds()->text("SendCode"), code);
    TqyModuleRegistry::setOpener(nullptr);
    delete module;
  }

  void searchSwapsBlocks() {
    TfrmSearchSend s;
    s.FormShow();
    s.criterion("SendSjComp")->setText("收方");
    s.criterion("SendJjCity")->setText("深圳");
    s.btnSwapClick();
    QCOMPARE(s.criterion("SendJjComp")->text(), QStringLiteral("收方"));
    QCOMPARE(s.criterion("SendSjCity")->text(), QStringLiteral("深圳"));
    QVERIFY(s.criterion("SendSjComp")->text().isEmpty());
  }
};

QTEST_MAIN(TestSend)
#include "tst_send.moc"
