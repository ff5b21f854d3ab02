/*
 * Table-driven checks of the functions that spell amounts and dates in Chinese capital numerals.
 * Each *_data slot declares columns and named rows, and Qt Test runs the matching slot once per
 * row, reading the values with QFETCH. The amount rows cover rounding, runs of zeros, the larger
 * units, negatives and extreme inputs. The date rows cover digit-by-digit years and the differing
 * forms of 10 for months and days.
 */
#include "qyCnMoney.h"

#include <QtTest>
#include <cmath>

class TestCnMoney : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void amounts_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("整");
    QTest::newRow("fen only") << 0.05 << QStringLiteral("伍分");
    QTest::newRow("jiao only") << 0.4 << QStringLiteral("肆角");
    // 9.996 rounds to 10.00 at the fen position, and the carry reaches the tens place, so no jiao
    // or fen remain.
    QTest::newRow("rounds up to ten") << 9.996 << QStringLiteral("壹拾元整");
    QTest::newRow("one") << 1.0 << QStringLiteral("壹元整");
    QTest::newRow("ten and jiao") << 10.5 << QStringLiteral("壹拾元零伍角");
    QTest::newRow("twenty and fen") << 20.07 << QStringLiteral("贰拾元零柒分");
    QTest::newRow("inner zero") << 101.0 << QStringLiteral("壹佰零壹元整");
    // Each run of zeros produces one zero character, here once before the tens and once before the
    // jiao.
    QTest::newRow("two zero runs") << 1010.5 << QStringLiteral("壹仟零壹拾元零伍角");
    QTest::newRow("all digits") << 1234.56 << QStringLiteral("壹仟贰佰叁拾肆元伍角陆分");
    QTest::newRow("ten wan") << 100000.0 << QStringLiteral("壹拾万元整");
    QTest::newRow("101 wan") << 1010000.0 << QStringLiteral("壹佰零壹万元整");
    QTest::newRow("151 wan") << 1510000.0 << QStringLiteral("壹佰伍拾壹万元整");
    QTest::newRow("eight digits") << 12345678.9 << QStringLiteral("壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角");
    QTest::newRow("yi and qian wan") << 110000000.0 << QStringLiteral("壹亿壹仟万元整");
    QTest::newRow("negative") << -35.2 << QStringLiteral("（负）叁拾伍元贰角");
    // Halves go to the even neighbour: 12.5 fen -> 12 fen.
    QTest::newRow("half to even") << 0.125 << QStringLiteral("壹角贰分");
    QTest::newRow("yi and wan") << 100010000.0 << QStringLiteral("壹亿零壹万元整");
    QTest::newRow("bai wan and ten") << 1000010.0 << QStringLiteral("壹佰万零壹拾元整");
    // Past the largest unit, the expected text is just the digit and the ending, with no unit and
    // no yuan character.
    QTest::newRow("beyond units") << 1e10 << QStringLiteral("壹整");
    // Negative zero gets no negative prefix and reads like zero.
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("整");
    QTest::newRow("not a number") << std::nan("") << QStringLiteral("（负）整");
  }
  void amounts() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(FloatToCnMoney(amount), text);
  }

  void dates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::newRow("2024-01-01") << QDate(2024, 1, 1) << QStringLiteral("贰零贰肆") << QStringLiteral("零壹") << QStringLiteral("零壹");
    QTest::newRow("2009-09-05") << QDate(2009, 9, 5) << QStringLiteral("贰零零玖") << QStringLiteral("零玖") << QStringLiteral("零伍");
    // The month 10 is written with a leading zero character while the day 10 is not, so the two
    // functions format a 10 differently.
    QTest::newRow("1999-10-10") << QDate(1999, 10, 10) << QStringLiteral("壹玖玖玖") << QStringLiteral("零壹拾") << QStringLiteral("壹拾");
    QTest::newRow("2026-11-15") << QDate(2026, 11, 15) << QStringLiteral("贰零贰陆") << QStringLiteral("壹拾壹") << QStringLiteral("壹拾伍");
    QTest::newRow("2030-12-20") << QDate(2030, 12, 20) << QStringLiteral("贰零叁零") << QStringLiteral("壹拾贰") << QStringLiteral("贰拾");
    QTest::newRow("2031-12-31") << QDate(2031, 12, 31) << QStringLiteral("贰零叁壹") << QStringLiteral("壹拾贰") << QStringLiteral("叁拾壹");
  }
  void dates() {
    QFETCH(QDate, date);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QCOMPARE(DateToCnYear(date), year);
    QCOMPARE(DateToCnMonth(date), month);
    QCOMPARE(DateToCnDate(date), day);
  }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCnMoney)
#include "tst_cnmoney.moc"
