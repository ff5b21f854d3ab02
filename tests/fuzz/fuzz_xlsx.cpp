// Fuzz target: the .xlsx reader. An input that is a zip package is read as
// it is. Any other input is the XML of the parts that matter, separated by
// NUL bytes (sheet, shared strings, styles, workbook), packed here into a
// package with right checksums, so that the fuzzer reaches the XML readers
// instead of stopping at the zip layer.
#include "TqyWorkbook.h"

#include "TqyFileFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
  if (!in.startsWith("PK")) {
    const QList<QByteArray> parts = in.split('\0');
    QByteArray workbook = parts.value(3);
    if (workbook.isEmpty())
      workbook = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    in = filefixture::storedZip({
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", parts.value(0)},
        {"xl/sharedStrings.xml", parts.value(1)},
        {"xl/styles.xml", parts.value(2)},
    });
  }
  TqyWorkbook wb;
  TqyWorkbook::Limits limits;
  limits.cells = 200000;
  limits.unpackedBytes = 8 << 20;
  wb.setLimits(limits);
  QString error;
  if (wb.openData(in, QStringLiteral("fuzz.xlsx"), &error))
    for (int i = 0; i < wb.sheetNames().size() && i < 4; ++i) {
      QList<QStringList> rows;
      wb.readSheet(i, &rows, &error);
    }
  return 0;
}
