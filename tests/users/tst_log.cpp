/*
 * Drives the TfrmLog window over SysLog rows written directly. It covers the filter fields and the
 * whole-day date range, and the count and page labels over a log larger than one page. It also
 * covers delete and clear behind a confirmation, CSV export of every match, the buttons a limited
 * operator gets, and the permission picker that fills the code field. Every 查询 first writes its
 * own S01M05E01 entry and then reads, so that entry shows up in the results unless a criterion
 * excludes it. TqyScriptedDialogs answers each question from what the test queued and records each
 * message.
 */
#include "TfrmChooseAuthorityForLog.h"
#include "TfrmLog.h"
#include "TqyAuthorityTree.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyExport.h"
#include "qySql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// "操作日志": filters (whole days), paging over a large log, delete, clear,
// export, the permission picker.
class TestLog : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Sets the operator without a login. Role and department are cleared, so the query's own entry
  // carries an empty department and no role grants apply.
  static void loginAs(const QString &code, const QString &name) {
    frmDM->op.OperatorCode = code;
    frmDM->op.OperatorName = name;
    frmDM->op.RoleCode.clear();
    frmDM->op.OperatorDept.clear();
  }
  // Writes an entry with an explicit LogID so that results can be compared by number.
  static void entry(int id, const QDateTime &at, const QString &code, const QString &name, const QString &dept,
                    const QString &acode) {
    QVERIFY(ExecSql("insert into SysLog (LogID, LogDate, LogOCode, LogOName, LogODept, LogACode) values (?,?,?,?,?,?)",
                    {id, at, code, name, dept, acode}));
  }
  static QList<int> shownIDs(const TfrmLog &w) {
    QList<int> r;
    for (int i = 0; i < w.cdsLog->recordCount(); ++i)
      r << w.cdsLog->value(i, "LogID").toInt();
    return r;
  }
  // Places five entries at day edges: 23:59:59 on 30 January, and midnight on 31 January and on 1
  // February. This tests the whole-day rules on both sides of each boundary; entry 4's code holds
  // # and a quote.
  static void fixture() {
    entry(1, QDateTime(QDate(2024, 1, 30), QTime(23, 59, 59)), "0001", "Admin", "销售部", "S01M01");
    entry(2, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), "0001", "Admin", "销售部", "S01M02");
    entry(3, QDateTime(QDate(2024, 1, 31), QTime(15, 0)), "0002", "O'Neil", "财务部", "S01M03");
    entry(4, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), "0002", "O'Neil", "财务部", "X#'1");
    entry(5, QDateTime(QDate(2024, 2, 1), QTime(9, 0)), "0003", "王五", "销售部", "S01M01");
  }
  // n entries of one operator, doubled up from one (portable on both engines).
  static void fill(int n) {
    QVERIFY(ExecSql("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) values (?,?,?,?,?)",
                    {QDateTime(QDate(2024, 3, 1), QTime(8, 0)), "0009", "批量", "仓库", "S01M01"}));
    // Each pass copies up to n - have existing rows, doubling the count until the cap. For 2500 it
    // goes 1, 2, 4, … 2048, then copies 452 to reach 2500; the count is read again after every
    // pass.
    for (int have = 1; have < n; have = qyScalar("select count(*) from SysLog where LogOCode='0009'").toInt())
      QVERIFY(ExecSql(QString("insert into SysLog (LogDate, LogOCode, LogOName, LogODept, LogACode) select LogDate, "
                              "LogOCode, LogOName, LogODept, LogACode from SysLog where LogOCode='0009' limit %1")
                          .arg(n - have)));
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    loginAs("0001", "Admin");
    // setval to 1000 makes the next generated key 1001, clear of the fixed IDs 1 to 5.
    if (db->isPostgres()) // entries with their own numbers: the key goes on after them
      QVERIFY(ExecSql("select setval(pg_get_serial_sequence('syslog','logid'), 1000)"));
  }
  void cleanup() { db.reset(); }

  void filters_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("acode");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<int>>("ids");
    const QDate none;
    // In each row another criterion or the dates keep out the query's own entry, which is written
    // now by 0001 with no department. The from-only row adds code 0002 because an entry dated now
    // would otherwise match.
    QTest::newRow("operator code") << "0002"
                                   << ""
                                   << ""
                                   << "" << none << none << QList<int>{3, 4};
    QTest::newRow("name with a quote") << ""
                                       << "O'Neil"
                                       << ""
                                       << "" << none << none << QList<int>{3, 4};
    QTest::newRow("department") << ""
                                << ""
                                << "销售部"
                                << "" << none << none << QList<int>{1, 2, 5};
    QTest::newRow("permission code") << ""
                                     << ""
                                     << ""
                                     << "S01M01" << none << none << QList<int>{1, 5};
    QTest::newRow("code with # and quote") << ""
                                           << ""
                                           << ""
                                           << "X#'1" << none << none << QList<int>{4};
    QTest::newRow("single day, whole day") << ""
                                           << ""
                                           << ""
                                           << "" << QDate(2024, 1, 31) << QDate(2024, 1, 31) << QList<int>{2, 3};
    QTest::newRow("range, end day included") << ""
                                             << ""
                                             << ""
                                             << "" << QDate(2024, 1, 30) << QDate(2024, 1, 31) << QList<int>{1, 2, 3};
    QTest::newRow("from only") << "0002"
                               << ""
                               << ""
                               << "" << QDate(2024, 2, 1) << none << QList<int>{4};
    QTest::newRow("to only") << ""
                             << ""
                             << ""
                             << "" << none << QDate(2024, 1, 30) << QList<int>{1};
    QTest::newRow("department and a day") << ""
                                          << ""
                                          << "销售部"
                                          << "" << QDate(2024, 1, 31) << QDate(2024, 2, 1) << QList<int>{2, 5};
    QTest::newRow("nothing matches") << "0001"
                                     << ""
                                     << "财务部"
                                     << "" << none << none << QList<int>{};
  }
  void filters() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, dept);
    QFETCH(QString, acode);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<int>, ids);
    fixture();
    TqyScriptedDialogs dialogs;
    TfrmLog w;
    w.FormShow();
    w.edtOCode->setText(code);
    w.cbbOName->setEditText(name);
    w.cbbODept->setEditText(dept);
    w.edtACode->setText(acode);
    // An invalid date in a row means no bound; TfrmLog::noDate() is the value the window takes as
    // an empty date field.
    w.dtpBegin->setDate(from.isValid() ? from : TfrmLog::noDate());
    w.dtpEnd->setDate(to.isValid() ? to : TfrmLog::noDate());
    QVERIFY(w.btnQueryClick());
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(shownIDs(w), ids);
    // The count label shows the number of rows found, for example 记录总数：2 for two IDs.
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：%1").arg(ids.size()));
  }

  void whatAnEntryShows() {
    fixture();
    TqyScriptedDialogs dialogs;
    TfrmLog w;
    w.FormShow();
    QVERIFY(w.btnPrint->isEnabled()); // Admin holds S01M05E05
    QVERIFY(w.btnQueryClick());
    // No criteria: every entry in LogID order, the query's own entry last.
    QCOMPARE(shownIDs(w).mid(0, 5), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(w.cdsLog->recordCount(), 6);
    QCOMPARE(w.cdsLog->value(5, "LogACode").toString(), QStringLiteral("S01M05E01"));
    // Dates are shown as yyyy/MM/dd hh:mm:ss.
    QCOMPARE(w.cdsLog->value(2, "LogDate").toString(), QStringLiteral("2024/01/31 15:00:00"));
    // AuthorityName is looked up from the template by LogACode; S01M01 gives 修改我的登录密码.
    QCOMPARE(w.cdsLog->value(0, "AuthorityName").toString(), QStringLiteral("修改我的登录密码"));
    QCOMPARE(w.cdsLog->value(3, "AuthorityName").toString(), QString()); // code not in the template
    QStringList captions;
    for (int c : w.dbgLog->visibleColumnsInOrder())
      captions << w.dbgLog->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"序号", "操作时间", "用户编号", "用户名称", "用户部门", "权限代码", "权限名称"}));
    // Each 查询 writes its own entry.
    QVERIFY(w.btnQueryClick());
    // The second query's entry makes seven rows.
    QCOMPARE(w.cdsLog->recordCount(), 7);

    // Delete the current entry: asks first; Cancel keeps it.
    QVERIFY(w.cdsLog->setRecNo(2));
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnDeleteClick());
    QCOMPARE(qyScalar("select count(*) from SysLog where LogID=3").toInt(), 1);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnDeleteClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("删除操作不可恢复，您确定要删除当前操作日志吗？"));
    QCOMPARE(qyScalar("select count(*) from SysLog where LogID=3").toInt(), 0);
    QVERIFY(!shownIDs(w).contains(3));
    QCOMPARE(w.cdsLog->value("LogID").toInt(), 4);

    // Clear leaves only the entry of the query that follows it.
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnClearClick());
    QVERIFY(qyScalar("select count(*) from SysLog").toInt() > 1);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnClearClick());
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 1);
    QCOMPARE(qyScalar("select LogACode from SysLog").toString(), QStringLiteral("S01M05E01"));
    QCOMPARE(w.cdsLog->recordCount(), 1);
    qyShot(&w, "log.png");
  }

  void pagesOfALargeLog() {
    fill(2500);
    TqyScriptedDialogs dialogs;
    TfrmLog w;
    w.FormShow();
    QVERIFY(w.btnQueryClick()); // + its own entry: 2501
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：2501"));
    // Pages hold 1000 rows, so 2501 matches make three pages, and on the first page First and
    // Prior are disabled.
    QCOMPARE(w.cdsLog->recordCount(), 1000);
    QCOMPARE(w.lblPage->text(), QStringLiteral("当前显示第 1 - 1000 条"));
    QVERIFY(!w.btnFirst->isEnabled() && !w.btnPrior->isEnabled() && w.btnNext->isEnabled());
    const int first = w.cdsLog->value(0, "LogID").toInt();
    w.btnNextClick();
    QCOMPARE(w.lblPage->text(), QStringLiteral("当前显示第 1001 - 2000 条"));
    // LogIDs run consecutively in this log, so the second page starts 1000 above the first.
    QCOMPARE(w.cdsLog->value(0, "LogID").toInt(), first + 1000);
    w.btnLastClick();
    // The last page is the final 1000 rows, 1502 to 2501, not the 501 left after two full pages;
    // Prior from there steps back 1000 to 502–1501.
    QCOMPARE(w.lblPage->text(), QStringLiteral("当前显示第 1502 - 2501 条"));
    QCOMPARE(w.cdsLog->value(999, "LogACode").toString(), QStringLiteral("S01M05E01"));
    QVERIFY(!w.btnNext->isEnabled() && w.btnPrior->isEnabled());
    w.btnPriorClick();
    QCOMPARE(w.lblPage->text(), QStringLiteral("当前显示第 502 - 1501 条"));
    w.btnFirstClick();
    QCOMPARE(w.cdsLog->value(0, "LogID").toInt(), first);

    // Export takes every matching entry, not only the page on view.
    QTemporaryDir dir;
    // Index 1 of the export filters is CSV; the scripted dialogs answer the format question and
    // then the file name.
    dialogs.answerFilter(qyExportFilters().at(1)); // CSV
    dialogs.answerFile(dir.filePath("log.csv"));
    QVERIFY(w.btnExportClick());
    QFile f(dir.filePath("log.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // The file holds one header line and all 2501 matches; the export's own S01M05E04 entry is
    // written to SysLog but is not in the file.
    QCOMPARE(lines.size(), 1 + 2501);
    QVERIFY(lines.first().contains("操作时间"));
    QCOMPARE(qyScalar("select count(*) from SysLog where LogACode='S01M05E04'").toInt(), 1);
  }

  void permissionsOfTheViewer() {
    TqyScriptedDialogs dialogs;
    // An operator who may query but not print, delete or export.
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) "
                    "values ('T1', '查看者', '操作员', true)"));
    // T1 holds only S01M05E01 (ID 01050401) with Authoritied 2, so it may query and nothing else.
    QVERIFY(ExecSql("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode) "
                    "values ('T1', '01050401', 2, 'S01M05E01')"));
    loginAs("T1", "查看者");
    TfrmLog w;
    w.FormShow();
    // Print is already disabled after FormShow, while export, delete and clear are refused on
    // click, the export with the no-permission message.
    QVERIFY(!w.btnPrint->isEnabled());
    QVERIFY(w.btnQueryClick());
    QVERIFY(!w.btnExportClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QVERIFY(!w.btnDeleteClick());
    QVERIFY(!w.btnClearClick());
    // Only the query's entry is in SysLog: the refused actions wrote nothing, and delete and clear
    // removed nothing.
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 1);
  }

  void permissionPicker() {
    TqyScriptedDialogs dialogs;
    TfrmLog w;
    w.FormShow();
    QVERIFY(w.picker->FormShow());
    // Tree items are keyed by AuthorityID and captioned as ID-name.
    QCOMPARE(w.picker->tvAuthority->item("010504")->text(0), QStringLiteral("010504-操作日志"));
    // Nothing selected: nothing taken.
    QVERIFY(!w.picker->btnOKClick());
    QVERIFY(w.edtACode->text().isEmpty());
    // Taking a group with OK is allowed and fills in its code, S01M05E, and its name.
    QVERIFY(w.picker->selectAuthority("010504"));
    QVERIFY(w.picker->btnOKClick());
    QCOMPARE(w.edtACode->text(), QStringLiteral("S01M05E"));
    QCOMPARE(w.edtAName->text(), QStringLiteral("操作日志"));
    // A double-click on a leaf takes it; on a group it only opens it.
    w.picker->tvAuthorityDblClick(w.picker->tvAuthority->item("0105"));
    QCOMPARE(w.edtACode->text(), QStringLiteral("S01M05E"));
    w.picker->tvAuthorityDblClick(w.picker->tvAuthority->item("01050402"));
    QCOMPARE(w.edtACode->text(), QStringLiteral("S01M05E02"));
    QCOMPARE(w.edtAName->text(), QStringLiteral("删除"));
  }
};

QTEST_MAIN(TestLog)
#include "tst_log.moc"
