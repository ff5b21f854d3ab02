/*
 * Registers the finance windows with TqyModuleRegistry: four document windows and a search window
 * for each of them, eight tabs in all. Each entry pairs a key with a factory lambda that builds
 * that window under the parent widget it is given. In every entry the key is spelled exactly like
 * the class it creates, so the key text has to follow any class rename.
 */
#include "qyFinanceWindows.h"

#include "TfrmCheck.h"
#include "TfrmPayAndRec.h"
#include "TfrmSignInvoice.h"
#include "TfrmWriteOffsBill.h"
#include "TqyModuleRegistry.h"

// Every key must be unique and must match the name the main window asks for. Adding a finance
// window means adding one line here, with its header included above.
void registerFinanceWindows() {
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmCheck"), [](QWidget *p) { return new TfrmCheck(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSearchCheck"), [](QWidget *p) { return new TfrmSearchCheck(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmPayAndRec"), [](QWidget *p) { return new TfrmPayAndRec(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSeachPayAndRec"),
                                 [](QWidget *p) { return new TfrmSeachPayAndRec(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSignInvoice"), [](QWidget *p) { return new TfrmSignInvoice(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSearchSignInvoice"),
                                 [](QWidget *p) { return new TfrmSearchSignInvoice(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmWriteOffsBill"), [](QWidget *p) { return new TfrmWriteOffsBill(p); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSearchWriteOffsBill"),
                                 [](QWidget *p) { return new TfrmSearchWriteOffsBill(p); });
}
