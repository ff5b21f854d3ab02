#include "qyReportWindows.h"

#include "TfrmFr3Mng.h"
#include "TfrmRPDesigner.h"
#include "TqyModuleRegistry.h"

void registerReportWindows() {
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmFr3Mng"), [](QWidget *parent) { return new TfrmFr3Mng(parent); });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmRPDesigner"), [](QWidget *parent) {
    TfrmRPDesigner dlg(parent);
    dlg.exec();
  });
}
