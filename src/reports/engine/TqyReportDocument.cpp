/*
 * Turns laid-out report pages into output: every item is placed in millimetres and drawn through
 * QPainter in units of 0.01 mm, on screen images, paged devices such as printers, PDF files or PNG
 * files. Text is measured with the same fonts from makeFont that drawing uses, so layout decisions
 * match what gets painted. paint walks a paged device page by page through paintPrinted, which
 * leaves out screen-only items; pageImage goes through paintPage instead. PDF export first paints
 * into memory, then collects the drawn text and fonts, maps code points that share a glyph with a
 * drawn character, and rewrites the ToUnicode tables before saving the file.
 */
#include "TqyReportDocument.h"

#include "TqyBarcode.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>
#include <cmath>

namespace {

// Drawing and measuring happen in units of 0.01 mm, with fonts sized in
// those units, so that text wraps the same on screen, paper and PDF.
constexpr double kUnits = 100.0;
// One point is 25.4/72 mm, so this is about 35.28 units per point; a 10 pt font gets a pixel size
// of 353.
constexpr double kPtToUnits = 25.4 * kUnits / 72.0;

// Keeps only the alignment bits of align and adds word wrap, so measuring and drawing pass the
// same flags to Qt.
int textFlags(Qt::Alignment align, bool wrap) {
  int f = int(align & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
  if (wrap)
    f |= Qt::TextWordWrap;
  return f;
}

// Millimetres to drawing units, for example x = 12.5 mm becomes 1250.
QRectF units(const QRectF &mm) { return QRectF(mm.x() * kUnits, mm.y() * kUnits, mm.width() * kUnits, mm.height() * kUnits); }

// The width is floored at 0.01 mm so that a zero width never becomes Qt's cosmetic one-pixel pen,
// which would look different at each resolution.
QPen pen(const QColor &c, double widthMm, Qt::PenStyle style = Qt::SolidLine) {
  QPen p(c, std::max(widthMm, 0.01) * kUnits, style, Qt::FlatCap, Qt::MiterJoin);
  return p;
}

// Paints in three steps, fill, then text, then borders, so the border lines are never covered by
// the fill or the text.
void drawText(QPainter *p, const TqyReportItem &it) {
  const QRectF r = units(it.rect);
  if (it.fill.isValid())
    p->fillRect(r, it.fill);
  if (!it.text.isEmpty()) {
    p->save();
    // The clip is the box grown by 0.1 mm on each side, so glyphs that touch the edge are not cut
    // off.
    p->setClipRect(r.adjusted(-kUnits * 0.1, -kUnits * 0.1, kUnits * 0.1, kUnits * 0.1));
    p->setFont(TqyReportDocument::makeFont(it.font));
    p->setPen(it.color);
    const double pad = it.padding * kUnits;
    // Vertical padding is capped at a quarter of the box height; for example, a pad of 2 mm in a 4
    // mm box gives 1 mm at top and bottom while keeping 2 mm at the sides.
    p->drawText(r.adjusted(pad, std::min(pad, r.height() / 4), -pad, -std::min(pad, r.height() / 4)),
                textFlags(it.align, it.wrap), it.text);
    p->restore();
  }
  if (it.borders) {
    p->save();
    p->setPen(pen(it.borderColor, it.borderWidth));
    if (it.borders & TqyReportObject::BorderLeft)
      p->drawLine(r.topLeft(), r.bottomLeft());
    if (it.borders & TqyReportObject::BorderTop)
      p->drawLine(r.topLeft(), r.topRight());
    if (it.borders & TqyReportObject::BorderRight)
      p->drawLine(r.topRight(), r.bottomRight());
    if (it.borders & TqyReportObject::BorderBottom)
      p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
  }
}

void drawImage(QPainter *p, const TqyReportItem &it) {
  const QRectF r = units(it.rect);
  if (it.image.isNull() || r.isEmpty())
    return;
  QRectF target = r;
  const QSizeF is = it.image.size();
  // "keep" scales while holding the aspect ratio and centres the result: a 200×100 picture in a
  // 50×50 mm box is drawn 50×25 mm, 12.5 mm below the top. Any other fit value stretches the
  // picture to fill the box.
  if (it.fit == QLatin1String("keep")) {
    QSizeF s = is.scaled(r.size(), Qt::KeepAspectRatio);
    target = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
  } else if (it.fit == QLatin1String("center")) {
    // The picture at 96 pixels per inch, centred and clipped to its box.
    QSizeF s(is.width() * 25.4 / 96 * kUnits, is.height() * 25.4 / 96 * kUnits);
    // The picture keeps its own size and can be larger than the box, so it is clipped to the box.
    target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
    p->save();
    p->setClipRect(r);
    p->drawImage(target, it.image);
    p->restore();
    return;
  }
  p->drawImage(target, it.image);
}

} // namespace

void TqyReportDocument::paintItem(QPainter *p, const TqyReportItem &it) {
  {
    switch (it.kind) {
    case TqyReportItem::Text: drawText(p, it); break;
    case TqyReportItem::Line:
      p->setPen(pen(it.color, it.lineWidth, it.lineStyle));
      // A line runs from the top-left to the bottom-right corner of its rect, so a horizontal line
      // has a rect of zero height.
      p->drawLine(QPointF(it.rect.left(), it.rect.top()) * kUnits, QPointF(it.rect.right(), it.rect.bottom()) * kUnits);
      break;
    case TqyReportItem::Rect:
      p->setPen(it.lineWidth > 0 ? pen(it.color, it.lineWidth, it.lineStyle) : QPen(Qt::NoPen));
      p->setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
      p->drawRect(units(it.rect));
      // Resets the brush so that items painted later are not filled.
      p->setBrush(Qt::NoBrush);
      break;
    case TqyReportItem::Image: drawImage(p, it); break;
    case TqyReportItem::Barcode:
      if (it.barcode)
        it.barcode->paint(p, units(it.rect), it.color, TqyReportDocument::makeFont(it.font).family());
      break;
    }
  }
}

namespace {

// When printing, items marked screenOnly are skipped.
void paintItems(QPainter *p, const TqyReportPage &page, bool printing = false) {
  for (const TqyReportItem &it : page.items)
    if (!printing || !it.screenOnly)
      TqyReportDocument::paintItem(p, it);
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Replaces <XXXX> Unicode values in [start, end) of the buffer in place.
void remapCodes(QByteArray *pdf, qsizetype start, qsizetype end, const QHash<uint, uint> &map) {
  char *d = pdf->data();
  // Matches exactly four hex digits between angle brackets that lie fully before end. The
  // replacement also has four digits, so the buffer keeps its length and the PDF byte offsets stay
  // valid.
  for (qsizetype i = start; i + 5 < end; ++i) {
    if (d[i] != '<' || d[i + 5] != '>' || !isHex(d[i + 1]) || !isHex(d[i + 2]) || !isHex(d[i + 3]) || !isHex(d[i + 4]))
      continue;
    const uint cp = QByteArray(d + i + 1, 4).toUInt(nullptr, 16);
    const auto it = map.constFind(cp);
    if (it != map.constEnd()) {
      const QByteArray rep = QByteArray::number(*it, 16).toUpper().rightJustified(4, '0');
      memcpy(d + i + 1, rep.constData(), 4);
    }
    // Moves past the token just handled; together with ++i, the scan resumes after its '>'.
    i += 5;
  }
}

} // namespace

// Font lookup falls back to a CJK family after the item's own family. A size that is not positive
// becomes 10 pt, and the size is clamped to 1–400 pt before it turns into a pixel size in units;
// for example, 12 pt gives 423.
QFont TqyReportDocument::makeFont(const TqyReportFont &f) {
  QFont font;
  QStringList families;
  if (!f.family.isEmpty())
    families << f.family;
  families << QStringLiteral("Noto Sans CJK SC");
  font.setFamilies(families);
  const double pt = std::clamp(f.size > 0 ? f.size : 10.0, 1.0, 400.0);
  font.setPixelSize(std::max(1, int(std::lround(pt * kPtToUnits))));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  // Plain CJK and Latin text needs no shaping; shaping would also replace
  // digits by glyphs that the PDF text layer cannot map back.
  font.setStyleStrategy(QFont::PreferNoShaping);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Returns a height in millimetres. Empty text still reports one line height, so an empty field
// keeps its row. The 1e9 height gives an unlimited box, and the width is at least one unit.
double TqyReportDocument::textHeight(const QString &text, const TqyReportFont &f, double width, bool wrap,
                                     Qt::Alignment align) {
  const QFontMetricsF fm(makeFont(f));
  if (text.isEmpty())
    return fm.height() / kUnits;
  const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, width * kUnits), 1e9),
                                   textFlags(align & Qt::AlignHorizontal_Mask, wrap) | Qt::AlignTop, text);
  return r.height() / kUnits;
}

