#include "TqyCsv.h"

QList<TqyCsv::Row> TqyCsv::parse(const QString &text, QChar sep) {
  QList<Row> rows;
  Row row;
  QString cell;
  bool quoted = false, inQuotes = false, any = false;
  int i = 0;
  const int n = text.size();
  if (n && text.at(0) == QChar(0xFEFF))
    i = 1;
  auto endCell = [&] {
    row << ((cell.isEmpty() && !quoted) ? QVariant() : QVariant(cell));
    cell.clear();
    quoted = false;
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
      inQuotes = quoted = true;
    } else if (c == sep) {
      endCell();
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
      endCell();
      rows << row;
      row.clear();
      any = false;
    } else {
      cell += c;
    }
  }
  if (any) {
    endCell();
    rows << row;
  }
  return rows;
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
