#pragma once
// Comma-separated text (RFC 4180): fields in double quotes may hold commas,
// quotes (doubled) and line breaks. An empty field without quotes reads as
// null, "" as empty text.

#include <QList>
#include <QString>
#include <QVariant>

class TqyCsv {
public:
  using Row = QList<QVariant>;
  // Parses the whole text; a leading byte-order mark is skipped.
  static QList<Row> parse(const QString &text, QChar separator = QLatin1Char(','));
  // One field written for a CSV file: quoted when it holds the separator, a
  // quote or a line break, or when it begins or ends with blanks.
  static QString field(const QString &value, QChar separator = QLatin1Char(','));
};
