#include "qyUsersWindows.h"

#include "TfrmPassWord.h"
#include "TqyModuleRegistry.h"

void registerUsersWindows() {
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmPassWord"), [](QWidget *parent) {
    TfrmPassWord w(parent);
    w.exec();
  });
}
