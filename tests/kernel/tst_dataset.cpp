#include "TfrmDM.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "qyCellValue.h"
#include "TqyQuery.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QComboBox>
#include <QDateEdit>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

// The cached data set on the engine of this run (see TqyTestDb).
class TestDataSet : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  int count(const QString &where = QStringLiteral("1=1")) {
    return qyScalar(QStringLiteral("select count(*) from TSend where ") + where).toInt();
  }
  void addSend(TqyDataSet &ds, const QString &code, const QString &goods) {
    ds.append();
    ds.setValue("SendCode", code);
    ds.setValue("SendGoods", goods);
    ds.post();
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  // A long value loaded into a narrow box shows its start: the cursor is put
  // at 0 for line edits and editable combos alike (read-only ones included).
  void boundBoxesShowTheStartOfLongValues() {
    TqyDataSet ds;
    QVERIFY2(ds.open("select ConfigID, ConfigText from SysConfig order by ConfigID"), qPrintable(ds.lastError()));
    QVERIFY(ds.edit());
    ds.setValue("ConfigText", QString(200, QLatin1Char('x')) + "end");
    QLineEdit line;
    line.setReadOnly(true);
    QComboBox combo;
    combo.setEditable(true);
    TqyBinder binder(&ds);
    binder.bind(&line, "ConfigText");
    binder.bind(&combo, "ConfigText");
    binder.load();
    QVERIFY(line.text().endsWith("end"));
    QCOMPARE(line.cursorPosition(), 0);
    QVERIFY(combo.currentText().endsWith("end"));
    QCOMPARE(combo.lineEdit()->cursorPosition(), 0);
  }

  // A date typed into a blank bound date box is stored when the box is left
  // (or Enter pressed), in the box's own form or a few common others; text
  // that is no date leaves the field empty.
  void typedDatesEnterBlankDateBoxes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter"); // Enter, not leaving the box
    QTest::addColumn<QDate>("stored");
    QTest::newRow("as shown") << "2026-12-20" << false << QDate(2026, 12, 20);
    QTest::newRow("digits only") << "20261220" << false << QDate(2026, 12, 20);
    QTest::newRow("short month and day, Enter") << "2026-1-5" << true << QDate(2026, 1, 5);
    QTest::newRow("slashes") << "2026/1/5" << false << QDate(2026, 1, 5);
    QTest::newRow("no such day") << "20260231" << false << QDate();
  }
  void typedDatesEnterBlankDateBoxes() {
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QDate, stored);
    TqyDataSet ds;
    QVERIFY2(ds.open("select SendID, SendCode, SendDate from TSend where 1=0"), qPrintable(ds.lastError()));
    ds.append();
    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    auto *date = new QDateEdit;
    date->setDisplayFormat("yyyy-MM-dd");
    auto *code = new QLineEdit;
    lay->addWidget(date);
    lay->addWidget(code);
    TqyBinder binder(&ds);
    binder.bind(date, "SendDate");
    binder.bind(code, "SendCode");
    binder.load();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    date->setFocus();
    QVERIFY(date->hasFocus());
    QTest::keyClicks(date, typed);
    if (enter)
      QTest::keyClick(date, Qt::Key_Return);
    else
      code->setFocus();
    QCOMPARE(ds.value("SendDate").toDate(), stored);
    QCOMPARE(date->date(), stored.isValid() ? stored : TqyBinder::nullDate());
  }

  void fieldsAndTypesAreTheSameOnBothEngines() {
    TqyDataSet ds;
    QVERIFY2(ds.open("select * from SysConfig order by ConfigID"), qPrintable(ds.lastError()));
    QCOMPARE(ds.recordCount(), 22);
    // Names come back as the schema spells them, looked up without case.
    QCOMPARE(ds.fieldName(2), QStringLiteral("ConfigCode"));
    QCOMPARE(ds.fieldIndex("configcode"), 2);
    QVERIFY(ds.locate("ConfigCode", "G01QP004"));
    QCOMPARE(ds.value("ConfigInt").typeId(), int(QMetaType::Int));
    QCOMPARE(ds.value("configint").toInt(), 5);
    QVERIFY(ds.locate("ConfigCode", "S02Hl001"));
    QCOMPARE(ds.value("ConfigValue"), QVariant(true));
    QVERIFY(ds.value("ConfigDate").isNull());
  }

  void appendEditDeleteApply() {
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend order by SendID"));
    QVERIFY(ds.isEmpty());
    // Values a user may type: quotes, '#', '%', backslash, a date with a time part.
    const QString tricky = QStringLiteral("O'Neil #1 100% C:\\temp \"x\"");
    ds.append();
    ds.setValue("SendCode", "S-1");
    ds.setValue("SendGoods", tricky);
    ds.setValue("SendNumber", "");        // empty number -> null
    ds.setValue("SendPrice", "12.5");     // typed text becomes a number
    ds.setValue("SendDate", QDateTime(QDate(2024, 1, 31), QTime(15, 30)));
    QVERIFY(ds.post());
    addSend(ds, "S-2", "second");
    QCOMPARE(ds.changeCount(), 2);
    QString err;
    QVERIFY2(ds.applyUpdates(&err), qPrintable(err));
    QCOMPARE(ds.changeCount(), 0);
    // The automatic keys came back into the rows.
    QVERIFY(ds.locate("SendCode", "S-1"));
    const int id1 = ds.value("SendID").toInt();
    QVERIFY(id1 > 0);
    QVERIFY(ds.locate("SendCode", "S-2"));
    QVERIFY(ds.value("SendID").toInt() > id1);

    TqyDataSet check;
    QVERIFY(check.open("select * from TSend where SendCode=?", {"S-1"}));
    QCOMPARE(check.recordCount(), 1);
    QCOMPARE(check.text("SendGoods"), tricky);
    QVERIFY(check.value("SendNumber").isNull());
    QCOMPARE(check.value("SendPrice"), QVariant(12.5));
    QCOMPARE(check.value("SendDate"), QVariant(QDate(2024, 1, 31)));
    // Stored as a date: a between over that day finds it on both engines.
    QCOMPARE(count("SendDate between '2024-01-31' and '2024-01-31'"), 1);

    // Edit writes the changed column only; delete removes the row.
    QVERIFY(ds.locate("SendCode", "S-1"));
    ds.setValue("SendGoods", "changed");
    QVERIFY(ds.post());
    QVERIFY(ds.locate("SendCode", "S-2"));
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 1);
    QVERIFY(ds.applyUpdates(&err));
    QCOMPARE(count(), 1);
    QCOMPARE(qyScalar("select SendGoods from TSend where SendID=?", {id1}).toString(), QStringLiteral("changed"));
  }

  void failedApplyWritesNothingAndKeepsChanges() {
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend"));
    addSend(ds, "DUP", "a");
    addSend(ds, "OK-1", "b");
    addSend(ds, "DUP", "c"); // the unique code index refuses this one
    QString err;
    QVERIFY(!ds.applyUpdates(&err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(count(), 0);
    QCOMPARE(ds.changeCount(), 3);
    // Mend the input and apply again: all three rows arrive.
    QVERIFY(ds.locate("SendGoods", "c"));
    ds.setValue("SendCode", "DUP-2");
    QVERIFY(ds.applyUpdates(&err));
    QCOMPARE(count(), 3);
  }

  void conflictWhenAnotherDeskRemovedTheRow() {
    QVERIFY(ExecSqlHelper("insert into TSend (SendCode, SendGoods) values ('C-1','x')"));
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend"));
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(other.isOpen());
    QVERIFY(QSqlQuery(other).exec("delete from TSend where SendCode='C-1'"));
    ds.setValue("SendGoods", "mine");
    QString err;
    QVERIFY(!ds.applyUpdates(&err));
    QCOMPARE(err, TqyDataSet::conflictText());
    QCOMPARE(ds.changeCount(), 1);
    QCOMPARE(ds.text("SendGoods"), QStringLiteral("mine"));
  }

  // A nested transaction is a savepoint: its rollback undoes its own part
  // (in the database and in the data sets that applied inside it) and the
  // outer transaction goes on and stores the rest.
  void savepointRollbackUndoesOnlyTheInnerPart() {
    TqyDataSet a, b;
    for (TqyDataSet *ds : {&a, &b}) {
      ds->setTableName("TSend");
      QVERIFY(ds->open("select * from TSend where 1=0"));
    }
    {
      TqyTransaction outer;
      QVERIFY(outer.begin());
      addSend(a, "N-1", "outer");
      a.applyOrThrow();
      QVERIFY(!a.value("SendID").isNull());
      {
        TqyTransaction inner;
        QVERIFY(inner.begin());
        QVERIFY(inner.isNested());
        QCOMPARE(TqyTransaction::depth(TfrmDM::connection()), 2);
        addSend(b, "N-2", "inner");
        b.applyOrThrow();
        QVERIFY(!b.value("SendID").isNull());
        QCOMPARE(b.changeCount(), 0);
      } // ends without commit: back to the savepoint
      QCOMPARE(b.changeCount(), 1);
      QVERIFY(b.value("SendID").isNull());
      QCOMPARE(a.changeCount(), 0);
      QVERIFY(outer.commit());
    }
    QCOMPARE(count(), 1);
    QCOMPARE(count("SendCode='N-1'"), 1);
    QVERIFY(!TqyTransaction::inTransaction(TfrmDM::connection()));
    // The undone apply is written on the next try, once.
    QVERIFY(b.applyUpdates());
    QCOMPARE(count("SendCode='N-2'"), 1);
    QCOMPARE(b.changeCount(), 0);
  }

  // An apply inside a save whose later step fails: nothing written, and the
  // data set exactly as before the save (pending row, no key, the edit open
  // again with the typed values), on both engines; saving again stores one row.
  void rolledBackSaveLeavesTheDataSetAsBefore() {
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend where 1=0"));
    ds.append();
    ds.setValue("SendCode", "R-1");
    ds.setValue("SendGoods", "typed");
    QCOMPARE(ds.state(), TqyDataSet::Insert);
    {
      TqyTransaction tx;
      QVERIFY(tx.begin());
      ds.applyOrThrow();
      QCOMPARE(ds.changeCount(), 0);
      QVERIFY(ds.value("SendID").toInt() > 0);
      // A later step of the save fails: the error carries the engine's code.
      TqyQuery q;
      QVERIFY(!q.exec("insert into TSend (SendCode) values ('R-1')"));
      QVERIFY2(q.dialect().isUniqueViolation(q.lastErrorCode()), qPrintable(q.lastErrorCode()));
      tx.rollback();
    }
    QCOMPARE(count(), 0);
    QCOMPARE(ds.state(), TqyDataSet::Insert);
    QCOMPARE(ds.changeCount(), 1);
    QCOMPARE(ds.text("SendGoods"), QStringLiteral("typed"));
    QVERIFY(ds.value("SendID").isNull());
    QVERIFY(ds.applyUpdates());
    QCOMPARE(count(), 1);
    QCOMPARE(ds.changeCount(), 0);
    // The key in the row is the stored one (SQLite must not hand the
    // rolled-back key to another row and leave this one pointing at it).
    QCOMPARE(qyScalar("select SendCode from TSend where SendID=?", {ds.value("SendID")}).toString(),
             QStringLiteral("R-1"));
  }

  // Errors are told apart by the engine's code, never by their text.
  void errorCodesTellDuplicatesApart_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("unique code") << "insert into TSend (SendCode) values ('D-1')" << true;
    QTest::newRow("primary key") << "insert into TSend (SendID, SendCode) values (%1, 'D-2')" << true;
    QTest::newRow("no such table") << "insert into TNoSuchTable values (1)" << false;
    QTest::newRow("syntax") << "insert into TSend values (" << false;
    QTest::newRow("type") << "insert into TSend (SendID) values ('not a number')" << false;
  }
  void errorCodesTellDuplicatesApart() {
    QFETCH(QString, sql);
    QFETCH(bool, duplicate);
    TqyQuery q;
    q.execOrThrow("insert into TSend (SendCode) values ('D-1')");
    const int id = qyScalar("select SendID from TSend where SendCode='D-1'").toInt();
    try {
      q.execOrThrow(sql.contains("%1") ? sql.arg(id) : sql);
      QFAIL("the statement went through");
    } catch (const TqyDbError &e) {
      QVERIFY(!e.code().isEmpty());
      QCOMPARE(q.dialect().isUniqueViolation(e.code()), duplicate);
    }
  }

  void cancelAndCancelUpdates() {
    QVERIFY(ExecSqlHelper("insert into TSend (SendCode, SendGoods) values ('K-1','keep')"));
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend"));
    ds.append();
    ds.setValue("SendCode", "X");
    ds.cancel();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.state(), TqyDataSet::Browse);
    ds.setValue("SendGoods", "edited");
    ds.post();
    addSend(ds, "K-2", "new");
    QVERIFY(ds.first());
    ds.deleteRecord();
    QCOMPARE(ds.recordCount(), 1);
    ds.cancelUpdates();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text("SendGoods"), QStringLiteral("keep"));
    QCOMPARE(ds.changeCount(), 0);
  }

  void localFilterSortSumAndRefresh() {
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend"));
    const QList<QPair<QString, double>> rows{{"B", 2.5}, {"A", 10}, {"C", 1}, {"A2", 4}};
    for (const auto &r : rows) {
      ds.append();
      ds.setValue("SendCode", r.first);
      ds.setValue("SendPrice", r.second);
      ds.post();
    }
    QVERIFY(ds.applyUpdates());
    QCOMPARE(ds.sum("SendPrice"), 17.5);
    ds.setSort({{"SendPrice", true}});
    QCOMPARE(ds.value(0, "SendCode").toString(), QStringLiteral("A"));
    QCOMPARE(ds.value(3, "SendCode").toString(), QStringLiteral("C"));
    ds.setFilter([](const TqyDataSet &d, int src) {
      return d.sourceValue(src, d.fieldIndex("SendCode")).toString().startsWith('A');
    });
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.sum("SendPrice"), 14.0);
    ds.clearFilter();
    QCOMPARE(ds.recordCount(), 4);
    // Refresh finds the same record by its key.
    QVERIFY(ds.locate("SendCode", "C"));
    QVERIFY(ExecSqlHelper("insert into TSend (SendCode, SendPrice) values ('D', 100)"));
    QVERIFY(ds.refresh());
    QCOMPARE(ds.recordCount(), 5);
    QCOMPARE(ds.text("SendCode"), QStringLiteral("C"));
  }

  // Cells as grids and bound widgets write and show them.
  void cellValuesWriteAndShow() {
    TqyDataSet ds;
    ds.setTableName("TSend");
    QVERIFY(ds.open("select SendID, SendCode, SendDate from TSend"));
    addSend(ds, "M-1", "x");
    addSend(ds, "M-2", "y");
    // Writing a cell moves to its row.
    QVERIFY(qyWriteCell(&ds, 0, 2, QDate(2024, 2, 29), Qt::EditRole));
    QCOMPARE(ds.recNo(), 0);
    QCOMPARE(qyDisplayText(ds.value(0, 2)), QStringLiteral("2024-02-29"));
    // Only an edit or a check box writes.
    QVERIFY(!qyWriteCell(&ds, 1, 1, QStringLiteral("Z"), Qt::DisplayRole));
    QCOMPARE(ds.value(1, 1).toString(), QStringLiteral("M-2"));
    QVERIFY(ds.applyUpdates());
    QCOMPARE(count("SendDate='2024-02-29'"), 1);

    QCOMPARE(qyDisplayText(QVariant()), QString());
    QCOMPARE(qyDisplayText(QVariant(true)), QString());
    QCOMPARE(qyDisplayText(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), QStringLiteral("2024-03-01"));
    QCOMPARE(qyDisplayText(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9))), QStringLiteral("2024-03-01 08:05:09"));
    QCOMPARE(qyDisplayText(QVariant(0.1 + 0.2)), QStringLiteral("0.30000000000000004"));
    QCOMPARE(qyDisplayText(QByteArray("\x01\x02")), QStringLiteral("(二进制数据)"));
  }

  void badStatementReportsError() {
    TqyDataSet ds;
    QVERIFY(!ds.open("select * from NoSuchTable"));
    QVERIFY(!ds.lastError().isEmpty());
    QVERIFY(!ds.isActive());
    QVERIFY_THROWS_EXCEPTION(TqyDbError, ds.openOrThrow("select nothing from"));
  }

private:
  static bool ExecSqlHelper(const QString &sql) {
    TqyQuery q;
    return q.exec(sql);
  }
};

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
