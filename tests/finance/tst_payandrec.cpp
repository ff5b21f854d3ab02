#include "TfrmChooseBankForPayAndRec.h"
#include "TfrmPayAndRec.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDocument.h"
#include "TqyFinanceFixture.h"
#include "TqyPrintCheck.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyWidgetExtras.h"
#include "qySql.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Payments and receipts: records with summary lines through the document
// model, the two independent marks (approval, closing), the bank chooser,
// the search with its department scope, and the vouchers, on the engine of
// this run.
class TestPayAndRec : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QString requiredMsg = QStringLiteral("登记类型、往来单位、所属部门为必填项目！");
  const QString closedMsg = QStringLiteral("已经结案的单据不允许审核或反审核的操作！");
  const QString approvedMsg = QStringLiteral("单据已经被审核，不能进行编辑！");
  const QString deniedMsg = QStringLiteral("您没有该操作权限，请联系管理员！");

  static TqyDataSet *lines(TfrmPayAndRec &w) { return w.document()->detail(TfrmPayAndRec::linesName()); }
  static void fillRequired(TfrmPayAndRec &w, const QString &comp = QStringLiteral("华南机电有限公司")) {
    w.cds()->setValue("PrComp", comp);
    w.cds()->setValue("PrType", "支出");
    w.cds()->setValue("PrResponsiDept", "财务部");
  }
  static void addLine(TfrmPayAndRec &w, const QString &summary, double in, double out) {
    QVERIFY(w.btnAddLineClick());
    lines(w)->setValue("PrsSummary", summary);
    if (in)
      lines(w)->setValue("PrsInMoney", in);
    if (out)
      lines(w)->setValue("PrsOutMoney", out);
    lines(w)->post();
  }
  // Lines of a stored record as "summary:in/out", in line order.
  static QStringList storedLines(const QString &code) {
    TqyDataSet ds;
    ds.openOrThrow("select * from TPayAndRecs where PrCode=? order by PrsID", {code});
    QStringList r;
    for (int i = 0; i < ds.recordCount(); ++i)
      r << QStringLiteral("%1:%2/%3")
               .arg(ds.value(i, "PrsSummary").toString())
               .arg(ds.value(i, "PrsInMoney").toDouble())
               .arg(ds.value(i, "PrsOutMoney").toDouble());
    return r;
  }
  // A stored record of `maker` (no lines unless given).
  static void insertRecord(const QString &code, const QString &maker, const QString &dept, const QDate &date,
                           const QString &porr = QStringLiteral("付款"), const QString &type = QStringLiteral("支出")) {
    QVERIFY(ExecSql("insert into TPayAndRec (PrCode, PrMaker, PrResponsiDept, PrDate, POrR, PrType, PrComp) "
                    "values (?,?,?,?,?,?,?)",
                    {code, maker, dept, date, porr, type, "某公司"}));
  }
  // Saves a new record with the required fields and one line.
  static QString saveOne(TfrmPayAndRec &w) {
    w.btnNewClick();
    fillRequired(w);
    addLine(w, "付货款", 0, 100);
    if (!w.btnSaveClick())
      return {};
    return w.cds()->text("PrCode");
  }

