#pragma once
// Makes the windows of the reports subsystem known to the main window:
// "TfrmFr3Mng" (报表配置, a tab) and "TfrmRPDesigner" (报表设计器, modal).

#include <QString>

void registerReportWindows();

#include <memory>

class TqyDBGrid;
class TqyReportDocument;
class TfrmPreview;

// A grid's printout as a report document (pages of A4 landscape), for the
// report preview: the same layout as every grid printout.
std::shared_ptr<TqyReportDocument> qyGridDocument(const TqyDBGrid *grid, const QString &title);
// The report preview of a grid (the grid preview registerReportWindows installs).
TfrmPreview *qyPreviewGrid(TqyDBGrid *grid, const QString &title);
