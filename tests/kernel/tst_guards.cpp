#include "TfrmGridStyle.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyWidgetDialogs.h"
#include "qyClientNames.h"
#include "qySql.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

// Guards of the kernel: errors handed back, configured SQL checked when
// stored, typed text matched literally, names checked in every build, rows
// written only while they are as this desk read them, message boxes that
// show data as data.
class TestGuards : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() {
    QSqlDatabase::database("desk2", false).close();
    db.reset();
  }

  void execSqlHandsBackTheEnginesText() {
    QString e;
    QVERIFY(!ExecSql("update NoSuchTable set x=1", {}, &e));
    QVERIFY2(e.contains("nosuchtable", Qt::CaseInsensitive), qPrintable(e));
    QString again = "untouched";
    QVERIFY(ExecSql("update SysConfig set ConfigInt=ConfigInt where 1=0", {}, &again));
    QCOMPARE(again, QStringLiteral("untouched"));
  }

  // Any exception of an action is shown, never passed to the event loop.
  void runActionCatchesEverything() {
    TqyScriptedDialogs dlg;
    QVERIFY(!qyRunAction([] { throw std::runtime_error("内部错误 x"); }));
    QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
    QCOMPARE(dlg.lastText(), QStringLiteral("内部错误 x"));
    QVERIFY(!qyRunAction([] { throw TqyDbError("库错误", "42P01"); }));
    QCOMPARE(dlg.lastText(), QStringLiteral("库错误"));
    int ran = 0;
    auto slot = qyGuarded([&] {
      ++ran;
      throw TqyDbError("槽中的错误");
    });
    slot();
    slot(true); // a signal's arguments are ignored
    QCOMPARE(ran, 2);
    QCOMPARE(dlg.count(), 4);
  }

  void identifiersAreCheckedInEveryBuild_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "TSend" << true;
    QTest::newRow("underscore") << "_x1" << true;
    QTest::newRow("statement") << "TSend; drop table TSend" << false;
    QTest::newRow("quote") << "a'b" << false;
    QTest::newRow("dotted") << "b.SendCode" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("digit first") << "1x" << false;
  }
  void identifiersAreCheckedInEveryBuild() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    if (accepted)
      QCOMPARE(qyCheckIdentifier(name), name);
    else
      QVERIFY_THROWS_EXCEPTION(TqyDbError, qyCheckIdentifier(name));
  }

  // A literal pattern: "%" and "_" (and the escape itself) match only
  // themselves, on both engines; the partner name completion uses it.
  void typedTextIsMatchedLiterally() {
    for (const auto &[code, name] : QList<QPair<QString, QString>>{
             {"C1", "百分 100% 公司"}, {"C2", "1005 公司"}, {"C3", "A_1 公司"}, {"C4", "AB1 公司"}, {"C5", "斜杠\\公司"}})
      QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)", {code, name, "客户"}));
    auto names = [](const QString &typed) {
      QStringList r = qyClientNamesLike(typed);
      r.sort();
      return r;
    };
    QCOMPARE(names("100%"), QStringList{"百分 100% 公司"});
    QCOMPARE(names("A_"), QStringList{"A_1 公司"});
    QCOMPARE(names("\\"), QStringList{"斜杠\\公司"});
    QCOMPARE(names("a_1"), QStringList{"A_1 公司"}); // without regard to case
    QCOMPARE(names("公司").size(), 5);
    QCOMPARE(TqyDialect::containsPattern("5%_\\"), QStringLiteral("%5\\%\\_\\\\%"));
  }

  // An update states the original values of the columns it changes and a
  // delete those of the row, per type and for nulls, on both engines.
  void writesFindOnlyTheRowAsRead() {
    QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendGoods, SendPrice, SendNo) values (?,?,?,?,?)",
                    {"S-1", QDate(2026, 2, 28), "货", 12.5, QVariant()}));
    auto open = [](TqyDataSet &ds) {
      ds.setTableName("TSend");
      QVERIFY(ds.open("select * from TSend where SendCode=?", {"S-1"}));
      QCOMPARE(ds.recordCount(), 1);
    };
    QSqlDatabase d2 = db->openSecond("desk2");
    auto other = [&](const QString &sql, const QVariantList &p) {
      QSqlQuery q(d2);
      q.prepare(sql);
      for (const QVariant &v : p)
        q.addBindValue(TqyDialect::forDatabase(d2).toDb(v));
      QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    };
    // Each type, stored unchanged: the write goes through.
    {
      TqyDataSet ds;
      open(ds);
      ds.setValue("SendDate", QDate(2026, 3, 1));
      ds.setValue("SendPrice", 13.25);
      ds.setValue("SendGoods", "新货");
      ds.setValue("SendNo", "SF1");
      QString e;
      QVERIFY2(ds.applyUpdates(&e), qPrintable(e));
    }
    struct Case {
      const char *field;
      QVariant theirs, mine;
    };
    const Case cases[] = {{"SendDate", QDate(2026, 4, 1), QDate(2026, 5, 1)},
                          {"SendPrice", 99.0, 1.0},
                          {"SendGoods", "他们的", "我的"},
                          {"SendNo", QVariant(), "SF2"}}; // theirs null, read as SF1
    for (const Case &c : cases) {
      TqyDataSet ds;
      open(ds);
      other(QStringLiteral("update TSend set %1=? where SendCode='S-1'").arg(c.field), {c.theirs});
      ds.setValue(c.field, c.mine);
      QString e;
      QVERIFY2(!ds.applyUpdates(&e), c.field);
      QCOMPARE(e, TqyDataSet::conflictText());
      QCOMPARE(ds.changeCount(), 1); // still pending, nothing written
      const QVariant now = qyScalar(QStringLiteral("select %1 from TSend where SendCode='S-1'").arg(c.field));
      QVERIFY2(now.isNull() == c.theirs.isNull() && (now.isNull() || now == c.theirs), c.field);
    }
    // A null read stays a condition on null: another desk's value is a conflict.
    {
      TqyDataSet ds;
      open(ds); // SendNo is null now
      other("update TSend set SendNo='SF3' where SendCode='S-1'", {});
      ds.setValue("SendNo", "SF4");
      QVERIFY(!ds.applyUpdates());
      QCOMPARE(qyScalar("select SendNo from TSend where SendCode='S-1'").toString(), QStringLiteral("SF3"));
    }
    // A delete of a row changed since it was read leaves it.
    {
      TqyDataSet ds;
      open(ds);
      other("update TSend set SendPrice=SendPrice+1 where SendCode='S-1'", {});
      ds.deleteRecord();
      QString e;
      QVERIFY(!ds.applyUpdates(&e));
      QCOMPARE(e, TqyDataSet::conflictText());
      QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 1);
      ds.cancelUpdates();
      QVERIFY(ds.refresh());
      ds.deleteRecord();
      QVERIFY2(ds.applyUpdates(&e), qPrintable(e));
      QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 0);
    }
  }

  // A line formula is checked when it is stored, not only when it runs.
  void gridFormulaCheckedWhenStored_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("stored");
    QTest::newRow("expression") << "QuosNumber * QuosPrice" << true;
    QTest::newRow("quoted semicolon") << "QuosName || ';'" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("second statement") << "1; delete from TQuo" << false;
    QTest::newRow("line comment") << "QuosPrice -- x" << false;
    QTest::newRow("block comment") << "QuosPrice /* x */" << false;
    QTest::newRow("open quote") << "QuosName || 'x" << false;
  }
  void gridFormulaCheckedWhenStored() {
    QFETCH(QString, formula);
    QFETCH(bool, stored);
    TqyScriptedDialogs dlg;
    const int grid = 16;
    const QString before = qyScalar("select Formula from DicGrid where GridID=?", {grid}).toString();
    TfrmGridStyle frm;
    QVERIFY(frm.chooseGrid(grid));
    frm.btnEditClick();
    frm.edtFormula->setPlainText(formula);
    QCOMPARE(frm.btnSaveClick(), stored);
    const QString now = qyScalar("select Formula from DicGrid where GridID=?", {grid}).toString();
    if (stored) {
      QCOMPARE(now, formula);
    } else {
      QCOMPARE(now, before);
      QCOMPARE(dlg.last().caption, QStringLiteral("警告"));
      QVERIFY2(dlg.lastText().contains("计算公式"), qPrintable(dlg.lastText()));
    }
  }

  // The message box reads its text as plain text: markup in data is shown
  // as typed.
  void messageBoxesShowPlainText() {
    TqyWidgetDialogs real;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box)
        return;
      format = box->textFormat();
      shown = box->text();
      box->done(0);
    });
    real.message(TqyDialogs::Critical, "错误", "<b>客户</b> <img src=x>", TqyDialogs::Ok, TqyDialogs::AnswerOk);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, QStringLiteral("<b>客户</b> <img src=x>"));
  }
};

QTEST_MAIN(TestGuards)
#include "tst_guards.moc"
