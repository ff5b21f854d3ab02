#pragma once
// Printed forms in tests: a print menu item rendered to PDF as the program
// renders it, the PDF's text read back with pdftotext, and checks that every
// printed text fits its box and nothing overlaps. With BREVIO_SHOT_DIR set,
// the pages are also saved as pictures for a person to look at.

#include "TMPonChick.h"
#include "TqyDataSetRegistry.h"
#include "TqyReport.h"

#include <QDir>
#include <QFontMetricsF>
#include <QProcess>
#include <QtTest>
#include <memory>

// The form of a text that survives line breaks and spacing in the PDF.
inline QString squeezed(const QString &s) {
  QString r;
  for (QChar c : s)
    if (!c.isSpace())
      r += c;
  return r;
}

inline QString pdfText(const QString &pdf) {
  QProcess p;
  // In drawing order, so that the lines of a wrapped box stay together.
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Why the text of `it` does not fit its box (empty when it fits): too wide
// for one unbreakable word, or more lines than the box is tall.
inline QString clipped(const TqyReportItem &it) {
  constexpr double kUnits = 100.0; // the report draws in 0.01 mm
  const QFontMetricsF fm(TqyReportDocument::makeFont(it.font));
  const double hpad = it.padding, vpad = std::min(it.padding, it.rect.height() / 4);
  const QRectF room(0, 0, (it.rect.width() - 2 * hpad) * kUnits, 1e9);
  const int flags = Qt::AlignLeft | Qt::AlignTop | (it.wrap ? Qt::TextWordWrap : 0);
  const QRectF need = fm.boundingRect(room, flags, it.text);
  const double tolerance = 0.1 * kUnits; // drawing is clipped 0.1 mm outside the box
  if (need.width() > room.width() + tolerance)
    return QStringLiteral("“%1” needs %2 mm, box %3 mm wide")
        .arg(it.text)
        .arg(need.width() / kUnits + 2 * hpad)
        .arg(it.rect.width());
  // Lines centred in the box may reach into the padding; lines from the top
  // or bottom start at the padding.
  const double allowed = (it.align & Qt::AlignVCenter) ? it.rect.height() * kUnits + 2 * tolerance
                                                       : (it.rect.height() - vpad) * kUnits + tolerance;
  if (need.height() > allowed)
    return QStringLiteral("“%1” needs %2 mm, box %3 mm high")
        .arg(it.text)
        .arg(need.height() / kUnits)
        .arg(it.rect.height());
  return {};
}

// Every printed text fits its box and lies on the paper; no two printed
// texts or barcodes overlap.
inline void checkLayout(const TqyReportDocument &doc) {
  for (int p = 0; p < doc.pageCount(); ++p) {
    const TqyReportPage &page = doc.pages[p];
    const QRectF paper(QPointF(0, 0), page.size);
    QList<QRectF> taken;
    QStringList what;
    for (const TqyReportItem &it : page.items) {
      if (it.kind == TqyReportItem::Text && it.text.trimmed().isEmpty())
        continue;
      if (it.kind != TqyReportItem::Text && it.kind != TqyReportItem::Barcode)
        continue;
      QVERIFY2(paper.contains(it.rect),
               qPrintable(QStringLiteral("page %1: “%2” leaves the paper").arg(p + 1).arg(it.text)));
      if (it.kind == TqyReportItem::Text) {
        const QString why = clipped(it);
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(why)));
      }
      const QRectF r = it.rect.adjusted(0.05, 0.05, -0.05, -0.05);
      const QString name = it.kind == TqyReportItem::Barcode ? QStringLiteral("(barcode)") : it.text;
      for (int i = 0; i < taken.size(); ++i)
        QVERIFY2(!taken[i].intersects(r),
                 qPrintable(QStringLiteral("page %1: “%2” overlaps “%3”").arg(p + 1).arg(name, what[i])));
      taken << r;
      what << name;
    }
  }
}

inline QStringList pageTexts(const TqyReportDocument &doc, int page) {
  QStringList r;
  for (const TqyReportItem &it : doc.pages.value(page).items)
    if (it.kind == TqyReportItem::Text)
      r << it.text;
  return r;
}

// Renders item `mniID` of print menu `menu`, as stored in DicPrints, with
// the data sets `window` sees, to <dir>/<shot>.pdf; *text is the text layer
// of the PDF. Null (after a warning) when the template does not load or
// prepare.
inline std::unique_ptr<TqyReport> qyRenderMenuItem(int menu, int mniID, QObject *window, const QString &dir,
                                                   const QString &shot, QString *text) {
  TMPonChick::Item item;
  QString err;
  if (!TMPonChick::readItem(menu, mniID, &item, &err)) {
    qWarning("%s", qPrintable(err));
    return nullptr;
  }
  auto r = std::make_unique<TqyReport>();
  r->addCnFunctions();
  r->setNow(QDateTime(QDate(2024, 5, 10), QTime(9, 30)));
  r->setDataSets(&TqyDataSetRegistry::global(), window);
  if (!r->loadFromData(item.file, &err) || !r->prepare(&err)) {
    qWarning("%s: %s", qPrintable(item.fileName), qPrintable(err));
    return nullptr;
  }
  const QString pdf = QDir(dir).filePath(shot + QStringLiteral(".pdf"));
  if (!r->document().exportPdf(pdf, &err)) {
    qWarning("%s", qPrintable(err));
    return nullptr;
  }
  *text = pdfText(pdf);
  const QString shots = qEnvironmentVariable("BREVIO_SHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    for (int p = 0; p < r->document().pageCount(); ++p)
      r->document().pageImage(p, 150).save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(shot).arg(p + 1)));
  }
  return r;
}
