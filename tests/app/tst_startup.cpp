#include "TfrmBackupDataBase.h"
#include "TfrmLog.h"
#include "TfrmLogo.h"
#include "TfrmOperatorMng.h"
#include "TqyAuthorityTree.h"
#include "qyMaintenance.h"
#include "qyMaintenanceWindows.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "qySql.h"
#include "qyShellWindows.h"
#include "qyStartup.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// A first start on a fresh installation: the profile store is made, the
// login window offers the local profile and Admin logs in with an empty
// password.
class TestStartup : public QObject {
  Q_OBJECT

  static void copyInstallation(const QString &root) {
    QDir(root).mkpath("Database");
    QDir(root).mkpath("Images");
    for (const char *f : {"Brevio.db", "Links.db"})
      QVERIFY(QFile::copy(QStringLiteral(BREVIO_TEMPLATE_DIR "/") + f, QDir(root).filePath(QStringLiteral("Database/") + f)));
    QVERIFY(QFile::copy(QStringLiteral(BREVIO_BIN_DIR "/brevio.ini.default"), QDir(root).filePath("brevio.ini.default")));
    const QDir images(QStringLiteral(BREVIO_BIN_DIR "/Images"));
    for (const QString &f : images.entryList(QDir::Files))
      QVERIFY(QFile::copy(images.filePath(f), QDir(root).filePath("Images/" + f)));
  }

private Q_SLOTS:
  void firstStartAndAdminLogin() {
    QTemporaryDir dir;
    copyInstallation(dir.path());
    TqyScriptedDialogs dialogs;
    registerAllWindows();
    TqyShell shell;
    QString error;
    QVERIFY2(qyStartBrevio(&shell, dir.path(), 20, &error), qPrintable(error));
    QVERIFY(QFile::exists(QDir(dir.path()).filePath("Links.dll")));
    TfrmLogin *login = shell.login.get();
    QVERIFY(login->isVisible());
    QVERIFY(!shell.main->isVisible());
    QCOMPARE(login->lvLinks->topLevelItemCount(), 1);
    QCOMPARE(login->selectedCode(), QStringLiteral("01"));
    QCOMPARE(login->cboUser->currentText(), QStringLiteral("Admin"));
    QVERIFY(login->edtPassWord->text().isEmpty());
    QVERIFY(shell.dm->AppTitle.startsWith("Brevio"));
    QCOMPARE(shell.main->windowTitle(), shell.dm->AppTitle);
    // Titles are the windows' own captions: no application name is set that
    // the window system would append to every title ("提示 — Brevio …").
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    login->btnLoginClick();
    QCOMPARE(dialogs.count(), 0);
    QVERIFY(!login->isVisible());
    QVERIFY(shell.main->isVisible());
    QCOMPARE(shell.dm->op.OperatorName, QStringLiteral("Admin"));
    QCOMPARE(shell.dm->op.OperatorCode, QStringLiteral("0001"));
    QCOMPARE(shell.main->stbOperator->text(), QStringLiteral("操作员：Admin"));
    QVERIFY(shell.main->stbDataPath->text().endsWith("Database/BrevioData.db"));
    // The empty password of the shipped Admin is a hash from now on.
    QVERIFY(TqyPassword::isHash(qyScalar("select OperatorPassWord from DicOperator where OperatorCode='0001'").toString()));
    // The shell's and the users' windows are there; the password window opens for Admin.
    for (const char *id : {"mniPassWord", "mniAboutUs", "mniQRcode", "mniChangeOperator"})
      QVERIFY2(shell.main->entryActions(id).first()->isEnabled(), id);

    TfrmLogo logo;
    QCOMPARE(logo.size(), QSize(488, 300));
    QCOMPARE(logo.picture().size(), QSize(488, 300));
    QVERIFY(!(logo.windowFlags() & Qt::WindowTitleHint));
  }

