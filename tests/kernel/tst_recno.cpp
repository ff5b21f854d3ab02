/*
 * Checks code numbering by rule and the goods code generator against a test database made anew for
 * each test function and each data row, so every case starts from the seeded DicBill rules and
 * empty tables. The helpers rewrite one rule row or store raw codes into TSend, TQuo or TGoods.
 * Each test then fixes ADate, which sets the date part of the code, and compares the code it gets
 * back. The cases cover numbering by table name and by rule ID, the highest number kept in
 * SysRecNo and its agreement with a full read, refused rules and names, and the static helpers.
 */
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqySchema.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QtTest>

// Numbering by rule (DicBill) and the goods code generator, on the engine of
// this run.
class TestRecNo : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // The column that picks the rule is spliced in as text, and every value is bound in the order of
  // the placeholders. A failing QVERIFY here returns only from this helper, so the calling test
  // goes on.
  void setRule(const QString &where, const QVariant &key, const QString &p1, const QString &p2, int style, int len) {
    QVERIFY(ExecSql(QStringLiteral("update DicBill set BillPrefix1=?, BillPrefix2=?, BillDateLenght=?, BillNumLenght=? "
                                   "where %1=?")
                        .arg(where),
                    {p1, p2, style, len, key}));
  }
  // Each code goes in as its own row, and a failed insert names the code in its message.
  void storeSends(const QStringList &codes) {
    for (const QString &c : codes)
      QVERIFY2(ExecSql("insert into TSend (SendCode, SendGoods) values (?, ?)", {c, "x"}), qPrintable(c));
  }
  // Every row gets the quotation flag whatever its prefix, so rule 3 finding its HT codes shows
  // that rules tell codes apart by second prefix, not by flag.
  void storeQuos(const QStringList &codes) {
    for (const QString &c : codes)
      QVERIFY2(ExecSql("insert into TQuo (QuoACode, QuoFlag) values (?, ?)", {c, "报价单"}), qPrintable(c));
  }
  void storeGoods(const QStringList &codes) {
    for (const QString &c : codes)
      QVERIFY2(ExecSql("insert into TGoods (GoodsCode, GoodsName) values (?, ?)", {c, "g"}), qPrintable(c));
  }

