/*
 * Builds the main window from entry tables (qyMainEntries, qyMenuLayout, qyToolEntries,
 * qyNavGroups). Every menu item, tool button and navigation button calls openEntry with an entry
 * id. openEntry checks availability and permission, then opens a module tab, runs a dialog or
 * command from TqyModuleRegistry, or runs a built-in action. Module tabs live in a QTabWidget that
 * is made over the main panel when first needed and dropped when its last tab goes; m_slots maps
 * tab names to module windows. openClass is registered as the registry's opener so modules can
 * open one another. FormShow refreshes the status bar and options after each login, and a one-shot
 * timer fetches a web message.
 */
#include "TfrmMain.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyGlyphIcons.h"
#include "qyOperatorLogin.h"
#include "qyPictures.h"
#include "qySql.h"
#include "qyWebMessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// This size is used both for the picture and for placing the caption over it in layoutMotivation.
const int kPicW = 670, kPicH = 528;

// Tiles of the entries that have no picture of their own.
QIcon entryIcon(const TqyMainEntry &e) {
  // An entry with a picture index uses that picture; the table below serves the others.
  if (e.picture >= 0)
    return qyToolPicture(e.picture);
  struct G {
    const char *id, *glyph;
    QColor color;
  };
  static const G glyphs[] = {
      {"nbiSample", "样", QColor(0x00, 0x89, 0x7b)},      {"nbiSeachSample", "查", QColor(0x6a, 0x4c, 0x93)},
      {"nbiPactWarning", "警", QColor(0xc6, 0x28, 0x28)}, {"nbiSend", "寄", QColor(0x5d, 0x40, 0x37)},
      {"nbiPrivateCar", "车", QColor(0x45, 0x5a, 0x64)},  {"nbiLeave", "假", QColor(0x82, 0x77, 0x17)},
      {"nbiTravel", "差", QColor(0x00, 0x69, 0x5c)},      {"nbiContactLetter", "函", QColor(0x28, 0x35, 0x93)},
      {"nbiEAD", "卡", QColor(0x6d, 0x4c, 0x41)},         {"nbiLabel", "签", QColor(0x8e, 0x24, 0xaa)},
      {"nbiCheck", "票", QColor(0xbf, 0x36, 0x0c)},       {"nbiPayAndRec", "收", QColor(0x2e, 0x7d, 0x32)},
      {"nbiSignInvoice", "发", QColor(0xf5, 0x7f, 0x17)}, {"nbiWriteOffsBill", "销", QColor(0x37, 0x47, 0x4f)},
      {"nbiStockList", "购", QColor(0x01, 0x57, 0x9b)},   {"tbtExit", "退", QColor(0x9e, 0x3b, 0x3b)},
      {"tbtNavigation", "导", QColor(0x54, 0x6e, 0x7a)},  {"tbtVideo", "视", QColor(0xd8, 0x43, 0x15)},
      {"tbtHomePage", "主", QColor(0x1e, 0x88, 0xe5)},    {"tbtNovel", "书", QColor(0x7b, 0x1f, 0xa2)},
  };
  // The id is matched linearly against the table, and an id not found gives a null icon.
  for (const G &g : glyphs)
    if (e.id == QLatin1String(g.id))
      return qyGlyphIcon(QString::fromUtf8(g.glyph), g.color);
  return {};
}

