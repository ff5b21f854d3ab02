/*
 * Shows a prepared report document page by page, with navigation, zoom, printing and export. It
 * either owns a report and lives as its own window that deletes itself on close, or sits inside
 * another window showing a document it is handed. Every page change or new document goes through
 * updateState(), which keeps the page box, the page count and the button states in step with the
 * view. Printing and export read the current document from the view, so they act on whatever was
 * last set.
 */
#include "TfrmPreview.h"

#include "qyPrinterOffset.h"

#include "TqyDialogs.h"
#include "TqyReport.h"
#include "TqyReportView.h"
#include "qyToolButtons.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A window opened while a modal window runs (an editor's print menu) would be
// blocked by it until it closes: such a preview belongs to the modal window
// and is modal to it in turn, so it answers at once and goes with it.
static QWidget *previewParent(QWidget *parent) {
  // Without an explicit parent the active modal widget, if any, becomes the parent.
  return parent ? parent : QApplication::activeModalWidget();
}

TfrmPreview::TfrmPreview(std::unique_ptr<TqyReport> report, const QString &caption, QWidget *parent)
    : QWidget(previewParent(parent), Qt::Window), m_report(std::move(report)), m_view(new TqyReportView(this)) {
  // The window deletes itself on close, and with it the report held in m_report.
  setAttribute(Qt::WA_DeleteOnClose);
  // Modality is set only when the parent was picked from the active modal widget, not when the
  // caller gave one.
  if (!parent && parentWidget())
    setWindowModality(Qt::WindowModal);
  setWindowTitle(caption.isEmpty() ? QStringLiteral("报表预览") : QStringLiteral("报表预览 - %1").arg(caption));
  build();
  // A null report leaves the view without a document; updateState() then disables printing and
  // export.
  if (m_report)
    setDocument(m_report->documentPtr());
  resize(960, 860);
}

