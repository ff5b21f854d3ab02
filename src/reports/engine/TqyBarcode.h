#pragma once
// Barcodes of report templates (Code 128, EAN-13, QR) encoded by zint and
// kept as vector shapes, so that they print sharp at any resolution.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

class TqyBarcode {
public:
  struct Text {
    QPointF pos;   // baseline point, in symbol units
    double size;   // font height in symbol units
    int halign;    // 0 centre, 1 left, 2 right
    QString text;
  };

  // "code128", "ean13" or "qr". nullptr with *error when zint refuses the
  // value (letters in an EAN-13, a wrong check digit, data too long …).
  // A linear code gets the bar height that gives it the proportions of
  // `box` (any unit), so that it fills the box without distortion.
  static std::shared_ptr<const TqyBarcode> encode(const QString &type, const QString &data, bool showText,
                                                   const QSizeF &box, QString *error);

  bool isMatrix() const { return m_matrix; }
  const QList<Text> &texts() const { return m_texts; }
  QSizeF size() const { return m_size; }
  // Draws into `target` (painter units), centred, keeping its proportions.
  void paint(QPainter *p, const QRectF &target, const QColor &color, const QString &fontFamily) const;

private:
  bool m_matrix = false;
  QSizeF m_size;
  QList<QRectF> m_bars;
  QList<Text> m_texts;
};