// An entry is available only when the registry has a factory for its class name. Built-in entries
// always count as available.
bool entryAvailable(const TqyMainEntry &e) {
  switch (e.kind) {
  case TqyMainEntry::Tab: return bool(TqyModuleRegistry::tab(e.className));
  case TqyMainEntry::Dialog: return bool(TqyModuleRegistry::dialog(e.className));
  case TqyMainEntry::Command: return bool(TqyModuleRegistry::command(e.className));
  case TqyMainEntry::Builtin: return true;
  }
  // This is reached only for a kind not listed in the switch.
  return false;
}
} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("TfrmMain"));
  // The destructor clears the opener again, so the registry never calls into a destroyed window.
  TqyModuleRegistry::setOpener(
      [this](const QString &className, bool checkPermission) { return openClass(className, checkPermission); });
  if (TfrmDM::instance())
    setWindowTitle(TfrmDM::instance()->AppTitle);
  resize(1280, 800);
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // The 1280 x 800 start size shrinks to fit the screen. For example, 1366 x 728 available gives
    // 1280 x 728.
    resize(size().boundedTo(avail.size()));
    move(avail.center() - rect().center());
  }

  // Every program launch and URL open in this window goes through these two members.
  m_launch = [](const QString &program) { return QProcess::startDetached(program, {}); };
  m_openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

  m_split = new QSplitter(Qt::Horizontal, this);
  m_nav = new QWidget(m_split);
  m_nav->setObjectName(QStringLiteral("pnlNavigation"));
  m_pnlMain = new QWidget(m_split);
  m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
  // Resizes of the panel reach eventFilter, which lays out the picture, the caption and the tabs
  // again.
  m_pnlMain->installEventFilter(this);
  m_split->addWidget(m_nav);
  m_split->addWidget(m_pnlMain);
  m_split->setStretchFactor(1, 1);
  // Neither pane can be collapsed by dragging the splitter.
  m_split->setCollapsible(0, false);
  m_split->setCollapsible(1, false);
  setCentralWidget(m_split);

  imgMotivation = new QLabel(m_pnlMain);
  imgMotivation->setObjectName(QStringLiteral("imgMotivation"));
  imgMotivation->setFixedSize(kPicW, kPicH);
  const QImage pic = qyLoadPicture(QStringLiteral("Images/Motivation.png"), QString());
  if (!pic.isNull())
    imgMotivation->setPixmap(QPixmap::fromImage(pic.scaled(kPicW, kPicH)));
  lblMotivation = new QLabel(m_pnlMain);
  lblMotivation->setObjectName(QStringLiteral("lblMotivation"));
  lblMotivation->setWordWrap(true);
  lblMotivation->setTextFormat(Qt::PlainText);
  lblMotivation->setContentsMargins(48, 0, 48, 0);
  QFont f = lblMotivation->font();
  f.setPixelSize(30);
  f.setBold(true);
  lblMotivation->setFont(f);
  lblMotivation->setStyleSheet(QStringLiteral("color: #1c4f86;"));

  buildMenus();
  buildToolBar();
  buildNavigation();
  buildStatusBar();

  auto *shiftF12 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
  // Shift+F12 shows the hidden settings entries but not the import ones.
  connect(shiftF12, &QShortcut::activated, this, [this] { revealHiddenEntries(false); });

  m_web = new TqyWebMessage(this);
  connect(m_web, &TqyWebMessage::finished, this, &TfrmMain::showWebMessage);
  m_webTimer = new QTimer(this);
  m_webTimer->setSingleShot(true);
  // About 10 s after construction the web message is fetched, once.
  m_webTimer->setInterval(10000);
  connect(m_webTimer, &QTimer::timeout, this, &TfrmMain::tmrWebMsgTimer);
  m_webTimer->start();

  // All actions and buttons exist by now, so their enabled state can be set.
  updateEntryStates();
  layoutMotivation();
}

TfrmMain::~TfrmMain() {
  TqyModuleRegistry::setOpener(nullptr);
  // Freeing the pages deletes the tab widget along with every module window in it.
  freePages();
}

QWidget *TfrmMain::openClass(const QString &className, bool checkPermission) {
  // The first Tab entry with that class name is opened through openEntry, so availability and,
  // when asked, permission apply. The module window stored under its tab name is returned; if no
  // entry matches or opening is refused, the result is null.
  for (const TqyMainEntry &e : qyMainEntries())
    if (e.kind == TqyMainEntry::Tab && e.className == className)
      return openEntry(e.id, checkPermission) ? m_slots.value(e.tabName) : nullptr;
  return nullptr;
}

// --- building ------------------------------------------------------------------------

QAction *TfrmMain::makeAction(const TqyMainEntry &e, QObject *parent) {
  auto *a = new QAction(entryIcon(e), e.caption, parent);
  // One id can have several actions, one in the menu and one in the tool bar. All of them go into
  // m_actions so updateEntryStates reaches each.
  a->setObjectName(e.id);
  a->setVisible(!e.hidden);
  const QString id = e.id;
  connect(a, &QAction::triggered, this, [this, id] { openEntry(id); });
  m_actions[e.id].append(a);
  return a;
}

