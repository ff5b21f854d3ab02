/*
 * Writes a TqyExportTable to a file in one of five formats. qyExportTable is the entry point:
 * workbooks go through libxlsxwriter in constant-memory mode, and the text formats (CSV, HTML,
 * RTF, tab text) go through one buffered writer. Both writers call the progress callback every 500
 * rows and treat a false answer as cancel, returning false with an empty error. kFormats ties each
 * format to its dialog filter and extension for the filter and file-name helpers. The escaping
 * helpers at the end are public.
 */
#include "qyExport.h"

#include <optional>

#include "TqyCsv.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>
#include <xlsxwriter.h>

namespace {
struct FormatInfo {
  TqyExportFormat format;
  const char *filter;
  const char *ext;
};
// The order here is the order of qyExportFilters; Xlsx, first here, is also what the lookups fall
// back to.
const FormatInfo kFormats[] = {
    {TqyExportFormat::Xlsx, "Microsoft Excel Workbook (*.xlsx *.XLSX)", "xlsx"},
    {TqyExportFormat::Csv, "Comma separated values (*.csv *.CSV)", "csv"},
    {TqyExportFormat::Html, "HTML file (*.htm *.HTM)", "htm"},
    {TqyExportFormat::Rtf, "Rich Text Format (*.rtf *.RTF)", "rtf"},
    {TqyExportFormat::Txt, "Text files (*.txt *.TXT)", "txt"},
};

constexpr int kProgressStep = 500;
// The longest text a workbook cell holds.
constexpr int kMaxCellText = 32767;
// Whole numbers up to 15 digits keep every digit in a workbook.
constexpr double kMaxWholeNumber = 999999999999999.0;

// True means go on. Without a callback, or between steps, nothing is asked; the callback is asked
// at rows 500, 1000 and so on, so a last partial step is not reported.
bool report(const TqyExportProgress &p, int done, int total) {
  return !p || done % kProgressStep != 0 || p(done, total);
}

// The serial of a date in the 1900 system of the workbook format: 1 is
// 1900-01-01, 60 the 29 February 1900 that the format counts, 61
// 1900-03-01. Earlier days have none.
bool workbookSerial(const QDateTime &dt, double *serial) {
  const QDate d = dt.date();
  if (!d.isValid() || d < QDate(1900, 1, 1))
    return false;
  // Counting from 1899-12-30 gives 61 for 1900-03-01, and days before March take one less, so
  // 1900-01-01 gives 2 - 1 = 1. A time of 12:00 adds 0.5.
  qint64 days = QDate(1899, 12, 30).daysTo(d);
  if (d < QDate(1900, 3, 1))
    --days;
  *serial = double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
  return true;
}

// A text cut to the workbook's limit without splitting a character.
QString cutCellText(const QString &s) {
  // Only called for texts longer than the limit. A high surrogate as the last kept unit would be
  // half a pair, so the cut moves back one, to 32766.
  qsizetype n = kMaxCellText;
  if (s.at(n - 1).isHighSurrogate())
    --n;
  return s.left(n);
}

// Bool is not a number here; the workbook writer gives it its own branch.
bool isNumber(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float: return true;
  default: return false;
  }
}

