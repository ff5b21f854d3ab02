/*
 * Drives the TfrmAppSet dialog directly by calling its handlers, with TqyScriptedDialogs supplying
 * the answers to questions and file prompts and recording each message shown. Each test starts
 * from a fresh TqyTestDb and then checks the effects. Business tables are read through TqyQuery
 * and qyScalar, and the Apps and Imgs rows through frmDM->withProfileStore. rowsOf and
 * templateRowsOf render database rows and template rows in the same "a|b|<null>" form, so a
 * synchronised table can be compared with qyTemplateRows as whole lists. The sync tests first
 * damage the database (dropped tables, columns, rows, or an added view or index), then run a sync
 * and check that it either completes or changes nothing.
 */
#include "TfrmAppSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySchemaSync.h"
#include "qySql.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// "程序设置": the identity of the installation, and bringing a database in
// line with this build (structure, reference rows, duplicated clients).
class TestAppSet : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Every row of a table as text, ordered by `order`.
  static QStringList rowsOf(const QString &table, const QString &columns, const QString &order) {
    // Columns and table are pasted into the SQL unquoted, so callers pass fixed identifiers.
    // execOrThrow raises on failure instead of returning an empty list.
    QStringList r;
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select %1 from %2 order by %3").arg(columns, table, order));
    const int n = q.record().count();
    while (q.next()) {
      QStringList vals;
      for (int i = 0; i < n; ++i)
        vals << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
      r << vals.join('|');
    }
    return r;
  }
  // Picks template values by column index. QList::value yields a null QVariant for an index past
  // the row's end, which also prints as "<null>".
  static QStringList templateRowsOf(const QString &table, const QList<int> &columns) {
    QStringList r;
    for (const QVariantList &row : qyTemplateRows(table)) {
      QStringList vals;
      for (int c : columns)
        vals << (row.value(c).isNull() ? QStringLiteral("<null>") : row.value(c).toString());
      r << vals.join('|');
    }
    return r;
  }
  // Reads the column from the lowest AppsID row of the profile store, or gives an empty string if
  // Apps has no rows. The lambda returns true so that withProfileStore treats the read as done.
  static QString appsValue(const QString &column) {
    QString v;
    frmDM->withProfileStore([&](QSqlDatabase &store) {
      QSqlQuery q(store);
      q.exec("select " + column + " from Apps order by AppsID");
      v = q.next() ? q.value(0).toString() : QString();
      return true;
    });
    return v;
  }
  // Logs the failing statement with its error before returning false, since the QVERIFY around a
  // call only reports false.
  static bool exec(const QString &sql) {
    TqyQuery q;
    if (!q.exec(sql)) {
      qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError()));
      return false;
    }
    return true;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void identityIsStoredAsTyped() {
    TqyScriptedDialogs dialogs;
    QWidget main;
    TfrmAppSet w(&main);
    w.FormShow();
    QCOMPARE(w.edtSoftName->text(), appsValue("SoftName"));
    // Preset 2 fills the name field with the third entry of presetNames().
    w.btnPresetClick(2);
    QCOMPARE(w.edtSoftName->text(), TfrmAppSet::presetNames().at(2));
    // The name with an apostrophe and the version with a quote must be stored exactly as typed.
    w.edtSoftName->setText("O'Brien 系统");
    w.cbbSoftSuffix->setEditText("");
    w.edtVersion->setText("1.0.3");
    w.btnTodayClick();
    QCOMPARE(w.edtEmitDate->text(), QDate::currentDate().toString("yyyyMMdd"));
    w.edtEmitDate->setText("20240131");
    w.edtDBVersion->setText("2.1'b");
    QVERIFY(w.btnOKClick());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // A valid save shows no message at all.
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(appsValue("SoftName"), QStringLiteral("O'Brien 系统"));
    QCOMPARE(appsValue("Version"), QStringLiteral("1.0.3"));
    QCOMPARE(appsValue("DBVersion"), QStringLiteral("2.1'b"));
    // An empty suffix leaves empty parentheses.
    QCOMPARE(frmDM->AppTitle, QStringLiteral("O'Brien 系统() v1.0.3(20240131)"));
    // The dialog's parent window takes the new AppTitle as its window title.
    QCOMPARE(main.windowTitle(), frmDM->AppTitle);
  }

  void pictures() {
    TqyScriptedDialogs dialogs;
    TfrmAppSet w;
    w.FormShow();
    QTemporaryDir dir;
    // The .bmp name is only an extension. The content is plain text, so the check must look at the
    // bytes.
    const QString text = dir.filePath("note.bmp");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    auto stored = [] {
      QByteArray b;
      frmDM->withProfileStore([&](QSqlDatabase &store) {
        QSqlQuery q(store);
        q.exec("select ImgsLogin from Imgs order by ImgsID");
        b = q.next() ? q.value(0).toByteArray() : QByteArray();
        return true;
      });
      return b;
    };
    const QByteArray before = stored();
    dialogs.answerFile(text);
    // A rejected file leaves the stored picture byte for byte as it was.
    QVERIFY(!w.imgDblClick("ImgsLogin"));
    QVERIFY(dialogs.lastText().startsWith("不是有效的图片文件"));
    QCOMPARE(stored(), before);
    // A real 40x30 PNG, whose stored bytes must decode back to the same size.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QVERIFY(img.save(dir.filePath("login.png")));
    dialogs.answerFile(dir.filePath("login.png"));
    QVERIFY(w.imgDblClick("ImgsLogin"));
    QImage back;
    QVERIFY(back.loadFromData(stored()));
    QCOMPARE(back.size(), QSize(40, 30));
    // Only the three picture columns.
    QVERIFY(!w.loadPicture("LastUser", dir.filePath("login.png")));
  }

  void schemaSyncBringsAnOlderDatabaseUpToDate() {
    TqyScriptedDialogs dialogs;
    // One SysLog row written before its column is dropped, to show that the sync keeps existing
    // rows.
    QVERIFY(exec("insert into SysLog (LogOCode, LogOName, LogACode) values ('0001', 'Admin', 'S01M01')"));
    // An older database: no TStatement, no DicClearData, no SysLog.LogODept.
    QVERIFY(exec("drop table TStatement"));
    QVERIFY(exec("drop table DicClearData"));
    // The index on LogODept goes first, because the column cannot be dropped while the index uses
    // it.
    QVERIFY(exec("drop index ix_syslog_logodept"));
    QVERIFY(exec("alter table SysLog drop column LogODept"));
    QSqlDatabase conn = TfrmDM::connection();
    QCOMPARE(qySchemaMissing(conn, TqySchema::business()),
             QStringList({"DicClearData", "TStatement", "SysLog.LogODept"}));
    TfrmAppSet w;
    // Cancel returns false and adds nothing: all three items are still missing.
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnSyncSchemaClick());
    QCOMPARE(qySchemaMissing(conn, TqySchema::business()).size(), 3);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnSyncSchemaClick());
    QVERIFY2(dialogs.lastText().startsWith("数据结构同步完成，已补充："), qPrintable(dialogs.lastText()));
    QVERIFY(qySchemaMissing(conn, TqySchema::business()).isEmpty());
    // The added tables carry the template's rows; what was there stays.
    QCOMPARE(qyScalar("select count(*) from TStatement").toInt(), int(qyTemplateRows("TStatement").size()));
    QCOMPARE(qyScalar("select count(*) from DicClearData").toInt(), int(qyTemplateRows("DicClearData").size()));
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 1);
    // The restored column accepts writes.
    QVERIFY(exec("update SysLog set LogODept='销售部'"));
    // New rows get keys after the template's.
    QVERIFY(exec("insert into TStatement (SmTitle) values ('新的')"));
    // Keys continue after the template rows: a template of 5 rows gives a first new SmID of 6.
    QCOMPARE(qyScalar("select max(SmID) from TStatement").toInt(), int(qyTemplateRows("TStatement").size()) + 1);
    // Nothing more to do the second time.
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnSyncSchemaClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据结构已是最新，无需补充。"));
  }

  void schemaSyncIsAllOrNothing() {
    TqyScriptedDialogs dialogs;
    // A column is missing early in the schema; a later table cannot be made
    // because a view holds its name.
    QVERIFY(exec("drop index ix_syslog_logodept"));
    QVERIFY(exec("alter table SysLog drop column LogODept"));
    QVERIFY(exec("drop table TLabel"));
    QVERIFY(exec("create view TLabel as select 1 as x"));
    TfrmAppSet w;
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!w.btnSyncSchemaClick());
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QSqlDatabase conn = TfrmDM::connection();
    QVERIFY(qySchemaMissing(conn, TqySchema::business()).contains("SysLog.LogODept"));
    // Even after the failed sync, the other tables can still be read.
    QVERIFY(qyScalar("select count(*) from DicOperator").toInt() > 0); // still usable
  }

  void sysConfigFollowsTheTemplate() {
    TqyScriptedDialogs dialogs;
    // One template row changed, one deleted and one extra row added. After the sync the table must
    // equal the template exactly.
    QVERIFY(exec("update SysConfig set ConfigValue=true, ConfigText='改过' where ConfigCode='S01QP002'"));
    QVERIFY(exec("delete from SysConfig where ConfigCode='S02Hl003'"));
    QVERIFY(exec("insert into SysConfig (ConfigID, ConfigCode, ConfigName) values (99, 'X99', '多余')"));
    const int templateRows = int(qyTemplateRows("SysConfig").size());
    TfrmAppSet w;
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnSysConfigClick());
    // The question, one statement per row, the final message.
    QCOMPARE(dialogs.count(), templateRows + 2);
    QCOMPARE(dialogs.messages().first().caption, QStringLiteral("提示"));
    QVERIFY(dialogs.texts().at(1).startsWith("Insert into SysConfig (ConfigID,ConfigType,ConfigCode,ConfigName,"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("恭喜您，账套属性同步完成！"));
    const QString cols = "ConfigID,ConfigType,ConfigCode,ConfigName,ConfigInt,ConfigValue,ConfigText,ConfigFloat,"
                         "ConfigDate,ConfigRemark";
    // Sorts the template rows on their third field, ConfigCode, to match the ORDER BY ConfigCode
    // of rowsOf.
    QCOMPARE(rowsOf("SysConfig", cols, "ConfigCode"), [&] {
      QStringList t = templateRowsOf("SysConfig", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
      std::sort(t.begin(), t.end(),
                [](const QString &a, const QString &b) { return a.section('|', 2, 2) < b.section('|', 2, 2); });
      return t;
    }());
  }

  void sysConfigIsNeverLeftEmpty() {
    TqyScriptedDialogs dialogs;
    // Only one row may have each type: the second template row of a type fails.
    QVERIFY(exec("delete from SysConfig where ConfigCode<>'S01QP001'"));
    // With a unique index on ConfigType, the second template row of a type fails. The rows already
    // deleted must then come back, leaving the single original row.
    QVERIFY(exec("create unique index ux_test_type on SysConfig (ConfigType)"));
    TfrmAppSet w;
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!w.btnSysConfigClick());
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(rowsOf("SysConfig", "ConfigCode", "ConfigCode"), QStringList{"S01QP001"});
  }

  void referenceRowsAreAddedWhereMissing() {
    TqyScriptedDialogs dialogs;
    const int grids = qyScalar("select count(*) from DicGrid").toInt();
    const int columns = qyScalar("select count(*) from DicGrids").toInt();
    const int tips = qyScalar("select count(*) from DicTips").toInt();
    // Grid 47 is removed from both grid tables, one caption is edited, the lowest tip is deleted
    // and an own tip is added.
    QVERIFY(exec("delete from DicGrid where GridID=47"));
    QVERIFY(exec("delete from DicGrids where GridID=47"));
    QVERIFY(exec("update DicGrids set Caption='我的编号' where GridID=7 and FieldName='OperatorCode'"));
    QVERIFY(exec("delete from DicTips where TipsID=(select min(TipsID) from DicTips)"));
    QVERIFY(exec("insert into DicTips (TipsType, TipsMsg) values ('Other', '自己的提示')"));
    TfrmAppSet w;
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnDicGridClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("完成！共补充网格设置(DicGrid) 1 条。"));
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnDicGridsClick());
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnTipsClick());
    QCOMPARE(qyScalar("select count(*) from DicGrid").toInt(), grids);
    QCOMPARE(qyScalar("select count(*) from DicGrids").toInt(), columns);
    // The deleted template tip is added back and the own tip stays, hence one more than before.
    QCOMPARE(qyScalar("select count(*) from DicTips").toInt(), tips + 1);
    // What the installation changed or added itself stays.
    QCOMPARE(qyScalar("select Caption from DicGrids where GridID=7 and FieldName='OperatorCode'").toString(),
             QStringLiteral("我的编号"));
    QCOMPARE(qyScalar("select count(*) from DicTips where TipsMsg='自己的提示'").toInt(), 1);
    // Cancel adds nothing.
    QVERIFY(exec("delete from DicGrid where GridID=47"));
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnDicGridClick());
    QCOMPARE(qyScalar("select count(*) from DicGrid").toInt(), grids - 1);
  }

  void permissionTemplateSync() {
    TqyScriptedDialogs dialogs;
    const int grants = qyScalar("select count(*) from DicAuthoritys").toInt();
    // Permission rows whose ID starts with 09 are removed and one row is altered. After the sync
    // DicAuthority must equal the template in AuthorityID order.
    QVERIFY(exec("delete from DicAuthority where AuthorityID like '09%'"));
    QVERIFY(exec("update DicAuthority set AuthorityName='旧名称', Authoritied=3 where AuthorityCode='S01M01'"));
    TfrmAppSet w;
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnDicAuthorityClick());
    QCOMPARE(dialogs.messages().first().text,
             QStringLiteral("系统即将把默认的单机数据库Brevio.db中的权限同步到当前账套中，您确定要继续吗？"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("恭喜您，权限同步完成！"));
    const QString cols = "UserCode,AuthorityID,Authoritied,AuthorityCode,AuthorityName,AuthorityRemark";
    QCOMPARE(rowsOf("DicAuthority", cols, "AuthorityID"), templateRowsOf("DicAuthority", {0, 1, 2, 3, 4, 5}));
    // The sync leaves DicAuthoritys with the same number of rows.
    QCOMPARE(qyScalar("select count(*) from DicAuthoritys").toInt(), grants);
  }

  // Twins are clients with the same flag, name, legal person, phone and fax, where a null fax
  // equals an empty one. Only the rows with LS-OLD- codes are merged, and the lower code of each
  // twin group is kept, so 002 and 005 go. C-1 and C-2 are identical but not imported, and the
  // supplier 006 has another flag, so all three stay.
  void duplicatedImportedClientsBecomeOne() {
    TqyScriptedDialogs dialogs;
    struct C {
      const char *flag, *code, *name, *legal, *tel, *fax;
    };
    const C clients[] = {
        {"客户", "LS-OLD-001", "甲公司", "张三", "020-1", "020-2"},
        {"客户", "LS-OLD-002", "甲公司", "张三", "020-1", "020-2"}, // twin of 001
        {"客户", "LS-OLD-003", "甲公司", "张三", "020-1", "020-9"}, // another fax
        {"客户", "LS-OLD-004", "乙公司", "李四", "021-1", nullptr}, // no fax
        {"客户", "LS-OLD-005", "乙公司", "李四", "021-1", ""},      // empty fax: twin of 004
        {"客户", "C-1", "丙公司", "王五", "022", "022"},            // not imported
        {"客户", "C-2", "丙公司", "王五", "022", "022"},
        {"供应商", "LS-OLD-006", "甲公司", "张三", "020-1", "020-2"}, // a supplier
    };
    for (const C &c : clients)
      QVERIFY(ExecSql("insert into TClient (ClientFlag, ClientCode, ClientName, ClientLegal, ClientTel, ClientFax) "
                      "values (?,?,?,?,?,?)",
                      {QString(c.flag), QString(c.code), QString(c.name), QString(c.legal), QString(c.tel),
                       c.fax ? QVariant(QString(c.fax)) : QVariant()}));
    TfrmAppSet w;
    QVERIFY(w.btnRepairClientClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("完成！"));
    QCOMPARE(rowsOf("TClient", "ClientCode", "ClientCode"),
             QStringList({"C-1", "C-2", "LS-OLD-001", "LS-OLD-003", "LS-OLD-004", "LS-OLD-006"}));
    qyShot(&w, "appset.png");
  }
};

QTEST_MAIN(TestAppSet)
#include "tst_appset.moc"