void TfrmMain::buildMenus() {
  // Each line of the layout is indented by two blanks per level.
  QList<QMenu *> stack; // stack[level] is the menu that receives items of level+1
  const QStringList &lines = qyMenuLayout();
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    // The level is the number of blanks trimmed off, halved. For example, four leading blanks give
    // level 2.
    const int level = int(line.size() - line.trimmed().size()) / 2;
    const QString item = line.trimmed();
    // The level of the next line tells whether this line is a leaf. An entry followed by a deeper
    // line becomes a submenu instead of an action.
    const int nextLevel = i + 1 < lines.size() ? int(lines[i + 1].size() - lines[i + 1].trimmed().size()) / 2 : 0;
    // Menus deeper than this line are popped, so stack.last() is the parent menu for this level.
    while (stack.size() > level)
      stack.removeLast();
    // A line "-id" is a separator. When the entry named after the dash is hidden, the separator is
    // hidden too. A separator needs an open menu, so it cannot stand at level 0.
    if (item.startsWith(QLatin1Char('-'))) {
      QAction *sep = stack.last()->addSeparator();
      const TqyMainEntry *owner = qyFindMainEntry(item.mid(1));
      if (owner && owner->hidden) {
        sep->setVisible(false);
        (owner->id == QLatin1String("mniAppSet") ? m_settingsHidden : m_importHidden).append(sep);
      }
      continue;
    }
    // A known entry with no deeper lines becomes an action; at level 0 it sits directly in the
    // menu bar.
    if (const TqyMainEntry *e = qyFindMainEntry(item); e && nextLevel <= level) {
      QAction *a = makeAction(*e, level == 0 ? static_cast<QObject *>(menuBar()) : stack.last());
      if (level == 0)
        menuBar()->addAction(a);
      else
        stack.last()->addAction(a);
      if (e->id == QLatin1String("mniAppSet"))
        m_settingsHidden.append(a);
      else if (e->id == QLatin1String("mniImportType"))
        m_importHidden.append(a);
      continue;
    }
    // Any other line, or an entry with deeper lines, becomes a menu titled by the line text and
    // receives the following deeper lines.
    QMenu *m = level == 0 ? menuBar()->addMenu(item) : stack.last()->addMenu(item);
    stack.append(m);
  }
}

void TfrmMain::buildToolBar() {
  QToolBar *tb = addToolBar(QStringLiteral("工具栏"));
  tb->setObjectName(QStringLiteral("tbMain"));
  tb->setMovable(false);
  tb->setIconSize(QSize(24, 24));
  tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  for (const QString &id : qyToolEntries()) {
    const TqyMainEntry *e = qyFindMainEntry(id);
    // Every id in qyToolEntries must name an entry, since the lookup result is used without a
    // check.
    QAction *a = makeAction(*e, tb);
    // Tool buttons of modules read as the module's tab.
    if (e->kind == TqyMainEntry::Tab)
      a->setText(e->tabCaption);
    tb->addAction(a);
    // The button is recorded so updateEntryStates can enable or disable it.
    if (auto *b = qobject_cast<QToolButton *>(tb->widgetForAction(a)))
      m_buttons[id].append(b);
  }
  // The expanding spacer pushes the web message label to the right end.
  auto *spacer = new QWidget(tb);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tb->addWidget(spacer);
  lblWebMsg = new QLabel(tb);
  lblWebMsg->setObjectName(QStringLiteral("lblWebMsg"));
  lblWebMsg->setContentsMargins(8, 0, 12, 0);
  // Links are not opened automatically; the handler below decides.
  lblWebMsg->setOpenExternalLinks(false);
  lblWebMsg->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(lblWebMsg, &QLabel::linkActivated, this, [this](const QString &link) {
    // Only an http or https address, and only when clicked.
    if (qyIsWebLink(link))
      m_openUrl(QUrl(link));
  });
  tb->addWidget(lblWebMsg);
}

void TfrmMain::buildNavigation() {
  auto *lay = new QVBoxLayout(m_nav);
  lay->setContentsMargins(0, 0, 0, 0);
  nbMain = new QToolBox(m_nav);
  nbMain->setObjectName(QStringLiteral("nbMain"));
  styleNavigation();
  lay->addWidget(nbMain);
  for (const TqyNavGroup &g : qyNavGroups()) {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(4, 8, 4, 8);
    v->setSpacing(6);
    for (const QString &id : g.items) {
      // Every navigation item must name an entry, since the lookup result is used without a check.
      const TqyMainEntry *e = qyFindMainEntry(id);
      auto *b = new QToolButton(page);
      b->setObjectName(id);
      b->setText(e->caption);
      b->setIcon(entryIcon(*e));
      b->setIconSize(QSize(32, 32));
      b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      b->setAutoRaise(true);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      connect(b, &QToolButton::clicked, this, [this, id] { openEntry(id); });
      m_buttons[id].append(b);
      v->addWidget(b);
    }
    v->addStretch();
    nbMain->addItem(page, g.caption);
  }
  m_nav->setMinimumWidth(120);
  m_nav->setMaximumWidth(220);
  // The navigation pane starts at 130 px, inside its 120 to 220 px bounds, and the rest goes to
  // the main panel.
  m_split->setSizes({130, 1000});
}

