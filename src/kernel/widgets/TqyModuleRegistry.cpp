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
} // namespace

void TqyModuleRegistry::registerTab(const QString &className, TabFactory f) { tabs().insert(className, std::move(f)); }
void TqyModuleRegistry::registerDialog(const QString &className, DialogRunner f) {
  dialogs().insert(className, std::move(f));
}
TqyModuleRegistry::TabFactory TqyModuleRegistry::tab(const QString &className) { return tabs().value(className); }
TqyModuleRegistry::DialogRunner TqyModuleRegistry::dialog(const QString &className) {
  return dialogs().value(className);
}
bool TqyModuleRegistry::has(const QString &className) {
  return tabs().contains(className) || dialogs().contains(className);
}
QStringList TqyModuleRegistry::names() {
  QStringList r = tabs().keys();
  r += dialogs().keys();
  r.sort();
  return r;
}

void TqyModuleRegistry::setOpener(Opener f) { opener() = std::move(f); }

QWidget *TqyModuleRegistry::open(const QString &className) { return opener() ? opener()(className) : nullptr; }
