#include "qyGrid.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

bool qyDrawDBGridEh(TqyDBGrid *grid, int gridID, int loadMode) {
  if (!grid)
    return false;
  grid->applyLook();
  if (gridID < 0)
    return false;
  TDicGrid g;
  g.LoadMode = loadMode;
  QList<TDicGridColumn> cols;
  try {
    if (g.AssDicGrid(gridID))
      cols = g.loadColumns();
  } catch (const TqyDbError &) {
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
    if (total < 2000 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
      return;
    m_dlg = new QProgressDialog(text, QStringLiteral("取消"), 0, total, QApplication::activeWindow());
    m_dlg->setWindowTitle(QStringLiteral("提示"));
    m_dlg->setWindowModality(Qt::WindowModal);
    m_dlg->setMinimumDuration(500);
  }
  ~Progress() { delete m_dlg; }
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
  if (!ds || !ds->isActive() || ds->recordCount() == 0) {
    qyError(QStringLiteral("请先查询资料！"));
    return false;
  }
  const QStringList filters = qyExportFilters();
  QString selected = filters.first();
  QString path = TqyDialogs::instance().getSaveFileNameAndFilter(
      QStringLiteral("请选择保存数据的位置及文件格式..."), QDir::current().filePath(fileName),
      filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty())
    return false;
  const TqyExportFormat fmt = qyExportFormatOfFilter(selected);
  path = qyExportFileName(path, fmt);
  const TqyExportTable t = grid->exportTable(fileName, true);
  Progress progress(QStringLiteral("正在导出数据..."), t.rowCount);
  QString error;
  QStringList notes;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = qyExportTable(t, path, fmt, &error, std::ref(progress), &notes);
  QApplication::restoreOverrideCursor();
  if (!ok && !error.isEmpty())
    qyError(error);
  if (ok && !notes.isEmpty())
    qyInfo(notes.join(QLatin1Char('\n')));
  return ok;
}

int qyPaintGrid(const TqyDBGrid *grid, const QString &title, QPagedPaintDevice *device) {
  const TqyExportTable t = grid->exportTable(title);
  QPainter p(device);
  if (!p.isActive())
    return 0;
  const QRect page = QRect(QPoint(0, 0), QSize(device->width(), device->height()));
  const double dpiScale = device->logicalDpiX() / 96.0; // widths are screen pixels
  const int pad = qMax(2, int(4 * dpiScale));
  QFont font(QStringLiteral("Noto Sans CJK SC"), 9);
  QFont bold = font;
  bold.setBold(true);
  QFont titleFont = font;
  titleFont.setPointSize(14);
  titleFont.setBold(true);
  p.setFont(font);
  const int rowH = int(p.fontMetrics().height() * 1.5);
  p.setFont(titleFont);
  const int titleH = int(p.fontMetrics().height() * 1.8);
  // Columns as wide as on screen, shrunk together when they do not fit.
  double total = 0;
  for (int w : t.widths)
    total += w * dpiScale;
  const double scale = total > page.width() ? page.width() / total : 1.0;
  QVector<int> xs{0};
  for (int w : t.widths)
    xs << xs.last() + int(w * dpiScale * scale);
  const bool footer = grid->hasFooter();
  const int footH = rowH; // page number
  const int bodyRows = qMax(1, (page.height() - titleH - rowH - footH) / rowH);
  const int lastRows = footer ? 1 : 0;
  const int pages = qMax(1, (t.rowCount + lastRows + bodyRows - 1) / bodyRows);
  const QList<int> cols = grid->visibleColumnsInOrder();
  auto cellRect = [&](int c, int y) { return QRect(xs[c], y, xs[c + 1] - xs[c], rowH); };
  int row = 0;
  for (int pg = 0; pg < pages; ++pg) {
    if (pg > 0)
      device->newPage();
    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, page.width(), titleH), Qt::AlignCenter, title);
    int y = titleH;
    p.setFont(bold);
    for (int c = 0; c < t.columnCount(); ++c) {
      const QRect r = cellRect(c, y);
      p.fillRect(r, QColor(0xEE, 0xF3, 0xFA));
      p.drawRect(r);
      p.drawText(r.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, t.captions[c]);
    }
    y += rowH;
    p.setFont(font);
    for (int i = 0; i < bodyRows && row < t.rowCount; ++i, ++row, y += rowH) {
      for (int c = 0; c < t.columnCount(); ++c) {
        const QRect r = cellRect(c, y);
        p.drawRect(r);
        const QVariant v = t.value(row, c);
        const bool num = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                         v.typeId() == QMetaType::LongLong;
        const QString s = QString(t.text(row, c)).replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(r.adjusted(pad, 0, -pad, 0), (num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(s, Qt::ElideRight, r.width() - 2 * pad));
      }
    }
    if (footer && row >= t.rowCount && pg == pages - 1) {
      p.setFont(bold);
      for (int c = 0; c < t.columnCount(); ++c) {
        const QRect r = cellRect(c, y);
        p.fillRect(r, grid->footerColor().isValid() ? grid->footerColor() : QColor(0xE8, 0xEE, 0xF7));
        p.drawRect(r);
        const QString s = grid->footerText(cols[c]);
        const bool fixedText = cols[c] == grid->options().EhSumList;
        p.drawText(r.adjusted(pad, 0, -pad, 0), (fixedText ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, s);
      }
      p.setFont(font);
    }
    p.drawText(QRect(0, page.height() - footH, page.width(), footH), Qt::AlignCenter,
               QStringLiteral("第 %1 页 / 共 %2 页").arg(pg + 1).arg(pages));
  }
  return pages;
}

void PrintGrid(TqyDBGrid *grid, const QString &title) {
  if (!grid)
    return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(title);
  QPrintPreviewDialog dlg(&printer, grid->window());
  dlg.setWindowTitle(title);
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                   [grid, title](QPrinter *pr) { qyPaintGrid(grid, title, pr); });
  dlg.resize(1000, 700);
  dlg.exec();
}
