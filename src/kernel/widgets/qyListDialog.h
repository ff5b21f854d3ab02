#pragma once
// A message with a list under it, such as the rows an import refused with
// their reasons. The running program shows the list in a window that can
// save it as a CSV file; with any other dialog seam (the tests' scripted
// one) it is one message box whose text ends with the list, a row a line,
// the cells separated by tabs.

#include <QList>
#include <QString>
#include <QStringList>

void qyShowList(const QString &caption, const QString &text, const QStringList &headers,
                const QList<QStringList> &rows);

// Writes `headers` and `rows` as a CSV file in UTF-8, with the byte-order
// mark spreadsheets look for; false with *error when it cannot.
bool qySaveList(const QString &path, const QStringList &headers, const QList<QStringList> &rows, QString *error);
