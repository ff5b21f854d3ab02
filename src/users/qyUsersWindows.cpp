/*
 * Registers the users subsystem's windows by class name. The two dialogs are built on the stack
 * and run modally, while the operator manager is created on the heap as a tab under the given
 * parent.
 */
#include "qyUsersWindows.h"

#include "TfrmLog.h"
#include "TfrmOperatorMng.h"
#include "TfrmPassWord.h"
#include "TqyModuleRegistry.h"

void registerUsersWindows() {
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmPassWord"), [](QWidget *parent) {
    TfrmPassWord w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmLog"), [](QWidget *parent) {
    TfrmLog w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmOperatorMng"),
                                 [](QWidget *parent) -> QWidget * { return new TfrmOperatorMng(parent); });
}
