// Brevio: start-up.
#include "TqyWidgetDialogs.h"
#include "qyShellWindows.h"
#include "qyStartup.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brevio"));
  qyLoadQtTranslations(&app);
  // The windows end the program themselves: closing the login window or the
  // main window.
  QApplication::setQuitOnLastWindowClosed(false);
  TqyWidgetDialogs dialogs;
  TqyDialogs::install(&dialogs);
  registerAllWindows();

  TqyShell shell;
  QString error;
  if (!qyStartBrevio(&shell, TfrmDM::defaultDataRoot(), 2000, &error)) {
    qyError(error);
    return 1;
  }
  QObject::connect(shell.login.get(), &TfrmLogin::cancelled, &app, &QApplication::quit);
  QObject::connect(shell.main.get(), &TfrmMain::closed, &app, &QApplication::quit);
  const int rc = app.exec();
  TqyDialogs::install(nullptr);
  return rc;
}
