#pragma once
// Routines every list window uses with its grid: apply a layout, export the
// rows, print them.

#include "TDicGrid.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

class TqyDBGrid;
class QFont;
class QPagedPaintDevice;

// Configures the grid from the layout of `gridID` (DicGrid + DicGrids).
// Grid number -1 applies only the look and the row colouring. A number
// without a DicGrid row counts as no layout: every field is shown as is.
// Returns false when no layout was applied.
bool qyDrawDBGridEh(TqyDBGrid *grid, int gridID, int loadMode = TDicGrid::ModeShown);

// "导出": asks for a file and a format and writes every row of the grid with
// its visible columns and titles as shown. The file name proposed is
// `fileName`. A grid without open data shows "请先查询资料！".
// Returns true when a file was written.
bool ExportGrid(TqyDBGrid *grid, const QString &fileName, bool allRows = true);

// A print preview of the grid as shown, with `title` as its heading: the
// program's one preview window, which the report library installs with
// qySetGridPreview; without it, the toolkit's own preview.
void PrintGrid(TqyDBGrid *grid, const QString &title);
using TqyGridPreview = std::function<void(TqyDBGrid *grid, const QString &title)>;
void qySetGridPreview(TqyGridPreview preview);

// The printout of a grid laid out in millimetres, once for every renderer:
// the title, the column titles, the rows as shown (long texts cut with
// "…"), the footer and the page line, on pages of `pageMm` with `marginMm`.
struct TqyGridPrintCell {
  QRectF rect;            // mm on the page
  QString text;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  double pointSize = 9;
  bool bold = false;
  bool border = true;
  QColor fill;            // invalid: none
};
using TqyGridPrintPage = QList<TqyGridPrintCell>;
QList<TqyGridPrintPage> qyLayoutGrid(const TqyDBGrid *grid, const QString &title, const QSizeF &pageMm,
                                     double marginMm = 10);
// The font of the printout at a point size.
QFont qyGridPrintFont(double pointSize, bool bold);
// Paints the grid's pages on a printer or PDF writer; returns the page count.
int qyPaintGrid(const TqyDBGrid *grid, const QString &title, QPagedPaintDevice *device);