// The embedded form gets no window flag, no delete-on-close and no report; its document comes
// through setDocument().
TfrmPreview::TfrmPreview(QWidget *parent) : QWidget(parent), m_view(new TqyReportView(this)) { build(); }

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::build() {
  setObjectName(QStringLiteral("frmPreview"));
  auto *bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  auto button = [bar](QToolButton *&b, const QString &text, QStyle::StandardPixmap icon, const QString &tip) {
    b = qyBarButton(bar, text, icon, tip);
  };
  button(btnFirst, QStringLiteral("首页"), QStyle::SP_MediaSkipBackward, QStringLiteral("第一页 (Ctrl+Home)"));
  button(btnPrior, QStringLiteral("上页"), QStyle::SP_MediaSeekBackward, QStringLiteral("上一页 (PgUp)"));
  spnPage = new QSpinBox(this);
  spnPage->setMinimum(1);
  spnPage->setAlignment(Qt::AlignRight);
  spnPage->setMinimumWidth(64);
  bar->addWidget(spnPage);
  lblPages = new QLabel(this);
  lblPages->setContentsMargins(4, 0, 6, 0);
  bar->addWidget(lblPages);
  button(btnNext, QStringLiteral("下页"), QStyle::SP_MediaSeekForward, QStringLiteral("下一页 (PgDn)"));
  button(btnLast, QStringLiteral("末页"), QStyle::SP_MediaSkipForward, QStringLiteral("最后一页 (Ctrl+End)"));
  bar->addSeparator();
  cbbZoom = new QComboBox(this);
  // The item data marks the mode: -1 fits the page width, -2 the whole page, any other value is a
  // factor, e.g. "125%" stores 1.25.
  cbbZoom->addItem(QStringLiteral("页宽"), -1.0);
  cbbZoom->addItem(QStringLiteral("整页"), -2.0);
  for (int z : {50, 75, 100, 125, 150, 200, 300})
    cbbZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
  bar->addWidget(cbbZoom);
  bar->addSeparator();
  button(btnPrint, QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView, QStringLiteral("打印 (Ctrl+P)"));
  button(btnPdf, QStringLiteral("导出PDF"), QStyle::SP_DialogSaveButton, QStringLiteral("导出为 PDF 文件"));
  button(btnPng, QStringLiteral("导出图片"), QStyle::SP_DialogSaveButton, QStringLiteral("每页导出为一个 PNG 图片"));
  {
    // The offset of the default printer, for forms printed on.
    QToolButton *offset = nullptr;
    button(offset, QStringLiteral("打印偏移"), QStyle::SP_ArrowRight, QStringLiteral("设置默认打印机的打印偏移（毫米）"));
    offset->setObjectName(QStringLiteral("btnPrintOffset"));
    connect(offset, &QToolButton::clicked, this, [] {
      const QString name = QPrinterInfo::defaultPrinterName();
      if (name.isEmpty())
        qyInfo(QStringLiteral("没有默认打印机。"));
      else
        qyAskPrinterOffset(name);
    });
  }
  bar->addSeparator();
  button(btnClose, QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, QStringLiteral("关闭预览 (Esc)"));
  // The close button's action is the last one added to the bar; setEmbedded() hides it, and the
  // Escape handler checks it.
  m_closeAction = bar->actions().last();

  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(bar);
  lay->addWidget(m_view, 1);

  connect(btnFirst, &QToolButton::clicked, this, &TfrmPreview::btnFirstClick);
  connect(btnPrior, &QToolButton::clicked, this, &TfrmPreview::btnPriorClick);
  connect(btnNext, &QToolButton::clicked, this, &TfrmPreview::btnNextClick);
  connect(btnLast, &QToolButton::clicked, this, &TfrmPreview::btnLastClick);
  connect(btnPrint, &QToolButton::clicked, this, &TfrmPreview::btnPrintClick);
  connect(btnPdf, &QToolButton::clicked, this, &TfrmPreview::btnExportPdfClick);
  connect(btnPng, &QToolButton::clicked, this, &TfrmPreview::btnExportPngClick);
  connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this, &TfrmPreview::btnPrintClick);
  // Escape closes only when the close button is visible, so an embedded preview never closes its
  // host.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    if (m_closeAction->isVisible())
      close();
  });
  // The spin box counts pages from 1 while the view counts from 0.
  connect(spnPage, &QSpinBox::valueChanged, this, [this](int v) { m_view->setPage(v - 1); });
  connect(m_view, &TqyReportView::pageChanged, this, &TfrmPreview::updateState);
  connect(cbbZoom, &QComboBox::currentIndexChanged, this, [this](int i) {
    const double z = cbbZoom->itemData(i).toDouble();
    if (z == -1.0)
      m_view->setZoomMode(TqyReportView::PageWidth);
    else if (z == -2.0)
      m_view->setZoomMode(TqyReportView::WholePage);
    else
      m_view->setZoom(z);
  });
  updateState();
}

void TfrmPreview::setEmbedded(bool on) { m_closeAction->setVisible(!on); }

void TfrmPreview::setDocument(std::shared_ptr<const TqyReportDocument> doc) {
  m_view->setDocument(std::move(doc));
  updateState();
}

std::shared_ptr<const TqyReportDocument> TfrmPreview::document() const { return m_view->document(); }

void TfrmPreview::updateState() {
  const int n = m_view->pageCount();
  const int p = m_view->currentPage();
  // The blocker stops the value set below from calling setPage() back on the view.
  const QSignalBlocker block(spnPage);
  // With no pages the maximum stays 1 so the spin box remains valid; e.g. 3 pages on the first
  // page give value 1, First and Prior off, Next and Last on.
  spnPage->setMaximum(std::max(1, n));
  spnPage->setValue(p + 1);
  spnPage->setEnabled(n > 1);
  lblPages->setText(QStringLiteral("/ %1 页").arg(n));
  btnFirst->setEnabled(p > 0);
  btnPrior->setEnabled(p > 0);
  btnNext->setEnabled(p + 1 < n);
  btnLast->setEnabled(p + 1 < n);
  btnPrint->setEnabled(n > 0);
  btnPdf->setEnabled(n > 0);
  btnPng->setEnabled(n > 0);
}

