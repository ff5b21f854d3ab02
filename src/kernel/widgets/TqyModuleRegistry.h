#pragma once
// Where each subsystem makes its windows known to the main window. The main
// window keeps the list of entries (captions, permission codes, tab names);
// a window class registers the function that creates it under its class
// name ("TfrmGridStyle"). An entry whose window is not registered is shown
// disabled, so nothing pretends to open.
//
// Each subsystem library offers one register function (for example
// registerKernelWindows()) that the program calls at start-up.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QWidget;

class TqyModuleRegistry {
public:
  // A tab module: creates the window that is docked into a tab.
  using TabFactory = std::function<QWidget *(QWidget *parent)>;
  // A modal entry (settings, dictionaries, administration): opens and runs it.
  using DialogRunner = std::function<void(QWidget *parent)>;
  // An entry that takes its arguments from the main window's entry row (a
  // dictionary name and caption, a type group, a grid number), registered
  // under a routine name such as "ShowDictionary".
  using CommandRunner = std::function<void(QWidget *parent, const QVariantList &args)>;

  static void registerTab(const QString &className, TabFactory f);
  static void registerDialog(const QString &className, DialogRunner f);
  static void registerCommand(const QString &name, CommandRunner f);
  static TabFactory tab(const QString &className);
  static DialogRunner dialog(const QString &className);
  static CommandRunner command(const QString &name);
  static bool has(const QString &className);
  static QStringList names();

  // Opening a module from elsewhere (a search window's 显示, a module's 查找):
  // the main window installs the opener that checks the permission, creates
  // the window once and activates its tab. Returns the window, or nullptr
  // when it was refused or is unknown. A caller that has tested its own
  // right for the opening passes `checkPermission` false: the entry's code
  // is then neither tested nor logged a second time.
  using Opener = std::function<QWidget *(const QString &className, bool checkPermission)>;
  static void setOpener(Opener f);
  static QWidget *open(const QString &className, bool checkPermission = true);
};
