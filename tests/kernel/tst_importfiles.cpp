/*
 * Drives the spreadsheet-import kernel through Qt Test data-driven slots, with no database behind
 * it. Each *_data slot builds rows of inputs and expectations. Its partner slot fetches one row
 * and checks TqyImporter::convert, TfrmImport::openWorkbook, or TqyWorkbook open/openData followed
 * by readSheet. Inputs are written to the shared temporary folder, passed as bytes built by the
 * filefixture helpers, or loaded from workbooks kept beside the test. In this code a workbook is
 * opened before readSheet is called, and limits given to setLimits still apply to later openData
 * calls on the same TqyWorkbook.
 */
#include "TfrmImport.h"
#include "TqyFileFixtures.h"
#include "TqyImporter.h"
#include "TqyScriptedDialogs.h"
#include "TqyWorkbook.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// The file side of the spreadsheet import, without a database: files made
// to hurt the readers, classic workbooks record by record, workbooks saved
// by a spreadsheet program, and cell texts as a spreadsheet shows them.
class TestImportFiles : public QObject {
  Q_OBJECT
  QTemporaryDir tmp;
  // Handed to every TfrmImport that hostileFiles builds.
  static constexpr int kGrid = 902;

private Q_SLOTS:
  // Cell texts turned into column values, as typed and as a spreadsheet shows them.
  void convertCellText_data() {
    QTest::addColumn<QString>("text");
    // The type travels as an int and is turned back into the enum with TqyFieldType(type) in
    // convertCellText.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fits");
    // The expected value is compared only when fits is true, so refused rows carry an empty
    // QVariant.
    QTest::addColumn<QVariant>("value");
    // Short aliases keep each row below on one line; every row converts its text to one of these
    // types.
    const int I = int(TqyFieldType::Int), R = int(TqyFieldType::Real), B = int(TqyFieldType::Bool),
              D = int(TqyFieldType::Date), T = int(TqyFieldType::Text), DT = int(TqyFieldType::DateTime);
    // Blank text counts as a fit and gives a null value rather than a refusal.
    QTest::newRow("empty is null") << "  " << R << true << QVariant();
    QTest::newRow("real") << "12.5" << R << true << QVariant(12.5);
    // Grouping commas are accepted only in groups of three: 1,234.5 gives 1234.5, while 1,23
    // further down is refused.
    QTest::newRow("thousands") << "1,234.5" << R << true << QVariant(1234.5);
    QTest::newRow("letters in a number") << "abc" << R << false << QVariant();
    QTest::newRow("whole number") << "7" << I << true << QVariant(7);
    // An integer column refuses a fractional text rather than cutting 7.5 down to 7.
    QTest::newRow("fraction in an integer") << "7.5" << I << false << QVariant();
    QTest::newRow("yes") << "是" << B << true << QVariant(true);
    QTest::newRow("bool TRUE") << "TRUE" << B << true << QVariant(true);
    QTest::newRow("bool junk") << "maybe" << B << false << QVariant();
    QTest::newRow("iso date") << "2024-03-05" << D << true << QVariant(QDate(2024, 3, 5));
    QTest::newRow("slash date") << "2024/3/5" << D << true << QVariant(QDate(2024, 3, 5));
    QTest::newRow("chinese date") << "2024年3月5日" << D << true << QVariant(QDate(2024, 3, 5));
    // A bare number in a date column is taken as a day serial: 45356 reads as 2024-03-05, the same
    // serial that the classic workbook rows below use.
    QTest::newRow("date serial") << "45356" << D << true << QVariant(QDate(2024, 3, 5));
    // Dates are checked, not rolled over: February has no 30th, so the text is refused.
    QTest::newRow("no such day") << "2024-02-30" << D << false << QVariant();
    QTest::newRow("date and time") << "2024-03-05 10:30" << DT << true << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    // Text columns keep surrounding spaces and both quote characters untouched.
    QTest::newRow("text kept as is") << " a'b\"c " << T << true << QVariant(QStringLiteral(" a'b\"c "));
    // Values saved as a spreadsheet shows them.
    QTest::newRow("percent") << "12.5%" << R << true << QVariant(0.125);
    QTest::newRow("percent of a fraction") << "1.1%" << R << true << QVariant(0.011);
    QTest::newRow("currency with grouping") << "¥1,234,567.89" << R << true << QVariant(1234567.89);
    QTest::newRow("full-width currency") << "￥１２３．５" << R << true << QVariant(123.5);
    // The currency sign may stand on either side of the minus; both spellings give -12.
    QTest::newRow("negative currency") << "-¥12.00" << R << true << QVariant(-12.0);
    QTest::newRow("currency before the sign") << "¥-12.00" << R << true << QVariant(-12.0);
    // A currency code after the number is dropped, so 1,200 CNY fits even an integer column; a
    // word suffix, as in the next row, is refused.
    QTest::newRow("code after") << "1,200 CNY" << I << true << QVariant(1200);
    QTest::newRow("a word after") << "12元" << R << false << QVariant();
    // Brackets mean negative: (1,234.00) gives -1234. Brackets around a value that already has a
    // sign are refused further down.
    QTest::newRow("accounting brackets") << "(1,234.00)" << R << true << QVariant(-1234.0);
    // Exponent notation, the way a spreadsheet shows large numbers, is read back as a real.
    QTest::newRow("exponent") << "9.00719925474099E+015" << R << true << QVariant(9.00719925474099e15);
    // 12.5% is 0.125, which is not whole, so an integer column refuses it.
    QTest::newRow("percent in an integer") << "12.5%" << I << false << QVariant();
    QTest::newRow("broken grouping") << "1,23" << R << false << QVariant();
    QTest::newRow("two signs") << "(-5)" << R << false << QVariant();
    // A time alone in a date-time column lands on 1899-12-30, the day-zero date the expected
    // values use.
    QTest::newRow("time of day") << "14:30" << DT << true << QVariant(QDateTime(QDate(1899, 12, 30), QTime(14, 30)));
    QTest::newRow("time with seconds") << "09:05:07" << DT << true << QVariant(QDateTime(QDate(1899, 12, 30), QTime(9, 5, 7)));
    // 12-hour clock: 2:30 PM becomes 14:30. Hour 13 with PM is out of range and refused below.
    QTest::newRow("afternoon") << "2:30 PM" << DT << true << QVariant(QDateTime(QDate(1899, 12, 30), QTime(14, 30)));
    QTest::newRow("chinese afternoon") << "2024/3/6 下午2:30" << DT << true
                                       << QVariant(QDateTime(QDate(2024, 3, 6), QTime(14, 30)));
    QTest::newRow("no such hour") << "13:30 PM" << DT << false << QVariant();
    // A plain date column refuses a bare time.
    QTest::newRow("time is no date") << "14:30" << D << false << QVariant();
    QTest::newRow("date shown with time") << "2024/3/6 10:15" << DT << true
                                          << QVariant(QDateTime(QDate(2024, 3, 6), QTime(10, 15)));
  }
  void convertCellText() {
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(bool, fits);
    QFETCH(QVariant, value);
    QVariant out;
    // convert reports whether the text fits and writes the value through the pointer. out is
    // checked only on success, so its content after a refusal is not tested.
    QCOMPARE(TqyImporter::convert(text, TqyFieldType(type), &out), fits);
    if (fits)
      QCOMPARE(out, value);
  }

