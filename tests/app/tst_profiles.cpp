/*
 * Qt Test suite that drives the connection-profile window, the login window's profile list and the
 * picture loader against a fresh test database. Each test fills the window's fields and calls a
 * button's slot directly, then checks three things: the profile store through frmDM, the messages
 * recorded by TqyScriptedDialogs, and the raw bytes of the store file through storeBytes. Server
 * password storage is switched off for the whole run. One test installs an in-memory keyring and
 * clears it again at its end. Rows that need a PostgreSQL server are skipped unless the test
 * database runs on PostgreSQL.
 */
#include "TfrmLinks.h"
#include "TfrmLogin.h"
#include "TfrmLoginSetPassWord.h"
#include "TqyPassword.h"
#include "TqyScriptedDialogs.h"
#include "TqyServerPasswords.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyPictures.h"
#include "qyProfiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Connection profiles: the profile window's test before saving, protected
// profiles, what the profile store keeps, pictures.
class TestProfiles : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // True when frmDM can load a profile under this code; the loaded profile itself is thrown away.
  static bool exists(const QString &code) {
    TqyProfile p;
    return frmDM->profile(code, &p);
  }
  // Appends the "-wal" companion when it exists, so a secret that so far sits only in the
  // write-ahead log is still found by the byte searches.
  static QByteArray storeBytes() {
    QFile f(frmDM->linksPath());
    f.open(QIODevice::ReadOnly);
    QByteArray all = f.readAll();
    QFile wal(frmDM->linksPath() + "-wal");
    if (wal.open(QIODevice::ReadOnly))
      all += wal.readAll();
    return all;
  }

