/*
 * Applies a saved layout to a grid, exports its rows to a file and prints them. Export takes the
 * grid's exportTable, asks for a path and format through TqyDialogs, and writes with
 * qyExportTable, with a progress dialog for large tables. Printing lays the same table out as
 * cells in millimetres (qyLayoutGrid), which qyPaintGrid scales onto the device's pages. PrintGrid
 * calls an installed preview callback, held in one function-local static, or else opens a
 * QPrintPreviewDialog.
 */
#include "qyGrid.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

bool qyDrawDBGridEh(TqyDBGrid *grid, int gridID, int loadMode) {
  if (!grid)
    return false;
  // The look is applied even for a negative number, which then returns false without a layout.
  grid->applyLook();
  if (gridID < 0)
    return false;
  TDicGrid g;
  g.LoadMode = loadMode;
  QList<TDicGridColumn> cols;
  try {
    // When AssDicGrid fails, cols stay empty; applyLayout still receives g, and g.exists() decides
    // the result.
    if (g.AssDicGrid(gridID))
      cols = g.loadColumns();
  } catch (const TqyDbError &) {
    // Resetting g drops any partly read state, so the grid is drawn as with no layout and false is
    // returned.
    g = TDicGrid(); // a layout that cannot be read counts as none
  }
  grid->applyLayout(g, cols);
  return g.exists();
}

