#pragma once
// The classic binary workbook (.xls of the 97-2003 programs): a compound
// document (sectors, allocation tables, a directory) whose "Workbook" stream
// holds BIFF8 records. Read here without any outside library, checking every
// size, index and chain against the bytes there are:
//   - the shared strings, also when a long text goes on over continuation
//     records (each part saying anew whether its characters take one byte
//     or two), and empty texts;
//   - text, number, RK, boolean and error cells;
//   - formula cells as their stored result (number, text in the record that
//     follows, boolean, error or empty text);
//   - number formats, so that dates, times and durations read as such.
// Encrypted workbooks and workbooks of the 95 programs and earlier are
// refused.

#include "TqyWorkbook.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <functional>

class TqyXlsReader {
public:
  enum Status { Ok, Damaged, Protected, OldFormat, Stopped };
  // Receives each cell with text; false stops the reading (Stopped).
  using CellFn = std::function<bool(int row, int col, const QString &text)>;

  // Finds the workbook stream and reads its global part (sheets, shared
  // strings, formats, date system).
  Status open(const QByteArray &file);
  QStringList sheetNames() const { return m_names; }
  Status readSheet(int index, const CellFn &cell) const;

private:
  QByteArray m_book; // the Workbook stream
  QList<quint32> m_offsets; // where each worksheet begins in it
  QStringList m_names;
  QStringList m_sst;
  QVector<TqyWorkbook::NumberKind> m_xf; // per cell format record
  TqyWorkbook::DateSystem m_dates = TqyWorkbook::DateSystem::Excel1900;
};
