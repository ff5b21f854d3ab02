/*
 * Registers the master data windows with the module registry under their names: four tabs, four
 * modal dialogs, and a few commands. The registry's earlier ImportGridData command is also wrapped
 * so that partners imported from grids 9 and 10 get their kind.
 */
#include "qyMasterWindows.h"

#include "TfrmAccount.h"
#include "TfrmBankAccount.h"
#include "TfrmChooseClientOrSupplier.h"
#include "TfrmClient.h"
#include "TfrmCompany.h"
#include "TfrmGoods.h"
#include "TfrmImport.h"
#include "TfrmMergeClientOrSupplier.h"
#include "TfrmPostalArea.h"
#include "TfrmSearchRecord.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"

#include <QLineEdit>

// Marks every row whose key is above the highest key from before the import and whose flag is null
// or empty. A null previous maximum, as for an empty table, becomes 0 so that every row qualifies.
// Returns the number of rows marked.
int qyMarkImportedPartners(const QString &kind, const QVariant &lastKeyBefore) {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("update TClient set ClientFlag=? where ClientID>? and coalesce(ClientFlag,'')=''"),
                {kind, lastKeyBefore.isNull() ? QVariant(0) : lastKeyBefore});
  return q.numRowsAffected();
}

void registerMasterWindows() {
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmGoods"), [](QWidget *parent) -> QWidget * {
    return new TfrmGoods(parent);
  });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmClient"), [](QWidget *parent) -> QWidget * {
    return new TfrmClient(parent);
  });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSupplier"), [](QWidget *parent) -> QWidget * {
    return new TfrmSupplier(parent);
  });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmMergeClientOrSupplier"), [](QWidget *parent) -> QWidget * {
    return new TfrmMergeClientOrSupplier(parent);
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmCompany"), [](QWidget *parent) {
    TfrmCompany w(parent);
    // Company and account call FormShow before exec; the bank account and postal area dialogs open
    // without it.
    w.FormShow();
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmAccount"), [](QWidget *parent) {
    TfrmAccount w(parent);
    w.FormShow();
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmBankAccount"), [](QWidget *parent) {
    TfrmBankAccount w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmPostalArea"), [](QWidget *parent) {
    TfrmPostalArea w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerCommand(QStringLiteral("TfrmChooseClientOrSupplier"),
                                     [](QWidget *, const QVariantList &) { TfrmChooseClientOrSupplier::instance(); });
  // The partner criteria of the record search windows (TqySearchCriterion::partner).
  TqyModuleRegistry::registerCommand(TfrmSearchRecord::partnerChooserCommand(), [](QWidget *box, const QVariantList &) {
    if (auto *e = qobject_cast<QLineEdit *>(box))
      qyAttachPartnerChooser(e);
  });
  // The import of grids 9 and 10 appends partners as the sheet holds them;
  // a row without a kind would belong to neither list, so it takes the kind
  // of the menu it was imported from.
  auto plain = TqyModuleRegistry::command(QStringLiteral("ImportGridData"));
  TqyModuleRegistry::registerCommand(QStringLiteral("ImportGridData"), [plain](QWidget *parent, const QVariantList &args) {
    const int grid = args.value(0).toInt();
    // Grid 9 maps to 客户 and grid 10 to 供应商; any other grid has no kind and is imported with no
    // marking.
    const QString kind = grid == 9 ? QStringLiteral("客户") : grid == 10 ? QStringLiteral("供应商") : QString();
    QVariant before;
    // The maximum key is read before the import; if that read fails, the import does not run at
    // all.
    if (!kind.isEmpty() && !qyRunAction([&] { before = qyScalar(QStringLiteral("select max(ClientID) from TClient")); }))
      return;
    if (plain)
      plain(parent, args);
    else
      ImportFromExcel(grid, parent);
    if (!kind.isEmpty())
      qyRunAction([&] { qyMarkImportedPartners(kind, before); });
  });
}
