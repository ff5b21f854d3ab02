#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"
#include "qySql.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

// Two desks numbering records on the same day: the save takes the code again
// and renumbers when the unique index refuses it.
class TestRecNoDesks : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  const QDateTime day = QDateTime(QDate(2024, 5, 20), QTime(9, 0));

  static QStringList column(const QSqlDatabase &c, const QString &sql) {
    TqyQuery q(c);
    q.execOrThrow(sql);
    QStringList r;
    while (q.next())
      r << q.value(0).toString();
    return r;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  // Desk B shows a code, desk A saves that code first; B's save gets the next.
  void secondDeskRenumbers() {
    QSqlDatabase deskB = db->openSecond("deskB");
    QVERIFY(deskB.isOpen());
    TqyRecNo recA, recB(deskB);
    recA.ADate = recB.ADate = day;
    const QString shownA = recA.GetNewBillCode("TSend");
    const QString shownB = recB.GetNewBillCode("TSend");
    QCOMPARE(shownA, shownB); // both see the same proposal
    QCOMPARE(shownA, QStringLiteral("JS-20240520-0001"));

    // Desk A saves through its data set on the shared connection.
    TqyDataSet dsA;
    dsA.setTableName("TSend");
    QVERIFY(dsA.open("select * from TSend where 1=0"));
    dsA.append();
    dsA.setValue("SendGoods", "A");
    const QString savedA = recA.saveWithNewCode([&](int) { return recA.GetNewBillCode("TSend"); },
                                                [&](const QString &code) {
                                                  dsA.setValue("SendCode", code);
                                                  dsA.applyOrThrow();
                                                });
    QCOMPARE(savedA, shownA);

    // Desk B keeps its shown code on the first attempt, as a window that must
    // not change a code it showed unless that code was taken meanwhile.
    TqyDataSet dsB;
    dsB.setDatabase(deskB);
    dsB.setTableName("TSend");
    QVERIFY(dsB.open("select * from TSend where 1=0"));
    dsB.append();
    dsB.setValue("SendGoods", "B");
    QStringList tried;
    const QString savedB = recB.saveWithNewCode(
        [&](int attempt) {
          const QString c = attempt == 0 ? shownB : recB.GetNewBillCode("TSend");
          tried << c;
          return c;
        },
        [&](const QString &code) {
          dsB.setValue("SendCode", code);
          dsB.applyOrThrow();
        });
    QCOMPARE(tried, (QStringList{"JS-20240520-0001", "JS-20240520-0002"}));
    QCOMPARE(savedB, QStringLiteral("JS-20240520-0002"));
    QCOMPARE(dsB.changeCount(), 0);
    QCOMPARE(column(TfrmDM::connection(), "select SendGoods || SendCode from TSend order by SendCode"),
             (QStringList{"AJS-20240520-0001", "BJS-20240520-0002"}));
  }

  // Only a refused code is retried; other errors, a fresh code equal to the
  // refused one, and too many refusals reach the caller with nothing written.
  void failuresReachTheCaller() {
    QVERIFY(ExecSql("insert into TSend (SendCode, SendGoods) values ('JS-20240520-0001', 'old')"));
    TqyRecNo rec;
    rec.ADate = day;
    auto insert = [](const QString &code) {
      TqyQuery q;
      q.execOrThrow("insert into TSend (SendCode, SendGoods) values (?, 'new')", {code});
    };
    int calls = 0;
    // Another error: no retry.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, rec.saveWithNewCode([&](int) { ++calls; return QStringLiteral("X-1"); },
                                                             [](const QString &) {
                                                               TqyQuery q;
                                                               q.execOrThrow("insert into TNoSuchTable values (1)");
                                                             }));
    QCOMPARE(calls, 1);
    // The same code again: stop instead of looping.
    calls = 0;
    try {
      rec.saveWithNewCode([&](int) { ++calls; return QStringLiteral("JS-20240520-0001"); }, insert);
      QFAIL("a refused code was stored");
    } catch (const TqyDbError &e) {
      QVERIFY2(e.text().contains("JS-20240520-0001"), qPrintable(e.text()));
    }
    QCOMPARE(calls, 2);
    // Too many refusals.
    calls = 0;
    QVERIFY_THROWS_EXCEPTION(TqyDbError,
                             rec.saveWithNewCode([&](int) { ++calls; return QStringLiteral("JS-20240520-0001"); },
                                                 insert, 1));
    QCOMPARE(calls, 1);
    // A write of several statements is undone as a whole.
    QVERIFY_THROWS_EXCEPTION(TqyDbError, rec.saveWithNewCode([&](int) { return QStringLiteral("JS-9"); },
                                                             [&](const QString &code) {
                                                               insert(code);
                                                               insert(QStringLiteral("JS-20240520-0001"));
                                                             },
                                                             1));
    QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 1);
    QVERIFY(!TqyTransaction::inTransaction(TfrmDM::connection()));
  }

  // Two desks saving at full speed at once: every save succeeds, every code
  // is different, and the numbers run without a gap.
  void twoDesksAtOnce() {
    constexpr int perDesk = 25;
    QMutex openLock;
    QStringList failures[2];
    auto desk = [&](int n) {
      const QString name = QStringLiteral("desk%1").arg(n);
      QSqlDatabase conn;
      {
        QMutexLocker l(&openLock);
        conn = db->openSecond(name); // the connection belongs to this thread
      }
      {
        TqyRecNo rec(conn);
        rec.ADate = day;
        for (int i = 0; i < perDesk; ++i) {
          try {
            rec.saveWithNewCode([&](int) { return rec.GetNewBillCodeByID(8); },
                                [&](const QString &code) {
                                  TqyQuery q(conn);
                                  q.execOrThrow("insert into TPayAndRec (PrCode, PrMaker) values (?, ?)", {code, name});
                                });
          } catch (const TqyDbError &e) {
            failures[n] << e.text();
          }
        }
      }
      conn = QSqlDatabase();
      QSqlDatabase::database(name, false).close();
      QSqlDatabase::removeDatabase(name);
    };
    QThread *t0 = QThread::create(desk, 0);
    QThread *t1 = QThread::create(desk, 1);
    t0->start();
    t1->start();
    QVERIFY(t0->wait(120000));
    QVERIFY(t1->wait(120000));
    delete t0;
    delete t1;
    QVERIFY2(failures[0].isEmpty() && failures[1].isEmpty(), qPrintable((failures[0] + failures[1]).join('\n')));
    const QStringList codes = column(TfrmDM::connection(), "select PrCode from TPayAndRec order by PrCode");
    QCOMPARE(codes.size(), 2 * perDesk);
    for (int i = 0; i < codes.size(); ++i)
      QCOMPARE(codes[i], QStringLiteral("SZ-20240520-%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    QCOMPARE(qyScalar("select count(*) from TPayAndRec where PrMaker='desk0'").toInt() +
                 qyScalar("select count(*) from TPayAndRec where PrMaker='desk1'").toInt(),
             2 * perDesk);
  }
};

QTEST_MAIN(TestRecNoDesks)
#include "tst_recno_desks.moc"
