/*
 * Lists a whole table by its automatic key in TqyListEditDialog, with one permission code each for
 * new, edit and delete.
 */
#include "TqyTableDialog.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "qyAuthority.h"

#include <QFormLayout>

TqyTableDialog::TqyTableDialog(const QString &table, QWidget *parent) : TqyListEditDialog(table, parent), m_table(table) {
  // The table name is later spliced into the SQL text, which is why it is checked here.
  qyCheckIdentifier(table); // the program's own name, checked in every build
  resize(620, 520);
  form()->setVerticalSpacing(7);
  grid->setEditable(false);
  m_browseAfterDelete = true;
}

bool TqyTableDialog::granted(const QString &code) {
  bool denied = true;
  // A check that fails inside qyRunAction leaves denied true, so it counts as a refusal.
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}

bool TqyTableDialog::openList() {
  const QString key = TqySchema::business().table(m_table)->autoKey();
  // The order column comes from the business schema's automatic key of the table.
  return cds->open(QStringLiteral("select * from %1 order by %2").arg(m_table, key));
}

bool TqyTableDialog::mayNew() { return granted(QStringLiteral("S02M04B01")); }

bool TqyTableDialog::mayEdit() { return cds->isActive() && granted(QStringLiteral("S02M04B02")); }

bool TqyTableDialog::mayDelete() { return granted(QStringLiteral("S02M04B03")); }

void TqyTableDialog::addColumn(const QString &field, const QString &caption, int width) {
  grid->addColumn(field, caption, width);
}