// Returns how many leading characters fit within height: 0 when even the first character does not
// fit, and the whole length when everything fits. The 1e-6 tolerance stops rounding from rejecting
// an exact fit.
int TqyReportDocument::textFitLength(const QString &text, const TqyReportFont &f, double width, bool wrap,
                                     Qt::Alignment align, double height) {
  if (text.isEmpty() || textHeight(text.left(1), f, width, wrap, align) > height + 1e-6)
    return 0;
  if (textHeight(text, f, width, wrap, align) <= height + 1e-6)
    return int(text.size());
  // The longest start that fits: heights grow with the length.
  int lo = 1, hi = int(text.size());
  // lo always fits and hi never does, so the loop ends with lo as the longest prefix that fits.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (textHeight(text.left(mid), f, width, wrap, align) <= height + 1e-6)
      lo = mid;
    else
      hi = mid;
  }
  // Do not cut a word of letters in two: go back to the last break of the
  // line when there is one.
  const QFontMetricsF fm(makeFont(f));
  // Looks back at most 80 characters for a place to break.
  for (int i = lo; i > 0 && lo - i < 80; --i) {
    const QChar c = text.at(i - 1);
    if (c == QLatin1Char('\n') || c.isSpace() || c.unicode() >= 0x2E80)
      return i; // after a line end, a space or a CJK character
    // If the part from i to lo is already wider than a line, the word cannot fit on a line by
    // itself anyway, so the text is cut at lo.
    if (i < lo && fm.horizontalAdvance(text.mid(i, lo - i)) * 1.0 / kUnits > width)
      break; // the word is longer than a line: cut it
  }
  return lo;
}

