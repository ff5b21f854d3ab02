// Brevio: start-up.
#include "TqyWidgetDialogs.h"
#include "qyShellWindows.h"
#include "qyStartup.h"
#include "qyToolButtons.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  // Answered before any window system is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("brevio %s\n", BREVIO_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: brevio [--version] [--help]\n"
                  "Starts Brevio with the login window. The connection profiles and the local\n"
                  "database live beside the program in a build folder, otherwise in\n"
                  "~/.local/share/brevio. Administration without a window: brevio-admin(1).\n");
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brevio"));
  // Loaded after the QApplication exists, so Qt's own texts follow the translations.
  qyLoadQtTranslations(&app);
  // The windows end the program themselves: closing the login window or the
  // main window.
  QApplication::setQuitOnLastWindowClosed(false);
  qyFirstMnemonicWinsEverywhere(); // written captions share Alt letters
  TqyWidgetDialogs dialogs;
  // Installed before the windows are registered and started, so every dialog shown during start-up
  // goes through it.
  TqyDialogs::install(&dialogs);
  registerAllWindows();

  TqyShell shell;
  QString error;
  // On failure the error is shown and the program exits with 1 before any event loop starts.
  if (!qyStartBrevio(&shell, TfrmDM::defaultDataRoot(), 2000, &error)) {
    qyError(error);
    return 1;
  }
  // Quitting on the last closed window is off, so these two signals are the only ways the event
  // loop ends.
  QObject::connect(shell.login.get(), &TfrmLogin::cancelled, &app, &QApplication::quit);
  QObject::connect(shell.main.get(), &TfrmMain::closed, &app, &QApplication::quit);
  const int rc = app.exec();
  // The global hook is cleared while the local dialogs object still exists.
  TqyDialogs::install(nullptr);
  return rc;
}