void TfrmMain::buildStatusBar() {
  QStatusBar *sb = statusBar();
  stbClock = new QLabel(sb);
  stbOperator = new QLabel(sb);
  stbDataPath = new QLabel(sb);
  // The path can be selected for copying.
  stbDataPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *date = new QWidget(sb);
  auto *h = new QHBoxLayout(date);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("业务日期："), date));
  dtpBusinessDate = new QDateEdit(date);
  dtpBusinessDate->setCalendarPopup(true);
  dtpBusinessDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  h->addWidget(dtpBusinessDate);
  sb->addWidget(stbClock);
  sb->addWidget(stbOperator);
  sb->addWidget(stbDataPath, 1);
  sb->addPermanentWidget(date);
  // Only a date the user picks reaches this handler, because date changes made by code are wrapped
  // in signal blockers.
  connect(dtpBusinessDate, &QDateEdit::dateChanged, this, [](const QDate &d) {
    // The business date keeps the time of day chosen at login.
    if (TfrmDM *dm = TfrmDM::instance())
      dm->op.BusinessDate = QDateTime(d, dm->op.BusinessDate.isValid() ? dm->op.BusinessDate.time() : QTime(0, 0));
  });
  m_clock = new QTimer(this);
  auto tick = [this] { stbClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); };
  connect(m_clock, &QTimer::timeout, this, tick);
  // The clock is set once at the start so it isn't blank during the first second.
  tick();
  m_clock->start(1000);
}

void TfrmMain::styleNavigation() {
  // Group headers as plain bars in the colours of the chosen style; set
  // again whenever the style changes.
  nbMain->setStyleSheet(QString());
  nbMain->setStyleSheet(QStringLiteral("QToolBox::tab { background: palette(button); color: palette(button-text); "
                                       "border: 1px solid palette(mid); border-radius: 3px; padding: 3px 6px; "
                                       "font-weight: bold; } "
                                       "QToolBox::tab:selected { background: palette(highlight); "
                                       "color: palette(highlighted-text); }"));
}

void TfrmMain::changeEvent(QEvent *e) {
  QMainWindow::changeEvent(e);
  // nbMain is checked because change events can arrive before buildNavigation has created it.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
    if (nbMain)
      styleNavigation();
}

// --- entries ----------------------------------------------------------------------------

QList<QAction *> TfrmMain::entryActions(const QString &id) const { return m_actions.value(id); }
QList<QToolButton *> TfrmMain::entryButtons(const QString &id) const { return m_buttons.value(id); }

void TfrmMain::updateEntryStates() {
  for (const TqyMainEntry &e : qyMainEntries()) {
    bool on = entryAvailable(e);
    // Web built-ins are available only when their address can be formed from the settings.
    if (e.kind == TqyMainEntry::Builtin && e.className.startsWith(QLatin1String("web")))
      on = webAddress(e.className).isValid();
    const QString tip = on ? QString() : QStringLiteral("此功能在当前版本中尚不可用");
    for (QAction *a : m_actions.value(e.id)) {
      a->setEnabled(on);
      // An enabled action shows its own text as its tooltip; a disabled one shows the notice.
      a->setToolTip(on ? a->text() : tip);
    }
    for (QToolButton *b : m_buttons.value(e.id)) {
      b->setEnabled(on);
      // An enabled button gets an empty tooltip.
      b->setToolTip(tip);
    }
  }
}

// The import entries are shown only when withImport is true; the settings entries always are.
void TfrmMain::revealHiddenEntries(bool withImport) {
  for (QAction *a : m_settingsHidden)
    a->setVisible(true);
  if (withImport)
    for (QAction *a : m_importHidden)
      a->setVisible(true);
}

// Only the settings entries are hidden again; the import entries stay as they are.
void TfrmMain::hideSettingsEntry() {
  for (QAction *a : m_settingsHidden)
    a->setVisible(false);
}