void TqyReportDocument::paintPage(QPainter *p, int index, double dpi) const {
  if (index < 0 || index >= pages.size())
    return;
  p->save();
  // The scale is dpi/25.4 device pixels per mm, divided by 100 per unit; at 96 dpi that is about
  // 0.0378.
  p->scale(dpi / 25.4 / kUnits, dpi / 25.4 / kUnits);
  paintItems(p, pages[index]);
  p->restore();
}

void TqyReportDocument::paintPrinted(QPainter *p, int index, double dpi, const QPointF &offset) const {
  if (index < 0 || index >= pages.size())
    return;
  p->save();
  p->scale(dpi / 25.4 / kUnits, dpi / 25.4 / kUnits);
  // The offset is given in millimetres and is applied after scaling, so it is multiplied into
  // units.
  p->translate(offset.x() * kUnits, offset.y() * kUnits);
  paintItems(p, pages[index], true);
  p->restore();
}

QImage TqyReportDocument::pageImage(int index, double dpi) const {
  if (index < 0 || index >= pages.size())
    return {};
  const QSizeF mm = pages[index].size;
  // A4 width at 300 dpi: 210 / 25.4 × 300 = 2480.3, rounded to 2480 pixels.
  QImage img(std::max(1, int(std::lround(mm.width() / 25.4 * dpi))), std::max(1, int(std::lround(mm.height() / 25.4 * dpi))),
             QImage::Format_RGB32);
  img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  paintPage(&p, index, dpi);
  p.end();
  return img;
}

