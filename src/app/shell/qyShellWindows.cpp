#include "qyShellWindows.h"

#include "TfrmAboutUs.h"
#include "TfrmAppSet.h"
#include "TfrmDM.h"
#include "TfrmFormStyle.h"
#include "TfrmMain.h"
#include "TfrmQRcode.h"
#include "TqyModuleRegistry.h"
#include "qyDictionaryWindows.h"
#include "qyGridWindows.h"
#include "qyMaintenanceWindows.h"
#include "qyMasterWindows.h"
#include "qyReportWindows.h"
#include "TfrmQuote.h"
#include "TfrmSend.h"
#include "qyFinanceWindows.h"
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
  // Saving the program settings shows the new title and hides the entry again.
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmAppSet"), [](QWidget *parent) {
    TfrmAppSet w(parent);
    if (w.exec() == QDialog::Accepted)
      if (auto *main = qobject_cast<TfrmMain *>(parent)) {
        main->setWindowTitle(TfrmDM::instance()->AppTitle);
        main->hideSettingsEntry();
      }
  });
}

void registerAllWindows() {
  registerGridWindows();
  registerDictionaryWindows();
  registerMaintenanceWindows();
  registerUsersWindows();
  registerReportWindows();
  registerMasterWindows(); // after the grid windows: it wraps their import command
  registerOfficeWindows();
  registerSalesWindows();
  registerFinanceWindows();
  // Each further subsystem adds its register call here, lowest library first.
  registerShellWindows();
}
