#pragma once
// Writers of a grid's rows as shown: .xlsx, CSV, HTML, RTF and plain text.
// The grid widget hands over its visible columns and rows through
// TqyExportTable; nothing here needs a window.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

struct TqyExportTable {
  QString title;          // heading of the HTML page and of a printout
  QStringList captions;   // column titles as shown
  QVector<int> widths;    // column widths in pixels
  QVector<int> dotSizes;  // decimal places of number columns (<= 0: as stored)
  int rowCount = 0;
  // Raw value of a cell (numbers and dates keep their type in a workbook).
  std::function<QVariant(int row, int col)> value;
  // Text of a cell as the grid formats it (decimals, 是/否); exports take
  // memos whole.
  std::function<QString(int row, int col)> text;
  int columnCount() const { return int(captions.size()); }
};

enum class TqyExportFormat { Xlsx = 1, Csv = 2, Html = 3, Rtf = 4, Txt = 5 };

// The file chooser's filter list, in format order (Qt syntax, both cases of
// each pattern).
QStringList qyExportFilters();
// The format of a filter of that list (Xlsx when unknown).
TqyExportFormat qyExportFormatOfFilter(const QString &filter);
// The default extension of a format: "xlsx", "csv", "htm", "rtf", "txt".
QString qyExportExtension(TqyExportFormat f);
// The file name to write: `name` when it already ends with the format's
// extension (without regard to case; "html" for HTML too), else
// name + "." + extension.
QString qyExportFileName(const QString &name, TqyExportFormat f);
// The format a file name asks for: a typed extension of a known format
// ("send.csv") decides, whatever filter is chosen; otherwise `chosen`.
TqyExportFormat qyExportFormatOfName(const QString &name, TqyExportFormat chosen);

// Called every few hundred rows with the rows written; false cancels.
using TqyExportProgress = std::function<bool(int done, int total)>;

// Writes the table; on failure (or cancel) no file is left and *error says
// why (empty after a cancel). *notes receives what the user should know of
// a file written (texts cut to the workbook's cell limit).
//
// Text formats (.csv, .htm, .rtf, .txt): a text that begins with = + - or
// @ gets an apostrophe in front (qyFormulaSafe), so that a spreadsheet
// opening the file shows it instead of running it as a formula; the import
// takes the mark off again. Workbooks: numbers, dates and booleans keep
// their type; dates before 1900-01-01, which the workbook calendar lacks,
// and whole numbers of more than 15 digits are written as text.
bool qyExportTable(const TqyExportTable &t, const QString &path, TqyExportFormat f, QString *error,
                   const TqyExportProgress &progress = {}, QStringList *notes = nullptr);

// A text as written to a text format: with an apostrophe in front when it
// would start a formula (= + - @, not a plain signed number).
QString qyFormulaSafe(const QString &text);

// The escaping of each text format, one cell at a time.
QString qyHtmlCell(const QString &text);
QString qyRtfText(const QString &text);
QString qyTxtCell(const QString &text);
