#pragma once
// Start-up: the splash window, the data module, the hidden main window, the
// program title and the login window, in this order.

#include "TfrmDM.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"

#include <QStringList>

#include <memory>

class QCoreApplication;

// The lasting objects of a running program.
struct TqyShell {
  std::unique_ptr<TfrmDM> dm;
  std::unique_ptr<TfrmMain> main;
  std::unique_ptr<TfrmLogin> login;
};

// Starts the program on `dataRoot`, showing the splash for `splashMs`
// milliseconds (0 skips the wait). On return the login window is shown.
// False (with *error) when the profile store cannot be read or made.
bool qyStartBrevio(TqyShell *shell, const QString &dataRoot, int splashMs, QString *error);

// Qt's own texts (file choosers, the menus of text boxes, the calendar, the
// standard buttons) in Chinese: the Chinese locale for names of days and
// months, and the translations that Qt ships, from Qt's folder or a
// "translations" folder beside the program. Returns the files loaded.
QStringList qyLoadQtTranslations(QCoreApplication *app);
