/*
 * Shows one page of a shared report document at a time: the page is rendered to an image at screen
 * DPI times the zoom times the device pixel ratio, and an inner widget draws it on a grey desk
 * with a frame and a shadow. setDocument always returns to page 0, and setPage ignores pages out
 * of range or equal to the current one. In the page-width and whole-page modes the factor is
 * worked out again on each resize, while setZoom fixes a factor and leaves those modes.
 */
#include "TqyReportView.h"

#include "TqyReportDocument.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kMargin = 16; // desk around the page, pixels
}

// The page image with a frame and a shadow.
class TqyReportPageWidget : public QWidget {
public:
  explicit TqyReportPageWidget(QWidget *parent) : QWidget(parent) {}
  void setImage(const QImage &img) {
    m_image = img;
    // The image holds device pixels, so its logical size is what it covers on screen; for example
    // 1600×2000 at ratio 2 gives 800×1000, and the widget becomes 832×1032 with the desk around
    // it.
    const QSizeF logical = QSizeF(img.size()) / img.devicePixelRatio();
    setFixedSize(int(logical.width()) + 2 * kMargin, int(logical.height()) + 2 * kMargin);
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (m_image.isNull())
      return;
    const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    const QRectF page(kMargin, kMargin, logical.width(), logical.height());
    // The shadow is drawn first, 4 px down and right, so the page covers it except along those two
    // edges.
    p.fillRect(page.translated(4, 4), QColor(0, 0, 0, 90));
    p.drawImage(page, m_image);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // Widened by half a pixel so the frame lies just outside the image rather than over its edge.
    p.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
  }

private:
  QImage m_image;
};

TqyReportView::TqyReportView(QWidget *parent) : QScrollArea(parent), m_pageWidget(new TqyReportPageWidget(this)) {
  setWidget(m_pageWidget);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  setStyleSheet(QStringLiteral("QScrollArea { background: #808080; border: none; }"));
  setFocusPolicy(Qt::StrongFocus);
}

TqyReportView::~TqyReportView() = default;

void TqyReportView::setDocument(std::shared_ptr<const TqyReportDocument> doc) {
  m_doc = std::move(doc);
  m_page = 0;
  updatePage();
  // Emitted even when the page was already 0, because the document behind it changed.
  Q_EMIT pageChanged(m_page);
}

int TqyReportView::pageCount() const { return m_doc ? m_doc->pageCount() : 0; }

void TqyReportView::setPage(int page) {
  // Because of this guard, priorPage on the first page and nextPage on the last do nothing.
  if (!m_doc || page < 0 || page >= pageCount() || page == m_page)
    return;
  m_page = page;
  updatePage();
  verticalScrollBar()->setValue(0);
  Q_EMIT pageChanged(m_page);
}

void TqyReportView::setZoom(double factor) {
  // Leaves the fit modes, so resizing the window no longer changes this factor.
  m_mode = Factor;
  m_zoom = std::clamp(factor, 0.1, 8.0);
  updatePage();
}

void TqyReportView::setZoomMode(ZoomMode m) {
  m_mode = m;
  updatePage();
}

double TqyReportView::effectiveZoom() const {
  if (!m_doc || m_doc->pages.isEmpty() || m_mode == Factor)
    return m_zoom;
  // For example, 210 mm wide at 96 dpi is about 794 px at 100 %; in a viewport 900 px wide there
  // are 900 − 32 − 8 = 860 px, giving about 1.08.
  const QSizeF mm = m_doc->pages.value(m_page).size;
  const double dpi = logicalDpiX();
  const double w = mm.width() / 25.4 * dpi, h = mm.height() / 25.4 * dpi;
  const double availW = viewport()->width() - 2 * kMargin - 8;
  const double availH = viewport()->height() - 2 * kMargin - 8;
  double z = availW / w;
  if (m_mode == WholePage)
    z = std::min(z, availH / h);
  return std::clamp(z, 0.1, 8.0);
}

void TqyReportView::updatePage() {
  if (!m_doc || m_doc->pages.isEmpty()) {
    m_pageWidget->setImage(QImage());
    return;
  }
  // Stored so that zoom() reports the factor actually used in the fit modes.
  m_zoom = effectiveZoom();
  const double ratio = devicePixelRatioF();
  // Rendered at device resolution and then tagged with the ratio, so it stays sharp yet is laid
  // out at logical size.
  QImage img = m_doc->pageImage(m_page, logicalDpiX() * m_zoom * ratio);
  img.setDevicePixelRatio(ratio);
  m_pageWidget->setImage(img);
}

void TqyReportView::resizeEvent(QResizeEvent *e) {
  QScrollArea::resizeEvent(e);
  if (m_mode != Factor)
    updatePage();
}

// PageUp and PageDown turn pages instead of scrolling, and Ctrl+Home or Ctrl+End jump to the ends;
// any other key scrolls as usual.
void TqyReportView::keyPressEvent(QKeyEvent *e) {
  switch (e->key()) {
  case Qt::Key_PageDown: nextPage(); return;
  case Qt::Key_PageUp: priorPage(); return;
  case Qt::Key_Home:
    if (e->modifiers() & Qt::ControlModifier) {
      firstPage();
      return;
    }
    break;
  case Qt::Key_End:
    if (e->modifiers() & Qt::ControlModifier) {
      lastPage();
      return;
    }
    break;
  default: break;
  }
  QScrollArea::keyPressEvent(e);
}
