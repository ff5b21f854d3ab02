/*
 * Registers the bill-settings dialog and two dictionary commands with TqyModuleRegistry by name.
 */
#include "qyDictionaryWindows.h"

#include "TfrmBillSet.h"
#include "TfrmOther.h"
#include "TfrmType.h"
#include "TqyModuleRegistry.h"

#include <QWidget>

void registerDictionaryWindows() {
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmBillSet"), [](QWidget *parent) {
    TfrmBillSet w(parent);
    w.exec();
  });
  // Menu entries name the dictionary (and its caption) or the type group.
  TqyModuleRegistry::registerCommand(QStringLiteral("ShowDictionary"), [](QWidget *parent, const QVariantList &args) {
    // Arguments are read by position; a missing one reads as an empty string.
    ShowDictionary(args.value(0).toString(), args.value(1).toString(), parent);
  });
  TqyModuleRegistry::registerCommand(QStringLiteral("ShowTypeWindow"), [](QWidget *parent, const QVariantList &args) {
    // A missing second argument reads as 0.
    ShowTypeWindow(args.value(0).toString(), args.value(1).toInt(), parent);
  });
}