bool writeXlsx(const TqyExportTable &t, const QString &path, QString *error, const TqyExportProgress &progress,
               QStringList *notes) {
  // Declared before the workbook so the temporary directory outlives workbook_close; if it could
  // not be made, a null tmpdir leaves the choice to the library.
  QTemporaryDir tmp;
  QByteArray tmpDir = QFile::encodeName(tmp.path());
  lxw_workbook_options opt = {};
  opt.constant_memory = LXW_TRUE; // rows go straight to disk, in order
  opt.tmpdir = tmp.isValid() ? tmpDir.data() : nullptr;
  opt.use_zip64 = LXW_TRUE;
  const QByteArray file = QFile::encodeName(path);
  lxw_workbook *wb = workbook_new_opt(file.constData(), &opt);
  if (!wb) {
    *error = QStringLiteral("无法创建文件：%1").arg(path);
    return false;
  }
  lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
  lxw_format *head = workbook_add_format(wb);
  format_set_bold(head);
  format_set_align(head, LXW_ALIGN_CENTER);
  lxw_format *date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format *dateTime = workbook_add_format(wb);
  format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
  lxw_format *wrap = workbook_add_format(wb);
  format_set_text_wrap(wrap);
  QHash<int, lxw_format *> numFormats;
  // One cached format per decimal count, so 2 gives "0.00"; zero or less means no format.
  auto numFormat = [&](int dots) -> lxw_format * {
    if (dots <= 0)
      return nullptr;
    auto it = numFormats.find(dots);
    if (it != numFormats.end())
      return *it;
    lxw_format *f = workbook_add_format(wb);
    QByteArray fmt = "0." + QByteArray(dots, '0');
    format_set_num_format(f, fmt.constData());
    numFormats.insert(dots, f);
    return f;
  };
  const int cols = t.columnCount();
  for (int c = 0; c < cols; ++c) {
    // Pixel widths become character widths: the default 80 px gives (80 - 5) / 7, about 10.7, with
    // at least 4.
    double chars = qMax(4.0, (t.widths.value(c, 80) - 5) / 7.0);
    worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), chars, nullptr);
  }
  lxw_error rc = LXW_NO_ERROR;
  // Captions fill row 0 in bold, so data row r goes to sheet row r + 1.
  for (int c = 0; c < cols && rc == LXW_NO_ERROR; ++c)
    rc = worksheet_write_string(ws, 0, lxw_col_t(c), t.captions[c].toUtf8().constData(), head);
  bool cancelled = false;
  int cut = 0;
  for (int r = 0; r < t.rowCount && rc == LXW_NO_ERROR; ++r) {
    const lxw_row_t row = lxw_row_t(r + 1);
    for (int c = 0; c < cols && rc == LXW_NO_ERROR; ++c) {
      const QVariant v = t.value(r, c);
      if (v.isNull())
        continue;
      QString s;
      double serial = 0;
      const bool isDate = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
      // Floating values always go as numbers; whole numbers beyond 15 digits fall through to text
      // so no digit is lost.
      if (isNumber(v) && !(v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float &&
                           std::fabs(v.toDouble()) > kMaxWholeNumber)) {
        rc = worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), numFormat(t.dotSizes.value(c)));
      } else if (isDate && workbookSerial(v.toDateTime(), &serial)) {
        // Reached only when the date has a serial; invalid dates and those before 1900 fall
        // through to text. Only a date-time with a time of day takes the time format.
        const bool timed = v.typeId() == QMetaType::QDateTime && v.toDateTime().time() != QTime(0, 0);
        rc = worksheet_write_number(ws, row, lxw_col_t(c), serial, timed ? dateTime : date);
      } else if (v.typeId() == QMetaType::Bool) {
        rc = worksheet_write_boolean(ws, row, lxw_col_t(c), v.toBool(), nullptr);
      } else {
        // Text, whole numbers of more digits than a workbook keeps, and
        // days before the workbook's calendar begins: as text.
        s = isNumber(v) ? v.toString() : t.text(r, c);
        if (s.isEmpty())
          continue;
        if (s.size() > kMaxCellText) {
          s = cutCellText(s);
          ++cut;
        }
        // Multi-line texts get the wrap format so their line breaks show.
        rc = worksheet_write_string(ws, row, lxw_col_t(c), s.toUtf8().constData(),
                                    s.contains(QLatin1Char('\n')) ? wrap : nullptr);
      }
    }
    if (!report(progress, r + 1, t.rowCount)) {
      cancelled = true;
      break;
    }
  }
  // The workbook is closed even on cancel or error, which releases it, and the file is then
  // removed.
  lxw_error closeRc = workbook_close(wb);
  if (cancelled) {
    QFile::remove(path);
    // An empty error with false tells the caller the user cancelled.
    error->clear();
    return false;
  }
  // When both are set, the write error is reported rather than the close error.
  if (rc != LXW_NO_ERROR || closeRc != LXW_NO_ERROR) {
    *error = QStringLiteral("写入文件失败：%1").arg(QString::fromUtf8(lxw_strerror(rc != LXW_NO_ERROR ? rc : closeRc)));
    QFile::remove(path);
    return false;
  }
  if (cut)
    *notes << QStringLiteral("有 %1 个单元格的文字超过 %2 个字符（工作簿单元格的上限），超出的部分没有保存。")
                  .arg(cut)
                  .arg(kMaxCellText);
  return true;
}

