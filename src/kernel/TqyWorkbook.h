#pragma once
// Reads the sheets of a spreadsheet file for the import: .xlsx (the zip
// package and its XML parts), classic .xls (see TqyXlsReader) and
// comma-separated or tab-separated text. Every cell comes back as the text a
// user sees in it: numbers in full (the shortest text that reads back to the
// same number), dates as yyyy-MM-dd (with the time when it has one), times of
// day as HH:mm[:ss], durations as h:mm[:ss], formulas as their last
// calculated value.
//
// The file comes from outside: nothing in it is trusted for sizes or
// indexes. A cell reference past the sheet's limits is damage; a file, a
// package part or a sheet beyond the budgets below is refused with a reason.
//
//   TqyWorkbook wb;
//   if (!wb.open(path, &error)) ...         // damaged, protected, unknown, too large
//   QList<QStringList> rows;
//   wb.readSheet(0, &rows, &error);          // row 0 holds the headers

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TqyWorkbook {
public:
  enum Kind { Unknown, Xlsx, Xls, Csv };

  // How far a file from outside may take the reader.
  struct Limits {
    qint64 fileBytes = qint64(200) << 20;     // the file itself
    qint64 unpackedBytes = qint64(400) << 20; // package parts, unpacked, per open and per sheet
    qint64 cells = 5'000'000;                 // cell places of a sheet: its rows plus each row up to its last cell
  };
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;

  // How a number cell is shown, from its number format.
  enum class NumberKind { Number, Date, Time, TimeSeconds, Duration, DurationSeconds };
  // The day a serial counts from: the 1900 system as the workbook format
  // defines it (1 is 1900-01-01, 60 the 29 February 1900 that never was),
  // the same counted straight from 1899-12-30 (as one spreadsheet program
  // writes its own files), or the 1904 system.
  enum class DateSystem { Excel1900, Calc1900, Excel1904 };

  TqyWorkbook();
  ~TqyWorkbook();
  TqyWorkbook(const TqyWorkbook &) = delete;
  TqyWorkbook &operator=(const TqyWorkbook &) = delete;

  void setLimits(const Limits &limits) { m_limits = limits; }
  Limits limits() const { return m_limits; }

  // Opens the file and lists its sheets; the kind follows the content
  // (a zip package, a compound document) or, for text, the extension
  // (.csv comma-separated, .txt tab-separated).
  bool open(const QString &path, QString *error);
  // The same for a file's content in memory; `fileName` gives the kind of
  // text files and the name of their one sheet.
  bool openData(const QByteArray &data, const QString &fileName, QString *error);
  void close();
  Kind kind() const { return m_kind; }
  QString path() const { return m_path; }
  QStringList sheetNames() const { return m_sheets; }

  // The used rows of a sheet; rows keep their own length (up to their last
  // cell), empty rows inside stay as empty lists, empty rows at the end are
  // left out.
  bool readSheet(int index, QList<QStringList> *rows, QString *error);

  // The kind of a number format code ("yyyy-mm-dd", "[h]:mm:ss", "0.00%").
  static NumberKind formatKind(const QString &code);
  // The kind of a built-in number format of the workbook formats.
  static NumberKind builtinFormatKind(int id);
  // Text of a number cell of that kind.
  static QString numberCellText(double v, NumberKind kind, DateSystem system);
  // Text of a number: qyNumberText.
  static QString numberText(double d);
  // Text of a date serial in the 1900 system of the workbook format (or
  // the 1904 system); a serial that is no day of the calendar gives the
  // number's text.
  static QString serialDateText(double serial, bool date1904);

private:
  struct Impl;
  bool openXlsx(QString *error);
  bool openXls(QString *error);
  bool readXlsx(int index, QList<QStringList> *rows, QString *error);
  bool readXls(int index, QList<QStringList> *rows, QString *error);
  bool readCsv(QList<QStringList> *rows, QString *error);

  Kind m_kind = Unknown;
  QString m_path;
  QStringList m_sheets;
  Limits m_limits;
  std::unique_ptr<Impl> d;
};
