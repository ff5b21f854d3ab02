#pragma once
// Cell values of a data set as grids and bound widgets show and edit them.

#include <QString>
#include <QVariant>

class TqyDataSet;

// Text shown for a value: dates as yyyy-MM-dd, booleans empty (a check box).
QString qyDisplayText(const QVariant &v);
// Writes an edited cell (EditRole, or CheckStateRole for a check box) into
// field `field` of row `row`, which becomes the current row. False when the
// role is neither or the data set refuses.
bool qyWriteCell(TqyDataSet *ds, int row, int field, const QVariant &value, int role);