private Q_SLOTS:
  // QtTest runs this before every test function and every data row, so stored codes never leak
  // from one case into the next.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  // --- by table ---------------------------------------------------------------
  void byTable_data() {
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("len");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    const QStringList none;
    // ADate is 2024-01-31: style 2 writes yyyymmdd, and length 4 pads the number 1 to 0001.
    QTest::newRow("first code of the day") << "BJ" << "" << 2 << 4 << none << "BJ-20240131-0001";
    // Only the last part counts: the highest stored is 41, so the new code is 42 under the new
    // date.
    QTest::newRow("continues after the day before")
        << "BJ" << "" << 2 << 4 << QStringList{"BJ-20240130-0040", "BJ-20240130-0041"} << "BJ-20240131-0042";
    QTest::newRow("never restarts over months and years")
        << "BJ" << "" << 6 << 4 << QStringList{"BJ-202312-0007", "BJ-202311-0003"} << "BJ-202401-0008";
    // Highest of 50 and 2 is 50, giving 51 even though 0002 was stored last.
    QTest::newRow("highest wins, not the last stored")
        << "BJ" << "" << 2 << 4 << QStringList{"BJ-20240130-0050", "BJ-20240131-0002"} << "BJ-20240131-0051";
    QTest::newRow("both prefixes, no date") << "A" << "B" << 0 << 3 << none << "A-B-001";
    QTest::newRow("only the second prefix") << "" << "JS" << 4 << 4 << none << "JS-240131-0001";
    // The dash after the prefix stays even when the prefix is empty.
    QTest::newRow("empty prefix keeps the leading dash") << "" << "" << 2 << 4 << none << "-20240131-0001";
    QTest::newRow("empty prefix, no date") << "" << "" << 0 << 2 << QStringList{"-07"} << "-08";
    // lastPart takes the text after the final dash, so dashes inside the date do no harm: 0005
    // gives 0006.
    QTest::newRow("dashes inside the date") << "BJ" << "" << 1 << 4 << QStringList{"BJ-2024-01-30-0005"}
                                            << "BJ-2024-01-31-0006";
    // 9999 + 1 = 10000 needs five digits; the padding to four never truncates it.
    QTest::newRow("zero fill never cuts") << "BJ" << "" << 2 << 4 << QStringList{"BJ-20240130-9999"}
                                          << "BJ-20240131-10000";
    QTest::newRow("no fill") << "BJ" << "" << 0 << 0 << QStringList{"BJ-0041"} << "BJ-42";
    // By table, every code of the table counts whatever its prefix: 17 and 9 give a highest of 17,
    // so the new code ends 0018.
    QTest::newRow("codes without a dash count whole")
        << "S" << "" << 0 << 4 << QStringList{"17", "0009"} << "S-0018";
    QTest::newRow("empty code is no code") << "S" << "" << 0 << 3 << QStringList{"", "S-004"} << "S-005";
  }
  // Each row rewrites the seeded TSend rule, which is found by BillTableName, then asks for a code
  // by table name.
  void byTable() {
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(int, style);
    QFETCH(int, len);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    setRule("BillTableName", "TSend", p1, p2, style, len);
    storeSends(stored);
    TqyRecNo recNo;
    // Only the date of ADate reaches the code; the time of day is dropped.
    recNo.ADate = QDateTime(QDate(2024, 1, 31), QTime(15, 45));
    QCOMPARE(recNo.GetNewBillCode("TSend"), expected);
    // The rule's columns are the object's properties afterwards.
    QCOMPARE(recNo.Prefix1, p1);
    QCOMPARE(recNo.Prefix2, p2);
    QCOMPARE(recNo.DateLenght, style);
    QCOMPARE(recNo.NumLenght, len);
    QCOMPARE(recNo.TableName, QStringLiteral("TSend"));
    // The code column and the caption come from the seeded rule row, which setRule leaves
    // unchanged.
    QCOMPARE(recNo.RecNoField, QStringLiteral("SendCode"));
    QCOMPARE(recNo.BillCaption, QStringLiteral("货物寄送"));
  }

  void dateStyles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0 none") << 0 << "BJ-001";
    QTest::newRow("1 yyyy-mm-dd") << 1 << "BJ-2024-02-05-001";
    QTest::newRow("2 yyyymmdd") << 2 << "BJ-20240205-001";
    QTest::newRow("3 yy-mm-dd") << 3 << "BJ-24-02-05-001";
    QTest::newRow("4 yymmdd") << 4 << "BJ-240205-001";
    QTest::newRow("5 yyyy-mm") << 5 << "BJ-2024-02-001";
    QTest::newRow("6 yyyymm") << 6 << "BJ-202402-001";
    QTest::newRow("7 yy-mm") << 7 << "BJ-24-02-001";
    QTest::newRow("8 yymm") << 8 << "BJ-2402-001";
    // Styles outside 0–8 give no date part rather than an error.
    QTest::newRow("9 unknown: none") << 9 << "BJ-001";
    QTest::newRow("-1 unknown: none") << -1 << "BJ-001";
  }
  void dateStyles() {
    QFETCH(int, style);
    QFETCH(QString, expected);
    // Only the second prefix is set, so the code starts with BJ and has no leading dash, unlike
    // the empty-prefix case in byTable.
    setRule("BillID", 2, "", "BJ", style, 3);
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 2, 5), QTime(8, 0));
    QCOMPARE(recNo.GetNewBillCodeByID(2), expected);
  }

  // A code whose last part is not a whole number stops the numbering by table,
  // with the code named, and counts as 0 by number.
  void nonNumericLastPart_data() {
    QTest::addColumn<QString>("bad");
    QTest::newRow("letters") << "BJ-20240130-00A1";
    QTest::newRow("ends with a dash") << "BJ-20240130-";
    QTest::newRow("typed by hand") << "BJ-手工";
    QTest::newRow("sign") << "BJ-+12";
    // Twenty digits exceed what wholeNumber accepts, which is at most 999999999999999999.
    QTest::newRow("too large") << "BJ-99999999999999999999";
  }
  // The same bad code is tried both ways on one object: by table it throws, by number it is read
  // as 0.
  void nonNumericLastPart() {
    QFETCH(QString, bad);
    setRule("BillTableName", "TSend", "BJ", "", 2, 4);
    storeSends({"BJ-20240130-0003", bad});
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    try {
      recNo.GetNewBillCode("TSend");
      QFAIL("numbering went on over a code that is not a number");
    } catch (const TqyDbError &e) {
      QVERIFY2(e.text().contains(bad), qPrintable(e.text()));
    }
    // By number the same code counts as 0.
    QVERIFY(ExecSql("delete from TSend"));
    setRule("BillID", 2, "", "BJ", 2, 4);
    storeQuos({"BJ-20240130-0003", bad});
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0004"));
  }

  // Quotations and contracts share TQuo: each rule counts its own codes only.
  void byIdSeparatesBySecondPrefix() {
    // Rule 2's seeded second prefix is BJ and rule 3's is HT; the XX code belongs to neither and
    // its 100 is not counted.
    storeQuos({"BJ-20240101-0001", "BJ-20240102-0005", "HT-20240101-0001", "HT-20240103-0009", "XX-20240101-0100"});
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    // The BJ codes hold 1 and 5, giving 6; the HT codes hold 1 and 9, giving 10. Their old dates
    // play no part.
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0006"));
    QCOMPARE(recNo.BillCaption, QStringLiteral("报价单"));
    QCOMPARE(recNo.GetNewBillCodeByID(3), QStringLiteral("HT-20240131-0010"));
    QCOMPARE(recNo.BillCaption, QStringLiteral("合同"));
    // A second prefix is matched as written: its % and _ are no wildcards.
    setRule("BillID", 2, "", "B_", 0, 4);
    // BX-0200 would match B_ if the underscore were a LIKE wildcard; since it is ignored, 7 gives
    // 8.
    storeQuos({"BX-0200", "B_-0007"});
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("B_-0008"));
    // An empty second prefix reads every code.
    setRule("BillID", 2, "Q", "", 0, 4);
    // With no second prefix every TQuo code counts: the highest is BX-0200, so the first prefix Q
    // gets 0201.
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("Q-0201"));
  }

  // The highest number is kept per numbering; each next code must still be
  // the one a full read of the codes gives, whatever happened to the rows
  // in between (by this program or by plain statements).
  void keptNumberEqualsFullRead_data() {
    QTest::addColumn<QString>("change"); // statement run between two codes
    QTest::addColumn<QString>("expected");
    // Rows added behind the kept number's back are still seen: 40 beats 12, giving 41.
    QTest::newRow("rows added by a plain statement")
        << "insert into TSend (SendCode) values ('JS-20200101-0040'), ('JS-20200101-0007')" << "JS-20240131-0041";
    // Once the row holding 12 is gone, the next highest is 9, so the code ends 0010.
    QTest::newRow("the row holding the highest removed") << "delete from TSend where SendCode='JS-20230101-0012'"
                                                          << "JS-20240131-0010";
    QTest::newRow("the row holding the highest renumbered lower")
        << "update TSend set SendCode='JS-20230101-0003' where SendCode='JS-20230101-0012'" << "JS-20240131-0010";
    QTest::newRow("another row removed") << "delete from TSend where SendCode='JS-20230101-0005'" << "JS-20240131-0013";
    QTest::newRow("every row removed") << "delete from TSend" << "JS-20240131-0001";
    // Asking again without storing gives the same 13, because getting a code stores nothing in
    // TSend.
    QTest::newRow("nothing changed") << "" << "JS-20240131-0013";
  }
  void keptNumberEqualsFullRead() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // The empty code is skipped, so the highest is 12 and the first code ends 0013.
    storeSends({"JS-20230101-0005", "JS-20230101-0012", "JS-20230101-0009", ""});
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 1, 31), QTime(15, 45));
    QCOMPARE(recNo.GetNewBillCode("TSend"), QStringLiteral("JS-20240131-0013"));
    // Kept: the number, a row that holds it, the highest key read.
    TqyQuery k;
    // The kept row's key is the table and the code column in lower case, joined by a dot.
    k.execOrThrow("select RecNoHigh, RecNoHighKey, RecNoMark from SysRecNo where RecNoKey='tsend.sendcode'");
    QVERIFY(k.next());
    QCOMPARE(k.value(0).toString(), QStringLiteral("12"));
    QCOMPARE(k.value(1), qyScalar("select SendID from TSend where SendCode='JS-20230101-0012'"));
    QCOMPARE(k.value(2).toInt(), qyScalar("select max(SendID) from TSend").toInt());
    if (!change.isEmpty())
      QVERIFY(ExecSql(change));
    QCOMPARE(recNo.GetNewBillCode("TSend"), expected);
    // A fresh object gets the same code, so the kept number lives in the database, not in the
    // TqyRecNo.
    TqyRecNo other; // another window numbering the same table
    other.ADate = recNo.ADate;
    QCOMPARE(other.GetNewBillCode("TSend"), expected);
    // A code that is not a number among the new rows still stops the numbering.
    storeSends({"JS-手工"});
    // The hand-typed code sits above the kept mark, so it is still read and still throws.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, recNo.GetNewBillCode("TSend"));
  }

  // By number, each second prefix keeps its own highest number; a database
  // without SysRecNo (made before it existed) still numbers by full reads;
  // the kept number goes with the save's transaction.
  void keptNumberPerPrefixAndTransaction() {
    // By number the kept key adds "|" and the second prefix, so BJ and HT each keep their own
    // highest, as the count of 2 confirms.
    storeQuos({"BJ-20240101-0004", "HT-20240101-0020"});
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0005"));
    QCOMPARE(recNo.GetNewBillCodeByID(3), QStringLiteral("HT-20240131-0021"));
    storeQuos({"BJ-20240102-0030", "HT-20240102-0002"});
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0031"));
    // The new HT code 0002 is below the kept 20, so HT stays at 21.
    QCOMPARE(recNo.GetNewBillCodeByID(3), QStringLiteral("HT-20240131-0021"));
    QCOMPARE(qyScalar("select count(*) from SysRecNo where RecNoKey like 'tquo.quoacode|%'").toInt(), 2);

    {
      TqyTransaction tx;
      QVERIFY(tx.begin());
      storeQuos({"BJ-20240103-0050"});
      // Inside the transaction the new row's 50 is kept as the highest; the rollback removes both
      // that row and the kept value, so the value goes back to 30 and the next code ends 0031.
      QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0051"));
      QCOMPARE(qyScalar("select RecNoHigh from SysRecNo where RecNoKey='tquo.quoacode|BJ'").toString(), "50");
      tx.rollback();
    }
    QCOMPARE(qyScalar("select RecNoHigh from SysRecNo where RecNoKey='tquo.quoacode|BJ'").toString(), "30");
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0031"));

    // Without SysRecNo the code still comes from a full read: 60 gives 61.
    QVERIFY(ExecSql("drop table SysRecNo"));
    storeQuos({"BJ-20240104-0060"});
    QCOMPARE(recNo.GetNewBillCodeByID(2), QStringLiteral("BJ-20240131-0061"));
  }

  // Every rule the modules use comes with the database and numbers its table.
  void seededRules_data() {
    QTest::addColumn<QVariant>("key");
    // Table names pick a rule by GetNewBillCode; the integer rows pick one by ID.
    for (const char *t : {"TSend", "TPrivateCar", "TLeave", "TTravel", "TSample"})
      QTest::newRow(t) << QVariant(QString::fromLatin1(t));
    for (int id : {2, 3, 5, 6, 7, 8, 11, 13, 14, 15})
      QTest::newRow(qPrintable(QString::number(id))) << QVariant(id);
  }
  void seededRules() {
    QFETCH(QVariant, key);
    TqyRecNo recNo;
    recNo.ADate = QDateTime(QDate(2024, 3, 9), QTime(0, 0));
    const QString code = key.typeId() == QMetaType::Int ? recNo.GetNewBillCodeByID(key.toInt())
                                                        : recNo.GetNewBillCode(key.toString());
    const TqyTable *t = TqySchema::business().table(recNo.TableName);
    QVERIFY2(t, qPrintable(recNo.TableName));
    QVERIFY2(t->column(recNo.RecNoField), qPrintable(recNo.RecNoField));
    QVERIFY(!recNo.BillCaption.isEmpty());
    // Only the ending is checked: the empty seeded table gives 0001, in yyyymmdd under the seeded
    // rules; the prefixes may differ per rule.
    QVERIFY2(code.endsWith(QStringLiteral("-20240309-0001")), qPrintable(code));
    // The code column refuses a second row with the same code.
    QVERIFY(ExecSql(QStringLiteral("insert into %1 (%2) values (?)").arg(t->name, recNo.RecNoField), {code}));
    // The same code inserted twice must fail, so the code column has to be unique.
    QVERIFY(!ExecSql(QStringLiteral("insert into %1 (%2) values (?)").arg(t->name, recNo.RecNoField), {code}));
    // The inserted row makes the next code 0002.
    const QString next = key.typeId() == QMetaType::Int ? recNo.GetNewBillCodeByID(key.toInt())
                                                        : recNo.GetNewBillCode(key.toString());
    QVERIFY2(next.endsWith(QStringLiteral("-20240309-0002")), qPrintable(next));
  }

  void quotationAndContractCaptions() {
    QCOMPARE(qyScalar("select BillCaption from DicBill where BillID=2").toString(), QStringLiteral("报价单"));
    QCOMPARE(qyScalar("select BillCaption from DicBill where BillID=3").toString(), QStringLiteral("合同"));
    const QString bj = qyScalar("select BillPrefix2 from DicBill where BillID=2").toString();
    const QString ht = qyScalar("select BillPrefix2 from DicBill where BillID=3").toString();
    QVERIFY(!bj.isEmpty() && !ht.isEmpty());
    // Neither prefix may contain the other, whatever the case, because both rules number the codes
    // in TQuo by their own second prefix.
    QVERIFY(!bj.contains(ht, Qt::CaseInsensitive) && !ht.contains(bj, Qt::CaseInsensitive));
  }

  // Rules that cannot work are refused with a message, never run.
  void badRules_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("statement as table") << "TSend; delete from TSend" << "SendCode" << "不是有效的名称";
    QTest::newRow("quoted field") << "TSend" << "SendCode'" << "不是有效的名称";
    QTest::newRow("empty table") << "" << "SendCode" << "不是有效的名称";
    // A table missing from the database throws too, but its text is not checked: an empty message
    // is contained in any text.
    QTest::newRow("no such table") << "TNothing" << "SendCode" << "";
  }
  void badRules() {
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QVERIFY(ExecSql("update DicBill set BillTableName=?, BillRecNoField=? where BillID=2", {table, field}));
    storeSends({"JS-20240101-0001"});
    TqyRecNo recNo;
    // The first call proves a throw, and the second reads its text.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, recNo.GetNewBillCodeByID(2));
    try {
      recNo.GetNewBillCodeByID(2);
    } catch (const TqyDbError &e) {
      QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    // TSend still holds its single row, so the text passed as a table name was never run as a
    // statement.
    QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 1);
    // No rule at all.
    try {
      recNo.GetNewBillCode("TNoRule'x");
      QFAIL("a missing rule gave a code");
    } catch (const TqyDbError &e) {
      QVERIFY2(e.text().contains("TNoRule'x"), qPrintable(e.text()));
    }
    // An unknown rule ID throws as well.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, recNo.GetNewBillCodeByID(999));
  }

  // --- goods codes --------------------------------------------------------------
  void goodsCode_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("prefix");
    // The setting gives the number of digits after the prefix. Only codes of exactly prefix length
    // plus that many digits, starting with the prefix, count, and the one added last decides.
    QTest::addColumn<QStringList>("stored"); // in the order they are added
    QTest::addColumn<QString>("expected");
    const QStringList none;
    QTest::newRow("first of its type") << 5 << "0102" << none << "010200001";
    QTest::newRow("after the last") << 5 << "0102" << QStringList{"010200006", "010200007"} << "010200008";
    QTest::newRow("last added wins, not the highest")
        << 5 << "0102" << QStringList{"010200009", "010200003"} << "010200004";
    QTest::newRow("other lengths and types do not count")
        << 5 << "0102" << QStringList{"010200005", "01020000077", "0102001", "010300050", "01020110"} << "010200006";
    // With prefix 01 and 5 digits, only 7-character codes count: 0100012 gives 0100013, while the
    // 9-character code is ignored.
    QTest::newRow("sub-type codes are longer") << 5 << "01" << QStringList{"0100012", "010200007"} << "0100013";
    // The last code added ends in letters, so the new number is 0, not 0 + 1.
    QTest::newRow("last part not a number gives 0")
        << 5 << "0102" << QStringList{"010200004", "0102ABCDE"} << "010200000";
    QTest::newRow("longer setting") << 8 << "03" << QStringList{"0300000041"} << "0300000042";
    // A negative setting means 5 digits: 0300009 gives 10, padded to 0300010.
    QTest::newRow("negative setting means 5") << -1 << "03" << QStringList{"0300009"} << "0300010";
    // With no prefix the result is a message instead of a code.
    QTest::newRow("no type chosen yet") << 5 << "" << QStringList{"XXXXX"} << "指定类别后生成";
    QTest::newRow("prefix matched as written") << 5 << "0_" << QStringList{"0100003"} << "0_00001";
    // 99 + 1 = 100 keeps all three digits, overflowing the two set.
    QTest::newRow("number outgrows its digits") << 2 << "07" << QStringList{"0799"} << "07100";
  }
  void goodsCode() {
    QFETCH(int, length);
    QFETCH(QString, prefix);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    // The setting is read while the code is made, so it is written first.
    QVERIFY(SetConfigInt("G01QP004", length));
    storeGoods(stored);
    QCOMPARE(qyGetNewGoodsCode(prefix, "TGoods", "GoodsCode"), expected);
  }

  void goodsCodeRefusesNames() {
    // A name carrying extra statement text is refused with a TqyDbError instead of being run.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, qyGetNewGoodsCode("01", "TGoods where 1=1", "GoodsCode"));
    QVERIFY_THROWS_EXCEPTION(TqyDbError, qyGetNewGoodsCode("01", "TGoods", "GoodsCode--"));
  }

  void pieces() {
    QCOMPARE(TqyRecNo::composePrefix("A", "B"), QStringLiteral("A-B"));
    QCOMPARE(TqyRecNo::lastPart("A-B-0012"), QStringLiteral("0012"));
    QCOMPARE(TqyRecNo::lastPart("0012"), QStringLiteral("0012"));
    qlonglong n = -1;
    // Leading zeros may go past 18 digits as long as the value fits.
    QVERIFY(TqyRecNo::wholeNumber(u"000000000000000000000000123", &n));
    QCOMPARE(n, 123);
    QVERIFY(TqyRecNo::wholeNumber(u"999999999999999999", &n));
    // 10^18 has 19 digits of value and is refused, so the limit is 999999999999999999.
    QVERIFY(!TqyRecNo::wholeNumber(u"1000000000000000000", &n));
    QVERIFY(!TqyRecNo::wholeNumber(u" 12", &n));
    QVERIFY(!TqyRecNo::wholeNumber(u"１２", &n)); // full-width digits are text
    // A negative width adds no padding.
    QCOMPARE(TqyRecNo::zeroFill(7, -3), QStringLiteral("7"));
  }
};

QTEST_MAIN(TestRecNo)
#include "tst_recno.moc"
