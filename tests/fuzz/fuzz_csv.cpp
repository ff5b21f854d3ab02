// Fuzz target: comma- and tab-separated text as the import reads it (the
// first byte chooses which; the rest is the file).
#include "TqyWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  TqyWorkbook wb;
  TqyWorkbook::Limits limits;
  limits.cells = 200000;
  wb.setLimits(limits);
  QString error;
  const QString name = data[0] & 1 ? QStringLiteral("fuzz.txt") : QStringLiteral("fuzz.csv");
  if (wb.openData(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1), name, &error)) {
    QList<QStringList> rows;
    wb.readSheet(0, &rows, &error);
  }
  return 0;
}