namespace {
// Progress of a long export or print: a dialog with a cancel button that
// appears after a moment; events keep the window responsive.
class Progress {
public:
  Progress(const QString &text, int total) {
    // Below 2000 rows, or without a QApplication, no dialog is made and the callback always
    // continues.
    if (total < 2000 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
      return;
    m_dlg = new QProgressDialog(text, QStringLiteral("取消"), 0, total, QApplication::activeWindow());
    m_dlg->setWindowTitle(QStringLiteral("提示"));
    m_dlg->setWindowModality(Qt::WindowModal);
    // The dialog appears only once the work has lasted 500 ms.
    m_dlg->setMinimumDuration(500);
  }
  ~Progress() { delete m_dlg; }
  // processEvents lets a Cancel click be seen; returning false tells the export to stop.
  bool operator()(int done, int) {
    if (!m_dlg)
      return true;
    m_dlg->setValue(done);
    QCoreApplication::processEvents();
    return !m_dlg->wasCanceled();
  }

private:
  QProgressDialog *m_dlg = nullptr;
};
} // namespace

bool ExportGrid(TqyDBGrid *grid, const QString &fileName, bool allRows) {
  Q_UNUSED(allRows); // every caller exports all rows
  TqyDataSet *ds = grid ? grid->dataSet() : nullptr;
  // Only a list that was never opened is refused; an empty result exports
  // its column titles.
  if (!ds || !ds->isActive()) {
    qyError(QStringLiteral("请先查询资料！"));
    return false;
  }
  const QStringList filters = qyExportFilters();
  // The first filter is the starting choice; the dialog writes the user's pick back into selected.
  QString selected = filters.first();
  QString path = TqyDialogs::instance().getSaveFileNameAndFilter(
      QStringLiteral("请选择保存数据的位置及文件格式..."), QDir::current().filePath(fileName),
      filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty())
    return false;
  const QString chosen = path;
  // The format comes from the path, with the selected filter's format given alongside;
  // qyExportFileName then fits the path to that format.
  const TqyExportFormat fmt = qyExportFormatOfName(path, qyExportFormatOfFilter(selected));
  path = qyExportFileName(path, fmt);
  // The chooser asked about the name it was given; a name that got its
  // extension here is asked about now.
  if (path != chosen && QFileInfo::exists(path) &&
      !qyAsk(QStringLiteral("文件“%1”已经存在，要替换它吗？").arg(QDir::toNativeSeparators(path))))
    return false;
  // The table is built only after the dialogs, and its row count sizes the progress dialog.
  const TqyExportTable t = grid->exportTable(fileName, true);
  Progress progress(QStringLiteral("正在导出数据..."), t.rowCount);
  QString error;
  QStringList notes;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // std::ref passes this Progress object itself; a copy would share m_dlg and delete it twice.
  const bool ok = qyExportTable(t, path, fmt, &error, std::ref(progress), &notes);
  QApplication::restoreOverrideCursor();
  // A failure that leaves error empty is not reported.
  if (!ok && !error.isEmpty())
    qyError(error);
  if (ok) { // where the file went, and what the format could not hold
    notes.prepend(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
    qyInfo(notes.join(QLatin1Char('\n')));
  }
  return ok;
}

QFont qyGridPrintFont(double pointSize, bool bold) {
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  return f;
}

QList<TqyGridPrintPage> qyLayoutGrid(const TqyDBGrid *grid, const QString &title, const QSizeF &pageMm,
                                     double marginMm) {
  QList<TqyGridPrintPage> out;
  if (!grid)
    return out;
  const TqyExportTable t = grid->exportTable(title);
  // The printable area in mm, measured from the paper's top-left corner.
  const QRectF page(marginMm, marginMm, pageMm.width() - 2 * marginMm, pageMm.height() - 2 * marginMm);
  constexpr double kMmPerPoint = 25.4 / 72.0;
  constexpr double kMmPerPixel = 25.4 / 96.0; // column widths are screen pixels
  const double bodyPt = 9, titlePt = 14, pad = 1.0;
  // A row is 1.9 times the body size: 9 pt is 3.175 mm, so a row is about 6.03 mm; the title band
  // is 2 × 14 pt, about 9.88 mm.
  const double rowH = bodyPt * kMmPerPoint * 1.9;
  const double titleH = titlePt * kMmPerPoint * 2.0;
  // Text is measured on a device of 100 dots per mm, so that cutting a long
  // text agrees with the millimetres of the cell.
  QImage ruler(1, 1, QImage::Format_Mono);
  // 100000 dots per metre is 100 per mm, which is why elidedText's width below is multiplied by
  // 100.
  ruler.setDotsPerMeterX(100000);
  ruler.setDotsPerMeterY(100000);
  const QFontMetricsF fm(qyGridPrintFont(bodyPt, false), &ruler);
  // Columns as wide as on screen, shrunk together when they do not fit.
  double total = 0;
  for (int w : t.widths)
    total += w * kMmPerPixel;
  // Example: widths summing to 1000 px are about 264.6 mm; on a 277 mm wide area the scale stays
  // 1, on 190 mm it is about 0.718.
  const double scale = total > page.width() ? page.width() / total : 1.0;
  // xs holds the column edges, one more than the columns, so column c spans xs[c] to xs[c+1].
  QVector<double> xs{page.left()};
  for (int w : t.widths)
    xs << xs.last() + w * kMmPerPixel * scale;
  const bool footer = grid->hasFooter();
  // Rows per page leave room for the title, the header row and the page line: on a 190 mm high
  // area, (190 − 9.88 − 12.07) / 6.03 gives 27.
  const int bodyRows = qMax(1, int((page.height() - titleH - 2 * rowH) / rowH));
  // Ceiling division that counts the footer as one more row: 54 rows at 27 a page give 2 pages,
  // and 3 with a footer. An empty table still gives one page.
  const int pages = qMax(1, (t.rowCount + (footer ? 1 : 0) + bodyRows - 1) / bodyRows);
  const QList<int> cols = grid->visibleColumnsInOrder();
  auto cell = [&](int c, double y) { return QRectF(xs[c], y, xs[c + 1] - xs[c], rowH); };
  int row = 0;
  for (int pg = 0; pg < pages; ++pg) {
    TqyGridPrintPage cells;
    cells.append({QRectF(page.left(), page.top(), page.width(), titleH), title, Qt::AlignCenter, titlePt, true, false, {}});
    double y = page.top() + titleH;
    for (int c = 0; c < t.columnCount(); ++c)
      cells.append({cell(c, y), t.captions[c], Qt::AlignCenter, bodyPt, true, true, QColor(0xEE, 0xF3, 0xFA)});
    y += rowH;
    for (int i = 0; i < bodyRows && row < t.rowCount; ++i, ++row, y += rowH)
      for (int c = 0; c < t.columnCount(); ++c) {
        const QVariant v = t.value(row, c);
        // Only Double, Int and LongLong values count as numbers and align right.
        const bool num = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                         v.typeId() == QMetaType::LongLong;
        const QRectF r = cell(c, y);
        // Line breaks become spaces so the text prints on one line before it is cut to the cell
        // width less 1 mm on each side.
        const QString s = QString(t.text(row, c)).replace(QLatin1Char('\n'), QLatin1Char(' '));
        cells.append({r, fm.elidedText(s, Qt::ElideRight, (r.width() - 2 * pad) * 100),
                      (num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, bodyPt, false, true, {}});
      }
    // The footer prints once, after the last row on the last page, in the slot the page count
    // reserved for it.
    if (footer && row >= t.rowCount && pg == pages - 1) {
      const QColor fill = grid->footerColor().isValid() ? grid->footerColor() : QColor(0xE8, 0xEE, 0xF7);
      for (int c = 0; c < t.columnCount(); ++c) {
        // The footer cell of the column whose number equals EhSumList is centred; the others align
        // right.
        const bool fixedText = cols.value(c) == grid->options().EhSumList;
        cells.append({cell(c, y), grid->footerText(cols.value(c)),
                      (fixedText ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, bodyPt, true, true, fill});
      }
    }
    // The page line sits at the bottom of the printable area, in the space bodyRows left free.
    cells.append({QRectF(page.left(), page.bottom() - rowH, page.width(), rowH),
                  QStringLiteral("第 %1 页 / 共 %2 页").arg(pg + 1).arg(pages), Qt::AlignCenter, bodyPt, false, false, {}});
    out << cells;
  }
  return out;
}

int qyPaintGrid(const TqyDBGrid *grid, const QString &title, QPagedPaintDevice *device) {
  const QPageLayout layout = device->pageLayout();
  const QRectF full = layout.fullRect(QPageLayout::Millimeter);
  // The painter's origin is the printable area; the layout counts from the paper's edge.
  const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
  // The margin is at least 10 mm, widened to the device's unprintable edge on any side, so every
  // cell falls inside the painted area.
  const double margin = std::max({10.0, paint.left() - full.left(), paint.top() - full.top(),
                                  full.right() - paint.right(), full.bottom() - paint.bottom()});
  const QList<TqyGridPrintPage> pages = qyLayoutGrid(grid, title, full.size(), margin);
  QPainter p(device);
  if (!p.isActive())
    return 0;
  // From here the painter works in mm; the translation turns the layout's paper coordinates into
  // the painter's, whose origin is the printable area.
  const double dotsPerMm = device->logicalDpiX() / 25.4;
  p.scale(dotsPerMm, device->logicalDpiY() / 25.4);
  p.translate(-paint.left(), -paint.top());
  for (int pg = 0; pg < pages.size(); ++pg) {
    if (pg > 0)
      device->newPage();
    for (const TqyGridPrintCell &c : pages[pg]) {
      if (c.fill.isValid())
        p.fillRect(c.rect, c.fill);
      if (c.border) {
        p.setPen(QPen(Qt::black, 0.2));
        p.drawRect(c.rect);
      }
      p.setPen(Qt::black);
      // Fonts in points would follow the scaled painter: size them in mm.
      QFont f = qyGridPrintFont(c.pointSize, c.bold);
      // Text is drawn in tenths of a mm: 9 pt is 3.175 mm, which gives pixel size 31. The
      // rectangle is scaled by 10 to match, and 10 units trim 1 mm on each side, the padding the
      // layout cut texts for.
      f.setPixelSize(qMax(1, int(c.pointSize * 25.4 / 72.0 * 10)));
      p.save();
      p.scale(0.1, 0.1);
      p.setFont(f);
      const QRectF r(c.rect.x() * 10, c.rect.y() * 10, c.rect.width() * 10, c.rect.height() * 10);
      p.drawText(r.adjusted(10, 0, -10, 0), int(c.align), c.text);
      p.restore();
    }
  }
  return int(pages.size());
}

namespace {
TqyGridPreview &gridPreview() {
  // One preview callback for the whole program; an empty function means none is installed.
  static TqyGridPreview p;
  return p;
}
} // namespace

void qySetGridPreview(TqyGridPreview preview) { gridPreview() = std::move(preview); }

void PrintGrid(TqyDBGrid *grid, const QString &title) {
  if (!grid)
    return;
  if (gridPreview()) {
    gridPreview()(grid, title);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(title);
  // paintRequested repaints every page through qyPaintGrid whenever the preview needs them.
  QPrintPreviewDialog dlg(&printer, grid->window());
  dlg.setWindowTitle(title);
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                   [grid, title](QPrinter *pr) { qyPaintGrid(grid, title, pr); });
  dlg.resize(1000, 700);
  dlg.exec();
}
