/*
 * Tests the main window on a fresh test database for each test. Module classes are registered with
 * factories that build captioned labels and count their creations. Entries are opened through
 * openEntry or TqyModuleRegistry::open, and each test checks tabs, refusals, SysLog rows, scripted
 * dialogs, the status bar and the layout. init loads the apps and sets a current operator before
 * showing a new window, so every test starts with no page area and a zero creation count. cleanup
 * destroys the window before its database.
 */
#include "TfrmMain.h"
#include "TqyModuleRegistry.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyMainEntries.h"
#include "qySql.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

namespace {
// A module window that counts how often it was created.
int g_created = 0;
// Each call adds one to g_created, so tests can tell a newly created window from a reused one. The
// label's text and title are both the caption, and it is parented so the page area owns it.
QWidget *fakeModule(QWidget *parent, const QString &caption) {
  ++g_created;
  auto *w = new QLabel(caption, parent);
  w->setWindowTitle(caption);
  return w;
}
} // namespace

// The main window: the module registry, the page area, the entries and the
// status bar.
class TestMainWindow : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Held by pointer so that cleanup can destroy the window before the database it reads.
  std::unique_ptr<TfrmMain> main;

  // Counts the SysLog rows for one action code, which shows whether opening an entry was checked
  // and logged.
  static int logRows(const QString &code) {
    return qyScalar("select count(*) from SysLog where LogACode=?", {code}).toInt();
  }
  // Sets the current operator without the login window. Clearing RoleCode keeps a role from an
  // earlier test out of effect, and the fixed date makes date checks repeatable.
  static void loginAs(const QString &code, const QString &name) {
    frmDM->op.OperatorCode = code;
    frmDM->op.OperatorName = name;
    frmDM->op.RoleCode.clear();
    frmDM->op.BusinessDate = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
  }

