/*
 * Start-up helpers. `qyLoadQtTranslations` makes Chinese the default locale and installs Qt's
 * qtbase catalog from the first folder that has it. `qyStartBrevio` creates the shell objects in a
 * fixed order: the data module, the splash wait, the profile store check, the main window, the
 * loading of apps, the title and then the login window. It stops at the first failure, and the
 * objects created up to that point stay in `shell`.
 */
#include "qyStartup.h"

#include "TfrmLogo.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

QStringList qyLoadQtTranslations(QCoreApplication *app) {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  const QStringList dirs{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                         QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  QStringList loaded;
  for (const char *catalog : {"qtbase"}) {
    for (const QString &dir : dirs) {
      // Owned by `app`. It is deleted at once if loading or installing fails, and the break keeps
      // only the first folder that works, so Qt's own folder is tried before the one beside the
      // program.
      auto *t = new QTranslator(app);
      if (t->load(chinese, QLatin1String(catalog), QStringLiteral("_"), dir) && QCoreApplication::installTranslator(t)) {
        loaded << t->filePath();
        break;
      }
      delete t;
    }
  }
  return loaded;
}

bool qyStartBrevio(TqyShell *shell, const QString &dataRoot, int splashMs, QString *error) {
  // The data module object comes first only because the splash finds its
  // picture through it; it opens nothing yet.
  shell->dm = std::make_unique<TfrmDM>(dataRoot);
  // A local object, so the splash closes when this function returns, on success or on failure.
  std::unique_ptr<TfrmLogo> logo;
  if (splashMs > 0) {
    logo = std::make_unique<TfrmLogo>();
    logo->show();
    logo->repaint();
    QEventLoop wait;
    QTimer::singleShot(splashMs, &wait, &QEventLoop::quit);
    // User input is held back during the wait, so clicks on the splash are not handled.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!shell->dm->ensureProfileStore(error))
    return false;
  // The main window is created but not shown here; the login window is parented to it.
  shell->main = std::make_unique<TfrmMain>();
  if (!shell->dm->loadApps(error))
    return false;
  shell->main->setWindowTitle(shell->dm->AppTitle);
  shell->login = std::make_unique<TfrmLogin>(shell->main.get());
  shell->login->show();
  shell->login->raise();
  shell->login->activateWindow();
  return true;
}
