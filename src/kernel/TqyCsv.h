#pragma once
// Comma-separated text (RFC 4180): fields in double quotes may hold commas,
// quotes (doubled) and line breaks. An empty field without quotes reads as
// null, "" as empty text.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class TqyCsv {
public:
  using Row = QList<QVariant>;
  // Parses the whole text; a leading byte-order mark is skipped.
  static QList<Row> parse(const QString &text, QChar separator = QLatin1Char(','));
  // Parses the text a row at a time: `row` receives each one and may stop
  // the parse by returning false. A row with more than `maxColumns` fields
  // stops it too, with *error saying which. False when stopped.
  static bool parse(const QString &text, QChar separator, int maxColumns, const std::function<bool(const Row &)> &row,
                    QString *error);
  // One field written for a CSV file: quoted when it holds the separator, a
  // quote or a line break, or when it begins or ends with blanks.
  static QString field(const QString &value, QChar separator = QLatin1Char(','));
};