void TfrmPreview::btnFirstClick() { m_view->firstPage(); }
void TfrmPreview::btnPriorClick() { m_view->priorPage(); }
void TfrmPreview::btnNextClick() { m_view->nextPage(); }
void TfrmPreview::btnLastClick() { m_view->lastPage(); }

QString TfrmPreview::defaultName() const {
  // Characters not allowed in file names become underscores, e.g. "a/b" gives "a_b", placed in the
  // home directory.
  QString name = document() && !document()->title.isEmpty() ? document()->title : QStringLiteral("报表");
  for (QChar c : QStringLiteral("\\/:*?\"<>|"))
    name.replace(c, QLatin1Char('_'));
  return QDir::home().filePath(name);
}

void TfrmPreview::btnPrintClick() {
  auto doc = document();
  if (!doc || doc->pages.isEmpty())
    return;
  QPrinter printer(QPrinter::HighResolution);
  // The first page decides the paper: a 297 by 210 page is landscape, and its size is passed
  // transposed as 210 by 297 with the landscape orientation.
  const QSizeF first = doc->pages.first().size;
  const bool landscape = first.width() > first.height();
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageSize(QPageSize(landscape ? first.transposed() : first, QPageSize::Millimeter));
  // Full-page mode lets page coordinates start at the paper's corner rather than inside the
  // printable margins.
  printer.setFullPage(true);
  printer.setDocName(doc->title);
  printer.setFromTo(1, doc->pageCount());
  QPrintDialog dlg(&printer, this);
  dlg.setMinMax(1, doc->pageCount());
  dlg.setOption(QAbstractPrintDialog::PrintPageRange);
  if (dlg.exec() != QDialog::Accepted)
    return;
  // All pages print unless the dialog chose a page range or the current page; both ranges are
  // 1-based here.
  int from = 1, to = doc->pageCount();
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = m_view->currentPage() + 1;
  }
  // Pages print at the paper's top-left corner, on the paper the user chose,
  // moved by the offset kept for this printer (forms printed on).
  const QPointF offset = qyPrinterOffset(printer.printerName());
  QString error;
  QPainter p;
  if (!p.begin(&printer)) {
    qyError(QStringLiteral("无法开始打印：打印机没有响应。"));
    return;
  }
  for (int i = from - 1; i < to; ++i) {
    // A new sheet is started before every page but the first of the range.
    if (i > from - 1 && !printer.newPage()) {
      qyError(QStringLiteral("打印中断：打印机无法开始新的一页。"));
      return;
    }
    // Each page is drawn at the printer's resolution and shifted by the offset stored for the
    // chosen printer.
    doc->paintPrinted(&p, i, printer.resolution(), offset);
  }
  p.end();
}

bool TfrmPreview::btnExportPdfClick() {
  auto doc = document();
  if (!doc)
    return false;
  QString path = TqyDialogs::instance().getSaveFileName(QStringLiteral("导出PDF"), defaultName() + QStringLiteral(".pdf"),
                                                       QStringLiteral("PDF 文件(*.pdf)"));
  if (path.isEmpty())
    return false;
  // A name without a suffix gets ".pdf" added.
  if (QFileInfo(path).suffix().isEmpty())
    path += QStringLiteral(".pdf");
  QString error;
  if (!doc->exportPdf(path, &error)) {
    qyError(error);
    return false;
  }
  qyInfo(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
  return true;
}

bool TfrmPreview::btnExportPngClick() {
  auto doc = document();
  if (!doc)
    return false;
  QString path = TqyDialogs::instance().getSaveFileName(QStringLiteral("导出图片"), defaultName() + QStringLiteral(".png"),
                                                       QStringLiteral("PNG 图片(*.png)"));
  if (path.isEmpty())
    return false;
  QStringList written;
  QString error;
  // The document may write several files; the names come back in written for the message below.
  if (!doc->exportPng(path, 200, &written, &error)) {
    qyError(error);
    return false;
  }
  // One file is named in full; for several, the count and the first file are shown.
  qyInfo(written.size() == 1 ? QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(written.first()))
                             : QStringLiteral("已导出 %1 个图片文件：%2 …").arg(written.size()).arg(QDir::toNativeSeparators(written.first())));
  return true;
}
