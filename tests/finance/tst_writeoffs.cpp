/*
 * Drives the bill write-off window and its search window against the test database, reading
 * results back both from the window's dataset and by direct SQL on TWriteOffsBill. Qt Test runs
 * init before each test function and cleanup after it, so every test logs in again and gets a new
 * dialog recorder. Message boxes are captured by the scripted dialog object and checked through
 * its last text. The life cycle runs as a table of steps, so each refusal and each state change is
 * checked after every single click.
 */
#include "TfrmWriteOffsBill.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyFinanceFixture.h"
#include "TqyPrintCheck.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Bill write-offs: registration, the write-off and closing life cycle with
// every refusal, in-place editing of the current record, the search with
// its three date ranges, and the printed list, on the engine of this run.
class TestWriteOffs : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Captures the texts of message boxes; tests compare lastText() with the expected message, and
  // an empty string stands for no message.
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // The refusal shown when the operator lacks the permission code for an action; permissions
  // expects it on every refused row.
  const QString deniedMsg = QStringLiteral("您没有该操作权限，请联系管理员！");

  // Counts bill rows matching a raw SQL condition; the default 1=1 counts every row. The where
  // text is spliced into the statement and only p is bound.
  static int count(const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from TWriteOffsBill where " + where, p).toInt();
  }
  // Sets the three fields whose absence makes the save refuse with the message checked in
  // newAndCopy.
  static void fillRequired(TfrmWriteOffsBill &w, const QString &no = QStringLiteral("SH-0001")) {
    w.cds()->setValue("WobSCode", no);
    w.cds()->setValue("WobType", "送货单");
    w.cds()->setValue("WobComp", "华南机电有限公司");
  }
  // Writes a bill straight to the table, past the window, in state 单据未回 with no write-off or close
  // fields set; a failing QVERIFY returns only from this helper.
  static void insertRecord(const QString &code, const QString &no, const QString &maker, const QDate &date,
                           const QDate &billDate, const QDate &delivery) {
    QVERIFY(ExecSql("insert into TWriteOffsBill (WobACode, WobSCode, WobMaker, WobDate, WobBillDate, "
                    "WobBillDeliveryDate, WobType, WobComp, WobBillEstate) values (?,?,?,?,?,?,?,?,?)",
                    {code, no, maker, date, billDate, delivery, "送货单", "某公司", "单据未回"}));
  }

