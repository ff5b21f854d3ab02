/*
 * Tests the free SQL helpers against a new test database per slot. It covers ExecSql and
 * RecordExists with quoted values and refused table names, the SysConfig getters and setters, and
 * grid caption lookup. It also covers the functions that fill combo boxes from dictionary tables
 * and the enabled operator list.
 */
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "qyPickLists.h"
#include "qySql.h"

#include <QComboBox>
#include <QtTest>

class TestSqlHelpers : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void execAndRecordExists() {
    // A failing statement makes ExecSql return false instead of throwing.
    QVERIFY(!ExecSql("update NoSuchTable set x=1"));
    // Values holding a quote, a hash and a percent sign check that bound values are stored as
    // given.
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)",
                    {"C'1", "O'Neil # 100%", "客户"}));
    QVERIFY(RecordExists("TClient", "ClientName", "O'Neil # 100%"));
    QVERIFY(RecordExists("TClient", "ClientCode", "C'1"));
    // RecordExists matches the whole value: the shorter "O'Neil" does not find "O'Neil # 100%".
    QVERIFY(!RecordExists("TClient", "ClientName", "O'Neil"));
    // Names come only from the program: anything else is refused, not run.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, RecordExists("TClient; drop table TClient", "ClientName", "x"));
    // A well-formed name that is not a table is refused the same way.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, RecordExists("NoSuchTable", "x", "y"));
  }

  void settings() {
    QCOMPARE(GetConfigInt("G01QP004"), 5);
    QVERIFY(SetConfigInt("G01QP004", 8));
    QCOMPARE(GetConfigInt("G01QP004"), 8);
    QVERIFY(SetConfigBool("S01QP002", true));
    QCOMPARE(GetConfigBool("S01QP002"), true);
    QVERIFY(SetConfigBool("S01QP002", false));
    QCOMPARE(GetConfigBool("S01QP002"), false);
    // The phrase mixes a quote, double quotes, a hash and a literal backslash-n, and must read
    // back unchanged.
    const QString phrase = QStringLiteral("它's \"好\" #1\\n");
    QVERIFY(SetConfigText("S02Hl003", phrase));
    QCOMPARE(GetConfigText("S02Hl003"), phrase);
    // A missing row reads empty and a write "succeeds" without adding a row.
    QCOMPARE(GetConfigText("NOPE"), QString());
    // A missing key reads as 0 for an int and false for a bool.
    QCOMPARE(GetConfigInt("NOPE"), 0);
    QCOMPARE(GetConfigBool("NOPE"), false);
    QVERIFY(SetConfigBool("NOPE", true));
    QVERIFY(SetConfigText("NOPE", "x"));
    QCOMPARE(qyScalar("select count(*) from SysConfig").toInt(), 22);
  }

  void gridCaption() {
    // Two layout rows for the same grid and field, one for 系统默认 and one for another user. The
    // lookup returns the 系统默认 caption.
    QVERIFY(ExecSql("insert into DicGrids (GridID, FieldName, Caption, GridUser, ShowID) values (?,?,?,?,?)",
                    {901, "SendCode", "单据编号", "系统默认", 1}));
    QVERIFY(ExecSql("insert into DicGrids (GridID, FieldName, Caption, GridUser, ShowID) values (?,?,?,?,?)",
                    {901, "SendCode", "我的编号", "张三", 1}));
    QCOMPARE(GetGridCaption(901, "SendCode"), QStringLiteral("单据编号"));
    QCOMPARE(GetGridCaption(901, "Nothing"), QString());
  }

  void pickLists() {
    for (const char *n : {"件", "台", "套"})
      QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values (?,?)", {"测试单位", QString::fromUtf8(n)}));
    QComboBox plain, keyed, locked;
    FillFromDictionary("测试单位", false, &plain);
    // Four items: an empty first entry followed by the three names.
    QCOMPARE(plain.count(), 4);
    QCOMPARE(plain.itemText(0), QString());
    QCOMPARE(plain.itemText(1), QStringLiteral("件"));
    // Without keys no item data is set; with keys each item carries its name as data.
    QVERIFY(!plain.itemData(1).isValid());
    FillFromDictionary("测试单位", true, &keyed);
    QCOMPARE(keyed.itemData(3).toString(), QStringLiteral("套"));
    locked.addItem("kept");
    locked.setEnabled(false);
    FillFromDictionary("测试单位", false, &locked);
    // A disabled combo box is left as it was.
    QCOMPARE(locked.count(), 1);

    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values (?,?,?,?)",
                    {"T01", "在职", "操作员", true}));
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values (?,?,?,?)",
                    {"T02", "停用", "操作员", false}));
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values (?,?,?,?)",
                    {"T03", "某角色", "角色", true}));
    QStringList ops = EnabledOperatorNames();
    // Only enabled operators of type 操作员 are listed; disabled ones and roles are left out.
    QVERIFY(ops.contains("在职"));
    QVERIFY(!ops.contains("停用"));
    QVERIFY(!ops.contains("某角色"));

    QComboBox distinct;
    FillDistinct("DicOther", "OtherType", &distinct);
    QVERIFY(distinct.findText("测试单位") >= 0);
    // FillDistinct lists the type found and adds no empty entry.
    QVERIFY(distinct.findText(QString()) < 0);
  }
};

QTEST_MAIN(TestSqlHelpers)
#include "tst_sqlhelpers.moc"