  // A new user, as administrator: a role and an operator with some grants;
  // that operator sees only what is granted; the log tells what he did; a
  // backup brings the database back.
  void administratorSetsUpAnOperator() {
    QTemporaryDir dir;
    copyInstallation(dir.path());
    TqyScriptedDialogs dialogs;
    registerAllWindows();
    int quits = 0;
    TqyProgramControl::quit() = [&] { ++quits; };
    TqyShell shell;
    QString error;
    QVERIFY2(qyStartBrevio(&shell, dir.path(), 0, &error), qPrintable(error));
    shell.login->btnLoginClick();
    QVERIFY(shell.main->isVisible());
    // Every administration entry opens something ("程序设置" once revealed).
    shell.main->revealHiddenEntries(false);
    for (const char *id : {"mniOperatorMng", "mniLog", "mniAppSet", "mniSqlMng", "mniClearData", "mniBackupDataBase",
                           "mniCompactDataBase"})
      QVERIFY2(shell.main->entryActions(id).first()->isEnabled(), id);

    QVERIFY(shell.main->openEntry("mniOperatorMng"));
    auto *w = qobject_cast<TfrmOperatorMng *>(shell.main->moduleWindow("TsOperatorMng"));
    QVERIFY(w);
    auto idOf = [&](TqyOperatorPage *p, const QString &code) {
      for (const TqyAuthorityTree::Node &n : p->tvAuthority->nodes())
        if (n.code == code)
          return n.id;
      return QString();
    };
    auto type = [](QLineEdit *e, const QString &text) {
      e->setText(text);
      e->setModified(true);
      Q_EMIT e->textEdited(text);
    };
    // A role that may ship goods.
    TqyOperatorPage *role = w->pageRole;
    role->btnNewClick();
    type(role->edtCode, "R010");
    type(role->edtName, "寄件员");
    role->tvAuthority->item(idOf(role, "O02Y02A1"))->setCheckState(0, Qt::Checked);
    QVERIFY(role->btnSaveClick());
    // An operator of that role who may change his password and operator.
    TqyOperatorPage *op = w->pageOperator;
    op->btnNewClick();
    type(op->edtCode, "T100");
    type(op->edtName, "小李");
    type(op->edtPassWord, "abc");
    op->cbbRole->setEditText("寄件员");
    for (const char *code : {"S01M01", "S01M02"})
      op->tvAuthority->item(idOf(op, code))->setCheckState(0, Qt::Checked);
    QVERIFY(op->btnSaveClick());

    // He logs in and opens what he may.
    QVERIFY(shell.main->openEntry("mniChangeOperator"));
    QVERIFY(shell.login->isVisible());
    shell.login->cboUser->setEditText("小李");
    shell.login->edtPassWord->setText("abc");
    dialogs.clear();
    shell.login->btnLoginClick();
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(shell.dm->op.OperatorCode, QStringLiteral("T100"));
    QCOMPARE(shell.dm->op.RoleCode, QStringLiteral("R010"));
    QVERIFY(shell.main->openEntry("nbiSend"));
    QVERIFY(!shell.main->openEntry("tbtGoods"));
    QVERIFY(!shell.main->openEntry("mniOperatorMng"));
    QCOMPARE(dialogs.texts(), QStringList({"您没有该操作权限，请联系管理员！", "您没有该操作权限，请联系管理员！"}));
    QVERIFY(shell.main->openEntry("mniChangeOperator"));
    shell.login->cboUser->setEditText("Admin");
    shell.login->edtPassWord->clear();
    shell.login->btnLoginClick();
    QCOMPARE(shell.dm->op.OperatorCode, QStringLiteral("0001"));

    // The log tells what he did.
    {
      TfrmLog log(shell.main.get());
      log.FormShow();
      log.cbbOName->setEditText("小李");
      QVERIFY(log.btnQueryClick());
      QStringList codes;
      for (int i = 0; i < log.cdsLog->recordCount(); ++i)
        codes << log.cdsLog->value(i, "LogACode").toString();
      QCOMPARE(codes, QStringList({"O02Y02A1", "S01M02"}));
    }

    // Backup, a change, restore: the change is gone, the operator is there.
    QTemporaryDir folder;
    {
      TfrmBackupDataBase b(shell.main.get());
      b.FormShow();
      b.setFolder(folder.path());
      QVERIFY(b.btnBackupClick());
      QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName) values ('X1', '备份之后')"));
      dialogs.answer(TqyDialogs::AnswerOk);
      QVERIFY(b.btnRestoreClick());
      QCOMPARE(quits, 1);
    }
    QVERIFY(shell.dm->openSqlite("BrevioData.db", &error));
    QCOMPARE(qyScalar("select count(*) from TGoods where GoodsCode='X1'").toInt(), 0);
    QCOMPARE(qyScalar("select OperatorRole from DicOperator where OperatorCode='T100'").toString(), QStringLiteral("寄件员"));
    TqyProgramControl::quit() = [] {};
  }

  void brokenInstallation() {
    QTemporaryDir dir; // no template database, no profile store
    TqyShell shell;
    QString error;
    QVERIFY(!qyStartBrevio(&shell, dir.path(), 0, &error));
    QVERIFY(error.contains("找不到模板数据库"));
    QVERIFY(!shell.login);
  }

  // Qt's own texts speak Chinese after start-up: the menu of a text box,
  // the file chooser, the calendar's day names. (Last: it changes the
  // process's language.)
  void qtTextsInChinese() {
    QLineEdit edit;
    std::unique_ptr<QMenu> before(edit.createStandardContextMenu());
    QStringList english;
    for (QAction *a : before->actions())
      english << a->text();
    QVERIFY(english.join(' ').contains("Copy"));
    const QStringList loaded = qyLoadQtTranslations(qApp);
    QVERIFY2(!loaded.isEmpty(), "Qt's Chinese translations are missing (qt6-translations-l10n; run tools/install-deps)");
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
      texts << a->text();
    QVERIFY2(texts.join(' ').contains(QStringLiteral("复制")), qPrintable(texts.join(' ')));
    QVERIFY(!texts.join(' ').contains("Copy"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:").contains(QStringLiteral("文件名")));
    QCOMPARE(QLocale().dayName(1), QStringLiteral("星期一"));
    QCOMPARE(QCalendarWidget().locale().language(), QLocale::Chinese);
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
