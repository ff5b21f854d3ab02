#pragma once

#include <QVariant>
// Makes the master data windows known to the main window (TqyModuleRegistry):
//
//   tabs      "TfrmGoods", "TfrmClient", "TfrmSupplier",
//             "TfrmMergeClientOrSupplier" (the partner search tab "合并往来")
//   dialogs   "TfrmCompany", "TfrmAccount", "TfrmBankAccount", "TfrmPostalArea"
//   commands  "TfrmChooseClientOrSupplier" (prepares the partner chooser),
//             "ImportGridData" (the import menus; partners imported through
//             grid 9 or 10 become clients or suppliers),
//             "AttachPartnerChooser" (the partner criteria of search windows)
//
// The main window tests each entry's permission before it runs it.

// Partners appended by an import whose kind was left empty become `kind`:
// the rows with a key above `lastKeyBefore`. Returns the rows changed.
int qyMarkImportedPartners(const QString &kind, const QVariant &lastKeyBefore);

void registerMasterWindows();
