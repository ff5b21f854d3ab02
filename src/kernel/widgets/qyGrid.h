#pragma once
// Routines every list window uses with its grid: apply a layout, export the
// rows, print them.

#include "TDicGrid.h"

#include <QString>

class TqyDBGrid;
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

// A print preview of the grid as shown, with `title` as its heading.
void PrintGrid(TqyDBGrid *grid, const QString &title);
// Paints the grid's pages on a printer or PDF writer; returns the page count.
int qyPaintGrid(const TqyDBGrid *grid, const QString &title, QPagedPaintDevice *device);