private Q_SLOTS:
  // Operator 0001 Admin of 商务部 is the maker and closer the assertions expect.
  void init() {
    openDesk(db, dlg, "0001", "Admin", "商务部");
  }
  void cleanup() {
    // Released in the reverse order of their creation.
    dlg.reset();
    db.reset();
  }

  // A new record: rule 15, "单据未回", the business date in all three
  // dates; the required fields; 复制 keeps the partner and the paper's
  // kind but starts again as "单据未回". The register lists every maker.
  void newAndCopy() {
    // A bill by another maker: a register count of one shows that records of every maker are
    // listed.
    insertRecord("HX-OTHER", "ZZ-9", "别人", QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 1));
    TfrmWriteOffsBill w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 1);
    w.btnNewClick();
    // The new code is HX-, the business date as eight digits, a dash and a serial; on failure the
    // message shows the actual code.
    QVERIFY2(w.cds()->text("WobACode").startsWith("HX-20260315-"), qPrintable(w.cds()->text("WobACode")));
    QCOMPARE(w.cds()->text("WobBillEstate"), QStringLiteral("单据未回"));
    for (const char *f : {"WobDate", "WobBillDate", "WobBillDeliveryDate"})
      QCOMPARE(w.cds()->value(f).toDate(), QDate(2026, 3, 15));
    QCOMPARE(w.cds()->text("WobMaker"), QStringLiteral("Admin"));
    // Saving with only the defaults fails because the number, kind and partner are still empty.
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("单据号码、登记类别、往来单位为必填项目！"));
    fillRequired(w);
    w.cds()->setValue("WobBillType", "送货单");
    w.cds()->setValue("WobBillEstate", "单据已回");
    w.cds()->setValue("WobBillAWB", "SF-1");
    QVERIFY(w.btnSaveClick());
    // Copy turns the saved bill into a new unsaved record: the partner and WobBillType carry over,
    // while the number, the waybill and the state are reset.
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(w.cds()->text("WobComp"), QStringLiteral("华南机电有限公司"));
    QCOMPARE(w.cds()->text("WobBillType"), QStringLiteral("送货单"));
    QCOMPARE(w.cds()->text("WobBillEstate"), QStringLiteral("单据未回"));
    QVERIFY(w.cds()->text("WobSCode").isEmpty());
    QVERIFY(w.cds()->text("WobBillAWB").isEmpty());
    w.btnCancelClick();
    // Cancel drops the copy, so only the inserted bill and the saved one remain.
    QCOMPARE(count(), 2);
  }

  // The life cycle as a state table: each step, the message it gives
  // (empty: none), then written off / closed as stored and the captions.
  void lifeCycle() {
    TfrmWriteOffsBill w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("WobACode");
    const QString notWritten = QStringLiteral("单据还未核销，不能结案！");
    const QString locked = QStringLiteral("单据已经被核销或已结案，不能进行编辑！");
    const QString noDelete = QStringLiteral("单据已经被核销或已结案，不能删除！");
    const QString closedMsg = QStringLiteral("已经结案的单据不允许核销或反核销的操作！");
    // Each step names the click, the message expected after it, and whether the stored row should
    // then be written off and closed.
    struct Step {
      const char *action;
      QString message;
      bool written, closed;
    };
    // Runs close before write-off, write-off, the refusals while written off, close, the refusals
    // while closed, reopen, withdraw, and last an edit that is allowed again.
    const QList<Step> steps{
        {"close", notWritten, false, false}, {"writeoff", {}, true, false},     {"edit", locked, true, false},
        {"delete", noDelete, true, false},   {"close", {}, true, true},         {"withdraw", closedMsg, true, true},
        {"edit", locked, true, true},        {"delete", noDelete, true, true},  {"reopen", {}, true, false},
        {"withdraw", {}, false, false},      {"edit", {}, false, false},
    };
    for (const Step &s : steps) {
      const QString action = QString::fromLatin1(s.action);
      // Clearing first makes a step without a message compare empty instead of keeping the
      // previous step's text.
      dlg->clear();
      if (action == "writeoff" || action == "withdraw")
        w.btnAuditClick();
      else if (action == "close" || action == "reopen")
        w.btnCloseCaseClick();
      else if (action == "edit")
        w.btnEditClick();
      else if (action == "delete")
        w.btnDeleteClick();
      // Label for the failure messages below.
      const QString step = action + " → " + s.message;
      QVERIFY2(dlg->lastText() == s.message, qPrintable(step + " / got " + dlg->lastText()));
      TqyDataSet st;
      st.openOrThrow("select * from TWriteOffsBill where WobACode=?", {code});
      QCOMPARE(st.recordCount(), 1);
      // Both the writer and the date must be present exactly when the step says written off;
      // isEmpty() != written holds only when they agree.
      QVERIFY2(st.text("WobWriteOffs").isEmpty() != s.written, qPrintable(step));
      QVERIFY2(st.value("WobWriteOffsDate").isNull() != s.written, qPrintable(step));
      QVERIFY2(st.text("WobCloseMen").isEmpty() != s.closed, qPrintable(step));
      QVERIFY2(st.value("WobCloseDate").isNull() != s.closed, qPrintable(step));
      // The close time comes from the clock, so it must lie within two minutes of now.
      if (s.closed) {
        QCOMPARE(st.text("WobCloseMen"), QStringLiteral("Admin"));
        QVERIFY(qAbs(st.value("WobCloseDate").toDateTime().secsTo(QDateTime::currentDateTime())) < 120);
      }
      // The captions follow the stored state: once written off, the audit button offers the
      // reverse action, and once closed, so does the close button.
      QCOMPARE(w.button("btnAudit")->text(), s.written ? QStringLiteral("反销 &A") : QStringLiteral("核销 &A"));
      QCOMPARE(w.button("btnCloseCase")->text(), s.closed ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O"));
      QCOMPARE(w.cds()->text("WobCloseMen"), st.text("WobCloseMen")); // the window shows what is stored
    }
    // The final edit step leaves the window in edit mode, where these buttons are disabled and the
    // track box stays editable until cancel.
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    for (const char *b : {"btnAudit", "btnCloseCase", "btnPrint", "btnExport", "btnRefresh"})
      QVERIFY2(!w.button(b)->isEnabled(), b);
    QVERIFY(w.findChild<QCheckBox *>("WobTrack")->isEnabled());
    w.btnCancelClick();
    QVERIFY(!w.findChild<QCheckBox *>("WobTrack")->isEnabled());
  }

  // Each direction has its own permission code.
  void permissions_data() {
    QTest::addColumn<QString>("grant");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("allowed");
    // Every row grants this prefix plus one suffix, so the rows differ only in the suffix.
    const QString m = "O03Y03A4";
    QTest::newRow("write off with B04") << m + "B04" << "writeoff" << true;
    QTest::newRow("write off with B04B") << m + "B04B" << "writeoff" << false;
    QTest::newRow("withdraw with B04B") << m + "B04B" << "withdraw" << true;
    QTest::newRow("withdraw with B04") << m + "B04" << "withdraw" << false;
    QTest::newRow("close with B12") << m + "B12" << "close" << true;
    QTest::newRow("close with B12B") << m + "B12B" << "close" << false;
    QTest::newRow("reopen with B12B") << m + "B12B" << "reopen" << true;
    QTest::newRow("reopen with B12") << m + "B12" << "reopen" << false;
  }
  void permissions() {
    QFETCH(QString, grant);
    QFETCH(QString, action);
    QFETCH(bool, allowed);
    // A new operator whose only grant is the row's code, logged in so the window checks that grant
    // and not Admin's.
    addOperator("0701", "跟单丁", "商务部", {grant});
    loginAs("0701", "跟单丁", "商务部");
    insertRecord("HX-1", "SH-1", "跟单丁", QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 1));
    // Every action but writeoff needs the bill already written off, and reopen needs it closed as
    // well.
    if (action != "writeoff")
      QVERIFY(ExecSql("update TWriteOffsBill set WobWriteOffs='某人', WobWriteOffsDate=?", {QDate(2026, 3, 2)}));
    if (action == "reopen")
      QVERIFY(ExecSql("update TWriteOffsBill set WobCloseMen='某人', WobCloseDate=?", {QDateTime(QDate(2026, 3, 3), QTime(8, 0))}));
    TfrmWriteOffsBill w;
    QVERIFY(w.FormShow());
    if (action == "writeoff" || action == "withdraw")
      w.btnAuditClick();
    else
      w.btnCloseCaseClick();
    // Read from the table, so the check covers what was stored and not what the window shows.
    const bool written = !qyScalar("select WobWriteOffs from TWriteOffsBill").toString().isEmpty();
    const bool closed = !qyScalar("select WobCloseMen from TWriteOffsBill").toString().isEmpty();
    // An allowed action flips the stored state; a refused one leaves it as prepared and shows the
    // denial.
    if (action == "writeoff")
      QCOMPARE(written, allowed);
    else if (action == "withdraw")
      QCOMPARE(written, !allowed);
    else if (action == "close")
      QCOMPARE(closed, allowed);
    else
      QCOMPARE(closed, !allowed);
    QCOMPARE(dlg->lastText(), allowed ? QString() : deniedMsg);
  }

  // While a record is edited, its row in the list is editable in place and
  // the list stays on it; other rows are left alone.
  void inPlaceEditingOfTheCurrentRecordOnly() {
    insertRecord("HX-A", "SH-A", "Admin", QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 1));
    insertRecord("HX-B", "SH-B", "Admin", QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 1));
    TfrmWriteOffsBill w;
    QVERIFY(w.FormShow());
    TqyDBGrid *g = w.grid();
    // Finds HX-A's row; with two rows the other one is 1 - row, that is 0 or 1.
    QVERIFY(w.cds()->locate("WobACode", "HX-A"));
    const int row = w.cds()->recNo(), other = 1 - row;
    const int col = g->columnOfField("WobSCode");
    QVERIFY(col >= 0);
    // Before edit, no cell of the list is editable.
    QVERIFY(!(g->model()->flags(g->model()->index(row, col)) & Qt::ItemIsEditable));
    w.btnEditClick();
    QVERIFY(g->isEnabled());
    QVERIFY(g->model()->flags(g->model()->index(row, col)) & Qt::ItemIsEditable);
    QVERIFY(!(g->model()->flags(g->model()->index(other, col)) & Qt::ItemIsEditable));
    // Even in the current row, the bill code column stays read-only.
    QVERIFY(!(g->model()->flags(g->model()->index(row, g->columnOfField("WobACode"))) & Qt::ItemIsEditable));
    // Clicking another row during edit must not move the dataset off the edited record.
    g->setCurrentIndex(g->model()->index(other, col));
    QCOMPARE(w.cds()->recNo(), row);
    // An in-place edit writes through to the bound line edit.
    QVERIFY(g->model()->setData(g->model()->index(row, col), "SH-A2", Qt::EditRole));
    QCOMPARE(w.findChild<QLineEdit *>("WobSCode")->text(), QStringLiteral("SH-A2"));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("WobSCode='SH-A2'"), 1);
    QCOMPARE(count("WobSCode='SH-B'"), 1);
    // After the save, editing ends and row clicks move the dataset again.
    QVERIFY(!(g->model()->flags(g->model()->index(row, col)) & Qt::ItemIsEditable));
    g->setCurrentIndex(g->model()->index(other, col));
    QCOMPARE(w.cds()->recNo(), other);
  }

  // The search: three date ranges, 登记人 as typed, the other criteria each
  // narrowing, every maker's records.
  void search() {
    insertRecord("HX-1", "SH-1", "张三", QDate(2026, 3, 1), QDate(2026, 2, 20), QDate(2026, 3, 5));
    insertRecord("HX-2", "SH-2", "张三丰", QDate(2026, 3, 2), QDate(2026, 2, 25), QDate(2026, 3, 10));
    insertRecord("HX-3", "SH-3", "李四", QDate(2026, 3, 3), QDate(2026, 3, 1), QDate(2026, 3, 20));
    QVERIFY(ExecSql("update TWriteOffsBill set WobBillMerchandiser='跟单甲', WobBillOperation='业务乙', "
                    "WobCloseMen='结案丙', WobBillType='发票' where WobACode='HX-2'"));
    TfrmSearchWriteOffsBill s;
    s.FormShow();
    // By default only the registration range is set, to the last 30 days; the bill and delivery
    // ranges start empty, which leaves them unbounded.
    QCOMPARE(s.dateFrom()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(s.dateFrom(1)->date(), TqyBinder::nullDate());
    QCOMPARE(s.dateFrom(2)->date(), TqyBinder::nullDate());
    // Clearing both bounds lifts the default range, so all three inserted bills are found.
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.dateTo()->setDate(TqyBinder::nullDate());
    // Runs the query and returns the codes in the order of the result set.
    auto codes = [&] {
      s.btnQueryClick();
      QStringList r;
      for (int i = 0; i < s.result()->recordCount(); ++i)
        r << s.result()->value(i, "WobACode").toString();
      return r;
    };
    QCOMPARE(codes(), (QStringList{"HX-1", "HX-2", "HX-3"}));
    // HX-1's bill date lies before this lower bound, so HX-1 drops out.
    s.dateFrom(1)->setDate(QDate(2026, 2, 21)); // 单据日期 from
    QCOMPARE(codes(), (QStringList{"HX-2", "HX-3"}));
    // HX-3's delivery date lies after this upper bound, which leaves HX-2.
    s.dateTo(2)->setDate(QDate(2026, 3, 10)); // 送货日期 to
    QCOMPARE(codes(), QStringList{"HX-2"});
    s.dateFrom(1)->setDate(TqyBinder::nullDate());
    s.dateTo(2)->setDate(TqyBinder::nullDate());
    s.dateFrom()->setDate(QDate(2026, 3, 2));
    // Equal bounds include that one day, which matches only HX-2's registration.
    s.dateTo()->setDate(QDate(2026, 3, 2)); // 登记日期 one day
    QCOMPARE(codes(), QStringList{"HX-2"});
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.dateTo()->setDate(TqyBinder::nullDate());
    // Without a wildcard the text must match the whole name, so the longer name that starts with
    // it is left out; a trailing % takes it in.
    s.criterion("WobMaker")->setText("张三");
    QCOMPARE(codes(), QStringList{"HX-1"});
    s.criterion("WobMaker")->setText("张三%");
    QCOMPARE(codes(), (QStringList{"HX-1", "HX-2"}));
    s.criterion("WobMaker")->clear();
    // Each criterion gets HX-2's own stored value, must single out HX-2, and is cleared before the
    // next one.
    for (const char *f : {"WobBillMerchandiser", "WobBillOperation", "WobCloseMen", "WobBillType"}) {
      s.criterion(f)->setText(qyScalar(QStringLiteral("select %1 from TWriteOffsBill where WobACode='HX-2'").arg(f)).toString());
      QVERIFY2(codes() == QStringList{"HX-2"}, f);
      s.criterion(f)->clear();
    }
    // Dates out of order: said, nothing found.
    s.dateFrom(2)->setDate(QDate(2026, 3, 31));
    s.dateTo(2)->setDate(QDate(2026, 3, 1));
    QCOMPARE(codes(), QStringList());
    QCOMPARE(dlg->lastText(), QStringLiteral("查询的开始日期晚于结束日期，请重新选择！"));
  }

  // Print menu 24 from the search and from the register.
  void printList() {
    insertRecord("HX-1", "SH-1", "张三", QDate(2026, 3, 1), QDate(2026, 2, 20), QDate(2026, 3, 5));
    insertRecord("HX-2", "SH-2", "李四", QDate(2026, 3, 2), QDate(2026, 2, 25), QDate(2026, 3, 10));
    // Rendered output goes into a temporary directory that is removed at the end of the test.
    QTemporaryDir out;
    TfrmSearchWriteOffsBill s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 3, 1));
    s.dateTo()->setDate(QDate(2026, 3, 31));
    QVERIFY(s.btnQueryClick());
    QString text;
    // Renders item 24 of the print menu for the search window under the name writeoffs-list and
    // returns its plain text in text.
    auto list = qyRenderMenuItem(24, 1, &s, out.path(), "writeoffs-list", &text);
    QVERIFY(list);
    checkLayout(list->document());
    // Checked through squeezed(): both bill numbers must appear, and the footer must count two
    // registrations.
    QVERIFY(squeezed(text).contains("SH-1") && squeezed(text).contains("SH-2"));
    QVERIFY(squeezed(text).contains(QStringLiteral("共2笔登记")));
    TfrmWriteOffsBill w;
    QVERIFY(w.FormShow());
    QVERIFY(w.button("btnPrint")->isEnabled());
    // Pictures are saved only when the shot directory variable is set, as qyShot does.
    qyShot(&w, QStringLiteral("writeoffs-window.png"));
    qyShot(&s, QStringLiteral("writeoffs-search.png"));
  }
};

// Generates a main() that runs every private slot; the moc include supplies the meta-object for a
// class defined in this .cpp.
QTEST_MAIN(TestWriteOffs)
#include "tst_writeoffs.moc"
