/*
 * Connects the report subsystem to the rest of the program. It turns a grid's print layout into a
 * report document and opens that document in the report preview. It also installs that preview as
 * the grid preview hook and registers the "TfrmFr3Mng" tab and the modal "TfrmRPDesigner" dialog
 * by name.
 */
#include "qyReportWindows.h"

#include "TfrmFr3Mng.h"
#include "TfrmRPDesigner.h"
#include "TfrmPreview.h"
#include "TqyModuleRegistry.h"
#include "TqyReport.h"
#include "TqyReportDocument.h"
#include "qyGrid.h"

#include <QApplication>
#include <QPageSize>

std::shared_ptr<TqyReportDocument> qyGridDocument(const TqyDBGrid *grid, const QString &title) {
  auto doc = std::make_shared<TqyReportDocument>();
  doc->title = title;
  // A4 in millimetres is 210×297; transposed it gives 297×210, used both to lay out the grid and
  // as every page's size.
  const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).transposed(); // landscape
  const QString family = qyGridPrintFont(9, false).family();
  // Each page qyLayoutGrid returns becomes one report page, and each of its cells one unwrapped
  // text item. The font family comes from the 9-point grid print font, while the size and weight
  // come from each cell.
  for (const TqyGridPrintPage &cells : qyLayoutGrid(grid, title, a4)) {
    TqyReportPage page;
    page.size = a4;
    for (const TqyGridPrintCell &c : cells) {
      TqyReportItem it;
      it.kind = TqyReportItem::Text;
      it.rect = c.rect;
      it.text = c.text;
      it.font.family = family;
      it.font.size = c.pointSize;
      it.font.bold = c.bold;
      it.align = c.align;
      it.wrap = false;
      it.padding = 1.0;
      it.fill = c.fill;
      // A bordered cell gets all four borders, any other cell none.
      it.borders = c.border ? TqyReportObject::BorderAll : 0;
      page.items << it;
    }
    doc->pages << page;
  }
  return doc;
}

TfrmPreview *qyPreviewGrid(TqyDBGrid *grid, const QString &title) {
  // Printed from a modal window (单据设置), the preview is that window's own,
  // so that the modal window does not block it.
  auto *w = new TfrmPreview(nullptr, title, QApplication::activeModalWidget());
  w->setDocument(qyGridDocument(grid, title));
  w->show();
  return w;
}

void registerReportWindows() {
  // Grid printouts open in the report preview, as every printout does.
  qySetGridPreview([](TqyDBGrid *grid, const QString &title) { qyPreviewGrid(grid, title); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmFr3Mng"), [](QWidget *parent) { return new TfrmFr3Mng(parent); });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmRPDesigner"), [](QWidget *parent) {
    // The designer lives on the stack, runs modally and is destroyed as soon as exec returns.
    TfrmRPDesigner dlg(parent);
    dlg.exec();
  });
}
