#include "TfrmLogin.h"
#include "TfrmMain.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyServerPasswords.h"
#include "TqyTestDb.h"
#include "qyCipher.h"
#include "qyProfiles.h"
#include "qySkins.h"
#include "qySql.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

// The login window on the engine of this run: the failure table, the
// current operator, refreshing users, changing operator, visual styles.
class TestLogin : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dialogs;

  // A profile on the test database ("T"), and one whose file is missing ("BAD").
  void addProfiles() {
    TqyProfile p;
    p.code = "T";
    p.name = "测试库";
    p.operators = "Admin";
    if (db->isPostgres()) {
      p.mode = "PostgreSQL";
      p.server = QStringLiteral("%1:%2").arg(TqyTestDb::pgHost()).arg(TqyTestDb::pgPort());
      p.database = db->pgDatabase();
      p.user = TqyTestDb::pgUser();
    } else {
      p.mode = "SQLite";
      p.database = db->sqliteFile();
    }
    QString e;
    QVERIFY2(qySaveProfile(p, true, QString(), &e), qPrintable(e));
    TqyProfile bad;
    bad.code = "BAD";
    bad.mode = "SQLite";
    bad.database = "missing.db";
    bad.operators = "";
    QVERIFY2(qySaveProfile(bad, true, QString(), &e), qPrintable(e));
  }
  static void addOperator(const QString &code, const QString &name, const QString &type, const QString &stored,
                          bool enabled, const QString &dept = QString(), const QString &role = QString()) {
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorPassWord, "
                    "OperatorEnabled, OperatorDept, OperatorRole) values (?,?,?,?,?,?,?)",
                    {code, name, type, stored, enabled, dept, role}));
  }
  // Presses "确定登录" as `user`; a server profile's password is asked for.
  void login(TfrmLogin &w, const QString &user, const QString &password, const QString &profile = "T") {
    QVERIFY(w.selectProfile(profile));
    w.cboUser->setEditText(user);
    w.edtPassWord->setText(password);
    if (db->isPostgres() && profile == "T")
      dialogs->answerText(TqyTestDb::pgPassword());
    w.btnLoginClick();
  }
  QString storedLastUser() {
    QString last;
    frmDM->withProfileStore([&](QSqlDatabase &s) {
      QSqlQuery q(s);
      q.exec("select LastUser from Apps");
      if (q.next())
        last = q.value(0).toString();
      return true;
    });
    return last;
  }
  QString linksOperator(const QString &code) {
    TqyProfile p;
    frmDM->profile(code, &p);
    return p.operators;
  }

