#pragma once
// Small additions to the shared widgets.
//
// Limits a window puts on a grid beyond its layout, kept with the grid:
//
//   qySetPickListRows(grid, "PrsSummary", 10); // the pick list shows 10 entries at once
//   qySetLockedRow(grid, row);                 // only `row` is edited, the grid stays on it
//
// The grid's cell editors and its moves read them.

#include <QList>
#include <QPair>
#include <QString>

class QWidget;
class TqyDBGrid;

// How many entries the pick list of `field` shows at once (0: the combo's own).
void qySetPickListRows(TqyDBGrid *grid, const QString &field, int rows);
int qyPickListRows(const TqyDBGrid *grid, const QString &field);
// Only row `row` can be edited and the current row stays on it (a record
// edited in place in a list); -1: no such limit.
void qySetLockedRow(TqyDBGrid *grid, int row);
int qyLockedRow(const TqyDBGrid *grid);

// Radio buttons side by side, one per (value, caption). Bound by a
// TqyBinder, the checked button gives the field's value.
QWidget *qyRadioGroup(const QList<QPair<QString, QString>> &valueCaptions);
