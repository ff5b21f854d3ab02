/*
 * Checks that TqyPagedList fills a TqyDataSet one page at a time in key order, lands on the right
 * page after each named control, and builds the count label to match. Each test first stores goods
 * or partners. It then drives the list through setPageSize, setTypeCode, setPage and TurnPage,
 * FirstPage or Find. The loaded rows are compared with a slice of a plain query ordered by the
 * same key. Each test gets a fresh TqyTestDb, so no test sees another's rows, and a second
 * connection opened from it plays another desk that commits changes between turns.
 */
#include "TqyDataSet.h"
#include "TqyMasterFixture.h"
#include "TqyPagedList.h"
#include "TqyTestDb.h"

#include <QtTest>

using namespace master_fixture;

// The paged list by key ranges, on the engine of this run.
class TestPaging : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Collects one field from every loaded row in dataset order, so that a page can be compared with
  // a slice of a query result as a QStringList.
  static QStringList codes(const TqyDataSet &ds, const QString &field) {
    QStringList r;
    for (int i = 0; i < ds.recordCount(); ++i)
      r << ds.value(i, field).toString();
    return r;
  }

private Q_SLOTS:
  // Each test starts on a new test database; a failed open stops the test with the database's own
  // error text.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  // Dropping the database after each test means every count below starts from what that test
  // stored itself.
  void cleanup() { db.reset(); }

  // The labels follow ceil(rows / 30) with a floor of one page: 125 rows give 5 pages, 31 give 2
  // and 0 give 1. A starting page past the last, as 9 of 5, is expected to clamp to the last page,
  // and an unknown control name to land on page 1.
  void turnPage_data() {
    QTest::addColumn<int>("stored");      // goods stored
    QTest::addColumn<int>("deleteEvery"); // every k-th stored one deleted again (0: none)
    QTest::addColumn<QString>("type");    // type chosen in the tree
    QTest::addColumn<int>("page");        // "当前页：" before the turn
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<QString>("label");

    QTest::newRow("empty, first") << 0 << 0 << "" << 1 << "imgFirst" << 1 << "总记录数：0条(1页)";
    QTest::newRow("empty, next") << 0 << 0 << "" << 1 << "imgNext" << 1 << "总记录数：0条(1页)";
    QTest::newRow("empty, last") << 0 << 0 << "" << 1 << "imgLast" << 1 << "总记录数：0条(1页)";
    QTest::newRow("empty, go to 3") << 0 << 0 << "" << 3 << "imgGo" << 1 << "总记录数：0条(1页)";
    QTest::newRow("one page exactly, next") << 30 << 0 << "" << 1 << "imgNext" << 1 << "总记录数：30条(1页)";
    QTest::newRow("one page exactly, last") << 30 << 0 << "" << 1 << "imgLast" << 1 << "总记录数：30条(1页)";
    QTest::newRow("one more than a page, next") << 31 << 0 << "" << 1 << "imgNext" << 2 << "总记录数：31条(2页)";
    QTest::newRow("one more than a page, last") << 31 << 0 << "" << 1 << "imgLast" << 2 << "总记录数：31条(2页)";
    QTest::newRow("next on the last page") << 31 << 0 << "" << 2 << "imgNext" << 2 << "总记录数：31条(2页)";
    QTest::newRow("prior on page 2") << 31 << 0 << "" << 2 << "imgPrior" << 1 << "总记录数：31条(2页)";
    QTest::newRow("prior on page 4") << 125 << 0 << "" << 4 << "imgPrior" << 3 << "总记录数：125条(5页)";
    QTest::newRow("next on page 2") << 125 << 0 << "" << 2 << "imgNext" << 3 << "总记录数：125条(5页)";
    QTest::newRow("go to 3") << 125 << 0 << "" << 3 << "imgGo" << 3 << "总记录数：125条(5页)";
    QTest::newRow("go beyond the last") << 125 << 0 << "" << 9 << "imgGo" << 5 << "总记录数：125条(5页)";
    QTest::newRow("go to 1") << 125 << 0 << "" << 1 << "imgGo" << 1 << "总记录数：125条(5页)";
    QTest::newRow("unknown control") << 125 << 0 << "" << 4 << "imgOther" << 1 << "总记录数：125条(5页)";
    // Deleting every 4th of 160 removes 40 and leaves 120 rows on 4 pages; deleting every 3rd
    // removes 53 and leaves 107, still on 4 pages.
    QTest::newRow("gaps, next") << 160 << 4 << "" << 2 << "imgNext" << 3 << "总记录数：120条(4页)";
    QTest::newRow("gaps, go to 2") << 160 << 4 << "" << 2 << "imgGo" << 2 << "总记录数：120条(4页)";
    QTest::newRow("gaps, last") << 160 << 4 << "" << 1 << "imgLast" << 4 << "总记录数：120条(4页)";
    QTest::newRow("gaps, prior") << 160 << 3 << "" << 4 << "imgPrior" << 3 << "总记录数：107条(4页)";
    // A chosen type switches the label to the 此类记录数 form and counts that type together with its
    // sub-types, so "01" holds more rows than "0101".
    QTest::newRow("type with sub-types, next") << 150 << 0 << "01" << 1 << "imgNext" << 2 << "此类记录数：100条(4页)";
    QTest::newRow("type with sub-types, last") << 150 << 0 << "01" << 1 << "imgLast" << 4 << "此类记录数：100条(4页)";
    QTest::newRow("sub-type only, go to 2") << 150 << 0 << "0101" << 2 << "imgGo" << 2 << "此类记录数：50条(2页)";
    QTest::newRow("sub-type only, last") << 150 << 0 << "0101" << 1 << "imgLast" << 2 << "此类记录数：50条(2页)";
    QTest::newRow("type and gaps, next") << 150 << 5 << "02" << 1 << "imgNext" << 2 << "此类记录数：40条(2页)";
  }
  // Page k holds exactly the rows at positions (k-1)*P+1 .. k*P of the
  // (filtered) rows in key order, whatever the gaps in the keys.
  void turnPage() {
    QFETCH(int, stored);
    QFETCH(int, deleteEvery);
    QFETCH(QString, type);
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(int, expectedPage);
    QFETCH(QString, label);
    storeGoods(numberedGoods(stored));
    // Codes are G plus four zero-padded digits, so i = 4 deletes G0004; the deletes leave gaps in
    // the keys that the paging must step over.
    if (deleteEvery > 0)
      for (int i = deleteEvery; i <= stored; i += deleteEvery)
        QVERIFY(ExecSql("delete from TGoods where GoodsCode=?", {QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'))}));
    // In the reference list, the prefix match on type + % takes in sub-types ("01" also matches
    // "0101"), and an empty type matches every row; ordering by GoodsID gives the order the pages
    // must follow.
    const QStringList all =
        column("select GoodsCode from TGoods where GoodsType like ? order by GoodsID", {type + QLatin1Char('%')});

    TqyDataSet ds;
    TqyPagedList pages(&ds, TqyPagedList::goods());
    pages.setPageSize(30);
    pages.setTypeCode(type);
    // The page is set before the turn, so imgGo uses it as its target and the other controls move
    // from it.
    pages.setPage(page);
    pages.TurnPage(control);
    QCOMPARE(pages.page(), expectedPage);
    QCOMPARE(pages.countText(), label);
    // The expected rows are the 30 at offset (page - 1) * 30 of the reference, so page 3 takes
    // positions 60 to 89. mid past the end gives a short or empty list, which covers last pages
    // and empty tables.
    QCOMPARE(codes(ds, "GoodsCode"), all.mid((expectedPage - 1) * 30, 30));
    // The type names come with the rows.
    if (!ds.isEmpty() && type == QLatin1String("0101"))
      QCOMPARE(ds.text("TypeName"), QStringLiteral("金属材料"));
  }

  void firstPageAndSizes() {
    storeGoods(numberedGoods(75));
    TqyDataSet ds;
    TqyPagedList pages(&ds, TqyPagedList::goods());
    // Until a page has been loaded, the label shows * in place of both numbers.
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：*条(*页)"));
    pages.setPageSize(10); // below the least page size
    QCOMPARE(pages.pageSize(), 30);
    pages.setPageSize(40);
    pages.setPage(2);
    pages.FirstPage();
    QCOMPARE(pages.page(), 1);
    // At 40 per page, 75 rows make 2 pages, and the first is full with 40 rows.
    QCOMPARE(ds.recordCount(), 40);
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：75条(2页)"));
    // Page 0 is raised to 1, just as a size under 30 was raised to 30.
    pages.setPage(0);
    QCOMPARE(pages.page(), 1);
  }

  // Rows removed by another desk between two turns: the count is taken
  // again, so the page shown is a correct one.
  void rowsDeletedByAnotherDesk() {
    storeGoods(numberedGoods(125));
    TqyDataSet ds;
    TqyPagedList pages(&ds, TqyPagedList::goods());
    pages.setPageSize(30);
    pages.setPage(4);
    pages.TurnPage("imgGo");
    QCOMPARE(pages.page(), 4);
    // The second connection commits on its own, so the list sees its delete only if it counts
    // again at the next turn.
    QSqlDatabase other = db->openSecond("desk2");
    QSqlQuery q(other);
    QVERIFY(q.exec("delete from TGoods where GoodsID > 50"));
    pages.TurnPage("imgNext"); // page 5 no longer exists
    // Only 50 rows remain, which is ceil(50 / 30) = 2 pages, so the turn from page 4 lands on the
    // last page that still exists, holding rows 31 to 50.
    QCOMPARE(pages.page(), 2);
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：50条(2页)"));
    QCOMPARE(codes(ds, "GoodsCode"), column("select GoodsCode from TGoods order by GoodsID").mid(30));
    QVERIFY(q.exec("delete from TGoods"));
    // With the table empty, prior from page 2 gives page 1, no rows, and the one-page floor in the
    // label.
    pages.TurnPage("imgPrior");
    QCOMPARE(pages.page(), 1);
    QVERIFY(ds.isEmpty());
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：0条(1页)"));
  }

  // The count is kept between turns only while no change was committed:
  // rows added by another desk, by this desk, and a type changed by another
  // desk all show at the next turn.
  void countFollowsChangesBetweenTurns() {
    storeGoods(numberedGoods(125));
    TqyDataSet ds;
    TqyPagedList pages(&ds, TqyPagedList::goods());
    pages.setPageSize(30);
    pages.FirstPage();
    pages.TurnPage("imgNext");
    pages.TurnPage("imgNext");
    QCOMPARE(pages.page(), 3);
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：125条(5页)"));

    QSqlDatabase other = db->openSecond("desk2");
    QSqlQuery q(other);
    // Two rows from the other desk raise 125 to 127, still ceil(127 / 30) = 5 pages, so the last
    // page now holds 7 rows from position 120.
    QVERIFY(q.exec("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('X1', 'x', '02'), ('X2', 'x', '02')"));
    pages.TurnPage("imgLast");
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：127条(5页)"));
    QCOMPARE(codes(ds, "GoodsCode"), column("select GoodsCode from TGoods order by GoodsID").mid(120));

    // A commit on the list's own connection must also make the next turn count again, giving 128.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('X3', 'x', '02')"));
    pages.TurnPage("imgPrior");
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：128条(5页)"));
    // A turn with no change in between must keep the count at 128.
    pages.TurnPage("imgNext");
    QCOMPARE(pages.countText(), QStringLiteral("总记录数：128条(5页)"));
    QCOMPARE(codes(ds, "GoodsCode"), column("select GoodsCode from TGoods order by GoodsID").mid(120));

    pages.setTypeCode("02");
    pages.FirstPage();
    // The typed total is taken as the base; the next turn, with nothing changed, must keep it.
    const int typed = pages.total();
    pages.TurnPage("imgNext");
    QCOMPARE(pages.total(), typed);
    // Moving two goods into type 02 from the other desk raises the typed total by two, and page 1
    // of the type then follows the new set of type-02 rows by key.
    QVERIFY(q.exec("update TGoods set GoodsType='02' where GoodsCode in ('G0001', 'G0002')"));
    pages.TurnPage("imgPrior");
    QCOMPARE(pages.total(), typed + 2);
    QCOMPARE(codes(ds, "GoodsCode"), column("select GoodsCode from TGoods where GoodsType like '02%' order by GoodsID").mid(0, 30));
  }

  // Pages far from both ends start from the keys kept at every 1000th
  // position: with gaps and with a type chosen they hold the same rows.
  void middlePagesFromKeptKeys() {
    // Ten thousand goods come from a recursive query, with i % 3 = 0 typed 02 and the rest 01, so
    // that positions run past several thousand.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsType) with recursive n(i) as (select 1 union all "
                    "select i + 1 from n where i < 10000) select 'M' || i, 'm', case i % 3 when 0 then '02' else '01' end "
                    "from n"));
    // Deleting every key divisible by 7 leaves gaps, so a row's position is no longer its key.
    QVERIFY(ExecSql("delete from TGoods where GoodsID % 7 = 0"));
    // The empty type takes every row and "01" about two thirds of them, so the same page numbers
    // fall on different keys in each pass.
    for (const QString &type : {QString(), QStringLiteral("01")}) {
      const QStringList all =
          column("select GoodsCode from TGoods where GoodsType like ? order by GoodsID", {type + QLatin1Char('%')});
      TqyDataSet ds;
      TqyPagedList pages(&ds, TqyPagedList::goods());
      pages.setPageSize(30);
      pages.setTypeCode(type);
      pages.FirstPage();
      // Page 100 ends at position 3000 and page 101 starts at 3001, on either side of a 1000
      // boundary; page 134 spans 3991 to 4020, across the next one; returning to 67 checks a move
      // backwards.
      for (int page : {67, 100, 101, 134, 67}) { // 67: position 1981, at 2001 from 68 on
        pages.setPage(page);
        pages.TurnPage("imgGo");
        QCOMPARE(pages.page(), page);
        QCOMPARE(codes(ds, "GoodsCode"), all.mid((page - 1) * 30, 30));
      }
    }
  }

  // Clients and suppliers share the table: every page, count and key holds
  // only the list's kind.
  void partnerPagesKeepToTheirKind() {
    {
      // The hundred partners go in as one transaction, committed before any list reads them.
      TqyTransaction tx;
      QVERIFY(tx.begin());
      for (int i = 1; i <= 100; ++i) {
        // Multiples of 3 become suppliers, so of these 100, 33 are suppliers and 67 are clients;
        // odd i gets type 01 and even i sub-type 0101.
        const bool client = i % 3 != 0;
        storePartner(client ? "客户" : "供应商", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("单位%1").arg(i), {}, i % 2 ? "01" : "0101");
      }
      QVERIFY(tx.commit());
    }
    for (const QString &kind : {QStringLiteral("客户"), QStringLiteral("供应商")}) {
      // Each kind's reference list is ordered by ClientID, the key the list pages by.
      const QStringList all = column("select ClientCode from TClient where ClientFlag=? order by ClientID", {kind});
      TqyDataSet ds;
      TqyPagedList pages(&ds, TqyPagedList::partners(kind));
      pages.setPageSize(30);
      pages.FirstPage();
      QCOMPARE(pages.total(), int(all.size()));
      QCOMPARE(codes(ds, "ClientCode"), all.mid(0, 30));
      pages.TurnPage("imgNext");
      QCOMPARE(codes(ds, "ClientCode"), all.mid(30, 30));
      pages.TurnPage("imgLast");
      QCOMPARE(codes(ds, "ClientCode"), all.mid((pages.pages() - 1) * 30, 30));
      for (int i = 0; i < ds.recordCount(); ++i)
        QCOMPARE(ds.value(i, "ClientFlag").toString(), kind);
      // With a type chosen the kind still holds.
      pages.setTypeCode("0101");
      // Changing the type and then turning to the last page makes the list count again, under the
      // type and the kind together; the reference uses an exact ClientType match.
      pages.TurnPage("imgLast");
      const QStringList typed =
          column("select ClientCode from TClient where ClientFlag=? and ClientType='0101' order by ClientID", {kind});
      QCOMPARE(pages.total(), int(typed.size()));
      QCOMPARE(codes(ds, "ClientCode"), typed.mid((pages.pages() - 1) * 30, 30));
    }
  }

  // Find ignores letter case, the chosen type and the page size. An empty search loads every row
  // again while leaving the label and the page as the last turn set them.
  void findIgnoresTypeAndPages() {
    storeGoods(numberedGoods(70));
    QVERIFY(ExecSql("update TGoods set GoodsSpec='M8x40', GoodsModel='abc' where GoodsCode='G0005'"));
    // The doubled quote is SQL's escape, so the stored name is O'Neil 螺栓, which Find must reach
    // through a lower-case search that contains a quote.
    QVERIFY(ExecSql("update TGoods set GoodsName='O''Neil 螺栓' where GoodsCode='G0066'"));
    TqyDataSet ds;
    TqyPagedList pages(&ds, TqyPagedList::goods());
    pages.setPageSize(30);
    pages.setTypeCode("02");
    pages.FirstPage();
    const QString label = pages.countText();
    // "m8X" must match M8x40 in the spec and "ABC" the model abc, so the search reaches both
    // fields regardless of case.
    pages.Find("m8X");
    QCOMPARE(codes(ds, "GoodsCode"), QStringList{"G0005"});
    pages.Find("ABC");
    QCOMPARE(codes(ds, "GoodsCode"), QStringList{"G0005"});
    pages.Find("o'neil");
    QCOMPARE(codes(ds, "GoodsCode"), QStringList{"G0066"});
    pages.Find("");
    // Seventy rows come back at once, more than a page and across every type, although type 02 is
    // still set.
    QCOMPARE(ds.recordCount(), 70);
    QCOMPARE(pages.countText(), label);
    QCOMPARE(pages.page(), 1);

    // Typed "%" and "_" are values.
    QVERIFY(ExecSql("update TGoods set GoodsName='棉 100% 纯' where GoodsCode='G0010'"));
    QVERIFY(ExecSql("update TGoods set GoodsName='1005 型' where GoodsCode='G0011'"));
    QVERIFY(ExecSql("update TGoods set GoodsName='型号 a_b' where GoodsCode='G0012'"));
    QVERIFY(ExecSql("update TGoods set GoodsName='型号 axb' where GoodsCode='G0013'"));
    // If % were a wildcard, "100%" would also match 1005 型; if _ were one, "a_b" would also match
    // 型号 axb.
    pages.Find("100%");
    QCOMPARE(codes(ds, "GoodsCode"), QStringList{"G0010"});
    pages.Find("a_b");
    QCOMPARE(codes(ds, "GoodsCode"), QStringList{"G0012"});

    storePartner("客户", "C1", "华南电子");
    storePartner("供应商", "S1", "华南钢材");
    TqyDataSet ps;
    TqyPagedList partners(&ps, TqyPagedList::partners("供应商"));
    // Both new partners' names contain 华南, but the supplier list finds only its own kind.
    partners.Find("华南");
    QCOMPARE(codes(ps, "ClientCode"), QStringList{"S1"});
  }
};

QTEST_MAIN(TestPaging)
#include "tst_paging.moc"