bool TfrmMain::openEntry(const QString &id, bool checkPermission) {
  const TqyMainEntry *e = qyFindMainEntry(id);
  if (!e)
    return false;
  // Built-ins skip the registry check because they have no factory.
  if (e->kind != TqyMainEntry::Builtin && !entryAvailable(*e))
    return false; // its window is not part of this build
  if (checkPermission && !e->permission.isEmpty()) {
    bool denied = true;
    // denied starts out true, so an action that fails before setting it still refuses the entry.
    if (!qyRunAction([&] { denied = qyCheckAuthority(e->permission, true); }) || denied)
      return false;
  }
  switch (e->kind) {
  case TqyMainEntry::Tab:
    return openTab(*e);
  case TqyMainEntry::Dialog:
    preparePickers(*e);
    // The dialog factory gets this window as its argument.
    TqyModuleRegistry::dialog(e->className)(this);
    return true;
  case TqyMainEntry::Command:
    preparePickers(*e);
    // A command gets this window and the entry's arguments.
    TqyModuleRegistry::command(e->className)(this, e->args);
    return true;
  case TqyMainEntry::Builtin:
    runBuiltin(*e);
    return true;
  }
  return false;
}

void TfrmMain::preparePickers(const TqyMainEntry &e) {
  // A picker shared by several modules registers a routine under its class
  // name that creates it once.
  static QSet<QString> prepared;
  for (const QString &p : e.pickers) {
    if (prepared.contains(p))
      continue;
    if (auto prepare = TqyModuleRegistry::command(p)) {
      prepare(this, {});
      prepared.insert(p);
    }
  }
}

bool TfrmMain::openTab(const TqyMainEntry &e) {
  preparePickers(e);
  ensurePages();
  // Each tab name has one tab. m_slots holds guarded pointers, so a module window that was
  // destroyed reads as null and a new one is made.
  if (!m_slots.value(e.tabName)) {
    auto *page = new QWidget;
    page->setObjectName(e.tabName);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    // The factory gets the page as its parent. A null result means no window: the page is deleted
    // and an empty tab widget is dropped.
    QWidget *w = TqyModuleRegistry::tab(e.className)(page);
    if (!w) {
      delete page;
      dropPagesIfEmpty();
      return false;
    }
    // The window is reparented when the factory did not put it into the page.
    if (w->parentWidget() != page)
      w->setParent(page);
    // This clears window flags, so a module built as a top-level window embeds in the page.
    w->setWindowFlags(Qt::Widget);
    lay->addWidget(w);
    const int at = m_pgc->addTab(page, qyToolPicture(e.picture), e.tabCaption);
    // The caption is kept in the tab data because the visible text can gain a bracket suffix, and
    // the search below matches on this data.
    m_pgc->tabBar()->setTabData(at, e.tabCaption);
    m_slots.insert(e.tabName, w);
    // The state a window adds to its title in brackets ("网格风格[编辑中...]")
    // shows in its tab, after the tab's own caption.
    const QString caption = e.tabCaption;
    // The guarded pointer makes the title handler do nothing once the page is gone.
    const QPointer<QWidget> tabPage(page);
    auto showTitle = [this, tabPage, caption](const QString &title) {
      const int i = tabPage && m_pgc ? m_pgc->indexOf(tabPage) : -1;
      if (i < 0)
        return;
      // A title with no bracket, or one that starts with '[' (open is 0), leaves the caption
      // alone. So does a title that does not end with ']'.
      const int open = int(title.indexOf(QLatin1Char('[')));
      m_pgc->setTabText(i, caption + (open > 0 && title.endsWith(QLatin1Char(']')) ? title.mid(open) : QString()));
    };
    connect(w, &QWidget::windowTitleChanged, this, showTitle);
    showTitle(w->windowTitle());
    // A module window that closes itself takes its tab with it.
    const QPointer<QWidget> guard(page);
    // If the module window is destroyed on its own, its tab is removed and the page is freed
    // later. closeActiveTab and freePages disconnect first, so this handler does not run for tabs
    // they remove.
    connect(w, &QObject::destroyed, this, [this, guard] {
      if (!guard || !m_pgc)
        return;
      const int i = m_pgc->indexOf(guard);
      if (i >= 0)
        m_pgc->removeTab(i);
      guard->deleteLater();
      dropPagesIfEmpty();
    });
    w->show();
  }
  // Tabs are found by caption; the last equal one ends active.
  for (int i = 0; i < m_pgc->count(); ++i)
    if (m_pgc->tabBar()->tabData(i).toString() == e.tabCaption)
      m_pgc->setCurrentIndex(i);
  // The close button follows the tab that is now current.
  moveCloseButton();
  return true;
}

