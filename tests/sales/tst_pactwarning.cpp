/*
 * Tests the contract warnings window against a fresh test database for each test function and data
 * row. `init` builds the database, scripted dialogs and `fixture`'s operators, documents and
 * warnings. `queue` rewrites operator 0201 with each row's grants and checks the queue's order,
 * its link to the detail pane, and that no row is written and no dialog is shown. `query` drives
 * the search page's criteria one after another, resetting each before the next. `codes` turns any
 * result set into an ordered code list, so every comparison checks order as well as membership.
 */
#include "TfrmPactWarning.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyOperatorFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

// The contract warnings window on the engine of this run: the queue holds
// the current unfinished warnings the operator may see, nearest end first;
// the query page searches within what he may see; nothing is written.
class TestPactWarning : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // Every fixture date is an offset from this value, so the expected queues hold whenever the
  // tests run.
  const QDate today = QDate::currentDate();

  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }
  // A null QVariant for `from` or `to` stores a null date, which is how W-open becomes open-ended.
  void warning(const QString &code, const QString &contract, const QVariant &from, const QVariant &to, bool finished,
               bool overall, const QString &dept, const QString &person, const QString &title) {
    exec("insert into TPactWarning (PwACode, QuoACode, PwBDate, PwEDate, PwFinish, PwOverAll, PwDept, PwDeptMen, PwTitle, "
         "PwMaker) values (?,?,?,?,?,?,?,?,?,'Admin')",
         {code, contract, from, to, finished, overall, dept, person, title});
  }
  // Contracts of 甲 (销售部) and 丙 (财务部), a quotation of 甲; warnings
  // of every kind.
  void fixture() {
    addOperator("0201", "甲", "销售部");
    addOperator("0202", "乙", "销售部");
    addOperator("0203", "丙", "财务部");
    exec("insert into TQuo (QuoACode, QuoFlag, QuoDate, QuoMaker) values ('HT-1','合同','2026-01-01','甲'), "
         "('HT-2','合同','2026-01-01','丙'), ('HT-3','合同','2026-01-01','乙'), ('BJ-1','报价单','2026-01-01','甲')");
    const QDate d = today;
    // End offsets (global 0, dept +1, person +2, own +3) set the expected queue order: global,
    // dept, person, own, then the open-ended W-open.
    warning("W-own", "HT-1", d.addDays(-5), d.addDays(3), false, false, "", "", "交货提醒");
    warning("W-open", "HT-1", QVariant(), QVariant(), false, false, "", "", "无期限提醒");
    warning("W-done", "HT-1", d.addDays(-5), d.addDays(3), true, false, "", "", "已完成");
    warning("W-past", "HT-1", d.addDays(-9), d.addDays(-1), false, false, "", "", "过期");
    warning("W-future", "HT-1", d.addDays(1), d.addDays(9), false, false, "", "", "未来");
    warning("W-global", "HT-2", d, d, false, true, "", "", "全局提醒");
    warning("W-dept", "HT-2", d.addDays(-1), d.addDays(1), false, false, "销售部", "", "部门提醒");
    warning("W-person", "HT-2", d.addDays(-1), d.addDays(2), false, false, "", "甲", "个人提醒");
    warning("W-other", "HT-2", d.addDays(-1), d.addDays(2), false, false, "财务部", "丙", "他人提醒");
    warning("W-colleague", "HT-3", d.addDays(-1), d.addDays(4), false, false, "", "", "同事合同");
    // W-quote is global and current but sits on a quotation (报价单), so no expected list contains
    // it.
    warning("W-quote", "BJ-1", d.addDays(-1), d.addDays(4), false, true, "", "", "不是合同");
  }
  static QStringList codes(TqyDataSet *ds) {
    QStringList r;
    // Walks records in dataset order, so QCOMPARE against these lists fails on a wrong order, not
    // just a wrong set.
    for (int i = 0; i < ds->recordCount(); ++i)
      r << ds->value(i, "PwACode").toString();
    return r;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    fixture();
  }
  void cleanup() {
    // The dialogs go before the database, the reverse of the order `init` creates them.
    dlg.reset();
    db.reset();
  }

  void queue_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("queue");
    QTest::newRow("own contracts") << QStringList{}
                                   << QStringList{"W-global", "W-dept", "W-person", "W-own", "W-open"};
    // With this grant, W-colleague on 乙's contract HT-3 appears; 乙 is in 甲's department.
    // W-colleague ends at +4, after W-own at +3.
    QTest::newRow("department") << QStringList{"Y02Y02A4B04"}
                                << QStringList{"W-global", "W-dept", "W-person", "W-own", "W-colleague", "W-open"};
    // This grant adds W-other on 丙's contract in another department. It ties with W-person at +2
    // and follows it in the expected list.
    QTest::newRow("all contracts") << QStringList{"Y02Y02A4B05"}
                                   << QStringList{"W-global", "W-dept", "W-person", "W-other", "W-own", "W-colleague",
                                                  "W-open"};
  }
  // The queue of 甲: current and unfinished, his or addressed to him or
  // global, on contracts only; the nearest end first, open-ended last.
  void queue() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, queue);
    // Operator 0201 is deleted and re-added because `fixture` already created it without grants.
    exec("delete from DicOperator where OperatorCode='0201'");
    addOperator("0201", "甲", "销售部", grants);
    loginAs("0201", "甲", "销售部");
    const int before = qyScalar("select count(*) from TPactWarning").toInt();
    {
      TfrmPactWarning w;
      QVERIFY(w.FormShow());
      QCOMPARE(codes(w.queue()), queue);
      QCOMPARE(w.pages()->tabText(w.pages()->currentIndex()), QStringLiteral("队列"));
      // 详情 shows the current row of the queue.
      QCOMPARE(w.detail()->text("PwACode"), queue.first());
      // The last queue row is the open-ended W-open, so the detail pane must follow the cursor to
      // its title.
      w.queue()->last();
      QCOMPARE(w.detail()->text("PwTitle"), QStringLiteral("无期限提醒"));
      w.resize(900, 560);
      // The data tag names the shot, e.g. "own contracts" gives pactwarning-own-contracts.png.
      qyShot(&w, QStringLiteral("pactwarning-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    }
    QCOMPARE(qyScalar("select count(*) from TPactWarning").toInt(), before); // nothing written
    // No dialog of any kind may appear while the queue loads.
    QCOMPARE(dlg->count(), 0);
  }

  // The query page: texts as typed, the validity range, the flags, within
  // what the operator may see.
  void query() {
    loginAs("0201", "甲", "销售部");
    TfrmPactWarning w;
    QVERIFY(w.FormShow());
    QVERIFY(w.btnQueryClick());
    // W-other, W-colleague and W-quote are beyond 甲's default scope, so this query returns only
    // 甲's own contract HT-1 and global or addressed warnings.
    QCOMPARE(codes(w.found()),
             (QStringList{"W-own", "W-open", "W-done", "W-past", "W-future", "W-global", "W-dept", "W-person"}));
    w.finishedBox()->setCheckState(Qt::Checked);
    w.btnQueryClick();
    QCOMPARE(codes(w.found()), QStringList{"W-done"});
    // PartiallyChecked resets this flag so later queries are not limited by it.
    w.finishedBox()->setCheckState(Qt::PartiallyChecked);
    w.overallBox()->setCheckState(Qt::Checked);
    w.btnQueryClick();
    QCOMPARE(codes(w.found()), QStringList{"W-global"});
    w.overallBox()->setCheckState(Qt::PartiallyChecked);
    w.criterion("PwTitle")->setText("提醒");
    w.btnQueryClick();
    QCOMPARE(codes(w.found()), (QStringList{"W-own", "W-open", "W-global", "W-dept", "W-person"}));
    // "%" is matched as typed text, not as a wildcard, so no title matches.
    w.criterion("PwTitle")->setText("%");
    w.btnQueryClick();
    QCOMPARE(codes(w.found()), QStringList{});
    w.criterion("PwTitle")->clear();
    w.dateFrom()->setDate(today.addDays(5));
    w.btnQueryClick();
    // From +5 keeps W-future (ending +9) and the undated W-open; every other warning ends before
    // +5.
    QCOMPARE(codes(w.found()), (QStringList{"W-open", "W-future"}));
    w.dateFrom()->setDate(TqyBinder::nullDate());
    w.dateTo()->setDate(today.addDays(-6));
    w.btnQueryClick();
    // Up to −6 keeps only W-past (starting −9) and W-open.
    QCOMPARE(codes(w.found()), (QStringList{"W-open", "W-past"}));
    w.criterion("QuoACode")->setText("HT-2");
    w.dateTo()->setDate(TqyBinder::nullDate());
    w.btnQueryClick();
    QCOMPARE(codes(w.found()), (QStringList{"W-global", "W-dept", "W-person"}));
  }
};

QTEST_MAIN(TestPactWarning)
#include "tst_pactwarning.moc"
