#include "TfrmSend.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

// A module window and its search window under faults and next to another
// desk: database errors in handlers, stale lists, locks held elsewhere, a
// lost server connection, typed text with pattern characters.
class TestDesks : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  static int addSend(const QString &code, const QString &goods, const QString &auditor = QString()) {
    QString e;
    if (!ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods, SendSjComp, SendComp, SendNo, SendType, "
                 "SendAuditor) values (?,?,?,?,?,?,?,?,?)",
                 {code, QDate(2026, 3, 1), "Admin", goods, "收方", "顺丰", "SF1", "寄出",
                  auditor.isEmpty() ? QVariant() : QVariant(auditor)},
                 &e))
      qWarning() << e;
    return qyScalar("select SendID from TSend where SendCode=?", {code}).toInt();
  }
  static QString stored(const QString &field, const QString &code) {
    return qyScalar(QStringLiteral("select %1 from TSend where SendCode=?").arg(field), {code}).toString();
  }
  // Runs a statement as another desk on its own connection.
  bool other(const QString &sql, const QVariantList &params = {}) {
    QSqlDatabase d = QSqlDatabase::database("desk2", false);
    if (!d.isValid())
      d = db->openSecond("desk2");
    QSqlQuery q(d);
    q.prepare(sql);
    for (const QVariant &p : params)
      q.addBindValue(p);
    if (!q.exec()) {
      qWarning() << q.lastError().text();
      return false;
    }
    return true;
  }
  QStringList captions() const {
    QStringList r;
    for (const auto &m : dlg->messages())
      r << m.caption;
    return r;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    frmDM->op.OperatorCode = "0001";
    frmDM->op.OperatorName = "Admin";
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
  }
  void cleanup() {
    QSqlDatabase::database("desk2", false).close();
    dlg.reset();
    db.reset();
  }

  // The permission check throws on a database error; every button of the
  // module window and of the search window shows "错误" and leaves the
  // window as it was instead of ending the program.
  void handlersShowDatabaseErrors() {
    addSend("S-1", "样品");
    TfrmSend w;
    QVERIFY(w.FormShow());
    TfrmSearchSend s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 1, 1));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
    QVERIFY(ExecSql("alter table DicAuthoritys rename to DicAuthoritysGone"));
    for (const char *name : {"btnNew", "btnCopy", "btnEdit", "btnDelete", "btnAudit", "btnExport"}) {
      dlg->clear();
      QToolButton *b = w.button(QLatin1String(name));
      QVERIFY(b && b->isEnabled());
      b->click();
      QVERIFY2(captions() == QStringList{"错误"}, name);
      QVERIFY2(dlg->lastText().contains("DicAuthoritys", Qt::CaseInsensitive), qPrintable(dlg->lastText()));
      QCOMPARE(w.mode(), int(TfrmModule::Browse));
      QCOMPARE(w.cds()->recordCount(), 1);
      QVERIFY(w.button("btnNew")->isEnabled());
    }
    for (const char *name : {"btnShow", "btnExport"}) {
      dlg->clear();
      s.findChild<QToolButton *>(QLatin1String(name))->click();
      QVERIFY2(captions() == QStringList{"错误"}, name);
      QCOMPARE(s.result()->recordCount(), 1);
    }
    QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 1);
    QCOMPARE(stored("SendAuditor", "S-1"), QString());
  }

  // A list older than another desk's change: the changed field no longer
  // holds what this desk read, so the save is refused and nothing written;
  // a field the other desk left alone still saves.
  void staleEditAndDeleteConflict() {
    addSend("S-1", "样品");
    TfrmSend w;
    QVERIFY(w.FormShow());
    QVERIFY(other("update TSend set SendGoods=?, SendNo=? where SendCode=?", {"别人改的", "SF9", "S-1"}));
    w.btnEditClick();
    w.cds()->setValue("SendGoods", "我改的");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), TqyDataSet::conflictText());
    QCOMPARE(stored("SendGoods", "S-1"), QStringLiteral("别人改的"));
    QVERIFY(w.isEditing()); // the input stays
    w.btnCancelClick();
    // Another field, unchanged elsewhere: saved, the other desk's change kept.
    w.btnEditClick();
    w.cds()->setValue("SendRemark", "备注");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(stored("SendRemark", "S-1"), QStringLiteral("备注"));
    QCOMPARE(stored("SendGoods", "S-1"), QStringLiteral("别人改的"));
    // A delete of a row changed meanwhile leaves it.
    QVERIFY(other("update TSend set SendComp=? where SendCode=?", {"中通", "S-1"}));
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QVERIFY2(dlg->lastText().contains(TqyDataSet::conflictText()), qPrintable(dlg->lastText()));
    QCOMPARE(qyScalar("select count(*) from TSend").toInt(), 1);
    QCOMPARE(w.cds()->recordCount(), 1);
  }

  // The audit mark is read again inside the save: a record another desk
  // audited after this desk's list was read is not edited.
  void auditReadInsideTheSave() {
    addSend("S-1", "样品");
    TfrmSend w;
    QVERIFY(w.FormShow());
    w.btnEditClick();
    QVERIFY(w.isEditing()); // the cached row is not audited
    w.cds()->setValue("SendRemark", "改备注");
    QVERIFY(other("update TSend set SendAuditor=? where SendCode=?", {"张三", "S-1"}));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    QCOMPARE(stored("SendRemark", "S-1"), QString());
    w.btnCancelClick();
    // 审核 from the stale list: the other desk's audit stays as it is.
    dlg->clear();
    w.btnAuditClick();
    QVERIFY2(dlg->lastText().contains(TqyDataSet::conflictText()), qPrintable(dlg->lastText()));
    QCOMPARE(stored("SendAuditor", "S-1"), QStringLiteral("张三"));
  }

  // "%" and "_" typed into a criterion are values, not wildcards.
  void searchMatchesTypedTextLiterally() {
    for (const auto &[code, goods] : QList<QPair<QString, QString>>{
             {"S-1", "棉 100% 两箱"}, {"S-2", "1005 件"}, {"S-3", "型号 a_b"}, {"S-4", "型号 axb"}, {"S-5", "路径 C:\\x"}})
      addSend(code, goods);
    TfrmSearchSend s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 1, 1));
    auto found = [&](const QString &typed) {
      s.criterion("SendGoods")->setText(typed);
      s.btnQueryClick();
      QStringList r;
      for (int i = 0; i < s.result()->recordCount(); ++i)
        r << s.result()->value(i, "SendCode").toString();
      r.sort();
      return r;
    };
    QCOMPARE(found("100%"), QStringList{"S-1"});
    QCOMPARE(found("a_b"), QStringList{"S-3"});
    QCOMPARE(found("C:\\x"), QStringList{"S-5"});
    QCOMPARE(found("型号"), (QStringList{"S-3", "S-4"}));
  }

  // A lock held by another desk gives a message after the busy timeout, on
  // both engines; the window stays in its edit state with the input.
  void lockHeldElsewhereGivesAMessage() {
    addSend("S-1", "样品");
    frmDM->ini().setText("Database/BusyTimeout", "1");
    frmDM->ini().setText("Database/StatementTimeout", "");
    QVERIFY(db->reopen());
    if (db->isPostgres()) {
      QCOMPARE(qyScalar("show lock_timeout").toString(), QStringLiteral("1s"));
      QCOMPARE(qyScalar("show statement_timeout").toString(), QStringLiteral("1s"));
    }
    TfrmSend w;
    QVERIFY(w.FormShow());
    w.btnEditClick();
    w.cds()->setValue("SendRemark", "等锁");
    QSqlDatabase d2 = db->openSecond("desk2");
    QSqlQuery hold(d2);
    QVERIFY(hold.exec(db->isPostgres() ? "begin" : "begin immediate"));
    QVERIFY(hold.exec("update TSend set SendNo='SF2' where SendCode='S-1'"));
    QElapsedTimer t;
    t.start();
    QVERIFY(!w.btnSaveClick());
    QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(dlg->last().caption, QStringLiteral("错误"));
    QVERIFY(w.isEditing());
    QCOMPARE(w.cds()->text("SendRemark"), QStringLiteral("等锁"));
    QVERIFY(hold.exec("rollback"));
    // Once the lock is gone the same save goes through.
    QVERIFY2(w.btnSaveClick(), qPrintable(dlg->lastText()));
    QCOMPARE(stored("SendRemark", "S-1"), QStringLiteral("等锁"));
  }

  // The server ends this desk's session: the user is told plainly that
  // nothing was saved and offered a reconnect, after which work goes on.
  void lostConnectionOffersReconnect() {
    if (!db->isPostgres())
      QSKIP("a local file has no connection to lose");
    addSend("S-1", "样品");
    TfrmSend w;
    QVERIFY(w.FormShow());
    const int pid = qyScalar("select pg_backend_pid()").toInt();
    QVERIFY(other("select pg_terminate_backend(?)", {pid}));
    QTest::qWait(200);
    dlg->answer(TqyDialogs::AnswerYes);
    w.button("btnNew")->click();
    QVERIFY(dlg->count() >= 1);
    const auto told = dlg->messages().first();
    QCOMPARE(told.caption, QStringLiteral("错误"));
    QVERIFY2(told.text.contains("连接已断开") && told.text.contains("没有保存"), qPrintable(told.text));
    QCOMPARE(told.buttons, TqyDialogs::YesNo);
    QCOMPARE(dlg->lastText(), QStringLiteral("已重新连接数据库，请重新执行刚才的操作。"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    // Reconnected: the next action works.
    dlg->clear();
    w.btnNewClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(dlg->count(), 0);
    w.btnCancelClick();
  }
};

QTEST_MAIN(TestDesks)
#include "tst_desks.moc"
