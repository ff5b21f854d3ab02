/*
 * Tests the invoice sign-off window and its search window against a test database that each test
 * opens afresh as operator Admin of 财务部, with message boxes captured by scripted dialogs. Helpers
 * fill the three required header fields, append posted invoice lines through the document's line
 * dataset, and read stored lines back by batch code. Each test drives the windows through their
 * button methods, then checks the stored rows, the last dialog text and the button captions. Tests
 * for another operator call addOperator and loginAs before creating the window, since the register
 * and search scope follow that operator.
 */
#include "TfrmSignInvoice.h"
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
#include "qySql.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Invoice sign-off: batches with one line per invoice through the document
// model, the validation of the batch, "增号复制", approval, the client name
// completion, the search scopes and the printed forms, on the engine of
// this run.
class TestSignInvoice : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Collects the message boxes the windows raise; an empty lastText means no message was shown
  // since the last clear.
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // The exact text a refused save gives; every failing validation row compares against it.
  const QString requiredMsg = QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！");

  // The invoice-line dataset of the window's document, looked up by the name the window class
  // publishes; edits here change the batch's pending lines.
  static TqyDataSet *lines(TfrmSignInvoice &w) { return w.document()->detail(TfrmSignInvoice::linesName()); }
  // Sets the three fields the save requires; a count of 2 passes the "not below 1" rule.
  static void fillRequired(TfrmSignInvoice &w) {
    w.cds()->setValue("SiComp", "华南机电有限公司");
    w.cds()->setValue("SiType", "增值税专票");
    w.cds()->setValue("SiInvoiceAmount", 2);
  }
  // Adds and posts one line, failing when the add-line button refuses (it does outside editing).
  // The total is set explicitly as money plus tax, e.g. 1000 + 130 = 1130, because stored totals
  // are compared later.
  static void addInvoice(TfrmSignInvoice &w, const QString &no, double money, double tax) {
    QVERIFY(w.btnAddLineClick());
    lines(w)->setValue("SisInvNo", no);
    lines(w)->setValue("SisInvCode", "4400231130");
    lines(w)->setValue("SisGoodsName", "伺服电机");
    lines(w)->setValue("SisInvMoney", money);
    lines(w)->setValue("SisInvTax", tax);
    lines(w)->setValue("SisInvTotal", money + tax);
    lines(w)->post();
  }
  // Returns the stored lines of a batch as "number:total" in SisID order, e.g. "00012345:1130"; a
  // code with no lines gives an empty list.
  static QStringList storedLines(const QString &code) {
    TqyDataSet ds;
    ds.openOrThrow("select * from TSignInvoices where SiCode=? order by SisID", {code});
    QStringList r;
    for (int i = 0; i < ds.recordCount(); ++i)
      r << QStringLiteral("%1:%2").arg(ds.value(i, "SisInvNo").toString()).arg(ds.value(i, "SisInvTotal").toDouble());
    return r;
  }

