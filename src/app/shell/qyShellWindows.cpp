#include "qyShellWindows.h"

#include "TfrmAboutUs.h"
#include "TfrmFormStyle.h"
#include "TfrmMain.h"
#include "TfrmQRcode.h"
#include "TqyModuleRegistry.h"
#include "qyDictionaryWindows.h"
#include "qyGridWindows.h"
#include "qyMasterWindows.h"
#include "qyReportWindows.h"
#include "TfrmSend.h"
#include "qyUsersWindows.h"

void registerShellWindows() {
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmAboutUs"), [](QWidget *parent) {
    TfrmAboutUs w(qobject_cast<TfrmMain *>(parent), parent);
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmQRcode"), [](QWidget *parent) {
    TfrmQRcode w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmFormStyle"), [](QWidget *parent) {
    TfrmFormStyle w(parent);
    w.exec();
  });
}

void registerAllWindows() {
  registerGridWindows();
  registerDictionaryWindows();
  registerUsersWindows();
  registerReportWindows();
  registerMasterWindows(); // after the grid windows: it wraps their import command
  registerOfficeWindows();
  // Each further subsystem adds its register call here, lowest library first.
  registerShellWindows();
}