// The text formats are built in memory a row at a time and written through
// a QSaveFile, so a failed or cancelled export leaves no partial file.
bool writeText(const TqyExportTable &t, const QString &path, TqyExportFormat f, QString *error,
               const TqyExportProgress &progress) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("无法创建文件：%1").arg(path);
    return false;
  }
  const int cols = t.columnCount();
  QString buf;
  // Buffered text goes out as UTF-8 and the buffer starts empty again.
  auto flush = [&] {
    out.write(buf.toUtf8());
    buf.clear();
  };
  auto rightAligned = [&](int r, int c) { return isNumber(t.value(r, c)); };
  // The text of a cell; a text that a spreadsheet would run as a formula
  // keeps its mark.
  auto cell = [&](int r, int c) {
    const QString s = t.text(r, c);
    // Numbers go out as shown; any other text passes qyFormulaSafe, as the captions do.
    return isNumber(t.value(r, c)) ? s : qyFormulaSafe(s);
  };
  switch (f) {
  case TqyExportFormat::Csv: {
    buf += QChar(0xFEFF); // byte-order mark: spreadsheet programs then read the Chinese text right
    QStringList line;
    for (const QString &h : t.captions)
      line << TqyCsv::field(qyFormulaSafe(h));
    buf += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    break;
  }
  case TqyExportFormat::Html: {
    buf += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 4px}"
                          "th{background:#eee}td.n{text-align:right}</style>\n</head>\n<body>\n")
               .arg(qyHtmlCell(t.title));
    if (!t.title.isEmpty())
      buf += QStringLiteral("<h3>%1</h3>\n").arg(qyHtmlCell(t.title));
    buf += QStringLiteral("<table>\n<thead><tr>");
    for (const QString &h : t.captions)
      buf += QStringLiteral("<th>%1</th>").arg(qyHtmlCell(qyFormulaSafe(h)));
    buf += QStringLiteral("</tr></thead>\n<tbody>\n");
    break;
  }
  case TqyExportFormat::Rtf: {
    buf += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                          "\\viewkind4\\uc1\\f0\\fs20\n");
    if (!t.title.isEmpty())
      buf += QStringLiteral("\\pard\\qc\\b %1\\b0\\par\n").arg(qyRtfText(t.title));
    break;
  }
  case TqyExportFormat::Txt: {
    buf += QChar(0xFEFF);
    QStringList line;
    for (const QString &h : t.captions)
      line << qyTxtCell(qyFormulaSafe(h));
    buf += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    break;
  }
  // Workbooks never reach this writer; the case only completes the switch.
  case TqyExportFormat::Xlsx: break;
  }
  QString rtfRow; // \trowd with the cell borders, the same for every row
  if (f == TqyExportFormat::Rtf) {
    rtfRow = QStringLiteral("\\trowd\\trgaph60\\trleft0");
    // cellx takes each cell's right edge, so widths are summed: two 80 px columns give 1200 and
    // 2400 twips, and narrower columns count as 20 px.
    int x = 0;
    for (int c = 0; c < cols; ++c) {
      x += qMax(20, t.widths.value(c, 80)) * 15; // pixels to twips at 96 dpi
      rtfRow += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(x);
    }
    rtfRow += QLatin1Char('\n');
    buf += rtfRow;
    for (const QString &h : t.captions)
      buf += QStringLiteral("\\pard\\intbl\\qc\\b %1\\b0\\cell\n").arg(qyRtfText(qyFormulaSafe(h)));
    buf += QStringLiteral("\\row\n");
  }
  bool cancelled = false;
  for (int r = 0; r < t.rowCount; ++r) {
    switch (f) {
    case TqyExportFormat::Csv: {
      for (int c = 0; c < cols; ++c) {
        if (c)
          buf += QLatin1Char(',');
        buf += TqyCsv::field(cell(r, c));
      }
      buf += QStringLiteral("\r\n");
      break;
    }
    case TqyExportFormat::Html: {
      buf += QStringLiteral("<tr>");
      for (int c = 0; c < cols; ++c)
        buf += (rightAligned(r, c) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) +
               qyHtmlCell(cell(r, c)) + QStringLiteral("</td>");
      buf += QStringLiteral("</tr>\n");
      break;
    }
    case TqyExportFormat::Rtf: {
      buf += rtfRow;
      for (int c = 0; c < cols; ++c)
        buf += (rightAligned(r, c) ? QStringLiteral("\\pard\\intbl\\qr ") : QStringLiteral("\\pard\\intbl ")) +
               qyRtfText(cell(r, c)) + QStringLiteral("\\cell\n");
      buf += QStringLiteral("\\row\n");
      break;
    }
    case TqyExportFormat::Txt: {
      for (int c = 0; c < cols; ++c) {
        if (c)
          buf += QLatin1Char('\t');
        buf += qyTxtCell(cell(r, c));
      }
      buf += QStringLiteral("\r\n");
      break;
    }
    case TqyExportFormat::Xlsx: break;
    }
    // The buffer is written out once it passes 65536 characters, so memory stays bounded for long
    // tables.
    if (buf.size() > 1 << 16)
      flush();
    if (!report(progress, r + 1, t.rowCount)) {
      cancelled = true;
      break;
    }
  }
  if (cancelled) {
    // Discards the temporary file, so the target is left as it was.
    out.cancelWriting();
    error->clear();
    return false;
  }
  if (f == TqyExportFormat::Html)
    buf += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
  else if (f == TqyExportFormat::Rtf)
    buf += QStringLiteral("\\pard\\par\n}\n");
  flush();
  // commit puts the finished file in place of the target; on failure the target is not replaced.
  if (!out.commit()) {
    *error = QStringLiteral("写入文件失败：%1").arg(out.errorString());
    return false;
  }
  return true;
}
} // namespace

