#include "TfrmSqlMng.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The SQL console: typed statements run once, in a transaction of their
// own; the table and field lists; the reference statements.
class TestSqlMng : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  static void addGoods() {
    for (int i = 1; i <= 3; ++i)
      QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsQDPrice) values (?,?,?)",
                      {QString("G%1").arg(i), QString("商品%1").arg(i), 10.0 * i}));
  }
  static double priceSum() { return qyScalar("select sum(GoodsQDPrice) from TGoods").toDouble(); }
  static bool run(TfrmSqlMng &w, const QString &sql) {
    w.memSql->setPlainText(sql);
    return w.btnRunClick();
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void runningStatements() {
    addGoods();
    TqyScriptedDialogs dialogs;
    TfrmSqlMng w;
    w.FormShow();
    QCOMPARE(w.windowTitle(), QStringLiteral("数据库后台"));

    // A select shows its rows.
    QVERIFY(run(w, "select GoodsCode, GoodsName, GoodsQDPrice from TGoods order by GoodsCode"));
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(w.cdsResult->recordCount(), 3);
    QCOMPARE(w.cdsResult->fieldNames(), QStringList({"GoodsCode", "GoodsName", "GoodsQDPrice"}));
    QCOMPARE(w.dbgResult->cellText(2, w.dbgResult->columnOfField("GoodsName")), QStringLiteral("商品3"));
    QCOMPARE(w.lblResult->text(), QStringLiteral("查询结果共 3 行。"));

    // An update runs once and reports the rows it changed.
    QVERIFY(run(w, "update TGoods set GoodsQDPrice = GoodsQDPrice + 1 where GoodsCode like 'G%'"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("语句已执行，共影响 3 行记录。"));
    QCOMPARE(priceSum(), 63.0);
    QVERIFY(!w.cdsResult->isActive());
    QVERIFY(run(w, "insert into DicOther (OtherType, OtherName) values ('控制台', '一次')"));
    QCOMPARE(qyScalar("select count(*) from DicOther where OtherType='控制台'").toInt(), 1);

    // A bad statement: the engine's text, nothing changed, the connection
    // answers the next statement.
    dialogs.clear();
    QVERIFY(!run(w, "update TGoods set GoodsQDPrice = 0 where NoSuchColumn = 1"));
    QCOMPARE(dialogs.count(), 1);
    QVERIFY(dialogs.lastText().startsWith("当前语句(Update/Inser into)无需返回结果或语句执行有误，请自行核实。\n\n"));
    QVERIFY(dialogs.lastText().contains("NoSuchColumn", Qt::CaseInsensitive));
    QVERIFY(!run(w, "selec * from TGoods"));
    QCOMPARE(priceSum(), 63.0);
    QVERIFY(run(w, "select count(*) as n from TGoods"));
    QCOMPARE(w.cdsResult->value(0, 0).toInt(), 3);

    // Two statements where the second fails change nothing (the server runs
    // both in one go; the local engine refuses the pair).
    QVERIFY(!run(w, "update TGoods set GoodsQDPrice = 0; update TGoods set NoSuchColumn = 1"));
    QCOMPARE(priceSum(), 63.0);

    // The program keeps the transactions: typed begin/commit are refused.
    dialogs.clear();
    QVERIFY(!run(w, "  BEGIN"));
    QVERIFY(dialogs.lastText().contains("事务控制语句"));
    QVERIFY(run(w, "select 1 as one"));
    qyShot(&w, "sqlmng.png");
  }

  void tablesFieldsAndKeywords() {
    TqyScriptedDialogs dialogs;
    // A grid layout whose table name exists only for layouts.
    QVERIFY(ExecSql(
        "insert into DicGrid (GridID, ShowText, FormName, TableName) values (990, '虚拟', 'TfrmX', 'NoTable')"));
    TfrmSqlMng w;
    w.FormShow();
    QCOMPARE(dialogs.count(), 0);
    // Every table of the schema is listed once.
    QVERIFY(w.cdsTables->locate("TableName", "TStatement"));
    QVERIFY(w.cdsTables->locate("TableName", "TSend"));
    QCOMPARE(w.cdsTables->text("ShowText"), qyScalar("select ShowText from DicGrid where GridID=6").toString());
    QStringList fields;
    for (int r = 0; r < w.cdsFields->recordCount(); ++r)
      fields << w.cdsFields->value(r, "FieldName").toString();
    QCOMPARE(fields.first(), QStringLiteral("SendID"));
    QVERIFY(fields.contains("SendMaker"));
    QVERIFY(w.cdsTables->locate("TableName", "NoTable"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("当前表为虚拟表名，并不存在，所以无法加载字段名。"));
    QCOMPARE(w.cdsFields->recordCount(), 0);

    // Double-clicks and keywords insert at the cursor, replacing a selection.
    QVERIFY(w.cdsTables->locate("TableName", "TGoods"));
    w.insertText("Select ");
    w.cdsFields->locate("FieldName", "GoodsName");
    w.dbgFieldsDblClick();
    w.memSql->insertPlainText("XX");
    QTextCursor c = w.memSql->textCursor();
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    w.memSql->setTextCursor(c);
    for (QPushButton *b : w.keywordButtons)
      if (b->text() == "*")
        b->click();
    for (QPushButton *b : w.keywordButtons)
      if (b->text() == "From")
        b->click();
    w.dbgTablesDblClick();
    QCOMPARE(w.memSql->toPlainText(), QStringLiteral("Select GoodsName,* From TGoods"));
    QCOMPARE(w.keywordButtons.size(), 31);
    for (QPushButton *b : w.keywordButtons)
      if (b->text() == "Update")
        b->click();
    QVERIFY(w.memSql->toPlainText().endsWith("TGoodsUpDate "));
    w.btnClearClick();
    QVERIFY(w.memSql->toPlainText().isEmpty());
  }

  void referenceStatements() {
    TqyScriptedDialogs dialogs;
    TfrmSqlMng w;
    w.FormShow();
    const int stored = qyScalar("select count(*) from TStatement").toInt();
    QVERIFY(stored > 0);
    QCOMPARE(w.cdsStatement->recordCount(), stored);
    // Browse state.
    QVERIFY(w.btnNew->isEnabled() && w.btnEdit->isEnabled() && w.btnCopy->isEnabled());
    QVERIFY(!w.btnDelete->isEnabled() && !w.btnSave->isEnabled());
    QVERIFY(w.memContent->isReadOnly());
    // Its content replaces the statement being edited.
    w.memSql->setPlainText("old");
    w.memContentDblClick();
    QCOMPARE(w.memSql->toPlainText(), w.cdsStatement->text("SmContent"));

    // 复制 then 保存: a second statement with the same content and a new number.
    const QVariant firstID = w.cdsStatement->value("SmID");
    const QString content = w.cdsStatement->text("SmContent");
    w.btnCopyClick();
    QVERIFY(w.isEditState());
    QVERIFY(!w.btnCopy->isEnabled() && w.btnSave->isEnabled() && w.btnDelete->isEnabled());
    QCOMPARE(w.memContent->toPlainText(), content);
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select count(*) from TStatement where SmContent=?", {content}).toInt(), 2);
    QVERIFY(w.cdsStatement->value("SmID").toInt() > firstID.toInt());
    const QVariant copyID = w.cdsStatement->value("SmID");

    // Delete asks; Cancel keeps it.
    w.btnEditClick();
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnDeleteClick());
    QCOMPARE(dialogs.lastText(), QStringLiteral("您确定要删除当前的查询语句示例吗？"));
    QCOMPARE(qyScalar("select count(*) from TStatement where SmID=?", {copyID}).toInt(), 1);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnDeleteClick());
    QCOMPARE(qyScalar("select count(*) from TStatement where SmID=?", {copyID}).toInt(), 0);
    QVERIFY(!w.isEditState());

    // 新建 with a title typed.
    w.btnNewClick();
    w.edtTitle->setText("我的语句");
    Q_EMIT w.edtTitle->textEdited("我的语句");
    w.memContent->setPlainText("select 1");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select SmContent from TStatement where SmTitle='我的语句'").toString(),
             QStringLiteral("select 1"));
  }
};

QTEST_MAIN(TestSqlMng)
#include "tst_sqlmng.moc"