private Q_SLOTS:
  void init() {
    openDesk(db, dlg, "0001", "Admin", "财务部");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // 新建: a payment of today under rule 8 by the operator; lines only while
  // editing; the required fields; another desk storing the shown code
  // meanwhile makes the save take the next code, and the lines follow it.
  void newRecordWithLinesRenumbered() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    QVERIFY(!w.btnAddLineClick());
    QVERIFY(!w.lineGrid(TfrmPayAndRec::linesName())->isEditable());
    w.btnNewClick();
    const QString shown = w.cds()->text("PrCode");
    QVERIFY2(shown.startsWith("SZ-20260315-"), qPrintable(shown));
    QCOMPARE(w.cds()->text("POrR"), QStringLiteral("付款"));
    QCOMPARE(w.cds()->value("PrDate").toDate(), QDate(2026, 3, 15));
    QCOMPARE(w.cds()->text("PrMaker"), QStringLiteral("Admin"));
    QVERIFY(w.lineGrid(TfrmPayAndRec::linesName())->isEditable());
    addLine(w, "付货款", 0, 1200.5);
    addLine(w, "支付运费", 0, 80);
    QCOMPARE(lines(w)->text("PrCode"), shown);
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), requiredMsg);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(rowCount("TPayAndRec"), 0);
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(
        QStringLiteral("insert into TPayAndRec (PrCode, PrMaker) values ('%1', '李四')").arg(shown)));
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("PrCode");
    QVERIFY(saved != shown);
    QCOMPARE(storedLines(saved), (QStringList{"付货款:0/1200.5", "支付运费:0/80"}));
    QCOMPARE(storedLines(shown), QStringList());
    QCOMPARE(lines(w)->text("PrCode"), saved);
    QVERIFY(!w.lineGrid(TfrmPayAndRec::linesName())->isEditable());
    // The window lists only the operator's own records.
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 1);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：1 条"));
  }

  // 复制 keeps the partner, the kind, the bank and the approval names, but
  // not the direction, the dates, the submitter, the attachments or the lines.
  void copyKeepsTheListedFields() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("POrR", "收款");
    w.cds()->setValue("PrBankName", "工商银行");
    w.cds()->setValue("PrBankNo", "6222 0000 1111");
    w.cds()->setValue("PrCEO", "钱主管");
    w.cds()->setValue("PrSubmitMan", "赵递交");
    w.cds()->setValue("PrSubmitDate", QDate(2026, 3, 1));
    w.cds()->setValue("PrAnnexAmount", 3);
    addLine(w, "收货款", 500, 0);
    QVERIFY(w.btnSaveClick());
    const QString first = w.cds()->text("PrCode");
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.cds()->text("PrCode") != first);
    QCOMPARE(w.cds()->text("PrComp"), QStringLiteral("华南机电有限公司"));
    QCOMPARE(w.cds()->text("PrBankNo"), QStringLiteral("6222 0000 1111"));
    QCOMPARE(w.cds()->text("PrCEO"), QStringLiteral("钱主管"));
    QCOMPARE(w.cds()->text("POrR"), QStringLiteral("付款"));
    QVERIFY(w.cds()->text("PrSubmitMan").isEmpty());
    QVERIFY(w.cds()->value("PrSubmitDate").isNull());
    QVERIFY(w.cds()->value("PrAnnexAmount").isNull());
    QCOMPARE(lines(w)->recordCount(), 0);
    QVERIFY(w.btnSaveClick());
    QCOMPARE(storedLines(w.cds()->text("PrCode")), QStringList());
    QCOMPARE(storedLines(first), QStringList{"收货款:500/0"});
  }

  // The two marks as a state table: each step is an action with the
  // message it gives (empty: none) and the marks and captions afterwards.
  void approvalAndClosing() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    const QString code = saveOne(w);
    QVERIFY(!code.isEmpty());
    struct Step {
      const char *action;
      QString message;
      bool approved, closed;
    };
    const QList<Step> steps{
        {"approve", {}, true, false},  {"edit", approvedMsg, true, false}, {"close", {}, true, true},
        {"withdraw", closedMsg, true, true}, {"reopen", {}, true, false}, {"withdraw", {}, false, false},
        {"close", {}, false, true},    {"approve", closedMsg, false, true}, {"edit", {}, false, true},
    };
    for (const Step &s : steps) {
      const QString action = QString::fromLatin1(s.action);
      dlg->clear();
      if (action == "approve" || action == "withdraw")
        w.btnAuditClick();
      else if (action == "close" || action == "reopen")
        w.btnCloseCaseClick();
      else if (action == "edit")
        w.btnEditClick();
      const QString step = action + " → " + s.message;
      QVERIFY2(dlg->lastText() == s.message, qPrintable(step + " / got " + dlg->lastText()));
      TqyDataSet stored;
      stored.openOrThrow("select PrAuditor, PrAuditDate, PrClosedDate from TPayAndRec where PrCode=?", {code});
      QVERIFY2(stored.text("PrAuditor").isEmpty() != s.approved, qPrintable(step));
      QVERIFY2(stored.value("PrAuditDate").isNull() != s.approved, qPrintable(step));
      QVERIFY2(stored.value("PrClosedDate").isNull() != s.closed, qPrintable(step));
      QCOMPARE(w.button("btnAudit")->text(), s.approved ? QStringLiteral("反审 &A") : QStringLiteral("审核 &A"));
      QCOMPARE(w.button("btnCloseCase")->text(), s.closed ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O"));
    }
    // The last step: a closed record that is not approved can be edited.
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    QVERIFY(!w.button("btnCloseCase")->isEnabled());
    w.cds()->setValue("PrRemark", "结案后补记");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select PrRemark from TPayAndRec where PrCode=?", {code}).toString(), QStringLiteral("结案后补记"));
    TqyDataSet stored;
    stored.openOrThrow("select PrAuditor, PrAuditDate from TPayAndRec where PrCode=?", {code});
    QVERIFY(stored.text("PrAuditor").isEmpty());
  }

  // Each direction of each mark has its own permission code.
  void markPermissions_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("allowed");
    const QString m = "O03Y03A2";
    QTest::newRow("approve with B04") << QStringList{m + "B04"} << "approve" << true;
    QTest::newRow("approve with B04B only") << QStringList{m + "B04B"} << "approve" << false;
    QTest::newRow("withdraw with B04B") << QStringList{m + "B04B"} << "withdraw" << true;
    QTest::newRow("withdraw with B04 only") << QStringList{m + "B04"} << "withdraw" << false;
    QTest::newRow("close with B12") << QStringList{m + "B12"} << "close" << true;
    QTest::newRow("close with B12B only") << QStringList{m + "B12B"} << "close" << false;
    QTest::newRow("reopen with B12B") << QStringList{m + "B12B"} << "reopen" << true;
    QTest::newRow("reopen with B12 only") << QStringList{m + "B12"} << "reopen" << false;
  }
  void markPermissions() {
    QFETCH(QStringList, grants);
    QFETCH(QString, action);
    QFETCH(bool, allowed);
    addOperator("0301", "出纳甲", "财务部", grants);
    loginAs("0301", "出纳甲", "财务部");
    const bool marked = action == "withdraw" || action == "reopen";
    insertRecord("SZ-T-1", "出纳甲", "财务部", QDate(2026, 3, 1));
    if (action == "withdraw")
      QVERIFY(ExecSql("update TPayAndRec set PrAuditor='某人', PrAuditDate=? where PrCode='SZ-T-1'", {QDate(2026, 3, 2)}));
    if (action == "reopen")
      QVERIFY(ExecSql("update TPayAndRec set PrClosedDate=? where PrCode='SZ-T-1'", {QDateTime(QDate(2026, 3, 2), QTime(9, 0))}));
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 1);
    if (action == "approve" || action == "withdraw")
      w.btnAuditClick();
    else
      w.btnCloseCaseClick();
    const QString field = action == "approve" || action == "withdraw" ? "PrAuditor" : "PrClosedDate";
    const bool nowMarked = !qyScalar("select " + field + " from TPayAndRec where PrCode='SZ-T-1'").toString().isEmpty();
    QCOMPARE(nowMarked, allowed ? !marked : marked);
    QCOMPARE(dlg->lastText(), allowed ? QString() : deniedMsg);
  }

  // Approving a record another desk deleted, or approved meanwhile: a clear
  // error, nothing written, the record shown as stored.
  void approvalMeetsAnotherDesk() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    const QString code = saveOne(w);
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("update TPayAndRec set PrAuditor='李四' where PrCode='%1'").arg(code)));
    w.btnAuditClick();
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(qyScalar("select PrAuditor from TPayAndRec where PrCode=?", {code}).toString(), QStringLiteral("李四"));
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("delete from TPayAndRec where PrCode='%1'").arg(code)));
    dlg->clear();
    w.btnCloseCaseClick();
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(rowCount("TPayAndRec"), 0);
  }

  // 删除 removes the record with its lines (no orphan lines left behind to
  // show up under a later record of the same code); without a record, the
  // written message.
  void deleteWithLines() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    w.btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("没有可删除的数据！"));
    const QString code = saveOne(w);
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(rowCount("TPayAndRec"), 0);
    QCOMPARE(rowCount("TPayAndRecs"), 0);
    QCOMPARE(w.cds()->recordCount(), 0);
    Q_UNUSED(code);
  }

  // The summary column offers the dictionary "收支摘要" in row order, as
  // many entries at once as the dictionary's size allows.
  void summaryPickList() {
    QCOMPARE(TfrmModule::pickListRows(5), 6);
    QCOMPARE(TfrmModule::pickListRows(9), 6);
    QCOMPARE(TfrmModule::pickListRows(10), 10);
    QCOMPARE(TfrmModule::pickListRows(12), 12);
    QCOMPARE(TfrmModule::pickListRows(15), 15);
    QCOMPARE(TfrmModule::pickListRows(19), 15);
    QCOMPARE(TfrmModule::pickListRows(20), 20);
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    TqyDBGrid *g = w.lineGrid(TfrmPayAndRec::linesName());
    QCOMPARE(g->pickList("PrsSummary"), DictionaryNames("收支摘要"));
    QVERIFY(!g->pickList("PrsSummary").isEmpty());
    for (int i = 0; i < 12; ++i)
      QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values (?,?)",
                      {"收支摘要", QStringLiteral("摘要%1").arg(i)}));
    QVERIFY(w.FormShow()); // read again each time the window is shown
    QCOMPARE(g->pickList("PrsSummary").size(), DictionaryNames("收支摘要").size());
    QCOMPARE(qyPickListRows(g, "PrsSummary"), TfrmModule::pickListRows(int(g->pickList("PrsSummary").size())));
  }

  // An Alt key two buttons share, pressed on the keyboard, clicks the first
  // of them that can be clicked (not only moving the focus): 取消 &U rather
  // than the lines' 增行 &U while editing, and 打印 &P rather than 前项 &P.
  void sharedAltKeys() {
    TfrmPayAndRec w;
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btnNewClick();
    QVERIFY(w.isEditing());
    QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(!w.isEditing()); // cancelled
    QCOMPARE(w.cds()->recordCount(), 0);
    QVERIFY(ExecSql("insert into TPayAndRec (PrCode, POrR, PrComp, PrType, PrResponsiDept, PrDate, PrMaker) "
                    "values (?,?,?,?,?,?,?)",
                    {"SZ-1", "付款", "甲", "收入", "财务部", QDate(2026, 3, 10), "Admin"}));
    QVERIFY(ExecSql("insert into TPayAndRec (PrCode, POrR, PrComp, PrType, PrResponsiDept, PrDate, PrMaker) "
                    "values (?,?,?,?,?,?,?)",
                    {"SZ-2", "付款", "乙", "收入", "财务部", QDate(2026, 3, 11), "Admin"}));
    TfrmSeachPayAndRec s;
    s.resize(1280, 800);
    s.show();
    QVERIFY(QTest::qWaitForWindowActive(&s));
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.dateTo()->setDate(TqyBinder::nullDate());
    QVERIFY(s.btnQueryClick());
    s.result()->last();
    const int row = s.result()->recNo();
    QVERIFY(s.printMenu());
    QTest::keyClick(&s, Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(s.printMenu()->isVisible());
    s.printMenu()->close();
    QCOMPARE(s.result()->recNo(), row); // 前项 did not move
  }

  // The bank chooser lists the company's accounts and hands the chosen one
  // to the record; an account deleted meanwhile is refused.
  void bankChooser() {
    QVERIFY(ExecSql("insert into TBankAccount (BaType, BaBankAccount, BaBankName, BaBankNo) values (?,?,?,?)",
                    {"基本户", "华南贸易有限公司", "工商银行深圳分行", "4000 0211 0900 1234"}));
    QVERIFY(ExecSql("insert into TBankAccount (BaType, BaBankAccount, BaBankName, BaBankNo) values (?,?,?,?)",
                    {"一般户", "华南贸易有限公司", "建设银行福田支行", "4420 1500 0000 5678"}));
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    TfrmChooseBankForPayAndRec c;
    QVERIFY(c.FormShow());
    QCOMPARE(c.cdsBank->recordCount(), 2);
    connect(&c, &TfrmChooseBankForPayAndRec::accepted, &w, &TfrmPayAndRec::SetBank);
    QVERIFY(c.cdsBank->locate("BaBankName", "建设银行福田支行"));
    QVERIFY(c.btnOKClick());
    QCOMPARE(w.cds()->text("PrBankName"), QStringLiteral("建设银行福田支行"));
    QCOMPARE(w.cds()->text("PrBankAccount"), QStringLiteral("华南贸易有限公司"));
    QCOMPARE(w.cds()->text("PrBankNo"), QStringLiteral("4420 1500 0000 5678"));
    QCOMPARE(w.bankBox()->text(), QStringLiteral("建设银行福田支行"));
    QVERIFY(c.cdsBank->locate("BaBankName", "工商银行深圳分行"));
    QVERIFY(ExecSql("delete from TBankAccount where BaBankName='工商银行深圳分行'"));
    QVERIFY(!c.btnOKClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("所选银行账户已经不存在，请重新选择！"));
    QCOMPARE(c.cdsBank->recordCount(), 1);
    QCOMPARE(w.cds()->text("PrBankName"), QStringLiteral("建设银行福田支行"));
    // The choosers' buttons show only while editing.
    QVERIFY(w.bankBox()->actions().first()->isVisible());
    w.btnCancelClick();
    QVERIFY(!w.bankBox()->actions().first()->isVisible());
    QVERIFY(!w.partnerBox()->actions().first()->isVisible());
  }

  // Figures only in the attachment count: letters and grouping marks are
  // not taken.
  void numberFieldsTakeFiguresOnly() {
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    auto *annex = w.findChild<QLineEdit *>("PrAnnexAmount");
    QVERIFY(annex);
    QTest::keyClicks(annex, "1,2a3");
    QCOMPARE(annex->text(), QStringLiteral("123"));
    QCOMPARE(w.cds()->value("PrAnnexAmount").toDouble(), 123.0);
    auto *porr = w.findChild<QWidget *>("POrR");
    QVERIFY(porr && porr->isEnabled());
    auto *receive = porr->findChild<QAbstractButton *>("rb收款");
    QVERIFY(receive);
    receive->click();
    QCOMPARE(w.cds()->text("POrR"), QStringLiteral("收款"));
  }

  // The search: one row per line (a record without lines gives one), the
  // operator's department unless he may search every department, the two
  // choices, 登记类别 as typed, dates from only or on one day, and 删行
  // leaving the database alone.
  void searchScopesAndCriteria_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("own department") << QStringList{} << QStringList{"A1", "A1", "A2", "B1"};
    QTest::newRow("all departments") << QStringList{"O03Y03A2B13B4"} << QStringList{"A1", "A1", "A2", "B1", "C1"};
  }
  void searchScopesAndCriteria() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, codes);
    addOperator("0401", "会计乙", "财务部", grants);
    insertRecord("A1", "会计乙", "财务部", QDate(2026, 3, 1));
    insertRecord("A2", "Admin", "财务部", QDate(2026, 3, 5), "收款", "收入");
    insertRecord("B1", "另一人", "财务部", QDate(2026, 3, 10), "收款", "收入款");
    insertRecord("C1", "会计乙", "销售部", QDate(2026, 3, 10));
    for (const char *s : {"第一行", "第二行"})
      QVERIFY(ExecSql("insert into TPayAndRecs (PrCode, PrsSummary, PrsOutMoney) values ('A1', ?, 10)", {QString::fromUtf8(s)}));
    QVERIFY(ExecSql("update TPayAndRec set PrClosedDate=? where PrCode='A2'", {QDateTime(QDate(2026, 3, 6), QTime(10, 0))}));
    loginAs("0401", "会计乙", "财务部");
    TfrmSeachPayAndRec s;
    s.FormShow();
    QCOMPARE(s.dateFrom()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(s.choice(TfrmSeachPayAndRec::ChoicePayOrReceive), 2);
    QCOMPARE(s.choice(TfrmSeachPayAndRec::ChoiceClosed), 2);
    auto run = [&](QDate from, QDate to) {
      s.dateFrom()->setDate(from.isValid() ? from : TqyBinder::nullDate());
      s.dateTo()->setDate(to.isValid() ? to : TqyBinder::nullDate());
      s.btnQueryClick();
      QStringList r;
      for (int i = 0; i < s.result()->recordCount(); ++i)
        r << s.result()->value(i, "PrCode").toString();
      return r;
    };
    QCOMPARE(run(QDate(), QDate()), codes);
    QCOMPARE(s.result()->value(0, "PrsSummary").toString(), QStringLiteral("第一行"));
    QCOMPARE(run(QDate(2026, 3, 5), QDate()), codes.mid(2)); // on or after
    QCOMPARE(run(QDate(2026, 3, 5), QDate(2026, 3, 5)), QStringList{"A2"}); // one day
    s.setChoice(TfrmSeachPayAndRec::ChoicePayOrReceive, 1);
    QCOMPARE(run(QDate(), QDate()), (QStringList{"A2", "B1"}));
    s.setChoice(TfrmSeachPayAndRec::ChoiceClosed, 0);
    QCOMPARE(run(QDate(), QDate()), QStringList{"B1"});
    s.setChoice(TfrmSeachPayAndRec::ChoiceClosed, 1);
    QCOMPARE(run(QDate(), QDate()), QStringList{"A2"});
    s.setChoice(TfrmSeachPayAndRec::ChoicePayOrReceive, 2);
    s.setChoice(TfrmSeachPayAndRec::ChoiceClosed, 2);
    s.criterion("PrType")->setText("收入"); // as typed: not "收入款"
    QCOMPARE(run(QDate(), QDate()), QStringList{"A2"});
    s.criterion("PrType")->setText("收入%");
    QCOMPARE(run(QDate(), QDate()), (QStringList{"A2", "B1"}));
    s.criterion("PrType")->clear();
    s.criterion("PrMaker")->setText("会计"); // 制单人员 matches a part
    QCOMPARE(run(QDate(), QDate()), codes.filter(QRegularExpression("^[AC]1$")));
    s.criterion("PrMaker")->clear();
    // 删行 drops the row from the result only.
    run(QDate(), QDate());
    s.btnDeleteRowClick();
    QCOMPARE(s.result()->recordCount(), codes.size() - 1);
    QCOMPARE(rowCount("TPayAndRecs", "PrCode='A1'"), 2);
    // Dates out of order: said, and nothing found.
    QCOMPARE(run(QDate(2026, 3, 20), QDate(2026, 3, 1)), QStringList());
    QCOMPARE(dlg->lastText(), QStringLiteral("查询的开始日期晚于结束日期，请重新选择！"));
  }

  // Print menu 11: the voucher of the current record (its lines only, the
  // total in capitals, the date and the signatures) and the list of every
  // listed record; print menu 22: the search result. Nothing is cut off.
  void printMenus() {
    QTemporaryDir out;
    TfrmPayAndRec w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w, "上一张的单位");
    addLine(w, "旧摘要", 0, 9);
    QVERIFY(w.btnSaveClick());
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("POrR", "收款");
    w.cds()->setValue("PrApproveLeader", "王总");
    w.cds()->setValue("PrCEO", "钱主管");
    w.cds()->setValue("PrCashier", "孙出纳");
    w.cds()->setValue("PrBankName", "工商银行深圳分行");
    w.cds()->setValue("PrAnnexAmount", 2);
    addLine(w, "收货款", 12000, 0);
    addLine(w, "收运费", 345.6, 0);
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("PrCode");
    QString text;
    auto voucher = qyRenderMenuItem(11, 1, &w, out.path(), "payandrec-voucher", &text);
    QVERIFY(voucher);
    checkLayout(voucher->document());
    const QString flat = squeezed(text);
    QVERIFY2(flat.contains(squeezed(code)), qPrintable(text));
    QVERIFY(flat.contains(QStringLiteral("收款凭单")));
    QVERIFY2(flat.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角")), qPrintable(text));
    QVERIFY(flat.contains(QStringLiteral("2026年3月15日")));
    QVERIFY(flat.contains(QStringLiteral("王总")) && flat.contains(QStringLiteral("钱主管")) && flat.contains(QStringLiteral("孙出纳")));
    QVERIFY(flat.contains(QStringLiteral("工商银行深圳分行")));
    QVERIFY(!flat.contains(QStringLiteral("旧摘要")));
    auto list = qyRenderMenuItem(11, 2, &w, out.path(), "payandrec-list", &text);
    QVERIFY(list);
    checkLayout(list->document());
    QVERIFY(squeezed(text).contains(QStringLiteral("旧摘要")) && squeezed(text).contains(QStringLiteral("收运费")));
    QVERIFY(squeezed(text).contains(QStringLiteral("共2张登记")));
    TfrmSeachPayAndRec s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 3, 1));
    s.dateTo()->setDate(QDate(2026, 3, 31));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 3);
    auto found = qyRenderMenuItem(22, 1, &s, out.path(), "payandrec-search", &text);
    QVERIFY(found);
    checkLayout(found->document());
    QVERIFY2(squeezed(text).contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角")), qPrintable(text));
    qyShot(&w, QStringLiteral("payandrec-window.png"));
    qyShot(&s, QStringLiteral("payandrec-search.png"));
  }
};

QTEST_MAIN(TestPayAndRec)
#include "tst_payandrec.moc"
