#pragma once
// Start-up: the splash window, the data module, the hidden main window, the
// program title and the login window, in this order.

#include "TfrmDM.h"
#include "TfrmLogin.h"
#include "TfrmMain.h"

#include <memory>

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
