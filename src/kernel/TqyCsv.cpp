/*
 * Reads and writes comma-separated text. A state machine walks the text one character at a time,
 * splits it into rows of QVariant cells and passes each finished row to a callback; the list form
 * of parse only collects those rows. Quoting is tracked for each cell, so an unquoted empty cell
 * reads as null and a quoted one as empty text.
 */
#include "TqyCsv.h"

#include <limits>

QList<TqyCsv::Row> TqyCsv::parse(const QString &text, QChar sep) {
  QList<Row> rows;
  parse(text, sep, std::numeric_limits<int>::max(), [&rows](const Row &r) {
    rows << r;
    return true;
  }, nullptr);
  return rows;
}

bool TqyCsv::parse(const QString &text, QChar sep, int maxColumns, const std::function<bool(const Row &)> &take,
                   QString *error) {
  Row row;
  QString cell;
  // quoted means the current cell began with a quote, and inQuotes means the scan is inside quotes
  // now. any means the current row has characters, so text with no final line break still yields
  // its last row.
  bool quoted = false, inQuotes = false, any = false;
  qsizetype i = 0;
  qint64 line = 1;
  const qsizetype n = text.size();
  if (n && text.at(0) == QChar(0xFEFF))
    i = 1;
  bool wide = false;
  auto endCell = [&] {
    if (row.size() >= maxColumns) {
      wide = true;
      return false;
    }
    row << ((cell.isEmpty() && !quoted) ? QVariant() : QVariant(cell));
    cell.clear();
    quoted = false;
    return true;
  };
  auto tooWide = [&] {
    if (wide && error)
      *error = QStringLiteral("第 %1 行超过 %2 列，不是可以导入的表格。").arg(line).arg(maxColumns);
    return false;
  };
  for (; i < n; ++i) {
    QChar c = text.at(i);
    any = true;
    if (inQuotes) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
          cell += c;
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        cell += c;
      }
    } else if (c == QLatin1Char('"') && cell.isEmpty()) {
      // A quote opens quoting only at the start of a cell; anywhere else it is kept as text, and
      // characters after a closing quote join the same cell.
      inQuotes = quoted = true;
    } else if (c == sep) {
      if (!endCell())
        return tooWide();
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
      if (!endCell())
        return tooWide();
      if (!take(row))
        return false;
      row.clear();
      any = false;
      // Counts only rows ended outside quotes, so a line break inside a quoted field does not
      // advance the number given in the error.
      ++line;
    } else {
      cell += c;
    }
  }
  if (any) {
    if (!endCell())
      return tooWide();
    if (!take(row))
      return false;
  }
  return true;
}

QString TqyCsv::field(const QString &value, QChar sep) {
  bool need = value.contains(sep) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n')) ||
              value.contains(QLatin1Char('\r')) || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!need)
    return value;
  QString v = value;
  v.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}