// from and to are 1-based and inclusive. A from below 1 becomes 1; a to that is zero or below, or
// past the end, becomes the last page.
bool TqyReportDocument::paint(QPagedPaintDevice *dev, double dpi, int from, int to, QString *error,
                              const QPointF &offset) const {
  if (pages.isEmpty()) {
    *error = QStringLiteral("报表没有页面");
    return false;
  }
  from = std::max(1, from);
  to = to <= 0 ? pageCount() : std::min(to, pageCount());
  auto pageSize = [&](int i) {
    return QPageSize(pages[i].size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  };
  // With zero margins, item coordinates are measured from the edge of the paper.
  dev->setPageMargins(QMarginsF(0, 0, 0, 0));
  // The first page's size must be set before begin; each later page is sized before newPage, so
  // pages can have different sizes.
  dev->setPageSize(pageSize(from - 1));
  QPainter p;
  if (!p.begin(dev)) {
    *error = QStringLiteral("无法在输出设备上绘制报表");
    return false;
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (int i = from - 1; i < to; ++i) {
    if (i > from - 1) {
      dev->setPageSize(pageSize(i));
      if (!dev->newPage()) {
        *error = QStringLiteral("输出设备无法开始新的一页");
        return false;
      }
    }
    paintPrinted(&p, i, dpi, offset);
  }
  return p.end();
}

// Collects the distinct non-surrogate characters that are drawn. For each font family it then
// builds a table from glyph index to the first drawn character that uses that glyph.
QHash<uint, uint> TqyReportDocument::textLayerMap(const QString &drawn, const QList<QFont> &fonts) {
  // A code point that the document never draws, but whose glyph is the
  // glyph of a character it does draw, stands for that character.
  QSet<uint> used;
  QString chars;
  for (QChar c : drawn)
    if (!c.isSurrogate() && !used.contains(c.unicode())) {
      used.insert(c.unicode());
      chars += c;
    }
  QHash<uint, uint> map;
  if (chars.isEmpty())
    return map;
  QList<QRawFont> raws;
  for (const QFont &f : fonts) {
    QFont probe = f;
    // The probe size only matters for getting a valid raw font; glyph indexes do not depend on
    // size.
    probe.setPixelSize(100);
    for (const QString &family : f.families()) {
      QFont one = probe;
      one.setFamilies({family});
      const QRawFont raw = QRawFont::fromFont(one);
      if (raw.isValid())
        raws << raw;
    }
  }
  QList<QHash<quint32, uint>> byGlyph;
  for (const QRawFont &raw : raws) {
    QHash<quint32, uint> h;
    const QList<quint32> g = raw.glyphIndexesForString(chars);
    for (int i = 0; i < g.size() && i < chars.size(); ++i)
      if (g[i] && !h.contains(g[i]))
        h.insert(g[i], chars[i].unicode());
    byGlyph << h;
  }
  // Every BMP code point is a candidate; only those sharing a glyph matter.
  QString all;
  all.reserve(0xFFFF);
  for (uint cp = 1; cp < 0x10000; ++cp)
    all += QChar(char16_t((cp >= 0xD800 && cp <= 0xDFFF) ? 0x20 : cp));
  for (int r = 0; r < raws.size(); ++r) {
    if (byGlyph[r].isEmpty())
      continue;
    const QList<quint32> g = raws[r].glyphIndexesForString(all);
    for (int i = 0; i < g.size(); ++i) {
      const uint cp = uint(i) + 1;
      // Code points that are drawn themselves, unmapped glyphs, surrogates, and code points
      // already mapped through an earlier font are skipped, so the first font that matches wins.
      if (!g[i] || used.contains(cp) || map.contains(cp) || (cp >= 0xD800 && cp <= 0xDFFF))
        continue;
      const auto it = byGlyph[r].constFind(g[i]);
      if (it != byGlyph[r].constEnd())
        map.insert(cp, *it);
    }
  }
  return map;
}

// Only the Unicode side of the ToUnicode tables is rewritten; the code ranges stay as they are.
void TqyReportDocument::fixPdfTextLayer(QByteArray *pdf, const QHash<uint, uint> &map) {
  if (map.isEmpty())
    return;
  // Every ToUnicode map: "beginbfrange … endbfrange" and "beginbfchar … endbfchar".
  for (const char *tag : {"bfrange", "bfchar"}) {
    const QByteArray begin = QByteArray("begin") + tag, end = QByteArray("end") + tag;
    qsizetype pos = 0;
    while ((pos = pdf->indexOf(begin, pos)) >= 0) {
      const qsizetype stop = pdf->indexOf(end, pos);
      if (stop < 0)
        break;
      // Ranges "<cid> <cid> [<u> …]" and characters "<cid> <u>": only the
      // Unicode values change. A range "<cid> <cid> <u>" stays as written.
      if (qstrcmp(tag, "bfrange") == 0) {
        qsizetype open = pos;
        while ((open = pdf->indexOf('[', open)) >= 0 && open < stop) {
          qsizetype close = pdf->indexOf(']', open);
          if (close < 0 || close > stop)
            close = stop;
          remapCodes(pdf, open, close, map);
          open = close;
        }
      } else {
        // In bfchar, each line starts with the source code; the first '>' ends it, so only the
        // values after it are remapped.
        qsizetype line = pos + begin.size();
        while (line < stop) {
          qsizetype eol = pdf->indexOf('\n', line);
          if (eol < 0 || eol > stop)
            eol = stop;
          const qsizetype first = pdf->indexOf('>', line);
          if (first >= 0 && first < eol)
            remapCodes(pdf, first + 1, eol, map);
          line = eol + 1;
        }
      }
      // The search resumes from this section's end tag.
      pos = stop;
    }
  }
}

bool TqyReportDocument::exportPdf(const QString &path, QString *error, const QPointF &offset) const {
  QByteArray bytes;
  {
    // The writer lives only in this block, so the PDF in memory is complete before it is scanned.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(720);
    w.setTitle(title);
    w.setCreator(QStringLiteral("Brevio"));
    if (!paint(&w, w.resolution(), 1, pageCount(), error, offset))
      return false;
  }
  // What the pages draw, and with which fonts, tells how to read the text back.
  QString drawn;
  QList<QFont> fonts;
  QSet<QString> seen;
  auto addFont = [&](const TqyReportFont &f) {
    // Fonts are deduplicated by family, bold and italic only; size is left out because
    // textLayerMap probes every font at one fixed size.
    const QString key = QStringLiteral("%1|%2|%3").arg(f.family).arg(f.bold).arg(f.italic);
    if (!seen.contains(key)) {
      seen.insert(key);
      fonts << makeFont(f);
    }
  };
  for (const TqyReportPage &p : pages)
    for (const TqyReportItem &it : p.items)
      if (it.kind == TqyReportItem::Text && !it.text.isEmpty()) {
        drawn += it.text;
        addFont(it.font);
      } else if (it.kind == TqyReportItem::Barcode && it.barcode) {
        for (const TqyBarcode::Text &t : it.barcode->texts())
          drawn += t.text;
        // Barcode text is probed in the barcode's family, which is the family passed to its paint.
        addFont(TqyReportFont{it.font.family, 10});
      }
  fixPdfTextLayer(&bytes, textLayerMap(drawn, fonts));
  QSaveFile f(path);
  // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
  // untouched.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    *error = QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
    return false;
  }
  return true;
}

bool TqyReportDocument::exportPng(const QString &path, double dpi, QStringList *written, QString *error) const {
  if (pages.isEmpty()) {
    *error = QStringLiteral("报表没有页面");
    return false;
  }
  const QFileInfo fi(path);
  QString base = fi.filePath();
  if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
    base.chop(4);
  for (int i = 0; i < pageCount(); ++i) {
    // A single page is saved as base.png; more pages are saved as base_1.png, base_2.png, and so
    // on. A ".PNG" suffix is stripped too, since the check ignores case. The loop stops at the
    // first page that fails, and written then lists the files saved up to that point.
    const QString file = pageCount() == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1_%2.png").arg(base).arg(i + 1);
    if (!pageImage(i, dpi).save(file, "PNG")) {
      *error = QStringLiteral("无法写入文件 %1").arg(file);
      return false;
    }
    if (written)
      *written << file;
  }
  return true;
}
