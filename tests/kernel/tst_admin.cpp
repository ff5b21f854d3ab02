/*
 * Runs the brevio-admin executable as a child process and checks its exit code, its output text
 * and the database files it leaves behind. Each test function gets a fresh TqyTestDb from init(),
 * and cleanup() drops it. admin() passes the server password through the environment and merges
 * both output streams into one string. The tests then read the resulting files or server databases
 * through short-lived named QSqlDatabase connections. Each handle is closed inside its own block
 * before removeDatabase is called for that name. dump() turns two databases into comparable lists
 * of text, which the copy round trip relies on.
 */
#include "TqyDatabaseBuilder.h"
#include "TqyDialect.h"
#include "TqyTestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// brevio-admin: init, copy and check, run as a user would run them.
class TestAdmin : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // The exit code plus stdout and stderr joined, so a test can look for a message no matter which
  // stream the tool wrote it to.
  struct Run {
    int code;
    QString out;
  };
  // The password travels in PGPASSWORD, not in the arguments. The wait is capped at 120000 ms, so
  // a hanging tool ends the call rather than the test run.
  Run admin(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", TqyTestDb::pgPassword());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BREVIO_BIN_DIR "/brevio-admin"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
  }
  QString serverUrl(const QString &dbname) const {
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(TqyTestDb::pgUser(), TqyTestDb::pgHost()).arg(TqyTestDb::pgPort()).arg(dbname);
  }
  // Every row of every table as text, in key order.
  static QStringList dump(QSqlDatabase &d) {
    QStringList r;
    // The dialect of the connection converts raw column values back to the schema's types, so that
    // SQLite and PostgreSQL copies of a row produce the same text.
    const TqyDialect &dl = TqyDialect::forDatabase(d);
    for (const TqyTable &t : TqySchema::business().tables()) {
      QSqlQuery q(d);
      // Ordering by the primary key makes the lists of two databases line up row for row, whatever
      // order the rows were inserted in.
      q.exec(QStringLiteral("select %1 from %2 order by %3")
                 .arg(t.columnNames().join(','), t.name, t.primaryKey.join(',')));
      while (q.next()) {
        QStringList cells;
        for (int i = 0; i < t.columns.size(); ++i) {
          QVariant v = dl.fromDb(q.value(i), t.columns[i].type);
          // Nulls become "<null>" and byte arrays become hex (x'00ff10' gives "00ff10"), so binary
          // columns compare as text.
          cells << (v.isNull() ? QStringLiteral("<null>") : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex()) : v.toString());
        }
        // Each line is prefixed with its table name, so equal rows of different tables never match
        // each other.
        r << t.name + ':' + cells.join('|');
      }
    }
    return r;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    // QVERIFY2 fails the test with the database's own error text if the fresh database could not
    // be made.
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void localInitAndCheck() {
    const QString file = QDir(db->root()).filePath("firm.db");
    Run r = admin({"init", file});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    r = admin({"check", file});
    QVERIFY2(r.code == 0 && r.out.contains("47 张表"), qPrintable(r.out));
    // An existing file is never overwritten.
    r = admin({"init", file});
    QVERIFY(r.code != 0);
    QVERIFY(r.out.contains("文件已存在"));
    // A damaged file is reported.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Overwrites 8192 bytes starting at offset 4096 with one repeated byte, leaving the start of
    // the file intact while damaging what follows.
    f.seek(4096);
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    r = admin({"check", file});
    QVERIFY(r.code != 0);
    // Checking a file that does not exist must fail, name the problem, and not create the file as
    // a side effect.
    r = admin({"check", QDir(db->root()).filePath("missing.db")});
    QVERIFY(r.code != 0);
    QVERIFY(r.out.contains("不存在"));
    QVERIFY(!QFile::exists(QDir(db->root()).filePath("missing.db")));
  }

  // A target that holds rows (the seed rows of init count) is replaced only
  // when asked to; the refusal changes nothing.
  void copyRefusesAFilledTargetWithoutReplace() {
    const QString from = QDir(db->root()).filePath("from.db");
    const QString to = QDir(db->root()).filePath("to.db");
    QVERIFY(admin({"init", from}).code == 0);
    QVERIFY(admin({"init", to}).code == 0);
    // A throwaway connection counts rows. It yields -1 if the open or the query fails, so a
    // failure can never equal a real count.
    auto rows = [](const QString &file, const QString &sql) {
      int n = -1;
      {
        QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "peek");
        l.setDatabaseName(file);
        if (l.open()) {
          QSqlQuery q(l);
          if (q.exec(sql) && q.next())
            n = q.value(0).toInt();
        }
        l.close();
      }
      // Removed only after the block has destroyed the handle l; otherwise Qt would still see the
      // connection in use.
      QSqlDatabase::removeDatabase("peek");
      return n;
    };
    {
      QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "fill");
      l.setDatabaseName(to);
      QVERIFY(l.open());
      // A row that only the target has, so the refusal can be seen to leave the target untouched.
      QVERIFY(QSqlQuery(l).exec("insert into TSend (SendCode) values ('ONLY-IN-TARGET')"));
      l.close();
    }
    QSqlDatabase::removeDatabase("fill");
    Run r = admin({"copy", from, to});
    QVERIFY(r.code != 0);
    QVERIFY2(r.out.contains("--replace"), qPrintable(r.out));
    QCOMPARE(rows(to, "select count(*) from TSend where SendCode='ONLY-IN-TARGET'"), 1);
    r = admin({"copy", "--replace", from, to});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    // After --replace the target holds the source's rows only, so the TSend row that only the
    // target had is gone.
    QCOMPARE(rows(to, "select count(*) from TSend"), 0);
    QCOMPARE(rows(to, "select count(*) from DicGrid"), rows(from, "select count(*) from DicGrid"));
  }

  // A filled local database goes to a new server database and back with
  // identical rows.
  void copyLocalToServerAndBack() {
    // The server half needs PostgreSQL, so the SQLite pass skips this test.
    if (!db->isPostgres())
      QSKIP("runs in the PostgreSQL pass of this test");
    const QString local = QDir(db->root()).filePath("desk.db");
    const QString back = QDir(db->root()).filePath("back.db");
    QVERIFY(admin({"init", local}).code == 0);
    QVERIFY(admin({"init", back}).code == 0);
    {
      QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "fill");
      l.setDatabaseName(local);
      QVERIFY(l.open());
      QSqlQuery q(l);
      // The values include a quote, a hash, a percent sign, a backslash, a leap day, non-ASCII
      // text and nulls, so the round trip exercises escaping and null handling.
      QVERIFY(q.exec("insert into TSend (SendCode, SendGoods, SendDate, SendPrice) values "
                     "('S-1', 'O''Neil #1 100% C:\\x', '2024-01-31', 12.5), ('S-2', '第二', null, null)"));
      QVERIFY(q.exec("insert into TQuo (QuoFlag, QuoACode, QuoDate, QuoMoney) values ('报价单','BJ-1','2024-02-29', 1234.56)"));
      // A blob column, which dump() compares as hex.
      QVERIFY(q.exec("insert into DicPrints (PrintID, mniID, mniCaption, mniFr3file, mniSecret) values (99, 1, '测试', x'00ff10', 1)"));
      q.finish();
      l.close();
    }
    QSqlDatabase::removeDatabase("fill");
    // The server database name is derived from the test database's name, so that it can be dropped
    // at the end.
    const QString name = db->pgDatabase() + "_admin";
    Run r = admin({"init", serverUrl(name)});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    // The initialised target holds its seed rows: left alone without --replace.
    r = admin({"copy", local, serverUrl(name)});
    QVERIFY(r.code != 0);
    QVERIFY2(r.out.contains("--replace") && r.out.contains("未做任何修改"), qPrintable(r.out));
    {
      // Confirms on the server that the refused copy wrote no TSend rows.
      QSqlDatabase s = QSqlDatabase::addDatabase("QPSQL", "peek");
      s.setHostName(TqyTestDb::pgHost());
      s.setPort(TqyTestDb::pgPort());
      s.setUserName(TqyTestDb::pgUser());
      s.setPassword(TqyTestDb::pgPassword());
      s.setDatabaseName(name);
      QVERIFY(s.open());
      QSqlQuery q(s);
      QVERIFY(q.exec("select count(*) from TSend") && q.next());
      QCOMPARE(q.value(0).toInt(), 0);
      q.finish();
      s.close();
    }
    QSqlDatabase::removeDatabase("peek");
    r = admin({"copy", "--replace", local, serverUrl(name)});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    QVERIFY(r.out.contains("TSend"));
    // Here --replace comes after the paths, so the option is accepted in either position.
    r = admin({"copy", serverUrl(name), back, "--replace"});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    QStringList a, b;
    {
      QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "a");
      l.setDatabaseName(local);
      QVERIFY(l.open());
      a = dump(l);
      QSqlDatabase m = QSqlDatabase::addDatabase("QSQLITE", "b");
      m.setDatabaseName(back);
      QVERIFY(m.open());
      b = dump(m);
      l.close();
      m.close();
    }
    QSqlDatabase::removeDatabase("a");
    QSqlDatabase::removeDatabase("b");
    // Guards against two empty dumps passing the equality check below.
    QVERIFY(a.size() > 20);
    QCOMPARE(b, a);
    // A server database that already has tables is left alone.
    r = admin({"init", serverUrl(name)});
    QVERIFY(r.code != 0);
    // New automatic keys continue after the copied ones on the server.
    {
      QSqlDatabase s = QSqlDatabase::addDatabase("QPSQL", "srv");
      s.setHostName(TqyTestDb::pgHost());
      s.setPort(TqyTestDb::pgPort());
      s.setUserName(TqyTestDb::pgUser());
      s.setPassword(TqyTestDb::pgPassword());
      s.setDatabaseName(name);
      QVERIFY(s.open());
      QSqlQuery q(s);
      // The copied rows S-1 and S-2 hold keys 1 and 2, so the next automatic key must be 3. That
      // means the copy advanced the server's key sequence.
      QVERIFY(q.exec("insert into TSend (SendCode) values ('S-3') returning SendID"));
      QVERIFY(q.next());
      QCOMPARE(q.value(0).toInt(), 3);
      q.finish();
      s.close();
    }
    QSqlDatabase::removeDatabase("srv");
    {
      // The test database cannot be dropped while connected to it, so this goes through the
      // postgres database. The with (force) clause ends any other sessions on it, and the drop is
      // skipped if the connection fails.
      QSqlDatabase m = QSqlDatabase::addDatabase("QPSQL", "maint");
      m.setHostName(TqyTestDb::pgHost());
      m.setPort(TqyTestDb::pgPort());
      m.setUserName(TqyTestDb::pgUser());
      m.setPassword(TqyTestDb::pgPassword());
      m.setDatabaseName("postgres");
      if (m.open())
        QSqlQuery(m).exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
      m.close();
    }
    QSqlDatabase::removeDatabase("maint");
  }
};

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
