/*
 * Stores and asks for a per-printer print offset in millimetres, kept as "x,y" text in TfrmDM's
 * ini under a key of its own for each printer. qyPrinterOffset reads the text back as a point and
 * gives (0,0) whenever it is missing or malformed. qySetPrinterOffset writes it.
 * qyAskPrinterOffset shows the current value in a text prompt, checks the answer, then stores it.
 */
#include "qyPrinterOffset.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyIni.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
// A settings key of its own for any printer name ("/" and "\" are group
// separators in the settings file).
QString keyOf(const QString &printerName) {
  // For example "\\srv\lp1" becomes "PrinterOffset/%5C%5Csrv%5Clp1", so the backslashes cannot
  // split the key into groups.
  return QStringLiteral("PrinterOffset/") + QString::fromLatin1(QUrl::toPercentEncoding(printerName));
}
} // namespace

QPointF qyPrinterOffset(const QString &printerName) {
  TfrmDM *dm = TfrmDM::instance();
  if (!dm || printerName.isEmpty())
    return {};
  // An absent key gives empty text, which splits into one part and so returns no offset.
  const QStringList xy = dm->ini().text(keyOf(printerName)).split(QLatin1Char(','));
  if (xy.size() != 2)
    return {};
  bool okX = false, okY = false;
  const QPointF p(xy[0].toDouble(&okX), xy[1].toDouble(&okY));
  return okX && okY ? p : QPointF();
}

void qySetPrinterOffset(const QString &printerName, const QPointF &mm) {
  if (TfrmDM *dm = TfrmDM::instance())
    dm->ini().setText(keyOf(printerName), QStringLiteral("%1,%2").arg(mm.x()).arg(mm.y()));
}

bool qyAskPrinterOffset(const QString &printerName) {
  const QPointF now = qyPrinterOffset(printerName);
  QString text = QStringLiteral("%1,%2").arg(now.x()).arg(now.y());
  if (!TqyDialogs::instance().getText(QStringLiteral("打印偏移"),
                                      QStringLiteral("打印机“%1”的偏移（毫米，横向,纵向；向右、向下为正）：").arg(printerName),
                                      &text, false))
    return false;
  // Commas, full-width commas and whitespace all separate the parts, so "1.5，-0.5" and "1.5 -0.5"
  // both give two numbers.
  const QStringList xy = text.split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts);
  bool okX = false, okY = false;
  const double x = xy.value(0).toDouble(&okX), y = xy.value(1).toDouble(&okY);
  if (xy.size() != 2 || !okX || !okY || qAbs(x) > 50 || qAbs(y) > 50) {
    qyInfo(QStringLiteral("请输入两个数字（毫米，不超过50），例如：1.5,-0.5"));
    return false;
  }
  qySetPrinterOffset(printerName, QPointF(x, y));
  return true;
}