  // Files made to hurt the reader: each is refused with the file's name and
  // a reason, or read within the budgets with rows of their own length.
  void hostileFiles_data() {
    using namespace filefixture;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: the file reads
    // Reason fragments shared by several rows; each is looked for inside the dialog text, not
    // matched whole.
    const QString outside = QStringLiteral("超出了工作表的范围"), damaged = QStringLiteral("文件已损坏");
    QTest::newRow("damaged package") << "bad.xlsx" << QByteArray("PK\x03\x04 not really a zip archive") << damaged;
    QTest::newRow("truncated compound file") << "bad.xls" << QByteArray::fromHex("D0CF11E0A1B11AE1000000") << damaged;
    QTest::newRow("unknown content") << "bad.xlsx" << QByteArray("hello") << damaged;
    // Wraps one cell reference in a single-row sheet, so each row below varies only the reference.
    auto cell = [](const QByteArray &ref) { return "<row><c r=\"" + ref + "\"><v>1</v></c></row>"; };
    // Each reference here lies past 16384 columns or 1048576 rows, or does not parse; it must be
    // refused rather than wrapped or clipped.
    QTest::newRow("column number past int") << "col.xlsx" << xlsxPackage(cell("MWLQKWU1")) << outside;
    QTest::newRow("column after XFD") << "col.xlsx" << xlsxPackage(cell("XFE1")) << outside;
    QTest::newRow("row number past int") << "row.xlsx" << xlsxPackage(cell("A99999999999")) << outside;
    QTest::newRow("row after 1048576") << "row.xlsx" << xlsxPackage(cell("A1048577")) << outside;
    // 4294967297 exceeds the 32-bit unsigned range; cut to 32 bits it would be 1, a valid row, so
    // refusal shows the number is checked at full width.
    QTest::newRow("row element past int") << "row.xlsx" << xlsxPackage("<row r=\"4294967297\"><c><v>1</v></c></row>")
                                          << outside;
    // Letters after the row digits make the whole reference invalid.
    QTest::newRow("reference with junk") << "ref.xlsx" << xlsxPackage(cell("A1B")) << outside;
    // The cell asks for shared string 3 while the table holds only index 0.
    QTest::newRow("shared string not there")
        << "sst.xlsx" << xlsxPackage("<row><c r=\"A1\" t=\"s\"><v>3</v></c></row>", "<si><t>a</t></si>")
        << damaged;
    {
      // Entities that would expand to 10^10 characters.
      QByteArray dtd = "<!DOCTYPE w [<!ENTITY e0 \"aaaaaaaaaa\">";
      // Each entity e1 to e9 repeats the previous one ten times, starting from the ten characters
      // of e0.
      for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
          dtd += "&e" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
      }
      // The three parts are listed by hand so that the sheet XML begins with the DOCTYPE and its
      // only cell is the reference to e9.
      QList<QPair<QByteArray, QByteArray>> parts = {
          {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
          {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
          {"xl/worksheets/sheet1.xml", dtd + "]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&e9;</t></is></c>"
                                             "</row></sheetData></worksheet>"}};
      QTest::newRow("entities that expand") << "laughs.xlsx" << storedZip(parts) << damaged;
    }
    // 400 rows, each with a cell in column XFD: filled out they would need 400 × 16384 = 6,553,600
    // cells.
    QByteArray far;
    for (int r = 1; r <= 400; ++r)
      far += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    QTest::newRow("cells far apart beyond the budget") << "far.xlsx" << xlsxPackage(far)
                                                       << QStringLiteral("超过了可以导入的范围");
    // A heading in A1 and one value in the very last cell stay within the limits, so this row
    // takes the success branch that checks ragged row shapes.
    QTest::newRow("one cell in the last place") << "last.xlsx"
                                                << xlsxPackage("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row>"
                                                               "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>")
                                                << QString();
    // 20000 commas make one line of 20001 fields, past 16384 columns.
    QTest::newRow("a line of separators") << "wide.csv" << QByteArray(20000, ',') << QStringLiteral("超过 16384 列");
    QTest::newRow("a line of tabs") << "wide.txt" << "a\r\n" + QByteArray(20000, '\t') << QStringLiteral("第 2 行超过 16384 列");
  }
  // Writes the bytes under the row's name and opens them through the form. A refusal must show
  // exactly one error dialog whose text starts with the file name and contains the reason, and it
  // must leave the sheet list empty.
  void hostileFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Constructed before the form, so every dialog that openWorkbook shows is recorded and
    // counted.
    TqyScriptedDialogs dlg;
    QFile f(tmp.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TfrmImport frm(kGrid);
    const bool read = frm.openWorkbook(f.fileName());
    if (!reason.isEmpty()) {
      QVERIFY(!read);
      QCOMPARE(dlg.count(), 1);
      QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
      // Only the file name, not the full temporary path, appears in the message.
      QVERIFY2(dlg.lastText().startsWith(QStringLiteral("无法读取文件“%1”：").arg(name)), qPrintable(dlg.lastText()));
      QVERIFY2(dlg.lastText().contains(reason), qPrintable(dlg.lastText()));
      QCOMPARE(frm.cboSheet->count(), 0);
      return;
    }
    // If the read fails, the text of the last dialog is printed.
    QVERIFY2(read, qPrintable(dlg.lastText()));
    QCOMPARE(dlg.count(), 0);
    // Ragged rows: the empty rows cost a list each, not 16,384 cells.
    TqyWorkbook wb;
    QList<QStringList> rows;
    // The file is read again through TqyWorkbook to inspect rows the form does not expose; nullptr
    // means no error text is wanted.
    QVERIFY(wb.open(f.fileName(), nullptr) && wb.readSheet(0, &rows, nullptr));
    // Every row up to 1048576 is present, even when it is empty.
    QCOMPARE(rows.size(), 1048576);
    QCOMPARE(rows[0], QStringList({"编号"}));
    QVERIFY(rows[1].isEmpty() && rows[500000].isEmpty());
    QCOMPARE(rows.last().size(), 16384);
    QCOMPARE(rows.last().last(), QStringLiteral("7"));
    // The form counts data rows without the heading in row 1: 1048576 - 1 = 1048575.
    QCOMPARE(frm.dataRowCount(), 1048575);
  }

  // The budgets themselves, set low: unpacked bytes of a package (a part
  // that inflates far beyond its size) and cells of a text file.
  void budgets() {
    using namespace filefixture;
    // One real cell followed by 3 << 20 = 3,145,728 spaces, so the sheet part unpacks to just over
    // 3 MiB while packing down small.
    const QByteArray bomb = xlsxPackage("<row><c r=\"A1\"><v>1</v></c></row>" + QByteArray(3 << 20, ' '));
    TqyWorkbook wb;
    QString error;
    QList<QStringList> rows;
    QVERIFY(wb.openData(bomb, QStringLiteral("bomb.xlsx"), &error));
    QVERIFY(wb.readSheet(0, &rows, &error)); // within the usual budget
    TqyWorkbook::Limits limits;
    // 2 << 20 = 2,097,152 bytes, below the bomb's unpacked size, so the bytes that read above are
    // now refused.
    limits.unpackedBytes = 2 << 20;
    // The text file below, with 2000 cells, exceeds this.
    limits.cells = 1000;
    wb.setLimits(limits);
    // Opening still succeeds; the unpacked budget is only reached when readSheet inflates the
    // sheet part.
    QVERIFY(wb.openData(bomb, QStringLiteral("bomb.xlsx"), &error));
    QVERIFY(!wb.readSheet(0, &rows, &error));
    QVERIFY2(error.contains(QStringLiteral("解压后超过 2 MB")), qPrintable(error));
    // rows still held the earlier read, so a failing readSheet must clear it rather than leave it
    // half filled.
    QVERIFY(rows.isEmpty());

    // 100 × 20 = 2000 cells against the 1000-cell limit, which still applies after this new
    // openData.
    QByteArray csv;
    for (int r = 0; r < 100; ++r)
      csv += QByteArray(19, ',') + "\r\n"; // 100 rows of 20 cells
    QVERIFY(wb.openData(csv, QStringLiteral("many.csv"), &error));
    QVERIFY(!wb.readSheet(0, &rows, &error));
    QVERIFY2(error.contains(QStringLiteral("（1000 个单元格）")), qPrintable(error));
  }

  // Classic workbooks as their records stand: every kind of cell, texts over
  // continuation records, formula results, and damage that must be refused
  // rather than read as wrong values.
  void classicWorkbookRecords_data() {
    using namespace filefixture;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows"); // cells joined with "|"
    QTest::addColumn<QString>("reason");   // empty: the file reads
    // 5000 copies of U+957F after the narrow abc; the first row below expects the whole of it as
    // one cell.
    const QString longText = QStringLiteral("abc") + QString(5000, QChar(0x957F));
    {
      // "abc" in one byte per character, the rest in a continuation record
      // that says two bytes; then a text that starts wide and goes on narrow.
      const QByteArray sst = record(kSst, u32(2) + u32(2) + u16(5003) + u8(0) + "abc") +
                             record(kContinue, u8(1) + chars(QString(5000, QChar(0x957F)), true) + u16(5) + u8(1) +
                                                   chars(QStringLiteral("宽宽"), true)) +
                             record(kContinue, u8(0) + "xyz");
      // The first string's 5003 characters are 3 narrow ones plus 5000 wide ones from the first
      // continuation. The second string's 5 are 2 wide ones plus xyz from the next record, whose
      // leading flag byte switches back to one byte per character.
      QTest::newRow("text over continuation records")
          << xlsFile(sst, cell(kLabelSst, 0, 0, 0, u32(0)) + cell(kLabelSst, 0, 1, 0, u32(1)))
          << QStringList{longText + QStringLiteral("|宽宽xyz")} << QString();
    }
    {
      // Rich text runs and phonetic data, the latter crossing into the
      // continuation record, are skipped; the empty text is a text.
      const QByteArray sst = record(kSst, u32(3) + u32(3) + u16(0) + u8(0) + u16(2) + u8(0x0C) + u16(1) + u32(6) +
                                              "ab" + u32(0) + "ph") +
                             record(kContinue, "onet" + u16(1) + u8(0) + "x");
      // The first string has length 0. The second, flagged 0x0C, carries one rich-text run of 4
      // bytes and 6 phonetic bytes, split as ph and onet across the record boundary, after which x
      // reads normally.
      QTest::newRow("empty, rich and phonetic texts")
          << xlsFile(sst, cell(kLabelSst, 0, 0, 0, u32(0)) + cell(kLabelSst, 0, 1, 0, u32(1)) +
                              cell(kLabelSst, 0, 2, 0, u32(2)))
          << QStringList{QStringLiteral("|ab|x")} << QString();
    }
    // RK values keep two flag bits under the value: (7 << 2) | 2 reads as 7 and (1234 << 2) | 3 as
    // 12.34, so flag 3 also divides by 100. MULRK gives row 1 the cells 1 and -5. BOOLERR gives
    // TRUE for 1 with flag 0, and #DIV/0! for 7 with flag 1.
    QTest::newRow("number cells")
        << xlsFile({}, cell(kNumber, 0, 0, 0, f64(12.5)) + cell(kRk, 0, 1, 0, u32((7u << 2) | 2)) +
                           cell(kRk, 0, 2, 0, u32((1234u << 2) | 3)) +
                           record(kMulRk, u16(1) + u16(0) + u16(0) + u32((1u << 2) | 2) + u16(0) +
                                              u32(quint32(-5) << 2 | 2) + u16(1)) +
                           cell(kBoolErr, 2, 0, 0, u8(1) + u8(0)) + cell(kBoolErr, 2, 1, 0, u8(0x07) + u8(1)) +
                           cell(kLabel, 2, 2, 0, xlString(QStringLiteral("直接文本"))))
        << QStringList{"12.5|7|12.34", "1|-5", "TRUE|#DIV/0!|直接文本"} << QString();
    // A plain formula number 25, then a marked result whose text comes from the STRING record
    // right after it, then marked results read as TRUE, #N/A and empty. The trailing number shows
    // that reading goes on normally.
    QTest::newRow("formula results")
        << xlsFile({}, formulaNumber(0, 0, 0, 25) + formulaMarked(0, 1, 0) + record(kString, xlString(QStringLiteral("G1-电缆"))) +
                           formulaMarked(0, 2, 1, 1) + formulaMarked(0, 3, 2, 0x2A) + formulaMarked(0, 4, 3) +
                           cell(kNumber, 0, 5, 0, f64(1)))
        << QStringList{"25|G1-电缆|TRUE|#N/A||1"} << QString();
    {
      // XF 1 points at the custom format 164, and XF 2 to 4 at formats 46, 20 and 10. Each cell
      // below picks its XF by the argument just before its value.
      const QByteArray formats = record(kFormat, u16(164) + xlString(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""))) +
                                 record(kXf, u16(0) + u16(0) + QByteArray(16, '\0')) +
                                 record(kXf, u16(0) + u16(164) + QByteArray(16, '\0')) +
                                 record(kXf, u16(0) + u16(46) + QByteArray(16, '\0')) +
                                 record(kXf, u16(0) + u16(20) + QByteArray(16, '\0')) +
                                 record(kXf, u16(0) + u16(10) + QByteArray(16, '\0'));
      // Per cell: 45356 with the date format gives 2024-03-05. 1.0625 days is 25.5 hours, shown
      // 25:30:00. 0.604166… of a day is 14:30. 0.125 stays plain. The formula's 45357 is the next
      // day. Serial 1 is 1900-01-01, and serial 60 shows as 1900-02-29.
      const QByteArray cells = cell(kNumber, 0, 0, 1, f64(45356)) + cell(kNumber, 0, 1, 2, f64(1.0625)) +
                               cell(kNumber, 0, 2, 3, f64(0.6041666666666666)) + cell(kNumber, 0, 3, 4, f64(0.125)) +
                               formulaNumber(0, 4, 1, 45357) + cell(kNumber, 0, 5, 1, f64(1)) +
                               cell(kNumber, 0, 6, 1, f64(60));
      QTest::newRow("number formats") << xlsFile(formats, cells)
                                      << QStringList{"2024-03-05|25:30:00|14:30|0.125|2024-03-06|1900-01-01|1900-02-29"}
                                      << QString();
      // With DATEMODE set, serial 0 falls on 1904-01-01.
      QTest::newRow("1904 dates") << xlsFile(record(kDateMode, u16(1)) + formats, cell(kNumber, 0, 0, 1, f64(0)))
                                  << QStringList{"1904-01-01"} << QString();
    }
    // A fragment only, so each damage message may word the rest differently.
    const QString damaged = QStringLiteral("损坏");
    // One shared string exists at index 0, but the cell asks for index 1.
    QTest::newRow("shared text not there")
        << xlsFile(record(kSst, u32(1) + u32(1) + u16(1) + u8(0) + "a"), cell(kLabelSst, 0, 0, 0, u32(1)))
        << QStringList() << damaged;
    // A sector chain that comes back round must end in a refusal rather than be followed forever.
    QTest::newRow("chain that comes round")
        << compoundFile({{QStringLiteral("Workbook"), biffWorkbook({}, cell(kNumber, 0, 0, 0, f64(1)))}}, true)
        << QStringList() << damaged;
    // Column 20000 lies past the 16384 columns of a sheet.
    QTest::newRow("column past the sheet") << xlsFile({}, cell(kNumber, 0, 20000, 0, f64(1))) << QStringList()
                                           << damaged;
    // A text-marked formula followed by a NUMBER record, where the formula results row puts the
    // STRING record.
    QTest::newRow("formula text result missing")
        << xlsFile({}, formulaMarked(0, 0, 0) + cell(kNumber, 0, 1, 0, f64(1))) << QStringList() << damaged;
    {
      QByteArray book = biffWorkbook({}, cell(kNumber, 0, 0, 0, f64(1)));
      book.chop(10); // the sheet's last records cut short
      QTest::newRow("records cut short") << compoundFile({{QStringLiteral("Workbook"), book}}) << QStringList()
                                         << damaged;
    }
    // A stream named Book that holds only a BOF of the older version and an EOF; the refusal names
    // the program version.
    QTest::newRow("a workbook of the 95 programs")
        << compoundFile({{QStringLiteral("Book"), bof(0x0005, 0x0500) + record(kEof, {})}}) << QStringList()
        << QStringLiteral("Excel 95");
    // A FILEPASS record and an EncryptedPackage stream both end in a refusal that mentions the
    // password.
    QTest::newRow("encrypted workbook") << xlsFile(record(kFilePass, u16(1) + QByteArray(52, '\0')), {})
                                        << QStringList() << QStringLiteral("密码");
    QTest::newRow("encrypted package") << compoundFile({{QStringLiteral("EncryptedPackage"), QByteArray(100, 'x')}})
                                       << QStringList() << QStringLiteral("密码");
  }
  void classicWorkbookRecords() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(QString, reason);
    TqyWorkbook wb;
    QString error;
    QList<QStringList> read;
    // readSheet runs only when openData succeeded, so error holds the message of whichever call
    // failed.
    const bool ok = wb.openData(file, QStringLiteral("t.xls"), &error) && wb.readSheet(0, &read, &error);
    if (!reason.isEmpty()) {
      QVERIFY(!ok);
      QVERIFY2(error.contains(reason), qPrintable(error));
      return;
    }
    QVERIFY2(ok, qPrintable(error));
    // Each row is joined with | so a whole row compares as one string; an empty cell shows as
    // nothing between two bars.
    QStringList joined;
    for (const QStringList &r : read)
      joined << r.join(QLatin1Char('|'));
    QCOMPARE(joined, rows);
  }

  // Workbooks saved by a spreadsheet program (see workbooks/make-workbooks.py):
  // each cell reads as the program shows it, from the .xls and the .xlsx.
  void workbooksSavedBySpreadsheet_data() {
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("xls");
    QTest::addColumn<QString>("xlsx");
    // Rows where both formats read the same text; the last two rows differ and are listed in full.
    auto both = [](const char *name, int sheet, int row, int col, const QString &text) {
      QTest::newRow(name) << sheet << row << col << text << text;
    };
    both("text", 0, 1, 1, QStringLiteral("电缆"));
    // Sheet, row and column are zero-based indexes into the lists that readSheet returns.
    both("empty text", 0, 3, 1, QString());
    both("cell after empty text", 0, 3, 2, QStringLiteral("1.005"));
    both("multi-line text", 0, 2, 3, QStringLiteral("多行\n备注"));
    both("text like a formula", 0, 3, 3, QStringLiteral("=SUM(1,2)"));
    both("date", 0, 1, 4, QStringLiteral("2024-03-05"));
    both("date and time", 0, 2, 4, QStringLiteral("2024-03-06 10:15:30"));
    both("time", 0, 1, 5, QStringLiteral("14:30"));
    both("duration", 0, 1, 6, QStringLiteral("25:30:00"));
    both("short duration", 0, 2, 6, QStringLiteral("1:00:15"));
    both("percent", 0, 1, 7, QStringLiteral("0.125"));
    both("currency", 0, 2, 8, QStringLiteral("-12"));
    both("formula number", 0, 1, 9, QStringLiteral("25"));
    both("formula text", 0, 1, 10, QStringLiteral("G1-电缆"));
    both("formula empty text", 0, 2, 10, QString());
    both("boolean", 0, 1, 11, QStringLiteral("TRUE"));
    both("error", 0, 1, 12, QStringLiteral("#DIV/0!"));
    both("formula error", 0, 2, 12, QStringLiteral("#N/A"));
    both("18 digits", 0, 1, 13, QStringLiteral("110101199003075000"));
    both("1899-12-30", 1, 1, 0, QStringLiteral("1899-12-30"));
    both("1900-01-01", 1, 2, 0, QStringLiteral("1900-01-01"));
    both("1900-02-28", 1, 3, 0, QStringLiteral("1900-02-28"));
    both("1900-03-01", 1, 4, 0, QStringLiteral("1900-03-01"));
    // The binary format keeps a number's 17 digits; the program writes 15
    // into the other.
    QTest::newRow("16 digits") << 0 << 2 << 13 << "9007199254740992" << "9007199254740990";
    // A sum of tenths whose binary value prints as 0.30000000000000004 in the .xls, against 0.3 in
    // the .xlsx.
    QTest::newRow("sum of tenths") << 0 << 3 << 9 << "0.30000000000000004" << "0.3";
  }
  void workbooksSavedBySpreadsheet() {
    QFETCH(int, sheet);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, xls);
    QFETCH(QString, xlsx);
    // Static, so each workbook is opened and read once for all data rows. A failed check returns
    // before the insert, so the next row tries again.
    static QHash<QString, QList<QList<QStringList>>> read; // file -> sheets
    for (const QString &ext : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
      if (!read.contains(ext)) {
        TqyWorkbook wb;
        QString error;
        QVERIFY2(wb.open(QStringLiteral(BREVIO_SOURCE_DIR "/tests/kernel/workbooks/lo-workbook.") + ext, &error),
                 qPrintable(error));
        // Both files must carry these two sheets in this order before any cell is compared.
        QCOMPARE(wb.sheetNames(), QStringList({"商品", "日期"}));
        QList<QList<QStringList>> sheets(2);
        for (int i = 0; i < 2; ++i)
          QVERIFY2(wb.readSheet(i, &sheets[i], &error), qPrintable(error));
        // Sheet 0 has 6 rows, counting the heading row 0.
        QCOMPARE(sheets[0].size(), 6);
        // value(3) yields an empty string when the row is shorter, which then fails the length
        // check instead of indexing out of range.
        const QString longText = sheets[0][1].value(3);
        QCOMPARE(longText.size(), 10800); // over several continuation records in the .xls
        QVERIFY(longText.endsWith(QStringLiteral("长文本0899段abc,")));
        read.insert(ext, sheets);
      }
      // value(col) gives an empty string for a column past the row's end, so trailing empty cells
      // compare equal to QString(); the sheet and row indexes are not checked this way.
      QCOMPARE(read[ext][sheet][row].value(col), ext == QLatin1String("xls") ? xls : xlsx);
    }
  }
};

// QTEST_MAIN creates the application object and runs each private slot in turn, its _data slot
// first.
QTEST_MAIN(TestImportFiles)
#include "tst_importfiles.moc"
