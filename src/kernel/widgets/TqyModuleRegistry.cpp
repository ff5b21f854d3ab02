/*
 * A static registry of window factories: three name-keyed tables for tabs, dialogs and commands,
 * plus one opener function that the main window installs. Each table is a function-local static,
 * so registering from any start-up code finds it already constructed. Registering a name again
 * replaces the earlier entry. Looking up an unknown name returns an empty std::function, which
 * callers can test.
 */
#include "TqyModuleRegistry.h"

#include <QHash>

namespace {
QHash<QString, TqyModuleRegistry::TabFactory> &tabs() {
  static QHash<QString, TqyModuleRegistry::TabFactory> h;
  return h;
}
QHash<QString, TqyModuleRegistry::DialogRunner> &dialogs() {
  static QHash<QString, TqyModuleRegistry::DialogRunner> h;
  return h;
}
TqyModuleRegistry::Opener &opener() {
  static TqyModuleRegistry::Opener o;
  return o;
}
QHash<QString, TqyModuleRegistry::CommandRunner> &commands() {
  static QHash<QString, TqyModuleRegistry::CommandRunner> h;
  return h;
}
} // namespace

void TqyModuleRegistry::registerTab(const QString &className, TabFactory f) { tabs().insert(className, std::move(f)); }
void TqyModuleRegistry::registerDialog(const QString &className, DialogRunner f) {
  dialogs().insert(className, std::move(f));
}
void TqyModuleRegistry::registerCommand(const QString &name, CommandRunner f) { commands().insert(name, std::move(f)); }
TqyModuleRegistry::TabFactory TqyModuleRegistry::tab(const QString &className) { return tabs().value(className); }
TqyModuleRegistry::DialogRunner TqyModuleRegistry::dialog(const QString &className) {
  return dialogs().value(className);
}
TqyModuleRegistry::CommandRunner TqyModuleRegistry::command(const QString &name) { return commands().value(name); }
bool TqyModuleRegistry::has(const QString &className) {
  return tabs().contains(className) || dialogs().contains(className) || commands().contains(className);
}
// One sorted list covering all three tables; a name registered in more than one table appears more
// than once.
QStringList TqyModuleRegistry::names() {
  QStringList r = tabs().keys();
  r += dialogs().keys();
  r += commands().keys();
  r.sort();
  return r;
}

void TqyModuleRegistry::setOpener(Opener f) { opener() = std::move(f); }

QWidget *TqyModuleRegistry::open(const QString &className, bool checkPermission) {
  // Returns nullptr until an opener has been installed.
  return opener() ? opener()(className, checkPermission) : nullptr;
}