private Q_SLOTS:
  void initTestCase() { TqyServerPasswords::setEnabled(false); }
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    QVERIFY(frmDM->loadApps());
    addProfiles();
    addOperator("T1", "O'Brien", "操作员", TqyPassword::hash("pw'1"), true, "技术部", "业务员");
    addOperator("T2", "停用员", "操作员", TqyPassword::hash("x"), false);
    addOperator("T3", "老员工", "操作员", DesEncryptHex("old", "RVZKHB"), true);
    // An operator named like the sample role "业务员" (R001).
    addOperator("T4", "业务员", "操作员", TqyPassword::hash("op"), true, "仓储部");
    dialogs = std::make_unique<TqyScriptedDialogs>();
  }
  void cleanup() {
    dialogs.reset();
    db.reset();
  }

  void loginTable_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: logged in
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("roleCode");
    QTest::newRow("empty user") << "" << "" << "请选择登录用户！" << "" << "" << "";
    QTest::newRow("blank user") << "  " << "" << "请选择登录用户！" << "" << "" << "";
    QTest::newRow("wrong password") << "O'Brien" << "pw" << "用户密码错误，请重新输入！" << "" << "" << "";
    QTest::newRow("no such operator") << "无名氏" << "" << "用户密码错误，请重新输入！" << "" << "" << "";
    QTest::newRow("disabled operator") << "停用员" << "x" << "用户密码错误，请重新输入！" << "" << "" << "";
    QTest::newRow("a role never logs in") << "业务员" << "" << "用户密码错误，请重新输入！" << "" << "" << "";
    QTest::newRow("quote in name, role") << "O'Brien" << "pw'1" << "" << "T1" << "技术部" << "R001";
    QTest::newRow("old stored form") << "老员工" << "old" << "" << "T3" << "" << "";
    QTest::newRow("admin, empty password") << "Admin" << "" << "" << "0001" << "" << "";
    // The operator row is taken, never the role row of the same name.
    QTest::newRow("operator named like a role") << "业务员" << "op" << "" << "T4" << "仓储部" << "";
  }
  void loginTable() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(QString, dept);
    QFETCH(QString, roleCode);
    frmDM->op = TqyOperator{"前任", "P0", "前部门", "PR", QDateTime(QDate(2020, 1, 1), QTime(8, 0))};
    TfrmLogin w(nullptr);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("系统登录"));
    QSignalSpy loggedIn(&w, &TfrmLogin::loggedIn);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    w.dtpLoginDate->setDateTime(when);
    login(w, user, password);
    if (!message.isEmpty()) {
      QCOMPARE(dialogs->lastText(), message);
      QCOMPARE(dialogs->last().caption, QStringLiteral("提示"));
      QCOMPARE(loggedIn.count(), 0);
      QCOMPARE(frmDM->op.OperatorCode, QStringLiteral("P0")); // unchanged
      QVERIFY(w.isVisible());
      // The typed name is remembered even when the password is wrong.
      QCOMPARE(storedLastUser(), user.trimmed().isEmpty() ? QStringLiteral("Admin") : user);
      if (!user.trimmed().isEmpty()) {
        QVERIFY(w.edtPassWord->text().isEmpty());
        QVERIFY(frmDM->isOpen()); // the profile's database stays open
      }
      return;
    }
    QCOMPARE(loggedIn.count(), 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(frmDM->op.OperatorName, user);
    QCOMPARE(frmDM->op.OperatorCode, code);
    QCOMPARE(frmDM->op.OperatorDept, dept);
    QCOMPARE(frmDM->op.RoleCode, roleCode);
    QCOMPARE(frmDM->op.BusinessDate, when);
    QCOMPARE(storedLastUser(), user);
    // "操作员资料": the operator's own row, never the password.
    TqyDataSet *ds = frmDM->operatorData();
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->text("OperatorCode"), code);
    QVERIFY(!ds->hasField("OperatorPassWord"));
    QVERIFY(ds->hasField("OperatorFax"));
    QVERIFY(frmDM->company()->isActive());
    QCOMPARE(frmDM->company()->recordCount(), 1);
    // Every password that logged in is a hash now.
    QVERIFY(TqyPassword::isHash(qyScalar("select OperatorPassWord from DicOperator where OperatorCode=?", {code}).toString()));
  }

  void databaseThatCannotBeOpened() {
    frmDM->op.OperatorCode = "P0";
    TfrmLogin w(nullptr);
    login(w, "Admin", "", "BAD");
    QVERIFY(dialogs->lastText().contains("数据库文件不存在"));
    QCOMPARE(frmDM->op.OperatorCode, QStringLiteral("P0"));
    QCOMPARE(frmDM->DBKind, 1);
    QCOMPARE(storedLastUser(), QStringLiteral("Admin"));
    // A server password that is not given stops the login quietly.
    if (db->isPostgres()) {
      QVERIFY(db->reopen());
      dialogs->clear();
      w.selectProfile("T");
      w.cboUser->setEditText("Admin");
      w.btnLoginClick(); // no scripted answer: the prompt is cancelled
      QCOMPARE(dialogs->count(), 1);
      QCOMPARE(frmDM->op.OperatorCode, QStringLiteral("P0"));
    }
  }

  // A database of an earlier build is brought up to this one at login.
  void olderDatabaseIsUpgradedAtLogin() {
    QVERIFY(ExecSql("drop table TStatement"));
    QVERIFY(ExecSql("drop index ix_syslog_logodept"));
    QVERIFY(ExecSql("alter table SysLog drop column LogODept"));
    QVERIFY(ExecSql("insert into SysLog (LogOCode, LogACode) values ('0001', 'S01M01')"));
    TfrmLogin w(nullptr);
    login(w, "Admin", "");
    QCOMPARE(frmDM->op.OperatorCode, QStringLiteral("0001"));
    QCOMPARE(dialogs->count(), db->isPostgres() ? 1 : 0); // the server password prompt
    QVERIFY(qyScalar("select count(*) from TStatement").toInt() > 0);
    QVERIFY(ExecSql("update SysLog set LogODept='销售部'"));
    QCOMPARE(qyScalar("select count(*) from SysLog where LogODept='销售部'").toInt(), 1);
  }

  void refreshUsers() {
    TfrmLogin w(nullptr);
    QVERIFY(w.selectProfile("T"));
    if (db->isPostgres())
      dialogs->answerText(TqyTestDb::pgPassword());
    w.btnRefreshUserClick();
    QCOMPARE(dialogs->lastText(), QStringLiteral("刷新用户成功！"));
    // Enabled operators in code order, no roles, no trailing comma.
    QCOMPARE(linksOperator("T"), QStringLiteral("Admin,O'Brien,老员工,业务员"));
    // The list offered when the user field is entered.
    w.cboUserEnter();
    QCOMPARE(w.cboUser->count(), 4);
    QCOMPARE(w.cboUser->itemText(1), QStringLiteral("O'Brien"));

    QVERIFY(w.selectProfile("BAD"));
    w.btnRefreshUserClick();
    QCOMPARE(dialogs->lastText(), QStringLiteral("连接参数错误，或者目标数据库丢失或损坏，无法刷新用户！"));
    QCOMPARE(linksOperator("BAD"), QString());
    // An empty list still offers one empty entry.
    w.cboUserEnter();
    QCOMPARE(w.cboUser->count(), 1);
    QCOMPARE(w.cboUser->itemText(0), QString());
  }

  void pictureClickAndEscape() {
    TfrmLogin w(nullptr);
    QSignalSpy cancelled(&w, &TfrmLogin::cancelled);
    w.show();
    w.cboUser->setEditText("someone");
    QTest::mouseClick(w.imgLogin, Qt::LeftButton);
    QCOMPARE(w.cboUser->currentText(), QStringLiteral("Admin"));
    QVERIFY(w.imgLogin->pixmap().width() > 0); // from the profile store's Imgs row
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!w.isVisible());
  }

  void changeOperator() {
    TqyModuleRegistry::registerTab("TfrmQuote", [](QWidget *p) { return new QLabel("报价", p); });
    TfrmMain main;
    TfrmLogin w(&main);
    w.show();
    QCOMPARE(w.cboUser->currentText(), QStringLiteral("Admin")); // LastUser read at start
    login(w, "O'Brien", "pw'1");
    QVERIFY(main.isVisible());
    QVERIFY(!w.isVisible());
    QCOMPARE(main.dtpBusinessDate->date(), frmDM->op.BusinessDate.date());
    // O'Brien holds no grants of his own; Admin opens a module.
    login(w, "Admin", "");
    QVERIFY(main.openEntry("nbiQuote"));
    QVERIFY(main.pgcMain());
    QVERIFY(main.openEntry("mniChangeOperator"));
    QVERIFY(!main.isVisible());
    QVERIFY(w.isVisible());
    // The module tabs are freed; the user field shows the name read at start.
    QVERIFY(!main.pgcMain());
    QVERIFY(!main.findChild<QTabWidget *>("pgcMain"));
    QCOMPARE(w.cboUser->currentText(), QStringLiteral("Admin"));
    // A failed second login keeps the previous operator.
    login(w, "O'Brien", "wrong");
    QCOMPARE(frmDM->op.OperatorName, QStringLiteral("Admin"));
    QVERIFY(w.isVisible());
  }

  void visualStyles() {
    TfrmLogin w(nullptr);
    w.mnuSkinsPopup();
    QStringList captions;
    for (const TqySkin &s : qySkins())
      captions << s.SkinCaption;
    QVERIFY(captions.size() >= 3);
    for (const QString &caption : captions) {
      w.mniSkinClick(caption);
      int selected = 0;
      QString chosen;
      for (const TqySkin &s : qySkins())
        if (s.SkinSelected == 0) {
          ++selected;
          chosen = s.SkinCaption;
        } else {
          QCOMPARE(s.SkinSelected, -1);
        }
      QCOMPARE(selected, 1);
      QCOMPARE(chosen, caption);
      const QString styleName = qySelectedSkinName().section(':', 0, 0);
      QCOMPARE(QApplication::style()->name().toLower(), styleName.toLower());
    }
    w.mniSkinClick("深色风格");
    QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
    // A style that is not available here changes nothing.
    const QString before = QApplication::style()->name();
    QVERIFY(!qyApplySkin("NoSuchStyle"));
    QVERIFY(!qyApplySkin("Fusion:Purple"));
    QCOMPARE(QApplication::style()->name(), before);
    // A caption that names no style leaves the choice as it was.
    QVERIFY(!qyChooseSkin("无此风格"));
    QCOMPARE(qySelectedSkinName(), QStringLiteral("Fusion:Dark"));
    w.mniSkinClick("清爽风格");
  }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
