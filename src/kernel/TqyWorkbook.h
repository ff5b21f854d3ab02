#pragma once
// Reads the sheets of a spreadsheet file for the import: .xlsx (the zip
// package and its XML parts), classic .xls and comma-separated text. Every
// cell comes back as the text a user sees in it: numbers in their shortest
// form (whole numbers without ".0"), dates as yyyy-MM-dd (with the time
// when it has one), formulas as their last calculated value.
//
//   TqyWorkbook wb;
//   if (!wb.open(path, &error)) ...         // damaged, protected, unknown
//   QList<QStringList> rows;
//   wb.readSheet(0, &rows, &error);          // row 0 holds the headers

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TqyWorkbook {
public:
  enum Kind { Unknown, Xlsx, Xls, Csv };
  TqyWorkbook();
  ~TqyWorkbook();
  TqyWorkbook(const TqyWorkbook &) = delete;
  TqyWorkbook &operator=(const TqyWorkbook &) = delete;

  // Opens the file and lists its sheets; the kind follows the content
  // (a zip package, a compound document) or, for text, the extension.
  bool open(const QString &path, QString *error);
  void close();
  Kind kind() const { return m_kind; }
  QString path() const { return m_path; }
  QStringList sheetNames() const { return m_sheets; }

  // The used range of a sheet, row by row; every row has the same number of
  // cells, and empty rows at the end are left out.
  bool readSheet(int index, QList<QStringList> *rows, QString *error);

  // Text of a number cell: whole numbers without decimals, others in the
  // shortest form.
  static QString numberText(double d);
  // Text of a spreadsheet date serial (days since 1899-12-30, or since
  // 1904-01-01 in the 1904 system).
  static QString serialDateText(double serial, bool date1904);

private:
  struct Impl;
  bool openXlsx(QString *error);
  bool openXls(QString *error);
  bool openCsv(QString *error);
  bool readXlsx(int index, QList<QStringList> *rows, QString *error);
  bool readXls(int index, QList<QStringList> *rows, QString *error);
  bool readCsv(QList<QStringList> *rows, QString *error);

  Kind m_kind = Unknown;
  QString m_path;
  QStringList m_sheets;
  std::unique_ptr<Impl> d;
};