QWidget *TfrmMain::moduleWindow(const QString &tabName) const { return m_slots.value(tabName); }

void TfrmMain::ensurePages() {
  if (m_pgc)
    return;
  m_pgc = new QTabWidget(m_pnlMain);
  m_pgc->setObjectName(QStringLiteral("pgcMain"));
  m_pgc->setDocumentMode(true);
  // The main panel has no layout, so the geometry is set by hand; layoutMotivation keeps it sized
  // on resizes.
  m_pgc->setGeometry(m_pnlMain->rect());
  m_pgc->setAutoFillBackground(true);
  connect(m_pgc, &QTabWidget::currentChanged, this, &TfrmMain::moveCloseButton);
  m_pgc->show();
}

void TfrmMain::moveCloseButton() {
  if (!m_pgc)
    return;
  QTabBar *bar = m_pgc->tabBar();
  // The side of the close button comes from the current style.
  const auto side = QTabBar::ButtonPosition(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
  // Only the current tab carries a close button. One is created when it is missing, and the
  // buttons on the other tabs are removed.
  for (int i = 0; i < bar->count(); ++i) {
    QWidget *b = bar->tabButton(i, side);
    if (i == bar->currentIndex() && !b) {
      auto *close = new QToolButton(bar);
      close->setObjectName(QStringLiteral("btnCloseTab"));
      close->setAutoRaise(true);
      close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
      close->setIconSize(QSize(12, 12));
      close->setToolTip(QStringLiteral("关闭"));
      connect(close, &QToolButton::clicked, this, &TfrmMain::closeActiveTab);
      bar->setTabButton(i, side, close);
    } else if (i != bar->currentIndex() && b) {
      bar->setTabButton(i, side, nullptr);
      // Freed later, not at once, since this can run while a click on that same button is still
      // being handled.
      b->deleteLater();
    }
  }
}

void TfrmMain::closeActiveTab() {
  if (!m_pgc || m_pgc->count() == 0)
    return;
  QWidget *page = m_pgc->currentWidget();
  // Every slot whose window sits on the current page is erased. Its signals to this window are cut
  // first, so its destroyed handler won't touch the tabs.
  for (auto it = m_slots.begin(); it != m_slots.end();) {
    if (it.value() && it.value()->parentWidget() == page) {
      it.value()->disconnect(this);
      it = m_slots.erase(it);
    } else {
      ++it;
    }
  }
  m_pgc->removeTab(m_pgc->indexOf(page));
  // Deleting the page also deletes the module window inside it.
  delete page;
  dropPagesIfEmpty();
}

void TfrmMain::dropPagesIfEmpty() {
  if (!m_pgc || m_pgc->count() > 0)
    return;
  // The close button that asked for this lives in the page area: free it
  // once the click is over.
  QTabWidget *pgc = m_pgc;
  // m_pgc is cleared first so ensurePages makes a fresh widget. The old one is hidden and its name
  // cleared so that lookups by name don't find it before deleteLater frees it.
  m_pgc = nullptr;
  pgc->hide();
  pgc->setObjectName(QString());
  pgc->deleteLater();
}

void TfrmMain::freePages() {
  if (!m_pgc)
    return;
  // Signals are cut first, so deleting the windows below doesn't run their destroyed handlers.
  for (const QPointer<QWidget> &w : std::as_const(m_slots))
    if (w)
      w->disconnect(this);
  m_slots.clear();
  QTabWidget *pgc = m_pgc;
  m_pgc = nullptr;
  // This delete is immediate and takes every page and module window with it.
  delete pgc;
}

// --- showing --------------------------------------------------------------------------------

void TfrmMain::FormShow() {
  TfrmDM *dm = TfrmDM::instance();
  // The first navigation group is shown after each login.
  nbMain->setCurrentIndex(0);
  setWindowTitle(dm->AppTitle);
  stbOperator->setText(QStringLiteral("操作员：") + dm->op.OperatorName);
  stbDataPath->setText(QStringLiteral("数据库路径：") + dm->DataPath);
  if (dm->op.BusinessDate.isValid()) {
    // The blocker keeps the date handler from writing back into dm->op.
    const QSignalBlocker block(dtpBusinessDate);
    dtpBusinessDate->setDate(dm->op.BusinessDate.date());
  }
  updateEntryStates();
  bool hideNav = false, motivation = false;
  QString phrase;
  try {
    // When a read fails, the remaining values keep their defaults; values read before the failure
    // are kept.
    hideNav = GetConfigBool(QStringLiteral("S01QP002"));
    motivation = GetConfigBool(QStringLiteral("S02Hl001"));
    phrase = GetConfigText(QStringLiteral("S02Hl003"));
  } catch (const TqyDbError &) {
    // Settings that cannot be read keep their defaults.
  }
  if (hideNav)
    tbtNavigationClick();
  // The first use logs in with an empty Admin password; the status bar says
  // so until a password is set.
  bool emptyAdmin = false;
  try {
    emptyAdmin = qyAdminPasswordEmpty();
  } catch (const TqyDbError &) {
  }
  // The note label is created on the first login and reused on later ones.
  auto *note = statusBar()->findChild<QLabel *>(QStringLiteral("stbAdminPassword"));
  if (!note) {
    note = new QLabel(statusBar());
    note->setObjectName(QStringLiteral("stbAdminPassword"));
    note->setTextFormat(Qt::PlainText);
    note->setStyleSheet(QStringLiteral("color:#b00000"));
    note->setText(QStringLiteral("Admin 的登录密码为空，请用“修改我的登录密码”设置密码。"));
    statusBar()->addWidget(note);
  }
  note->setVisible(emptyAdmin);
  imgMotivation->setVisible(motivation);
  lblMotivation->setVisible(motivation);
  lblMotivation->setText(phrase);
  layoutMotivation();
}

void TfrmMain::setBusinessDate(const QDateTime &d) {
  if (TfrmDM *dm = TfrmDM::instance())
    dm->op.BusinessDate = d;
  // The blocker stops the date handler from overwriting the date-time just stored.
  const QSignalBlocker block(dtpBusinessDate);
  dtpBusinessDate->setDate(d.date());
}

void TfrmMain::tbtNavigationClick() {
  // isVisibleTo reads the pane's own visibility, which is right even while the main window is
  // hidden.
  const bool show = !m_nav->isVisibleTo(this);
  m_nav->setVisible(show);
  const QString text = show ? QStringLiteral("隐藏导航") : QStringLiteral("显示导航");
  // Every action with this id gets the new text.
  for (QAction *a : m_actions.value(QStringLiteral("tbtNavigation")))
    a->setText(text);
}

bool TfrmMain::navigationShown() const { return m_nav->isVisibleTo(const_cast<TfrmMain *>(this)); }

void TfrmMain::layoutMotivation() {
  const int w = m_pnlMain->width(), h = m_pnlMain->height();
  // The picture is anchored at the bottom right. For example, a 1000 x 700 panel gives left 330
  // and top 170; a panel smaller than the picture gives 0.
  const int top = h > kPicH ? h - kPicH - 2 : 0;
  const int left = w > kPicW ? w - kPicW : 0;
  imgMotivation->move(left, top);
  // The caption starts 80 px below the top of the picture and is as wide as the picture. Its
  // height comes from heightForWidth when wrapping gives one, else from the size hint.
  lblMotivation->setGeometry(left, top + 80, kPicW, lblMotivation->heightForWidth(kPicW) > 0
                                                         ? lblMotivation->heightForWidth(kPicW)
                                                         : lblMotivation->sizeHint().height());
  lblMotivation->raise();
  // The tab widget covers the whole panel and stays above the picture and the caption.
  if (m_pgc) {
    m_pgc->setGeometry(m_pnlMain->rect());
    m_pgc->raise();
  }
}

bool TfrmMain::eventFilter(QObject *o, QEvent *e) {
  if (o == m_pnlMain && e->type() == QEvent::Resize)
    layoutMotivation();
  return QMainWindow::eventFilter(o, e);
}

void TfrmMain::closeEvent(QCloseEvent *e) {
  QMainWindow::closeEvent(e);
  // Only an accepted close emits closed.
  if (e->isAccepted())
    Q_EMIT closed();
}

// --- built-in actions ---------------------------------------------------------------------

QUrl TfrmMain::webAddress(const QString &action) const {
  TfrmDM *dm = TfrmDM::instance();
  if (!dm)
    return {};
  if (action == QLatin1String("webMail")) {
    const QString mail = dm->ini().text(QStringLiteral("Web/Mail")).trimmed();
    // A mail address must contain '@' and no '?'. Otherwise the result is invalid, and
    // updateEntryStates disables the entry.
    if (mail.isEmpty() || mail.contains(QLatin1Char('?')) || !mail.contains(QLatin1Char('@')))
      return {};
    return QUrl(QStringLiteral("mailto:") + mail);
  }
  QString home = dm->ini().text(QStringLiteral("Web/Home")).trimmed();
  if (!qyIsWebLink(home))
    return {};
  if (!home.endsWith(QLatin1Char('/')))
    home += QLatin1Char('/');
  const QUrl base(home);
  if (action == QLatin1String("webVideo"))
    return base.resolved(QUrl(QStringLiteral("video/")));
  if (action == QLatin1String("webNovel"))
    return base.resolved(QUrl(QStringLiteral("Novel/")));
  if (action == QLatin1String("webHome"))
    return base;
  // An unknown action gives an invalid URL.
  return {};
}

bool TfrmMain::launchFirst(const QStringList &programs) {
  for (const QString &p : programs) {
    // findExecutable searches PATH. The first program that is found and starts wins.
    const QString path = QStandardPaths::findExecutable(p);
    if (!path.isEmpty() && m_launch(path))
      return true;
  }
  return false;
}

void TfrmMain::runBuiltin(const TqyMainEntry &e) {
  const QString &a = e.className;
  if (a == QLatin1String("changeOperator")) {
    hide();
    // The window hides first; the login window answers the signal by showing itself.
    Q_EMIT changeOperator();
  } else if (a == QLatin1String("exit")) {
    close();
  } else if (a == QLatin1String("toggleNavigation")) {
    tbtNavigationClick();
  } else if (a == QLatin1String("calculator")) {
    if (!launchFirst({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                      QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")}))
      qyInfo(QStringLiteral("系统中缺失计算器程序文件。"));
  } else if (a == QLatin1String("notepad")) {
    if (!launchFirst({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
                      QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
                      QStringLiteral("featherpad"), QStringLiteral("leafpad")}))
      qyInfo(QStringLiteral("系统中缺失记事本程序文件。"));
  } else if (a == QLatin1String("helpFile")) {
    // The user guide ships with the program (HTML rendered from docs/guide):
    // the installed one first, then the copy in the data folder.
    QString help = QDir(TfrmDM::shareRoot()).filePath(QStringLiteral("guide/index.html"));
    // The installed guide is tried first, then the copy in the data folder.
    if (!QFileInfo::exists(help))
      help = QDir(TfrmDM::instance()->dataRoot()).filePath(QStringLiteral("guide/index.html"));
    if (!QFileInfo::exists(help) || !m_openUrl(QUrl::fromLocalFile(help)))
      qyInfo(QStringLiteral("系统中缺失帮助文件。"));
  } else if (a.startsWith(QLatin1String("web"))) {
    const QUrl url = webAddress(a);
    // An invalid address is ignored without a message.
    if (url.isValid())
      m_openUrl(url);
  }
}

// --- web message ------------------------------------------------------------------------------

bool TfrmMain::webMessageTimerActive() const { return m_webTimer->isActive(); }

void TfrmMain::tmrWebMsgTimer() {
  // Runs once.
  m_webTimer->stop();
  TfrmDM *dm = TfrmDM::instance();
  const QString url = dm ? dm->ini().text(QStringLiteral("WebMessage/Url")).trimmed() : QString();
  const QString key = dm ? dm->ini().text(QStringLiteral("WebMessage/Key")) : QString();
  // Both the address and the key must be set, or nothing is fetched.
  if (url.isEmpty() || key.isEmpty())
    return;
  // The key is passed as Latin-1 bytes.
  m_web->fetch(QUrl(url), key.toLatin1());
}

void TfrmMain::showWebMessage(const QString &caption, const QString &link) {
  m_webLink.clear();
  // A link is shown only for a web address with a non-empty caption, both escaped into the HTML.
  // Otherwise the caption is plain text, so markup in it is not interpreted.
  if (qyIsWebLink(link) && !caption.isEmpty()) {
    m_webLink = link;
    lblWebMsg->setTextFormat(Qt::RichText);
    lblWebMsg->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), caption.toHtmlEscaped()));
  } else {
    lblWebMsg->setTextFormat(Qt::PlainText);
    lblWebMsg->setText(caption);
  }
  // The signal is emitted whichever branch ran.
  Q_EMIT webMessageFinished();
}
