#pragma once
// Appends the rows of a sheet to a table: each mapped field takes the text
// of its spreadsheet column, turned into the column's type. A row that the
// database refuses (a duplicate key, an empty required field), whose text
// does not fit the column (letters in a number column), or that repeats a
// value no two rows may share (a unique column, or one that the editors
// refuse to repeat when a row is added, as a partner's name) is skipped, not
// counted, and listed with its reason. Rows go in chunks, one transaction each, on the shared
// connection; between chunks the caller's progress function may cancel.

#include "TqySchema.h"

#include "qyNumber.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// qyShownNumber reads a number as a spreadsheet shows it (qyNumber.h).

class TqyImporter {
public:
  struct Mapping {
    QString field; // column of the target table
    int column;    // 0-based column of the sheet
  };
  // A row that was not imported, and why.
  struct Refusal {
    int row = 0;    // its number in the sheet as a spreadsheet shows it (the headers are row 1)
    QString reason; // "“商品编号”列的“G1”已经存在" …
  };
  struct Result {
    int stored = 0;     // rows written (and committed)
    int skipped = 0;    // rows refused or not convertible
    QList<Refusal> refused; // the rows refused in committed chunks, in sheet order
    bool cancelled = false;
    bool failed = false; // the import as a whole failed (see error)
    QString error;
  };
  // Called after every chunk with the sheet rows handled so far; false cancels
  // (the rows stored until then stay stored and are counted).
  using Progress = std::function<bool(int done, int total)>;

  explicit TqyImporter(const QString &table);
  void setDatabase(const QSqlDatabase &db) { m_db = db; }
  void setChunkSize(int n) { m_chunk = qMax(1, n); }

  // For every (field, header) pair with a header chosen, the first sheet
  // column whose header text equals it; pairs without a match map nothing.
  // One header may serve several fields.
  static QList<Mapping> mapHeaders(const QList<QPair<QString, QString>> &fieldHeaders, const QStringList &headers);

  // Imports rows[1..] (row 0 holds the headers). Mapped fields that are not
  // columns of the table, or are its automatic key, are left out.
  Result run(const QList<QStringList> &rows, const QList<Mapping> &mapping, const Progress &progress = {});

  // Turns a cell text into a value of the column type; false when it does
  // not fit. Empty text gives null. Values saved as a spreadsheet shows
  // them are taken: numbers with thousands separators, currency signs, a
  // percent sign or accounting brackets (qyShownNumber); dates with a time
  // of day, and in date-time columns a time of day alone ("14:30", "2:30 PM"),
  // which lands on the spreadsheets' day zero, 1899-12-30.
  static bool convert(const QString &text, TqyFieldType type, QVariant *out);

private:
  QString m_table;
  QSqlDatabase m_db;
  int m_chunk = 500;
};
