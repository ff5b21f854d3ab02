#pragma once
// The main window's entries as data: every navigation item, tool button and
// menu entry, with the permission code tested before it opens, the tab it
// docks into, the window (class registered in TqyModuleRegistry) or the
// routine it runs, and the pickers prepared for it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TqyMainEntry {
  enum Kind {
    Tab,     // a module window docked into a tab of the page area
    Dialog,  // a modal window
    Command, // a registered routine run with `args`
    Builtin  // an action of the main window itself
  };
  QString id;         // object name of the entry ("mniPassWord", "nbiQuote" ...)
  QString caption;    // menu, navigation or tool caption
  Kind kind = Tab;
  QString permission; // tested with message and log first; empty: none
  QString className;  // window class or routine name; for Builtin the action
  QVariantList args;  // for Command
  QString tabCaption; // Tab: caption of the tab (tabs are found by it)
  QString tabName;    // Tab: object name of the tab
  QStringList pickers;
  int picture = -1;   // index in the tool pictures, -1 none
  bool hidden = false; // only shown after Shift+F12 or the access code
  bool byModule = false; // a tab that its module opens (a search window); no place of its own
};

// Every entry, each with its own id.
const QList<TqyMainEntry> &qyMainEntries();
const TqyMainEntry *qyFindMainEntry(const QString &id);

// Where the entries appear.
struct TqyNavGroup {
  QString caption;
  QStringList items; // entry ids
};
const QList<TqyNavGroup> &qyNavGroups();
// Tool bar, left to right (entry ids).
const QStringList &qyToolEntries();
// Menus: one text line per item, indented by two blanks per level:
// "系统配置" (top menu), "  -" (separator), "  系统配置" (submenu, when
// followed by deeper lines), "    mniAccount" (an entry id).
const QStringList &qyMenuLayout();
