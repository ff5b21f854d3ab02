// Fuzz target: the .xls reader (compound document and BIFF8 records).
#include "TqyWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TqyWorkbook wb;
  TqyWorkbook::Limits limits;
  limits.cells = 200000;
  wb.setLimits(limits);
  QString error;
  if (wb.openData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("fuzz.xls"), &error))
    for (int i = 0; i < wb.sheetNames().size() && i < 4; ++i) {
      QList<QStringList> rows;
      wb.readSheet(i, &rows, &error);
    }
  return 0;
}