private Q_SLOTS:
  // These registrations are made once and stay for every later test. Each test's new window finds
  // them without registering again.
  void initTestCase() {
    TqyModuleRegistry::registerTab("TfrmQuote", [](QWidget *p) { return fakeModule(p, "报价管理"); });
    TqyModuleRegistry::registerTab("TfrmSeachQuote", [](QWidget *p) { return fakeModule(p, "报价查询"); });
    // The contract search window calls itself "报价查询" too.
    TqyModuleRegistry::registerTab("TfrmSeachPact", [](QWidget *p) { return fakeModule(p, "报价查询"); });
    TqyModuleRegistry::registerTab("TfrmSearchSend", [](QWidget *p) { return fakeModule(p, "查询"); });
  }
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    QVERIFY(frmDM->loadApps());
    loginAs("0001", "Admin");
    main = std::make_unique<TfrmMain>();
    main->FormShow();
    // Reset after FormShow so each test counts only the windows it opens itself.
    g_created = 0;
  }
  void cleanup() {
    // The window goes first, while the database it uses still exists.
    main.reset();
    db.reset();
  }

  // While Admin logs in with an empty password the status bar says so; the
  // note goes once a password is set.
  void statusBarNotesAnEmptyAdminPassword() {
    QVERIFY(ExecSql("update DicOperator set OperatorPassWord='' where OperatorName='Admin'"));
    // FormShow runs again so the window checks the changed stored password.
    main->FormShow();
    auto *note = main->findChild<QLabel *>("stbAdminPassword");
    QVERIFY(note);
    QVERIFY(!note->isHidden());
    QVERIFY2(note->text().contains("Admin") && note->text().contains("密码为空"), qPrintable(note->text()));
    QVERIFY(ExecSql("update DicOperator set OperatorPassWord=? where OperatorName='Admin'",
                    {TqyPassword::hash("已设置")}));
    // Once Admin has a non-empty password, the note is hidden rather than removed, so the same
    // label is checked.
    main->FormShow();
    QVERIFY(note->isHidden());
  }

  void opensOnceAndActivatesByCaption() {
    TqyScriptedDialogs dialogs;
    // The tab widget exists only while a module is open.
    QVERIFY(!main->pgcMain());
    QVERIFY(main->openEntry("nbiQuote"));
    QVERIFY(main->openEntry("nbiQuote"));
    QTabWidget *pgc = main->pgcMain();
    QVERIFY(pgc);
    QCOMPARE(pgc->objectName(), QStringLiteral("pgcMain"));
    QCOMPARE(pgc->count(), 1);
    // The second opening activated the existing tab instead of creating a window.
    QCOMPARE(g_created, 1);
    QCOMPARE(pgc->tabText(0), QStringLiteral("报价管理"));
    QCOMPARE(pgc->widget(0)->objectName(), QStringLiteral("TsQuote"));
    QCOMPARE(logRows("Y01Y01A1"), 2); // every opening is a checked, logged action
    // Entries without a code open without a check and without a log row.
    QVERIFY(main->openEntry("nbiSeachPact"));
    QVERIFY(main->openEntry("nbiSeachQuote"));
    QCOMPARE(pgc->count(), 3);
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 2);
    // Found by the tab's caption, not by the window's own.
    QVERIFY(main->openEntry("nbiSeachPact"));
    QCOMPARE(pgc->tabText(pgc->currentIndex()), QStringLiteral("合同查询"));
    QCOMPARE(main->moduleWindow("TsSeachPact")->windowTitle(), QStringLiteral("报价查询"));
    QVERIFY(main->openEntry("nbiQuote"));
    QCOMPARE(pgc->currentIndex(), 0);
    // Three distinct modules, one window each: every reopening reused its window.
    QCOMPARE(g_created, 3);
    // Only the active tab carries a close button.
    int buttons = 0;
    // Both sides of every tab are checked, so a button on any inactive tab would raise the count
    // above one.
    for (int i = 0; i < pgc->count(); ++i)
      for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
        if (QWidget *b = pgc->tabBar()->tabButton(i, side)) {
          ++buttons;
          QCOMPARE(i, pgc->currentIndex());
          QCOMPARE(b->objectName(), QStringLiteral("btnCloseTab"));
        }
    QCOMPARE(buttons, 1);
    // The tool button opens the same module as the navigation item.
    QCOMPARE(main->entryActions("nbiQuote").size(), 1);
    QCOMPARE(main->entryActions("nbiQuote").first()->text(), QStringLiteral("报价管理"));
    QCOMPARE(main->entryButtons("nbiQuote").size(), 2);
    QCOMPARE(dialogs.count(), 0);
  }

  void closingTheLastTabRemovesThePageArea() {
    QVERIFY(main->openEntry("nbiQuote"));
    QVERIFY(main->openEntry("nbiSeachQuote"));
    // The QPointer turns null when the window is deleted, which shows the window went with its
    // tab.
    QPointer<QWidget> quote = main->moduleWindow("TsQuote");
    // The active tab is nbiSeachQuote, the last one opened, so one tab remains.
    main->closeActiveTab();
    QCOMPARE(main->pgcMain()->count(), 1);
    main->closeActiveTab();
    QVERIFY(!main->pgcMain());
    QVERIFY(!main->findChild<QTabWidget *>("pgcMain"));
    QVERIFY(!quote); // the window went with its tab
    QVERIFY(!main->moduleWindow("TsQuote"));
    QTest::qWait(0);
    // The next module gets a fresh page area.
    QVERIFY(main->openEntry("nbiQuote"));
    QCOMPARE(main->pgcMain()->count(), 1);
    // Two windows from before plus a new one: the closed window was deleted, not kept for reuse.
    QCOMPARE(g_created, 3);
    // A module window that closes itself takes its tab (and the page area) with it.
    main->moduleWindow("TsQuote")->deleteLater();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!main->pgcMain());
    QVERIFY(main->openEntry("nbiQuote"));
    QCOMPARE(g_created, 4);
    // Changing operator frees every tab at once.
    main->freePages();
    QVERIFY(!main->pgcMain());
  }

  // An operator code with no grants: the opening is refused with one message, and nothing is
  // created or logged. The change-operator entry is refused too, adding a second message.
  void refusedEntriesOpenNothing() {
    loginAs("T9", "无权者");
    TqyScriptedDialogs dialogs;
    QVERIFY(!main->openEntry("nbiQuote"));
    QCOMPARE(dialogs.texts(), QStringList{"您没有该操作权限，请联系管理员！"});
    QVERIFY(!main->pgcMain());
    QCOMPARE(g_created, 0);
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 0);
    QVERIFY(!main->openEntry("mniChangeOperator"));
    QCOMPARE(dialogs.count(), 2);
  }

  // An entry whose window class is not registered yet is disabled. Opening it fails quietly, with
  // no message and no log row.
  void entriesOfLaterWindowsAreDisabledUntilRegistered() {
    TqyScriptedDialogs dialogs;
    for (QAction *a : main->entryActions("tbtGoods"))
      QVERIFY(!a->isEnabled());
    QVERIFY(!main->openEntry("tbtGoods"));
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(logRows("S03B01"), 0);
    TqyModuleRegistry::registerTab("TfrmGoods", [](QWidget *p) { return fakeModule(p, "商品管理"); });
    // Registering alone does not enable the actions; updateEntryStates must run first.
    main->updateEntryStates();
    for (QAction *a : main->entryActions("tbtGoods"))
      QVERIFY(a->isEnabled());
    QVERIFY(main->openEntry("tbtGoods"));
    QCOMPARE(main->pgcMain()->tabText(0), QStringLiteral("商品管理"));
    QCOMPARE(logRows("S03B01"), 1);
  }

  // The dialog factory receives the main window as parent. ShowDictionary gets two arguments, a
  // dictionary name and a window caption, as the expected calls show.
  void dialogsCommandsAndPickers() {
    QStringList calls;
    TqyModuleRegistry::registerDialog("TfrmBillSet", [&](QWidget *parent) {
      QCOMPARE(parent, static_cast<QWidget *>(main.get()));
      calls << "TfrmBillSet";
    });
    TqyModuleRegistry::registerCommand("ShowDictionary", [&](QWidget *, const QVariantList &args) {
      calls << args.value(0).toString() + "/" + args.value(1).toString();
    });
    TqyModuleRegistry::registerCommand("TfrmChooseGridID", [&](QWidget *, const QVariantList &) { calls << "picker"; });
    TqyModuleRegistry::registerTab("TfrmGridStyle", [](QWidget *p) { return fakeModule(p, "网格风格"); });
    main->updateEntryStates();
    QVERIFY(main->openEntry("mniBillSet"));
    QVERIFY(main->openEntry("mniGoodsUnit"));
    QVERIFY(main->openEntry("mniSupplierGrade"));
    QVERIFY(main->openEntry("mniGridStyle"));
    // Opening mniGridStyle twice gives one picker call but two log rows, so both openings are
    // checked and logged.
    QVERIFY(main->openEntry("mniGridStyle"));
    QCOMPARE(calls, QStringList({"TfrmBillSet", "商品单位/商品资料管理 - [商品单位]", "供应等级/供应资料管理 - [供应等级]",
                                 "picker"}));
    QCOMPARE(logRows("S01M05B"), 1);
    QCOMPARE(logRows("S02M03A02"), 1);
    QCOMPARE(logRows("S01M05C"), 2);
  }

  // A module's 查找 and a search window's 显示 open tabs by window class.
  void opensByClassForModules() {
    // The tab caption comes from the entry, not from the window's own title "查询". A second open
    // returns the same widget, and an unregistered class returns null.
    QWidget *w = TqyModuleRegistry::open("TfrmSearchSend");
    QVERIFY(w);
    QCOMPARE(main->pgcMain()->tabText(main->pgcMain()->currentIndex()), QStringLiteral("查询货物寄送记录"));
    QCOMPARE(main->pgcMain()->currentWidget()->objectName(), QStringLiteral("TsSearchSend"));
    QCOMPARE(TqyModuleRegistry::open("TfrmSearchSend"), w);
    QCOMPARE(main->pgcMain()->count(), 1);
    QCOMPARE(g_created, 1);
    QVERIFY(!TqyModuleRegistry::open("TfrmNothing"));
  }

  // Entries opened through their module have no action or button. Every other entry has at least
  // one, visible unless the entry is hidden, and a tab entry also needs names and a Tfrm class.
  void everyEntryHasAPlace() {
    for (const TqyMainEntry &e : qyMainEntries()) {
      if (e.byModule) { // opened by its module's 查找, through openClass
        QVERIFY(main->entryActions(e.id).isEmpty() && main->entryButtons(e.id).isEmpty());
        continue;
      }
      QVERIFY2(!main->entryActions(e.id).isEmpty() || !main->entryButtons(e.id).isEmpty(), qPrintable(e.id));
      for (QAction *a : main->entryActions(e.id))
        QCOMPARE(a->isVisible(), !e.hidden);
      if (e.kind == TqyMainEntry::Tab)
        QVERIFY2(!e.tabName.isEmpty() && !e.tabCaption.isEmpty() && e.className.startsWith("Tfrm"), qPrintable(e.id));
    }
    QCOMPARE(main->nbMain->count(), 6);
    QCOMPARE(main->nbMain->itemText(0), QStringLiteral("报价管理"));
    // Shift+F12 shows the settings entry; the access code also the type import.
    main->revealHiddenEntries(false);
    QVERIFY(main->entryActions("mniAppSet").first()->isVisible());
    QVERIFY(!main->entryActions("mniImportType").first()->isVisible());
    main->revealHiddenEntries(true);
    QVERIFY(main->entryActions("mniImportType").first()->isVisible());
    main->hideSettingsEntry();
    QVERIFY(!main->entryActions("mniAppSet").first()->isVisible());
  }

  void showingAfterLogin() {
    QCOMPARE(main->windowTitle(), frmDM->AppTitle);
    QCOMPARE(main->stbOperator->text(), QStringLiteral("操作员：Admin"));
    QCOMPARE(main->stbDataPath->text(), QStringLiteral("数据库路径：") + frmDM->DataPath);
    QCOMPARE(main->nbMain->currentIndex(), 0);
    QVERIFY(main->navigationShown());
    QVERIFY(main->imgMotivation->isVisibleTo(main.get()));
    QCOMPARE(main->lblMotivation->text(), GetConfigText("S02Hl003"));
    // Settings: navigation starts hidden, no motivation panel.
    QVERIFY(SetConfigBool("S01QP002", true));
    QVERIFY(SetConfigBool("S02Hl001", false));
    // A second window is built because main was already shown before the settings changed.
    TfrmMain other;
    other.FormShow();
    QVERIFY(!other.navigationShown());
    QCOMPARE(other.entryActions("tbtNavigation").first()->text(), QStringLiteral("显示导航"));
    QVERIFY(!other.imgMotivation->isVisibleTo(&other));
    // The toggle shows the navigation and the action's text follows its state.
    other.tbtNavigationClick();
    QVERIFY(other.navigationShown());
    QCOMPARE(other.entryActions("tbtNavigation").first()->text(), QStringLiteral("隐藏导航"));
  }

  void businessDate() {
    // Besides setting the editor's date, this stores the full date and time in frmDM->op. The time
    // 14:30:15 kept below comes from here, not from loginAs's 14:30.
    main->setBusinessDate(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)));
    QCOMPARE(main->dtpBusinessDate->date(), QDate(2024, 3, 5));
    main->dtpBusinessDate->setDate(QDate(2024, 3, 8));
    // The date changes at once and keeps the time of day of the login.
    QCOMPARE(frmDM->op.BusinessDate, QDateTime(QDate(2024, 3, 8), QTime(14, 30, 15)));
  }

  // The picture keeps its 670×528 size. On each axis where the panel is larger, the picture moves
  // inward; where it is smaller or equal, it sits at 0. For example, a width of 1000 gives x =
  // 1000 − 670 = 330. The mixed rows show the two axes are handled independently.
  void motivationLayout_data() {
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QPoint>("picture");
    QTest::newRow("larger both ways") << QSize(1000, 700) << QPoint(330, 170);
    QTest::newRow("smaller both ways") << QSize(600, 400) << QPoint(0, 0);
    QTest::newRow("wider, lower") << QSize(1000, 400) << QPoint(330, 0);
    QTest::newRow("narrower, taller") << QSize(600, 700) << QPoint(0, 170);
    QTest::newRow("exactly the picture") << QSize(670, 528) << QPoint(0, 0);
  }
  void motivationLayout() {
    QFETCH(QSize, panel);
    QFETCH(QPoint, picture);
    // The panel is resized directly and layoutMotivation is called by hand, so no resize event is
    // needed.
    QWidget *pnl = main->findChild<QWidget *>("pnlMain");
    pnl->resize(panel);
    main->layoutMotivation();
    QCOMPARE(main->imgMotivation->pos(), picture);
    QCOMPARE(main->imgMotivation->size(), QSize(670, 528));
    // The text label stays 80 pixels below the picture's top-left corner.
    QCOMPARE(main->lblMotivation->pos(), picture + QPoint(0, 80));
  }

  void builtInActions() {
    TqyScriptedDialogs dialogs;
    QStringList launched;
    QList<QUrl> opened;
    bool openResult = true;
    // Returning false makes the calculator and notepad entries report a missing program, while
    // openEntry still succeeds.
    main->setLauncher([&](const QString &p) {
      launched << p;
      return false;
    });
    main->setUrlOpener([&](const QUrl &u) {
      opened << u;
      return openResult;
    });
    QVERIFY(main->openEntry("mniCalc"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("系统中缺失计算器程序文件。"));
    QVERIFY(main->openEntry("mniNotepad"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("系统中缺失记事本程序文件。"));
    QVERIFY(main->openEntry("mniHelpFile"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("系统中缺失帮助文件。"));
    // With no help file present, the opener is never called.
    QVERIFY(opened.isEmpty());
    const QString help = QDir(frmDM->dataRoot()).filePath("guide/index.html");
    QVERIFY(QDir(frmDM->dataRoot()).mkpath("guide"));
    QFile f(help);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs.clear();
    QVERIFY(main->openEntry("mniHelpFile"));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QCOMPARE(dialogs.count(), 0);
    // When the opener fails, the same missing-file message appears.
    openResult = false;
    QVERIFY(main->openEntry("mniHelpFile"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("系统中缺失帮助文件。"));
    opened.clear();

    // The maker's pages: off until an http(s) address is set.
    for (const char *id : {"tbtVideo", "tbtHomePage", "tbtNovel", "mniFeedback"})
      QVERIFY2(!main->entryActions(id).first()->isEnabled(), id);
    // The home address has no trailing slash. The expected URLs show one is added, video/ or
    // Novel/ is appended, and the mail text becomes a mailto URL.
    frmDM->ini().setText("Web/Home", "https://example.org/app");
    frmDM->ini().setText("Web/Mail", "service@example.org");
    main->updateEntryStates();
    for (const char *id : {"tbtVideo", "tbtHomePage", "tbtNovel", "mniFeedback"})
      QVERIFY2(main->openEntry(id), id);
    QCOMPARE(opened, QList<QUrl>({QUrl("https://example.org/app/video/"), QUrl("https://example.org/app/"),
                                  QUrl("https://example.org/app/Novel/"), QUrl("mailto:service@example.org")}));
    // An address that is not http(s) disables the page entries again.
    frmDM->ini().setText("Web/Home", "javascript:alert(1)");
    main->updateEntryStates();
    QVERIFY(!main->entryActions("tbtHomePage").first()->isEnabled());

    QSignalSpy change(main.get(), &TfrmMain::changeOperator);
    QSignalSpy closed(main.get(), &TfrmMain::closed);
    main->show();
    // Changing operator emits changeOperator, hides the window and logs one S01M02 row.
    QVERIFY(main->openEntry("mniChangeOperator"));
    QCOMPARE(change.count(), 1);
    QVERIFY(!main->isVisible());
    QCOMPARE(logRows("S01M02"), 1);
    main->show();
    QVERIFY(main->openEntry("tbtExit"));
    QCOMPARE(closed.count(), 1);
  }

  // A search window's 显示 tests its own right and opens the module without
  // testing (and logging) the module entry's code a second time; the
  // ordinary opening still tests it.
  void openingByClassWithoutTheEntrysCheck() {
    // With the check turned off, a refused operator still gets the module, with no new message and
    // no log row. Opening again returns the same window.
    TqyModuleRegistry::registerTab("TfrmSend", [](QWidget *p) { return fakeModule(p, "货物寄送"); });
    loginAs("T9", "无权者");
    TqyScriptedDialogs dialogs;
    QVERIFY(!TqyModuleRegistry::open("TfrmSend"));
    QCOMPARE(dialogs.count(), 1);
    QWidget *w = TqyModuleRegistry::open("TfrmSend", false);
    QVERIFY(w);
    QCOMPARE(main->pgcMain()->currentWidget()->objectName(), QStringLiteral("TsSend"));
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(qyScalar("select count(*) from SysLog").toInt(), 0);
    QCOMPARE(TqyModuleRegistry::open("TfrmSend", false), w);
    QCOMPARE(g_created, 1);
  }

  // The state a tab window adds to its title in brackets shows in its tab;
  // the tab is still found by its caption.
  void tabShowsTheWindowsState() {
    TqyModuleRegistry::registerTab("TfrmGridStyle", [](QWidget *p) { return fakeModule(p, "网格风格"); });
    QVERIFY(main->openEntry("mniGridStyle"));
    QWidget *w = main->moduleWindow("TsGridStyle");
    QVERIFY(w);
    QTabWidget *tabs = main->pgcMain();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("网格风格"));
    w->setWindowTitle(QStringLiteral("网格风格[编辑中...]"));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("网格风格[编辑中...]"));
    // Opening another module first moves the active tab away, so the next opening has to find
    // mniGridStyle's tab.
    TqyModuleRegistry::registerTab("TfrmSearchSend", [](QWidget *p) { return fakeModule(p, "查询"); });
    QVERIFY(TqyModuleRegistry::open("TfrmSearchSend"));
    QVERIFY(main->openEntry("mniGridStyle")); // found again while its text differs
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TsGridStyle"));
    QCOMPARE(tabs->count(), 2);
    w->setWindowTitle(QStringLiteral("网格风格"));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("网格风格"));
  }
};

// Each private slot runs as one test, with init before it and cleanup after it.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
