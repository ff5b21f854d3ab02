#pragma once
// The lines of a document that follow its code (a request's items, an
// invoice's invoices, a voucher's summaries): saved, cancelled and deleted
// with it, in the order of their own key, with the standard line tool bar.

#include "TfrmModule.h"

inline TqyModuleLines qyLinesByCode(const QString &name, const QString &table, const QString &codeField,
                                    const QString &orderBy, int gridID, const QString &caption) {
  TqyModuleLines lines;
  lines.detail.name = name;
  lines.detail.table = table;
  lines.detail.linkField = codeField;
  lines.detail.parentField = codeField;
  lines.detail.orderBy = orderBy;
  lines.gridID = gridID;
  lines.caption = caption;
  lines.appendCaption = QStringLiteral("增行 &U");
  lines.deleteCaption = QStringLiteral("删行 &I");
  return lines;
}
