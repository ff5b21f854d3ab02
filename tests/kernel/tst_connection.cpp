#include "TqyQuery.h"
#include "TqyTestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtTest>

// Opening databases: local files only inside Database/, never created by
// accident; servers through their settings; the profile store.
class TestConnection : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void localFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prepare"); // "", "text" (a file that is no database)
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "nothere.db" << "" << "数据库文件不存在";
    QTest::newRow("not a database") << "junk.db" << "text" << "不是有效的数据库文件";
    QTest::newRow("path outside") << "../Links.dll" << "" << "数据库文件名无效";
    QTest::newRow("absolute path") << "/etc/passwd" << "" << "数据库文件名无效";
    QTest::newRow("empty") << "" << "" << "数据库文件名无效";
    // The templates are copied from, never linked to.
    QTest::newRow("template") << "Brevio.db" << "template" << "模板数据库";
    QTest::newRow("store template") << "links.DB" << "template" << "模板数据库";
  }
  void localFiles() {
    QFETCH(QString, name);
    QFETCH(QString, prepare);
    QFETCH(QString, error);
    TfrmDM *dm = db->dm();
    QString path = QDir(dm->databaseFolder()).filePath(name);
    if (prepare == "text") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("this is not a database file at all, just some text\n");
    }
    QString e;
    QVERIFY(!dm->testSqlite(name, &e));
    QVERIFY2(e.contains(error), qPrintable(e));
    e.clear();
    QVERIFY(!dm->openSqlite(name, &e));
    QVERIFY2(e.contains(error), qPrintable(e));
    QVERIFY(!dm->isOpen());
    if (prepare.isEmpty() && !name.isEmpty() && !name.contains('/'))
      QVERIFY(!QFile::exists(path)); // never created by the attempt
  }

  void localFileOpensInsideDatabaseFolder() {
    TfrmDM *dm = db->dm();
    QString e;
    QVERIFY2(dm->openSqlite("BrevioData.db", &e), qPrintable(e));
    QCOMPARE(dm->DBKind, 1);
    QCOMPARE(dm->DataPath, QDir(dm->databaseFolder()).absoluteFilePath("BrevioData.db"));
    QVERIFY(dm->isOpen());
    QCOMPARE(qyScalar("select count(*) from SysConfig").toInt(), 22);
    // WAL journal, so that readers do not block the desk that writes.
    QCOMPARE(qyScalar("pragma journal_mode").toString(), QStringLiteral("wal"));
  }

  // The share check looks at the file as it resolves: a link inside
  // Database/ to a file on a share is refused like the share itself.
  void networkShareCheckedOnTheResolvedFile() {
    TfrmDM *dm = db->dm();
    const QString share = QDir(db->root()).filePath("share");
    QVERIFY(QDir().mkpath(share));
    QVERIFY(QFile::copy(dm->templatePath(), QDir(share).filePath("real.db")));
    QVERIFY(QFile::link(QDir(share).filePath("real.db"), QDir(dm->databaseFolder()).filePath("linked.db")));
    const QString shareCanonical = QFileInfo(share).canonicalFilePath();
    TfrmDM::setNetworkShareProbe([&](const QString &path) { return path.startsWith(shareCanonical); });
    QString e;
    const bool opened = dm->testSqlite("linked.db", &e);
    TfrmDM::setNetworkShareProbe(nullptr);
    QVERIFY(!opened);
    QVERIFY2(e.contains("网络共享"), qPrintable(e));
    // The same file through a plain path in Database/ is not on the share.
    QVERIFY(QFile::copy(dm->templatePath(), QDir(dm->databaseFolder()).filePath("plain.db")));
    TfrmDM::setNetworkShareProbe([&](const QString &path) { return path.startsWith(shareCanonical); });
    const bool plain = dm->testSqlite("plain.db", &e);
    TfrmDM::setNetworkShareProbe(nullptr);
    QVERIFY2(plain, qPrintable(e));
  }

  // A server password is kept per server account, and the profile's SSL
  // mode reaches the connection.
  void serverAccountAndSslMode() {
    TqyProfile p;
    p.user = "u";
    p.server = "DB.Example:5433";
    p.database = "firm";
    QCOMPARE(p.keyringKey(), QStringLiteral("u@db.example:5433/firm"));
    p.server = "db.example";
    QCOMPARE(p.keyringKey(), QStringLiteral("u@db.example:5432/firm"));
    p.server = "other.example";
    QVERIFY(p.keyringKey() != QStringLiteral("u@db.example:5432/firm"));
    TfrmDM *dm = db->dm();
    QString e;
    QVERIFY(!dm->testPostgres("127.0.0.1:1", "x", "u", "pw", &e, "sometimes"));
    QVERIFY2(e.contains("SSL"), qPrintable(e));
    QVERIFY(TfrmDM::sslModes().contains("verify-full"));
    // Stored with the profile.
    TqyProfile stored;
    QVERIFY(dm->withProfileStore([&](QSqlDatabase &s) {
      QSqlQuery q(s);
      return q.exec("insert into Links (LinksCode, LinksName, LinksMode, LinksServer, LinksDB, LinksUser, LinksSslMode) "
                    "values ('09', '服务器', 'PostgreSQL', 'h', 'd', 'u', 'verify-full')");
    }));
    QVERIFY(dm->profile("09", &stored));
    QCOMPARE(stored.sslMode, QStringLiteral("verify-full"));
    if (!db->isPostgres())
      return;
    const QString server = QStringLiteral("%1:%2").arg(TqyTestDb::pgHost()).arg(TqyTestDb::pgPort());
    QVERIFY2(dm->testPostgres(server, db->pgDatabase(), TqyTestDb::pgUser(), TqyTestDb::pgPassword(), &e, "prefer"),
             qPrintable(e));
    // The test server has no certificate: a mode that insists on one fails.
    QVERIFY(!dm->testPostgres(server, db->pgDatabase(), TqyTestDb::pgUser(), TqyTestDb::pgPassword(), &e, "verify-full"));
  }

  void server() {
    TfrmDM *dm = db->dm();
    QString e;
    // Nothing listens on this port.
    QVERIFY(!dm->testPostgres("127.0.0.1:1", "x", "u", "secret-pw", &e));
    QVERIFY(e.contains("无法连接数据库服务器"));
    QVERIFY(!e.contains("secret-pw"));
    QCOMPARE(TfrmDM::postgresDataPath("db.example:5433", "firm"), QStringLiteral("PostgreSQL\"db.example:5433\" (Data:firm)"));
    QString host;
    int port = 0;
    QVERIFY(TfrmDM::splitServer("10.0.0.5:6543", &host, &port));
    QCOMPARE(host, QStringLiteral("10.0.0.5"));
    QCOMPARE(port, 6543);
    QVERIFY(TfrmDM::splitServer("dbhost", &host, &port));
    QCOMPARE(port, 5432);
    QVERIFY(!TfrmDM::splitServer("dbhost:99999", &host, &port));
    if (!db->isPostgres())
      return;
    const QString server = QStringLiteral("%1:%2").arg(TqyTestDb::pgHost()).arg(TqyTestDb::pgPort());
    QVERIFY(!dm->testPostgres(server, db->pgDatabase(), TqyTestDb::pgUser(), "wrong-password", &e));
    QVERIFY(!e.contains("wrong-password"));
    QVERIFY2(dm->testPostgres(server, db->pgDatabase(), TqyTestDb::pgUser(), TqyTestDb::pgPassword(), &e), qPrintable(e));
    QCOMPARE(dm->DBKind, 2);
    QCOMPARE(dm->DataPath, TfrmDM::postgresDataPath(server, db->pgDatabase()));
  }

  void firstStartProfileStore() {
    TfrmDM *dm = db->dm();
    // The test root started without Links.dll: it now holds one local
    // profile on a fresh copy of the template.
    QString e;
    QList<TqyProfile> ps = dm->profiles(&e);
    QCOMPARE(ps.size(), 1);
    QCOMPARE(ps[0].mode, QStringLiteral("SQLite"));
    QCOMPARE(ps[0].kind(), 1);
    QVERIFY(QFile::exists(QDir(dm->databaseFolder()).filePath(ps[0].database)));
    QVERIFY(ps[0].database != QLatin1String("Brevio.db"));
    QVERIFY(dm->loadApps(&e));
    QVERIFY(dm->AppTitle.contains("(单机版) v"));
    QCOMPARE(TfrmDM::composeTitle("A", "", "1.0", "20240101"), QStringLiteral("A() v1.0(20240101)"));
    // A second call leaves the store alone.
    QVERIFY(dm->ensureProfileStore(&e));
    QCOMPARE(dm->profiles().size(), 1);
  }

  void openProfile() {
    TfrmDM *dm = db->dm();
    QString e;
    const QString code = QStringLiteral("0'2");
    QVERIFY(dm->withProfileStore([&](QSqlDatabase &s) {
      QSqlQuery q(s);
      q.prepare("insert into Links (LinksCode, LinksName, LinksMode, LinksDB) values (?,?,?,?)");
      q.addBindValue(code);
      q.addBindValue("引号");
      q.addBindValue("SQLite");
      q.addBindValue("nothere.db");
      return q.exec();
    }));
    dm->DBKind = 2;
    QVERIFY(!dm->openProfile(code, "张'三", QString(), &e));
    QVERIFY(e.contains("数据库文件不存在"));
    // The kind and the typed name are already taken over.
    QCOMPARE(dm->DBKind, 1);
    QVERIFY(dm->loadApps());
    QCOMPARE(dm->LastUser, QStringLiteral("张'三"));
    QVERIFY(!dm->openProfile("nothing", "x", QString(), &e));
    QVERIFY(e.contains("找不到连接"));
    QVERIFY(dm->openProfile("01", "Admin", QString(), &e));
    QVERIFY(dm->isOpen());
  }
};

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
