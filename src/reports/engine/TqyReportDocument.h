#pragma once
// A prepared report: pages of placed items (text, lines, boxes, pictures,
// barcodes) measured in millimetres. It draws itself with QPainter on any
// device: page images for the preview and PNG export, PDF (fonts embedded),
// and any paged device such as a printer.

#include "TqyReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class TqyBarcode;

struct TqyReportItem {
  enum Kind { Text, Line, Rect, Image, Barcode };
  Kind kind = Text;
  QRectF rect; // mm on the page
  QString text;
  TqyReportFont font; // resolved: family and size always set
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool wrap = true;
  double padding = 0.5;
  QColor color = Qt::black;
  QColor fill;
  int borders = 0;
  double borderWidth = 0.2;
  QColor borderColor = Qt::black;
  double lineWidth = 0.2;
  Qt::PenStyle lineStyle = Qt::SolidLine;
  QImage image;
  QString fit;
  std::shared_ptr<const TqyBarcode> barcode;
  bool screenOnly = false; // drawn in the preview, never printed
};

struct TqyReportPage {
  QSizeF size; // mm
  QList<TqyReportItem> items;
};

class TqyReportDocument {
public:
  QString title;
  QList<TqyReportPage> pages;

  int pageCount() const { return int(pages.size()); }
  // Draws page `index` with its top-left corner at the painter's origin;
  // `dpi` is the device's resolution (pixels per inch).
  void paintPage(QPainter *p, int index, double dpi) const;
  // The page as an image (white paper) at `dpi`.
  QImage pageImage(int index, double dpi) const;

  // Page `index` as it goes on paper: without the screen-only items, and
  // every item moved by `offset` mm (a printer's own offset).
  void paintPrinted(QPainter *p, int index, double dpi, const QPointF &offset = {}) const;

  // Writes every page (or pages from..to, 1-based) to a paged device as
  // printed, with each page's own paper size. False with *error when the
  // device refuses.
  bool paint(QPagedPaintDevice *dev, double dpi, int from, int to, QString *error,
             const QPointF &offset = {}) const;
  // PDF as printed, with the fonts embedded and a text layer that reads back.
  bool exportPdf(const QString &path, QString *error, const QPointF &offset = {}) const;
  // One PNG per page: `path` for a single page, else name_1.png, name_2.png …
  bool exportPng(const QString &path, double dpi, QStringList *written, QString *error) const;

  // The text layer of Qt's PDF writer maps each glyph to its lowest code
  // point. CJK fonts share one glyph between several code points (文 and the
  // radical ⽂, 户 and 戶, the space and the tab), so a PDF would read back
  // characters it never printed. textLayerMap() says, for the characters
  // drawn with `fonts`, which code point stands for which; fixPdfTextLayer()
  // rewrites the PDF's ToUnicode maps in place accordingly.
  static QHash<uint, uint> textLayerMap(const QString &drawn, const QList<QFont> &fonts);
  static void fixPdfTextLayer(QByteArray *pdf, const QHash<uint, uint> &map);

  // Draws one item; the painter works in units of 0.01 mm.
  static void paintItem(QPainter *p, const TqyReportItem &it);

  // Text measuring and drawing use the same font everywhere.
  static QFont makeFont(const TqyReportFont &f);
  // Height in mm that `text` needs at `width` mm (padding not included).
  static double textHeight(const QString &text, const TqyReportFont &f, double width, bool wrap,
                           Qt::Alignment align);
  // How many characters of `text`, from its start, fill whole lines within
  // `height` mm at `width` mm; a break falls after a line end or a space
  // where the last line has one. 0 when not even one line fits.
  static int textFitLength(const QString &text, const TqyReportFont &f, double width, bool wrap, Qt::Alignment align,
                           double height);
};