private Q_SLOTS:
  // Set once before the first test, so it holds for every test in the run.
  void initTestCase() { TqyServerPasswords::setEnabled(false); }
  void init() {
    // A new database per test keeps profiles saved or deleted in one test, such as deleting "01",
    // out of the next; QVERIFY2 stops the test with the database's error text.
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void save_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("saved");
    // "01" is the profile the test database already holds, hence "code taken". "@local" means the
    // ini's local password, and "*" means the test server's own values; both are replaced in
    // save(). Codes with a quote, like "0'3", must save and load like any other.
    QTest::newRow("local file, right password") << "02" << "SQLite" << "" << "BrevioData.db" << "@local" << true;
    QTest::newRow("local file, wrong password") << "02" << "SQLite" << "" << "BrevioData.db" << "other" << false;
    QTest::newRow("local file missing") << "02" << "SQLite" << "" << "nothere.db" << "@local" << false;
    QTest::newRow("path outside Database") << "02" << "SQLite" << "" << "../Links.dll" << "@local" << false;
    QTest::newRow("empty code") << "" << "SQLite" << "" << "BrevioData.db" << "@local" << false;
    QTest::newRow("code taken") << "01" << "SQLite" << "" << "BrevioData.db" << "@local" << false;
    QTest::newRow("server unreachable") << "02" << "PostgreSQL" << "127.0.0.1:1" << "x" << "pw" << false;
    QTest::newRow("server reachable") << "0'3" << "PostgreSQL" << "*" << "*" << "*" << true;
    // A server password is taken as typed: a trailing space is part of it.
    QTest::newRow("server password with a space") << "04" << "PostgreSQL" << "*" << "*" << "* " << false;
  }
  void save() {
    QFETCH(QString, code);
    QFETCH(QString, mode);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, password);
    QFETCH(bool, saved);
    // The password keeps whatever follows the leading "*": "*" becomes the server password and "*
    // " becomes that password plus a space, which must fail.
    if (server == "*") {
      if (!db->isPostgres())
        QSKIP("needs the test server (runs in the PostgreSQL pass)");
      server = QStringLiteral("%1:%2").arg(TqyTestDb::pgHost()).arg(TqyTestDb::pgPort());
      database = db->pgDatabase();
      password = TqyTestDb::pgPassword() + password.mid(1);
    }
    if (password == "@local")
      password = frmDM->ini().text("Database/LocalPassword");
    TqyScriptedDialogs dialogs;
    // Counted first so a refused save can be shown to have added no profile.
    const int before = frmDM->profiles().size();
    TfrmLinks w(TfrmLinks::New, QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("连接属性"));
    w.edtLinksCode->setText(code);
    w.edtLinksName->setText("新链接");
    w.cboLinksMode->setCurrentText(mode);
    w.edtLinksServer->setText(server);
    w.edtLinksDB->setText(database);
    w.edtLinksUser->setText(TqyTestDb::pgUser());
    w.edtLinksPassWord->setText(password);
    // Failing rows expect exactly one error message, no new profile and a window that was not
    // accepted; successful rows expect no message at all.
    w.btnOKClick();
    if (!saved) {
      QCOMPARE(dialogs.texts(), QStringList{"您的设置有误！请重新配置。"});
      QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
      QCOMPARE(frmDM->profiles().size(), before);
      QVERIFY(w.result() != QDialog::Accepted);
      return;
    }
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    TqyProfile p;
    QVERIFY(frmDM->profile(code, &p));
    QCOMPARE(p.mode, mode);
    QCOMPARE(p.database, database);
    // No password of any kind is kept in the profile store.
    QVERIFY(!storeBytes().contains(password.toUtf8()));
    // The shared connection was not touched by the test.
    QVERIFY(frmDM->isOpen());
  }

  // A stored server password belongs to user@host:port/database: it is not
  // offered once the profile names another server, nor read at its login.
  void storedPasswordFollowsTheServerAccount() {
    // Keyring keys have the form user@host:port/database; the profile's server "h1" has no port
    // and is looked up as "u@h1:5432/d".
    QHash<QString, QString> keyring;
    TqyServerPasswords::useMemoryStore(&keyring);
    // Written straight into the Links table, so no connection test runs for this profile.
    QVERIFY(frmDM->withProfileStore([](QSqlDatabase &s) {
      QSqlQuery q(s);
      return q.exec("insert into Links (LinksCode, LinksName, LinksMode, LinksServer, LinksDB, LinksUser) "
                    "values ('05', '服务器', 'PostgreSQL', 'h1', 'd', 'u')");
    }));
    keyring.insert("u@h1:5432/d", "秘密");
    {
      TfrmLinks w(TfrmLinks::Edit, "05");
      QCOMPARE(w.edtLinksPassWord->text(), QStringLiteral("秘密"));
      QCOMPARE(w.cboSslMode->currentText(), QStringLiteral("prefer"));
      // Changing the host empties the offered password, and setting the host back does not refill
      // it.
      w.edtLinksServer->setText("h2");
      QVERIFY(w.edtLinksPassWord->text().isEmpty());
      w.edtLinksServer->setText("h1"); // back: still not filled in again
      QVERIFY(w.edtLinksPassWord->text().isEmpty());
    }
    // The pointer-to-member loop runs once for the database field and once for the user field;
    // changing either one empties the password.
    for (QString TqyProfile::*field : {&TqyProfile::database, &TqyProfile::user}) {
      TfrmLinks w(TfrmLinks::Edit, "05");
      QCOMPARE(w.edtLinksPassWord->text(), QStringLiteral("秘密"));
      (field == &TqyProfile::database ? w.edtLinksDB : w.edtLinksUser)->setText("other");
      QVERIFY(w.edtLinksPassWord->text().isEmpty());
    }
    {
      // A password the user typed stays when he then corrects the host.
      TfrmLinks w(TfrmLinks::Edit, "05");
      w.edtLinksPassWord->clear();
      // Typed with key clicks so the window sees a user's edit, unlike the setText calls
      // elsewhere.
      QTest::keyClicks(w.edtLinksPassWord, "typed pw");
      w.edtLinksServer->setText("h3");
      QCOMPARE(w.edtLinksPassWord->text(), QStringLiteral("typed pw"));
    }
    TqyScriptedDialogs dialogs;
    TqyProfile p;
    QVERIFY(frmDM->profile("05", &p));
    QString pw;
    QVERIFY(qyProfilePassword(p, &pw));
    QCOMPARE(pw, QStringLiteral("秘密"));
    QCOMPARE(dialogs.count(), 0);
    // The key becomes "u@h2:5432/d", which is not in the keyring, so the scripted answer "问到的" is
    // returned.
    p.server = "h2:5432"; // another host: asked, never the stored one
    dialogs.answerText("问到的");
    QVERIFY(qyProfilePassword(p, &pw));
    QCOMPARE(pw, QStringLiteral("问到的"));
    // The keyring is a local that goes out of scope, so the memory store is cleared before
    // returning.
    TqyServerPasswords::useMemoryStore(nullptr);
  }

  void windowLayoutFollowsTheMode() {
    TqyScriptedDialogs dialogs;
    TfrmLinks w(TfrmLinks::New, QString());
    QCOMPARE(w.cboLinksMode->currentText(), QStringLiteral("SQLite"));
    QVERIFY(!w.edtLinksServer->isVisibleTo(&w));
    QVERIFY(!w.edtLinksUser->isVisibleTo(&w));
    QVERIFY(w.btnBrowse->isVisibleTo(&w));
    QVERIFY(w.btnFillPassWord->isVisibleTo(&w));
    // The hint starts with two ideographic spaces (U+3000).
    QVERIFY(w.lblHint->text().startsWith(QString(2, QChar(0x3000)) + "1、SQLite：单机链接方式"));
    w.cboLinksMode->setCurrentText("PostgreSQL");
    QVERIFY(w.edtLinksServer->isVisibleTo(&w));
    QVERIFY(w.edtLinksUser->isVisibleTo(&w));
    QVERIFY(!w.btnBrowse->isVisibleTo(&w));
    QVERIFY(!w.btnFillPassWord->isVisibleTo(&w));
    w.cboLinksMode->setCurrentText("SQLite");
    // The chooser keeps only the file name, whatever folder it was in.
    dialogs.answerFile("/somewhere/else/Firm.db");
    w.btnBrowseClick();
    QCOMPARE(w.edtLinksDB->text(), QStringLiteral("Firm.db"));
    w.btnFillPassWordClick();
    QCOMPARE(w.edtLinksPassWord->text(), frmDM->ini().text("Database/LocalPassword"));
  }

  void protectedProfile() {
    TqyScriptedDialogs dialogs;
    const QString code = "0'9";
    {
      TfrmLinks w(TfrmLinks::New, QString());
      w.edtLinksCode->setText(code);
      w.edtLinksSetPassWord->setText("guard-word");
      // setText does not emit textEdited, so the signal is sent by hand to make the window treat
      // the field as edited by the user.
      Q_EMIT w.edtLinksSetPassWord->textEdited("guard-word");
      w.edtLinksDB->setText("BrevioData.db");
      // Fills in the local password so the connection test before saving passes.
      w.btnFillPassWordClick();
      w.btnOKClick();
      QCOMPARE(dialogs.count(), 0);
    }
    TqyProfile p;
    QVERIFY(frmDM->profile(code, &p));
    // Only a hash is kept; the next block checks it against "guard-word" with TqyPassword::verify.
    QVERIFY(TqyPassword::isHash(p.protectHash));
    QVERIFY(!storeBytes().contains("guard-word"));
    {
      // Editing without touching the field keeps the protection; the local
      // password is kept with the profile (no need to press 默认 again).
      TfrmLinks w(TfrmLinks::Edit, code);
      QCOMPARE(w.edtLinksCode->text(), code);
      w.edtLinksName->setText("改名");
      QVERIFY(w.edtLinksPassWord->text().isEmpty()); // no secret shown
      w.btnOKClick();
      QCOMPARE(dialogs.count(), 0);
      QVERIFY(frmDM->profile(code, &p));
      QCOMPARE(p.name, QStringLiteral("改名"));
      QVERIFY(TqyPassword::verify("guard-word", p.protectHash));
    }
    {
      // A wrong password typed over it is still refused.
      TfrmLinks w(TfrmLinks::Edit, code);
      // The protection does not stand in for the database password: a wrong one still fails the
      // connection test.
      w.edtLinksPassWord->setText("wrong");
      w.btnOKClick();
      QCOMPARE(dialogs.lastText(), QStringLiteral("您的设置有误！请重新配置。"));
      dialogs.clear();
    }
    {
      // A wrong protection password changes nothing.
      TfrmLoginSetPassWord check(TfrmLoginSetPassWord::Delete, code, p.protectHash);
      QCOMPARE(check.windowTitle(), QStringLiteral("验证链接密码"));
      check.edtPassWord->setText("guess");
      QCOMPARE(check.edtPassWord->echoMode(), QLineEdit::Password);
      check.show();
      // Saves a picture of the shown window under this file name.
      qyShot(&check, QStringLiteral("profile-protection.png"));
      check.btnOKClick();
      QCOMPARE(dialogs.lastText(), QStringLiteral("密码错误！"));
      QCOMPARE(dialogs.last().caption, QString());
      QVERIFY(exists(code));
      check.edtPassWord->setText("guard-word");
      check.btnOKClick();
      QVERIFY(!exists(code));
    }
    // Without a protection password, deleting asks nothing.
    TqyProfile plain;
    plain.code = "0'8";
    plain.mode = "SQLite";
    plain.database = "BrevioData.db";
    QString e;
    // Saved through qySaveProfile rather than through the window, with an empty string in the
    // protection argument.
    QVERIFY(qySaveProfile(plain, true, QString(), &e));
    TfrmLogin login(nullptr);
    QVERIFY(login.selectProfile("0'8"));
    dialogs.clear();
    login.btnDeleteLinkClick();
    QCOMPARE(dialogs.count(), 0);
    QVERIFY(!exists("0'8"));
    QVERIFY(!login.selectProfile("0'8"));
  }

  void noProfileLeavesOneEmptyRow() {
    // With "01" gone the store is empty: the login list shows one blank row with no code, and
    // logging in asks for a new link to be made.
    QVERIFY(qyDeleteProfile("01"));
    TqyScriptedDialogs dialogs;
    TfrmLogin login(nullptr);
    QCOMPARE(login.lvLinks->topLevelItemCount(), 1);
    QCOMPARE(login.selectedCode(), QString());
    login.cboUser->setEditText("Admin");
    login.btnLoginClick();
    QVERIFY(dialogs.lastText().contains("新建链接"));
  }

  void pictures() {
    // The test root has no Images folder: pictures come from the Imgs row.
    QImage fromStore = qyLoadPicture("Images/Logo.png", "ImgsLogo");
    QCOMPARE(fromStore.size(), QSize(488, 300));
    QDir(frmDM->dataRoot()).mkpath("Images");
    QImage file(32, 16, QImage::Format_RGB32);
    file.fill(Qt::red);
    QVERIFY(file.save(QDir(frmDM->dataRoot()).filePath("Images/Logo.png")));
    // Once the file exists it takes precedence over the stored picture: 32×16, not 488×300.
    QCOMPARE(qyLoadPicture("Images/Logo.png", "ImgsLogo").size(), QSize(32, 16));
    // Neither file nor column: an empty picture and no message.
    QVERIFY(qyLoadPicture("Images/None.png", "ImgsNone").isNull());
    // A column text carrying extra SQL words also gives an empty picture.
    QVERIFY(qyLoadPicture("Images/None.png", "ImgsLogo from Imgs;").isNull());
  }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, calling init
// and cleanup around each one.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
