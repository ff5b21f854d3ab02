/*
 * Draws the program's small pictures at run time. `tile` paints one square pixmap: a rounded tile
 * with a top-to-bottom gradient, a darker outline and the glyph in bold white at its centre.
 * `qyGlyphIcon` puts four sizes of that tile into one icon, so Qt can pick the size nearest to the
 * one it needs. `qyToolPicture` looks up a glyph and colour for a few tool-picture indexes.
 */
#include "qyGlyphIcons.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap tile(const QString &glyph, const QColor &color, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Inset by half a pixel so the outline falls on pixel centres and is not clipped at the pixmap's
  // edges.
  const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, color.lighter(125));
  g.setColorAt(1, color.darker(115));
  QPainterPath path;
  path.addRoundedRect(r, size * 0.22, size * 0.22);
  p.fillPath(path, g);
  // Tiles below 24 pixels get a thinner outline.
  p.setPen(QPen(color.darker(140), size >= 24 ? 1.0 : 0.6));
  p.drawPath(path);
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  // Two-character glyphs get a smaller font so that both fit; at size 32 one character is 21
  // pixels and two are 13.
  f.setPixelSize(glyph.size() > 1 ? int(size * 0.42) : int(size * 0.66));
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, glyph);
  return pm;
}
} // namespace

QIcon qyGlyphIcon(const QString &glyph, const QColor &color) {
  QIcon icon;
  for (int s : {16, 24, 32, 48})
    icon.addPixmap(tile(glyph, color, s));
  return icon;
}

QIcon qyToolPicture(int index) {
  struct Pic {
    const char *glyph;
    QColor color;
  };
  // Built once, on the first call; every picture index that the main entries use has a tile here.
  static const QHash<int, Pic> pics{
      {13, {"合", QColor(0x2e, 0x7d, 0x32)}}, {17, {"查", QColor(0x6a, 0x4c, 0x93)}},
      {31, {"客", QColor(0xef, 0x6c, 0x00)}}, {49, {"报", QColor(0x15, 0x65, 0xc0)}},
      {57, {"商", QColor(0x00, 0x83, 0x8f)}}, {66, {"供", QColor(0xad, 0x14, 0x57)}},
  };
  auto it = pics.constFind(index);
  // An index without a tile gives a null icon.
  if (it == pics.constEnd())
    return {};
  return qyGlyphIcon(QString::fromUtf8(it->glyph), it->color);
}
