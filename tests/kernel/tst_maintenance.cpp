/*
 * Checks the database maintenance commands against a fresh test database that init builds for
 * every test and cleanup drops. Program quit and restart are replaced with counters.
 * TqyScriptedDialogs answers the confirmations and records each message, so a test reads back what
 * the user would see. Helpers mark rows in DicOther, probe the shared connection, and hash the
 * database file while it is closed, which proves that a refusal leaves the live file
 * byte-identical. Local-file cases skip on a PostgreSQL server.
 */
#include "TfrmBackupDataBase.h"
#include "TfrmClearData.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyMaintenance.h"
#include "qyMaintenanceWindows.h"
#include "qySql.h"

#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Backup and restore, compaction and repair, clearing by DicClearData: every
// copy checked, nothing replaced by a bad file, all or nothing.
class TestMaintenance : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Bumped by the quit and restart hooks set in init; tests compare them to tell whether the
  // program would have closed.
  int quits = 0, restarts = 0;

  // SHA-256 of the whole file; a file that cannot be opened yields an empty array.
  static QByteArray hashOf(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  // Counts the marker rows of one name, so a restore is judged by which markers came back.
  static int marks(const QString &name) {
    return qyScalar("select count(*) from DicOther where OtherType='测试' and OtherName=?", {name}).toInt();
  }
  static void mark(const QString &name) {
    QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values ('测试', ?)", {name}));
  }
  // The database still answers on the shared connection.
  static bool usable() {
    // qyScalar throws TqyDbError when the query cannot run, for instance on a closed connection;
    // that becomes false here.
    try {
      return qyScalar("select count(*) from DicOperator").toInt() > 0;
    } catch (const TqyDbError &) {
      return false;
    }
  }
  // A copy of the live file taken while it is closed (consistent).
  QString copyOfLive(const QString &to) {
    // Closing first lets the copy see the file with no pending writes.
    frmDM->closeDatabase();
    // QFile::copy does not overwrite an existing target, so an older copy is removed first.
    QFile::remove(to);
    const bool ok = QFile::copy(frmDM->DataPath, to);
    // The database is reopened whether or not the copy worked, so the test goes on with an open
    // database.
    db->reopen();
    return ok ? to : QString();
  }

private Q_SLOTS:
  void init() {
    // A new database per test keeps markers and damage in one slot from reaching the next.
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    quits = restarts = 0;
    // quit() and restart() hand back assignable hooks; these replacements keep anything from
    // really exiting, and restart reports success.
    TqyProgramControl::quit() = [this] { ++quits; };
    TqyProgramControl::restart() = [this] {
      ++restarts;
      return true;
    };
  }
  void cleanup() { db.reset(); }

  void backupAndRestoreRoundTrip() {
    // A server database needs both tools, or the round trip cannot run.
    if (db->isPostgres() && (qyPgDumpProgram().isEmpty() || qyPgRestoreProgram().isEmpty()))
      QSKIP("pg_dump/pg_restore are not installed");
    TqyScriptedDialogs dialogs;
    QTemporaryDir folder;
    mark("备份前");
    TfrmBackupDataBase w;
    w.FormShow();
    QCOMPARE(w.isServer(), db->isPostgres());
    w.setFolder(folder.path());
    // A fixed time gives a predictable name: 2024-01-31 15:30:00 becomes the suffix
    // 20240131153000.
    w.dtpTime->setDateTime(QDateTime(QDate(2024, 1, 31), QTime(15, 30, 0)));
    QVERIFY(w.btnBackupClick());
    // A server dump is named after the database with .dump; a local copy is named after the file
    // test.db.
    const QString name = db->isPostgres() ? db->pgDatabase() + "-20240131153000.dump" : "test.db-20240131153000";
    const QString backup = QDir(folder.path()).filePath(name);
    QCOMPARE(dialogs.lastText(), "备份成功！文件备份在" + backup + "\n备份文件已通过完整性检查。");
    QVERIFY(QFile::exists(backup));
    if (!db->isPostgres()) {
      QString error;
      // A local backup is opened and checked as a database, not merely found on disk.
      QVERIFY2(qyVerifyDatabaseFile(backup, &error), qPrintable(error));
    }
    // The backup is offered for restore; the time moves on for the next one,
    // and a backup given the same time replaces it.
    QCOMPARE(w.lstFiles->count(), 1);
    QCOMPARE(w.selectedFile(), backup);
    // After a backup, the time field moves past the used time, so a second click does not reuse
    // the name.
    QVERIFY(w.dtpTime->dateTime() > QDateTime(QDate(2024, 1, 31), QTime(15, 30, 0)));
    w.dtpTime->setDateTime(QDateTime(QDate(2024, 1, 31), QTime(15, 30, 0)));
    mark("备份后");
    // The same time again: the new backup, now holding the 备份后 marker, overwrites the first,
    // leaving one file.
    QVERIFY(w.btnBackupClick());
    QCOMPARE(w.lstFiles->count(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);

    // Restore the second backup over a changed database.
    QVERIFY(ExecSql("delete from DicOther where OtherType='测试'"));
    mark("恢复前");
    dialogs.clear();
    // Ok answers the confirmation shown first, whose caption is checked below.
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnRestoreClick());
    QCOMPARE(dialogs.messages().first().caption, QStringLiteral("询问"));
    QVERIFY(dialogs.lastText().startsWith("数据库已经成功恢复，请自行重启程序。\n恢复前的数据库已另存为："));
    // A restore asks the program to quit once and leaves the connection closed.
    QCOMPARE(quits, 1);
    QVERIFY(!frmDM->isOpen());
    // The path of the kept copy is whatever follows 另存为： in the message.
    const QString kept = dialogs.lastText().section("另存为：", 1);
    QVERIFY(QFile::exists(kept));
    QVERIFY(db->reopen());
    // Both markers set before the second backup come back, and the one added afterwards is gone.
    QCOMPARE(marks("备份前"), 1);
    QCOMPARE(marks("备份后"), 1);
    QCOMPARE(marks("恢复前"), 0);
    if (!db->isPostgres()) {
      // The replaced database is kept whole.
      QString error;
      QVERIFY2(qyVerifyDatabaseFile(kept, &error), qPrintable(error));
      QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(frmDM->DataPath).absolutePath());
    }
    // Saves a picture of the form under the given name.
    qyShot(&w, "backup.png");
  }

  void backupRefusals_data() {
    QTest::addColumn<QString>("target"); // "live": the database file itself
    QTest::addColumn<QString>("message");
    QTest::newRow("onto the live file") << "live"
                                        << "不能备份到正在使用的数据库文件上";
    QTest::newRow("missing folder") << "/nonexistent-brevio-folder/x.db-1"
                                    << "文件夹不存在";
  }
  void backupRefusals() {
    if (db->isPostgres())
      QSKIP("local files only");
    QFETCH(QString, target);
    QFETCH(QString, message);
    const QString live = frmDM->DataPath;
    // A copy taken with the file closed, before the attempt, is what the live file is hashed
    // against at the end.
    QVERIFY(!copyOfLive(db->root() + "/before.db").isEmpty());
    QString error;
    // live means backing the database up onto its own file.
    QVERIFY(!qyBackupLocal(frmDM, target == "live" ? live : target, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(usable());
    // Closed so the hash sees the file as it is written on disk.
    frmDM->closeDatabase();
    QCOMPARE(hashOf(live), hashOf(db->root() + "/before.db"));
  }

  void restoreRefusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing selected") << "none"
                                      << "请先在文件列表中选择用来恢复的数据库文件。";
    QTest::newRow("not a database") << "text"
                                    << "不是数据库文件";
    QTest::newRow("damaged database") << "damaged"
                                      << "文件已损坏";
    QTest::newRow("another program's database") << "foreign"
                                                << "缺少数据表 DicOperator";
    QTest::newRow("the live database") << "live"
                                       << "就是正在使用的数据库";
  }
  void restoreRefusals() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (db->isPostgres()) {
      // A server database: a file that is not a dump is refused before the
      // connection closes.
      if (kind != "none" && kind != "text")
        QSKIP("local files only");
      QTemporaryDir folder;
      QFile f(QDir(folder.path()).filePath("bad.dump"));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("这不是备份文件。\n");
      f.close();
      mark("原有");
      TqyScriptedDialogs dialogs;
      TfrmBackupDataBase w;
      w.FormShow();
      w.setFolder(folder.path());
      if (kind == "text")
        QVERIFY(w.selectFile("bad.dump"));
      else
        w.lstFiles->setCurrentItem(nullptr);
      dialogs.answer(TqyDialogs::AnswerOk);
      QVERIFY(!w.btnRestoreClick());
      // On a server, the non-dump file gets its own message in place of the local row's wording.
      const QString expected = kind == "text" ? QStringLiteral("所选文件不能用于恢复") : message;
      QVERIFY2(dialogs.lastText().contains(expected), qPrintable(dialogs.lastText()));
      QCOMPARE(quits, 0);
      QVERIFY(usable());
      QCOMPARE(marks("原有"), 1);
      return;
    }
    QTemporaryDir folder;
    const QString live = frmDM->DataPath;
    QString file = QDir(folder.path()).filePath("bad.db");
    if (kind == "text") {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("这不是数据库，只是一段文字。\n");
    } else if (kind == "damaged") {
      // A good copy with a stretch of pages overwritten.
      QVERIFY(!copyOfLive(file).isEmpty());
      QFile f(file);
      QVERIFY(f.open(QIODevice::ReadWrite));
      const qint64 size = f.size();
      // Start at the 4096-byte boundary at or below the middle: for 1,000,000 bytes that is
      // 500,000 - 288 = 499,712. From there 8 pages, 32,768 bytes, are overwritten.
      f.seek(size / 2 - (size / 2) % 4096);
      f.write(QByteArray(8 * 4096, char(0xA5)));
    } else if (kind == "foreign") {
      {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        other.setDatabaseName(file);
        QVERIFY(other.open());
        // A SQLite file with only a Notes table, so the table check reports DicOperator missing.
        QSqlQuery(other).exec("create table Notes (x text)");
        other.close();
      }
      QSqlDatabase::removeDatabase("foreign");
    } else if (kind == "live") {
      // The live file itself, which restore must refuse to restore onto.
      file = live;
    }
    QVERIFY(!copyOfLive(db->root() + "/before.db").isEmpty());
    TqyScriptedDialogs dialogs;
    TfrmBackupDataBase w;
    w.FormShow();
    // Pointing the folder at the file's own directory lets selectFile pick it by name; this also
    // works for the live file.
    w.setFolder(QFileInfo(file).absolutePath());
    if (kind != "none")
      QVERIFY(w.selectFile(QFileInfo(file).fileName()));
    else
      w.lstFiles->setCurrentItem(nullptr);
    dialogs.answer(TqyDialogs::AnswerOk);
    // Every kind is refused with no quit, an open connection and a byte-identical live file.
    QVERIFY(!w.btnRestoreClick());
    QVERIFY2(dialogs.lastText().contains(message), qPrintable(dialogs.lastText()));
    QCOMPARE(quits, 0);
    QVERIFY(usable());
    frmDM->closeDatabase();
    QCOMPARE(hashOf(live), hashOf(db->root() + "/before.db"));
    // Nothing left behind beside the live file.
    QStringList files = QDir(QFileInfo(live).absolutePath()).entryList({"*.partial"}, QDir::Files | QDir::Hidden);
    QVERIFY2(files.isEmpty(), qPrintable(files.join(',')));
  }

  void compaction() {
    TqyScriptedDialogs dialogs;
    if (db->isPostgres()) {
      // On a server, compaction is refused at once, with no quit and no restart.
      QVERIFY(!CompactDatabase(nullptr));
      QVERIFY(dialogs.lastText().startsWith("注意：压缩和修复数据库只适用于本地数据库。"));
      QCOMPARE(quits + restarts, 0);
      QVERIFY(usable());
      return;
    }
    // Space to give back.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsMemo) with recursive n(i) as "
                    "(select 1 union all select i + 1 from n where i < 3000) "
                    "select 'Z' || i, '商品' || i, printf('%.500c', 'x') from n"));
    QVERIFY(ExecSql("delete from TGoods where GoodsCode like 'Z%' and GoodsCode <> 'Z7'"));
    frmDM->closeDatabase();
    // The size is read while the file is closed, so it includes everything written.
    const qint64 before = QFileInfo(frmDM->DataPath).size();
    QVERIFY(db->reopen());
    // Cancel does nothing.
    dialogs.answer(TqyDialogs::AnswerCancel);
    // Cancel at the question returns false and leaves the database open.
    QVERIFY(!CompactDatabase(nullptr));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    QVERIFY(usable());
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(CompactDatabase(nullptr));
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据库压缩成功！系统即将关闭并重启。"));
    QCOMPARE(restarts, 1);
    QCOMPARE(quits, 1);
    // More than half the file must be given back.
    QVERIFY(QFileInfo(frmDM->DataPath).size() < before / 2);
    QString error;
    QVERIFY2(qyVerifyDatabaseFile(frmDM->DataPath, &error), qPrintable(error));
    QVERIFY(db->reopen());
    // The one row kept survives compaction intact.
    QCOMPARE(qyScalar("select GoodsName from TGoods where GoodsCode='Z7'").toString(), QStringLiteral("商品7"));
  }

  void compactionLeavesADamagedFileUntouched() {
    if (db->isPostgres())
      QSKIP("local files only");
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsMemo) with recursive n(i) as "
                    "(select 1 union all select i + 1 from n where i < 2000) "
                    "select 'Z' || i, '商品' || i, printf('%.300c', 'y') from n"));
    // Damage pages of the goods table while the file is closed.
    frmDM->closeDatabase();
    const QString live = frmDM->DataPath;
    {
      QFile f(live);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // 3 pages of 0xFF are written starting 6 × 4096 = 24,576 bytes before the end, among the
      // rows just added.
      f.seek(f.size() - 6 * 4096);
      f.write(QByteArray(3 * 4096, char(0xFF)));
    }
    QString why;
    // The damage is confirmed before compaction is tried.
    QVERIFY(!qyVerifyDatabaseFile(live, &why));
    const QByteArray before = hashOf(live);
    QVERIFY(db->reopen());
    TqyScriptedDialogs dialogs;
    dialogs.answer(TqyDialogs::AnswerOk);
    // Compaction must stop with an error, leave the file byte-identical and keep the program
    // running.
    QVERIFY(!CompactDatabase(nullptr));
    QVERIFY2(dialogs.lastText().startsWith("压缩数据库出错！"), qPrintable(dialogs.lastText()));
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(quits + restarts, 0);
    QVERIFY(usable()); // open again
    frmDM->closeDatabase();
    QCOMPARE(hashOf(live), before);
    QVERIFY(QDir(QFileInfo(live).absolutePath()).entryList({"*.partial"}, QDir::Files | QDir::Hidden).isEmpty());
  }

  void clearingIsAllOrNothing() {
    TqyScriptedDialogs dialogs;
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName) values ('G1', '螺丝')"));
    // One row in each table to be cleared makes any rollback visible in the counts.
    QVERIFY(ExecSql("insert into SysLog (LogOCode, LogACode) values ('0001', 'S01M01')"));
    // A statement that fails between two that work.
    QVERIFY(ExecSql("update DicClearData set CdSQL='delete from NoSuchTable' where CdAction='清除用车登记记录'"));
    TfrmClearData w;
    w.FormShow();
    QCOMPARE(w.lstActions->count(), qyScalar("select count(*) from DicClearData").toInt());
    // Every DicClearData row is listed and unticked, so nothing is cleared unless chosen.
    QVERIFY(w.lstActions->count() >= 20);
    for (int i = 0; i < w.lstActions->count(); ++i)
      QCOMPARE(w.lstActions->item(i)->checkState(), Qt::Unchecked);
    w.setTicked("清除货物寄送记录", true);
    w.setTicked("清除用车登记记录", true);
    w.setTicked("清除操作日志", true);
    w.setTicked("清除商品资料", true);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(!w.btnClearClick());
    // Two dialogs only: the confirmation and one error naming the failed entry, with no success
    // messages.
    QCOMPARE(dialogs.count(), 2);
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QVERIFY(dialogs.lastText().contains("清除用车登记记录"));
    // Both tables keep their row, so the entries that worked were undone as well.
    QCOMPARE(qyScalar("select count(*) from TGoods").toInt(), 1);
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 1);
    QVERIFY(usable());

    // Without the failing entry everything ticked is cleared, in order.
    dialogs.clear();
    w.setTicked("清除用车登记记录", false);
    dialogs.answer(TqyDialogs::AnswerOk);
    QVERIFY(w.btnClearClick());
    // One message for each ticked entry in list order, between the question and the final restart
    // notice.
    QCOMPARE(dialogs.texts(),
             QStringList({"程序将清空您选定的数据，您确定需要继续吗？", "已经清除货物寄送记录", "已经清除操作日志",
                          "已经清除商品资料", "您选择的数据已经被清除，请重新启动系统。"}));
    QCOMPARE(qyScalar("select count(*) from TGoods").toInt(), 0);
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 0);
    // The Admin operator remains after clearing.
    QCOMPARE(qyScalar("select count(*) from DicOperator where OperatorName='Admin'").toInt(), 1);

    // Nothing ticked: only the final message; Cancel: nothing at all.
    dialogs.clear();
    for (int i = 0; i < w.lstActions->count(); ++i)
      w.lstActions->item(i)->setCheckState(Qt::Unchecked);
    dialogs.answer(TqyDialogs::AnswerOk);
    // With nothing ticked, the final message still appears, yet the call returns false.
    QVERIFY(!w.btnClearClick());
    QCOMPARE(dialogs.texts().last(), QStringLiteral("您选择的数据已经被清除，请重新启动系统。"));
    dialogs.clear();
    dialogs.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.btnClearClick());
    // Cancel leaves only the confirmation.
    QCOMPARE(dialogs.count(), 1);
    qyShot(&w, "cleardata.png");
  }
};

// QTEST_MAIN runs each private slot, with init before it and cleanup after it.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
