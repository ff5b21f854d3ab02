#include "TfrmLogo.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "qyShellWindows.h"
#include "qyStartup.h"

#include <QAction>
#include <QComboBox>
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

  void brokenInstallation() {
    QTemporaryDir dir; // no template database, no profile store
    TqyShell shell;
    QString error;
    QVERIFY(!qyStartBrevio(&shell, dir.path(), 0, &error));
    QVERIFY(error.contains("找不到模板数据库"));
    QVERIFY(!shell.login);
  }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
