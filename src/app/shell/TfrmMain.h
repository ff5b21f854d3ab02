#pragma once
// The main window: navigation groups, tool bar, menus, status bar and the
// page area "pgcMain" in which each opened module occupies one tab. It is
// the only place that opens modules.

#include "qyMainEntries.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QDateEdit;
class QLabel;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBox;
class QToolButton;
class TqyWebMessage;

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget *parent = nullptr);
  ~TfrmMain() override;

  // --- entries ----------------------------------------------------------------
  // Opens an entry: tests its permission (with message and log), then opens
  // the tab module, runs the modal window or routine, or does the action.
  // False when refused or not available.
  // Without `checkPermission` the entry's own code is not tested (a caller
  // that tested its own right, as a search window's 显示).
  bool openEntry(const QString &id, bool checkPermission = true);
  // Opens the tab module of a window class (a search window's 显示, a
  // module's 查找) as its entry does; the window, or nullptr when refused.
  QWidget *openClass(const QString &className, bool checkPermission = true);
  // Every menu action, navigation button and tool button of an entry.
  QList<QAction *> entryActions(const QString &id) const;
  QList<QToolButton *> entryButtons(const QString &id) const;
  // Enables the entries whose window is registered (called on each showing).
  void updateEntryStates();
  // Shift+F12 reveals "程序设置"; the access code also "导入类别资料".
  void revealHiddenEntries(bool withImport);
  // Saving the program settings hides "程序设置" again.
  void hideSettingsEntry();

  // --- page area ----------------------------------------------------------------
  QTabWidget *pgcMain() const { return m_pgc; }
  QWidget *moduleWindow(const QString &tabName) const;
  // The tab's close button: frees the active tab with its window; the page
  // area goes with the last tab.
  void closeActiveTab();
  // Frees the page area with every module tab.
  void freePages();

  // --- showing --------------------------------------------------------------------
  // After each login: navigation, status panes, title, motivation panel.
  void FormShow();
  void setBusinessDate(const QDateTime &d);
  void tbtNavigationClick();
  bool navigationShown() const;
  // Places the motivation picture and phrase in the main panel.
  void layoutMotivation();
  QLabel *imgMotivation;
  QLabel *lblMotivation;
  QToolBox *nbMain = nullptr;
  QLabel *stbClock, *stbOperator, *stbDataPath;
  QDateEdit *dtpBusinessDate;

  // --- web message --------------------------------------------------------------
  QLabel *lblWebMsg;
  // The one-shot timer's tick: fetches the message (address and key from
  // brevio.ini; off when either is empty).
  void tmrWebMsgTimer();
  void showWebMessage(const QString &caption, const QString &link);
  QString webMessageLink() const { return m_webLink; }
  bool webMessageTimerActive() const;

  // --- outside programs (replaceable for tests) -------------------------------
  using Launcher = std::function<bool(const QString &program)>;
  using UrlOpener = std::function<bool(const QUrl &url)>;
  void setLauncher(Launcher f) { m_launch = std::move(f); }
  void setUrlOpener(UrlOpener f) { m_openUrl = std::move(f); }

Q_SIGNALS:
  // "变更操作员": the main window has hidden itself; the login shows.
  void changeOperator();
  void webMessageFinished();
  // The window was closed: the program ends.
  void closed();

protected:
  void closeEvent(QCloseEvent *e) override;
  void changeEvent(QEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void buildMenus();
  void buildToolBar();
  void buildNavigation();
  void buildStatusBar();
  void styleNavigation();
  QAction *makeAction(const TqyMainEntry &e, QObject *parent);
  bool openTab(const TqyMainEntry &e);
  void preparePickers(const TqyMainEntry &e);
  void ensurePages();
  void dropPagesIfEmpty();
  void moveCloseButton();
  void runBuiltin(const TqyMainEntry &e);
  bool launchFirst(const QStringList &programs);
  QUrl webAddress(const QString &action) const;

  QSplitter *m_split;
  QWidget *m_pnlMain;
  QWidget *m_nav;
  QTabWidget *m_pgc = nullptr;
  QHash<QString, QPointer<QWidget>> m_slots; // tab name -> module window
  QHash<QString, QList<QAction *>> m_actions;
  QHash<QString, QList<QToolButton *>> m_buttons;
  QList<QAction *> m_settingsHidden, m_importHidden;
  QTimer *m_clock;
  QTimer *m_webTimer;
  TqyWebMessage *m_web;
  QString m_webLink;
  Launcher m_launch;
  UrlOpener m_openUrl;
};
