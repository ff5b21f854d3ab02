#pragma once
// A plain list over a cached data set for the kernel's own small windows
// (rules, dictionaries) until they are moved onto the configurable grid:
// a QTableView with a TqyDataSetModel, the standard row colours, the
// view's current row kept in step with the data set's, and the captions,
// widths and visibility of a layout in DicGrids ("系统默认") applied.

#include <QString>
#include <QStringList>

class QTableView;
class QWidget;
class TqyDataSet;
class TqyDataSetModel;

// Creates the view and its model (owned by the view).
QTableView *qyCreatePlainGrid(TqyDataSet *ds, QWidget *parent);
TqyDataSetModel *qyPlainGridModel(QTableView *view);

// Columns: `fields` in this order with `captions`, every other field hidden.
void qySetPlainColumns(QTableView *view, const QStringList &fields, const QStringList &captions);
// Applies the system layout of `gridID` (caption, width, Show) where it has
// rows; fields without a row keep what they have. A database error leaves
// the columns as they are.
void qyApplyPlainLayout(QTableView *view, int gridID);
// Editable in place or read-only.
void qySetPlainGridEditable(QTableView *view, bool editable);
// Writes what an open cell editor holds into the data set and closes it.
void qyPlainGridCommitEdit(QTableView *view);