QStringList qyExportFilters() {
  QStringList r;
  for (const FormatInfo &f : kFormats)
    r << QString::fromLatin1(f.filter);
  return r;
}

// An unknown filter text falls back to Xlsx.
TqyExportFormat qyExportFormatOfFilter(const QString &filter) {
  for (const FormatInfo &f : kFormats)
    if (filter == QLatin1String(f.filter))
      return f.format;
  return TqyExportFormat::Xlsx;
}

QString qyExportExtension(TqyExportFormat fmt) {
  for (const FormatInfo &f : kFormats)
    if (f.format == fmt)
      return QString::fromLatin1(f.ext);
  return QStringLiteral("xlsx");
}

namespace {
// The format of a name's extension, if it is one of the known ones.
std::optional<TqyExportFormat> formatOfSuffix(const QString &name) {
  // A dot followed by a later '/' belongs to a directory, so "out.v2/report" has no suffix.
  const int dot = int(name.lastIndexOf(QLatin1Char('.')));
  if (dot < 0 || name.indexOf(QLatin1Char('/'), dot) >= 0)
    return std::nullopt;
  const QString suffix = name.mid(dot + 1).toLower();
  // "html" is taken as HTML besides the listed "htm"; suffixes compare in lower case.
  if (suffix == QLatin1String("html"))
    return TqyExportFormat::Html;
  for (const FormatInfo &f : kFormats)
    if (suffix == QLatin1String(f.ext))
      return f.format;
  return std::nullopt;
}
} // namespace

QString qyExportFileName(const QString &name, TqyExportFormat f) {
  const QString ext = qyExportExtension(f);
  // A name that already ends in the extension, in any case, or whose suffix maps to the same
  // format ("a.html" for Html) is kept; "report" with Csv becomes "report.csv".
  if (name.endsWith(ext, Qt::CaseInsensitive) || formatOfSuffix(name) == f)
    return name;
  return name + QLatin1Char('.') + ext;
}

TqyExportFormat qyExportFormatOfName(const QString &name, TqyExportFormat chosen) {
  // A known suffix typed by the user wins over the chosen filter.
  return formatOfSuffix(name).value_or(chosen);
}

bool qyExportTable(const TqyExportTable &t, const QString &path, TqyExportFormat f, QString *error,
                   const TqyExportProgress &progress, QStringList *notes) {
  QString dummy;
  // Null outputs are pointed at locals so the writers can always write them. Both are cleared
  // first, so an empty error after false means cancelled.
  if (!error)
    error = &dummy;
  error->clear();
  QStringList noNotes;
  if (!notes)
    notes = &noNotes;
  notes->clear();
  if (f == TqyExportFormat::Xlsx)
    return writeXlsx(t, path, error, progress, notes);
  return writeText(t, path, f, error, progress);
}

QString qyFormulaSafe(const QString &text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  // Texts of two or more characters that start with =, +, - or @ get a leading apostrophe unless
  // they are plain numbers: "=SUM(A1)" becomes "'=SUM(A1)", while "-12.5" and "+1e5" stay as they
  // are.
  if (text.size() < 2 || !QStringLiteral("=+-@").contains(text.at(0)) || number.match(text).hasMatch())
    return text;
  return QLatin1Char('\'') + text;
}

QString qyHtmlCell(const QString &text) {
  QString s = text.toHtmlEscaped();
  // Escaping comes first so the inserted tags survive, and CR LF is replaced before the lone
  // characters so a pair gives one <br>.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  s.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  s.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return s;
}

QString qyRtfText(const QString &text) {
  QString r;
  r.reserve(text.size() + 8);
  for (int i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    const ushort u = ch.unicode();
    if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
      r += QLatin1Char('\\');
      r += ch;
    } else if (ch == QLatin1Char('\r')) {
      // A CR LF pair becomes a single \line.
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
      r += QStringLiteral("\\line ");
    } else if (ch == QLatin1Char('\n')) {
      r += QStringLiteral("\\line ");
    } else if (ch == QLatin1Char('\t')) {
      r += QStringLiteral("\\tab ");
    } else if (u < 0x20) {
      // other control characters are dropped
    } else if (u < 0x80) {
      r += ch;
    } else {
      // \uN takes a signed 16-bit number; "?" stands in for readers without Unicode
      r += QStringLiteral("\\u%1?").arg(int(qint16(u)));
    }
  }
  return r;
}

QString qyTxtCell(const QString &text) {
  QString s = text;
  // Line breaks and tabs become spaces so each row stays on one line and tabs stay column
  // separators; CR LF becomes a single space.
  s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return s;
}
