/*
 * Encodes text as a Code 128, EAN-13 or QR symbol with the zint library and keeps only its
 * foreground rectangles and texts, in zint's vector units. encode reports a problem through *error
 * and returns nullptr. For linear codes it encodes a second time with taller bars so the symbol
 * fills the box. paint scales the saved shapes evenly into any rectangle, centred, in one colour
 * and font family.
 */
#include "TqyBarcode.h"

#include <QFont>
#include <QPainter>
#include <zint.h>

std::shared_ptr<const TqyBarcode> TqyBarcode::encode(const QString &type, const QString &data, bool showText,
                                                     const QSizeF &box, QString *error) {
  // The type is matched without regard to case, so "QR" and "Code128" work too.
  const QString t = type.toLower();
  int symbology = 0;
  if (t == QLatin1String("code128"))
    symbology = BARCODE_CODE128;
  else if (t == QLatin1String("ean13"))
    symbology = BARCODE_EANX;
  else if (t == QLatin1String("qr"))
    symbology = BARCODE_QRCODE;
  else {
    *error = QStringLiteral("未知的条码类型“%1”（可用 code128、ean13、qr）").arg(type);
    return nullptr;
  }
  if (data.isEmpty()) {
    *error = QStringLiteral("条码内容是空的");
    return nullptr;
  }
  // Only the count of characters is checked here; zint reports any other fault in the content at
  // encode time.
  if (symbology == BARCODE_EANX && !(data.size() == 12 || data.size() == 13)) {
    *error = QStringLiteral("EAN-13 条码需要 12 或 13 位数字，得到“%1”").arg(data);
    return nullptr;
  }
  // From here on, every exit deletes s.
  zint_symbol *s = ZBarcode_Create();
  if (!s) {
    *error = QStringLiteral("条码库无法创建条码");
    return nullptr;
  }
  s->symbology = symbology;
  s->input_mode = UNICODE_MODE;
  s->show_hrt = showText ? 1 : 0;
  s->scale = 1;
  if (symbology == BARCODE_QRCODE) {
    s->option_1 = 2; // error correction level M
    bool ascii = true;
    for (QChar c : data)
      ascii = ascii && c.unicode() < 128;
    if (!ascii)
      s->eci = 26; // UTF-8, so that phones read Chinese text back
  }
  const QByteArray utf8 = data.toUtf8();
  const int rc = ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                                   int(utf8.size()), 0);
  // Results below ZINT_ERROR, such as warnings, are still accepted.
  if (rc >= ZINT_ERROR || !s->vector) {
    *error = QStringLiteral("条码内容“%1”无法打印成 %2 条码：%3").arg(data, type, QString::fromUtf8(s->errtxt));
    ZBarcode_Delete(s);
    return nullptr;
  }
  if (symbology != BARCODE_QRCODE && !box.isEmpty() && s->vector->rectangles) {
    // Bars as tall as the box allows once the text below them has its room.
    float bars = 0;
    for (zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
      bars = std::max(bars, r->height);
    // For example, a symbol 100 units wide in a 50×20 mm box gives 2 units per mm, so the box is
    // 40 units high. With a symbol 60 units high and bars of 50, the text needs 10, which leaves
    // 30 for the bars. A symbol height of 50 then becomes 50 × 30 / 50 = 30.
    const double unitsPerBox = s->vector->width / box.width();
    const double wanted = box.height() * unitsPerBox - (s->vector->height - bars);
    // Growth below 4 units is not worth a second encoding; the first result is kept.
    if (bars > 0 && s->height > 0 && wanted > 4) {
      const float height = float(s->height * wanted / bars);
      // Clears the previous output so the second encoding starts fresh, while settings such as
      // symbology and showing text stay.
      ZBarcode_Clear(s);
      s->height = height;
      if (ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                            int(utf8.size()), 0) >= ZINT_ERROR ||
          !s->vector) {
        *error = QStringLiteral("条码内容“%1”无法打印成 %2 条码：%3").arg(data, type, QString::fromUtf8(s->errtxt));
        ZBarcode_Delete(s);
        return nullptr;
      }
    }
  }
  auto b = std::make_shared<TqyBarcode>();
  b->m_matrix = symbology == BARCODE_QRCODE;
  b->m_size = QSizeF(s->vector->width, s->vector->height);
  // Only foreground rectangles become bars; the background is left to the page.
  for (zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
    if (r->colour <= 0 || r->colour == 7) // foreground (or black)
      b->m_bars << QRectF(r->x, r->y, r->width, r->height);
  for (zint_vector_string *str = s->vector->strings; str; str = str->next)
    b->m_texts << Text{QPointF(str->x, str->y), str->fsize, str->halign,
                       QString::fromUtf8(reinterpret_cast<const char *>(str->text), str->length)};
  ZBarcode_Delete(s);
  return b;
}

void TqyBarcode::paint(QPainter *p, const QRectF &target, const QColor &color, const QString &fontFamily) const {
  if (m_size.isEmpty() || target.isEmpty())
    return;
  // One scale on both axes keeps the symbol's proportions; the leftover space is split evenly, so
  // the symbol sits centred in the target.
  const double sx = std::min(target.width() / m_size.width(), target.height() / m_size.height());
  const double sy = sx;
  const QPointF origin = target.topLeft() + QPointF((target.width() - m_size.width() * sx) / 2,
                                                    (target.height() - m_size.height() * sy) / 2);
  p->save();
  p->setPen(Qt::NoPen);
  p->setBrush(color);
  for (const QRectF &r : m_bars)
    p->drawRect(QRectF(origin.x() + r.x() * sx, origin.y() + r.y() * sy, r.width() * sx, r.height() * sy));
  if (!m_texts.isEmpty()) {
    QFont f(fontFamily);
    f.setStyleStrategy(QFont::PreferNoShaping);
    p->setPen(color);
    for (const Text &t : m_texts) {
      // Text grows with the symbol, but never below 1 pixel.
      const double px = t.size * std::min(sx, sy);
      f.setPixelSize(std::max(1, int(px + 0.5)));
      p->setFont(f);
      const QPointF base(origin.x() + t.pos.x() * sx, origin.y() + t.pos.y() * sy);
      const double w = QFontMetricsF(f).horizontalAdvance(t.text);
      // The position is the baseline point, and halign 0 centres the text on it, 2 ends the text
      // there, and any other value starts the text there.
      double x = base.x();
      if (t.halign == 0)
        x -= w / 2;
      else if (t.halign == 2)
        x -= w;
      p->drawText(QPointF(x, base.y()), t.text);
    }
  }
  p->restore();
}