private Q_SLOTS:
  // Runs before every test function and every data row, so each starts from an empty database and
  // fresh dialogs.
  void init() {
    openDesk(db, dlg, "0001", "Admin", "财务部");
  }
  // The dialogs are released before the database they were opened with.
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // The batch needs a client, a type and at least one invoice.
  void validation_data() {
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<bool>("saved");
    QTest::newRow("complete") << "甲公司" << "专票" << QVariant(1) << true;
    QTest::newRow("no client") << "" << "专票" << QVariant(1) << false;
    QTest::newRow("no type") << "甲公司" << "" << QVariant(3) << false;
    // A null value stands for a count left empty.
    QTest::newRow("no count") << "甲公司" << "专票" << QVariant() << false;
    QTest::newRow("count 0") << "甲公司" << "专票" << QVariant(0) << false;
    // A nonzero count below 1 is still refused.
    QTest::newRow("count below 1") << "甲公司" << "专票" << QVariant(0.5) << false;
    QTest::newRow("negative count") << "甲公司" << "专票" << QVariant(-2) << false;
  }
  void validation() {
    QFETCH(QString, comp);
    QFETCH(QString, type);
    QFETCH(QVariant, amount);
    QFETCH(bool, saved);
    TfrmSignInvoice w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    // A new batch takes an FP- code of the business day 2026-03-15, that day as delivery date and
    // the operator as maker.
    QVERIFY2(w.cds()->text("SiCode").startsWith("FP-20260315-"), qPrintable(w.cds()->text("SiCode")));
    QCOMPARE(w.cds()->value("SiDeliveryDate").toDate(), QDate(2026, 3, 15));
    QCOMPARE(w.cds()->text("SiMaker"), QStringLiteral("Admin"));
    w.cds()->setValue("SiComp", comp);
    w.cds()->setValue("SiType", type);
    w.cds()->setValue("SiInvoiceAmount", amount);
    QCOMPARE(w.btnSaveClick(), saved);
    QCOMPARE(rowCount("TSignInvoice"), saved ? 1 : 0);
    QCOMPARE(dlg->lastText(), saved ? QString() : requiredMsg);
    // A refused save keeps the batch in editing so the user can correct it; nothing is written.
    QCOMPARE(w.isEditing(), !saved);
  }

  // "增号复制" repeats the current invoice line (number included) for the
  // user to change; a new line is dated the business day; the lines follow
  // the batch's final code when another desk took the shown one.
  void copyLineAndRenumber() {
    TfrmSignInvoice w;
    QVERIFY(w.FormShow());
    // The action is found by object name among the line grid's children.
    QAction *copy = w.lineGrid(TfrmSignInvoice::linesName())->findChild<QAction *>("mniCopyLine");
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("增号复制"));
    QVERIFY(!copy->isEnabled());
    QVERIFY(!w.mniCopyLineClick()); // not while browsing
    w.btnNewClick();
    QVERIFY(copy->isEnabled());
    const QString shown = w.cds()->text("SiCode");
    fillRequired(w);
    QVERIFY(!w.mniCopyLineClick()); // no line to repeat yet
    addInvoice(w, "00012345", 1000, 130);
    QCOMPARE(lines(w)->value("SisInvDate").toDate(), QDate(2026, 3, 15));
    // Set after the first post so the copy has these fields filled to carry over too.
    lines(w)->setValue("SisGoodsPrice", 500);
    lines(w)->setValue("SisGoodsAmount", 2);
    lines(w)->setValue("SisMemo", "首批");
    lines(w)->post();
    QVERIFY(w.mniCopyLineClick());
    QCOMPARE(lines(w)->recordCount(), 2);
    // Each field the window lists for copying must match between the new row 1 and the source row
    // 0.
    for (const QString &f : TfrmSignInvoice::copiedLineFields())
      QVERIFY2(lines(w)->value(1, f) == lines(w)->value(0, f), qPrintable(f));
    lines(w)->setValue("SisInvNo", "00012346");
    lines(w)->post();
    // A second connection stores the shown code first, so the save must choose another code and
    // move both lines onto it.
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(
        QStringLiteral("insert into TSignInvoice (SiCode, SiMaker) values ('%1', '李四')").arg(shown)));
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("SiCode");
    QVERIFY(saved != shown);
    QCOMPARE(storedLines(saved), (QStringList{"00012345:1130", "00012346:1130"}));
    // The other desk's row under the shown code has no lines.
    QCOMPARE(storedLines(shown), QStringList());
    // The register lists only the operator's own batches.
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 1);
  }

  // Approval locks the batch; the same code approves and withdraws.
  void approval() {
    // The same B04 code covers both approving and withdrawing here.
    addOperator("0501", "会计丙", "财务部", {"O03Y03A3B01", "O03Y03A3B02", "O03Y03A3B04"});
    loginAs("0501", "会计丙", "财务部");
    TfrmSignInvoice w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    addInvoice(w, "1", 1, 0);
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("SiCode");
    w.btnAuditClick();
    // Approval writes the approving operator's name as auditor.
    QCOMPARE(qyScalar("select SiAuditor from TSignInvoice where SiCode=?", {code}).toString(), QStringLiteral("会计丙"));
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    w.btnEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    QVERIFY(!w.isEditing());
    w.btnAuditClick();
    QVERIFY(qyScalar("select SiAuditor from TSignInvoice where SiCode=?", {code}).toString().isEmpty());
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("审核 &A"));
    w.btnEditClick();
    QVERIFY(w.isEditing());
  }

  // Typing part of a client's name: one match fills the full name, several
  // narrow the box's list.
  void clientCompletion() {
    // A supplier is included; the "精工" step shows completion draws on it as well.
    for (const auto &[code, name, flag] : {std::tuple{"C1", "深圳华南机电有限公司", "客户"},
                                           std::tuple{"C2", "东莞华南模具厂", "客户"},
                                           std::tuple{"S1", "佛山精工供应商", "供应商"}})
      QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)",
                      {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(flag)}));
    TfrmSignInvoice w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    QLineEdit *box = w.clientBox()->lineEdit();
    // What a user types arrives as edits of the box's text.
    auto type = [box](const QString &text) {
      box->setText(text);
      Q_EMIT box->textEdited(text);
    };
    type(QStringLiteral("华"));
    type(QStringLiteral("华南"));
    // "华南" matches C1 and C2, so the list narrows to those two.
    QCOMPARE(w.clientBox()->count(), 2);
    type(QStringLiteral("精工"));
    QCOMPARE(w.clientBox()->currentText(), QStringLiteral("佛山精工供应商"));
    QCOMPARE(w.cds()->text("SiComp"), QStringLiteral("佛山精工供应商"));
  }

  // Without B4 and B5 the search finds the operator's own batches; with B4
  // his department's; with B5 all. Each result shows its batch's lines.
  void searchScope_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("makers");
    QTest::newRow("own") << QStringList{} << QStringList{"甲"};
    QTest::newRow("department") << QStringList{"O03Y03A3B10B4"} << QStringList{"乙", "甲"};
    QTest::newRow("all") << QStringList{"O03Y03A3B10B5"} << QStringList{"丙", "乙", "甲"};
  }
  void searchScope() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, makers);
    // 乙 shares 甲's department, 丙 is in another; only 甲 holds the grants of the row.
    addOperator("0601", "甲", "财务部", grants);
    addOperator("0602", "乙", "财务部", {});
    addOperator("0603", "丙", "销售部", {});
    // One batch per maker, coded "FP-" plus the name, with one line each, all dated inside the
    // searched month.
    for (const char *m : {"甲", "乙", "丙"}) {
      const QString maker = QString::fromUtf8(m);
      QVERIFY(ExecSql("insert into TSignInvoice (SiCode, SiDate, SiMaker, SiComp, SiType, SiInvoiceAmount) "
                      "values (?,?,?,?,?,?)",
                      {"FP-" + maker, QDate(2026, 3, 10), maker, "客户" + maker, "专票", 2}));
      QVERIFY(ExecSql("insert into TSignInvoices (SiCode, SisInvNo) values (?,?)", {"FP-" + maker, "NO-" + maker}));
    }
    loginAs("0601", "甲", "财务部");
    TfrmSearchSignInvoice s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 3, 1));
    s.dateTo()->setDate(QDate(2026, 3, 31));
    QVERIFY(s.btnQueryClick());
    QStringList found;
    for (int r = 0; r < s.result()->recordCount(); ++r)
      found << s.result()->value(r, "SiMaker").toString();
    // Both lists are sorted so only membership is compared, not the result's order.
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
    // Moving to 甲's row makes the lines dataset show that batch's single line.
    QVERIFY(s.result()->locate("SiMaker", "甲"));
    QCOMPARE(s.lines()->recordCount(), 1);
    QCOMPARE(s.lines()->text("SisInvNo"), QStringLiteral("NO-甲"));
    // The invoice count is matched as a figure.
    s.criterion("SiInvoiceAmount")->setText("2");
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), makers.size());
    // Every batch holds 2 invoices, so a 1 matches none.
    s.criterion("SiInvoiceAmount")->setText("1");
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 0);
  }

  // Print menu 10: the sign-off form of the current batch and the list.
  void printMenu() {
    // Receives the rendered files; the directory goes away when the test ends.
    QTemporaryDir out;
    TfrmSignInvoice w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SiCouriers", "赵递送");
    w.cds()->setValue("SiRecipient", "李签收");
    addInvoice(w, "00088001", 10000, 1300);
    addInvoice(w, "00088002", 2000, 260);
    QVERIFY(w.btnSaveClick());
    QString text;
    auto form = qyRenderMenuItem(10, 1, &w, out.path(), "signinvoice-form", &text);
    QVERIFY(form);
    checkLayout(form->document());
    const QString flat = squeezed(text);
    QVERIFY(flat.contains(squeezed(w.cds()->text("SiCode"))));
    QVERIFY(flat.contains("00088001") && flat.contains("00088002"));
    // 10000 + 1300 + 2000 + 260 gives the total in capitals.
    QVERIFY2(flat.contains(QStringLiteral("壹万叁仟伍佰陆拾元")), qPrintable(text)); // 13560
    QVERIFY(flat.contains(QStringLiteral("赵递送")) && flat.contains(QStringLiteral("李签收")));
    auto list = qyRenderMenuItem(10, 2, &w, out.path(), "signinvoice-list", &text);
    QVERIFY(list);
    checkLayout(list->document());
    // The register holds only this batch, so the list counts one.
    QVERIFY(squeezed(text).contains(QStringLiteral("共1批发票")));
    qyShot(&w, QStringLiteral("signinvoice-window.png"));
  }
};

// Builds the application and runs each test slot, with init and cleanup around every slot and data
// row.
QTEST_MAIN(TestSignInvoice)
#include "tst_signinvoice.moc"
