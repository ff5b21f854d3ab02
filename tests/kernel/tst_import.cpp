/*
 * Tests the spreadsheet import from start to finish. Workbooks are built at run time (a .xlsx
 * through the xlsxwriter library, a classic .xls through a python3 script, CSV files written byte
 * by byte) or read from a CSV in the source tree. They are opened by TfrmImport or TqyWorkbook,
 * mapped header by header to table columns, and stored through TqyImporter into TGoods, TLeave or
 * DicType. The form tests follow one order: writeMapping, loadMapping, openWorkbook, choose a
 * sheet and headers, then btnImportClick. Their result is read from the scripted dialog's last
 * text and by counting rows with goods. TqyImporter is also driven directly to check chunking,
 * cancellation and the reasons for refused rows.
 */
#include "TfrmImport.h"
#include "TqyCsv.h"
#include "TqyDBGrid.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "TqyWorkbook.h"
#include "qyListDialog.h"
#include "qySql.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

namespace {
// Grid number used for the mapping rows that writeMapping creates; the form tests open TfrmImport
// with it.
constexpr int kGrid = 902;
// Compared whole both as read from the workbook and as stored in GoodsMemo, so neither the reader
// nor the insert may cut it short.
const QString kLong = QString(5000, QChar(0x957F)); // 5000 × 长

// Mapping rows of the goods import: one joined display column (TypeName)
// that is no column of TGoods.
void writeMapping(const QString &table = QStringLiteral("TGoods")) {
  // Deleting the grid's rows first means a second call leaves exactly one set of mapping rows.
  TqyQuery q;
  q.execOrThrow("delete from DicGrid where GridID=?", {kGrid});
  q.execOrThrow("delete from DicGrids where GridID=?", {kGrid});
  // The table is TGoods unless a caller passes another; wholeImportFailure passes a table that
  // does not exist, so the whole import fails.
  q.execOrThrow("insert into DicGrid (GridID, ShowText, TableName, ShowFlag, EhSumList) values (?, '商品导入', ?, 0, -1)",
                {kGrid, table});
  // TypeName is later given a header in mapGoods, but since it is no TGoods column the import must
  // leave it out rather than fail.
  const QStringList fields = {"GoodsCode", "GoodsName", "GoodsQDPrice", "GoodsMemo", "GoodsText01", "GoodsText02",
                              "GoodsText03", "TypeName"};
  const QStringList captions = {"商品编号", "商品名称", "默认报价", "商品备注", "文本01", "文本02", "文本03", "类别名称"};
  // ShowIDs run from 1 to 8 and XLSField starts empty, so no header is chosen until the test or a
  // stored mapping sets one; mappingRows is expected to report these 8 rows.
  for (int i = 0; i < fields.size(); ++i)
    q.execOrThrow("insert into DicGrids (GridID, ShowID, FieldName, Caption, Show, Width, GridUser, XLSField, Remark)"
                  " values (?,?,?,?,1,80,'系统默认','',?)",
                  {kGrid, i + 1, fields[i], captions[i], QStringLiteral("填写") + captions[i]});
}

// A workbook written with the spreadsheet writer: a first sheet with other
// headers, then "商品" with a formula, a date, long and multi-line text, a
// duplicate code, letters in the price column, an empty row in the middle.
QString writeXlsx(const QString &path, bool headerOnly = false) {
  // The C API takes a UTF-8 path; nothing reaches the disk until workbook_close.
  lxw_workbook *wb = workbook_new(path.toUtf8().constData());
  // A first sheet with different headers lets the tests check that the first sheet is preselected
  // and that the header choices change when another sheet is picked.
  lxw_worksheet *first = workbook_add_worksheet(wb, "说明");
  worksheet_write_string(first, 0, 0, "别的表头", nullptr);
  worksheet_write_string(first, 1, 0, "不导入", nullptr);
  lxw_worksheet *ws = workbook_add_worksheet(wb, "商品");
  // With this number format the value is stored as a date serial, and the reader must turn it back
  // into 2024-03-05.
  lxw_format *date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy/m/d");
  const char *heads[] = {"编号", "名称", "价格", "备注", "日期"};
  for (int c = 0; c < 5; ++c)
    worksheet_write_string(ws, 0, lxw_col_t(c), heads[c], nullptr);
  if (!headerOnly) {
    worksheet_write_string(ws, 1, 0, "G1", nullptr);
    worksheet_write_string(ws, 1, 1, "电缆", nullptr);
    worksheet_write_number(ws, 1, 2, 12.5, nullptr);
    worksheet_write_string(ws, 1, 3, kLong.toUtf8().constData(), nullptr);
    // The fields are year, month, day, hour, minute and second.
    lxw_datetime d = {2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 4, &d, date);
    worksheet_write_string(ws, 2, 0, "G2", nullptr);
    worksheet_write_string(ws, 2, 1, "开关", nullptr);
    // The formula carries a cached result of 6, and the reader is expected to return "6", not the
    // formula text.
    worksheet_write_formula_num(ws, 2, 2, "=2*3", nullptr, 6);
    worksheet_write_string(ws, 2, 3, "多行\n备注", nullptr);
    // Row indexes are zero-based, so this is sheet row 4, the number given in the refusal
    // "4\t“编号”列的“G1”已经存在".
    worksheet_write_string(ws, 3, 0, "G1", nullptr); // duplicate code: refused
    worksheet_write_string(ws, 3, 1, "重复", nullptr);
    worksheet_write_number(ws, 3, 2, 1, nullptr);
    worksheet_write_string(ws, 4, 0, "G4", nullptr);
    worksheet_write_string(ws, 4, 1, "阀门", nullptr);
    // This is sheet row 5, which gives the refusal "5\t“价格”列的“abc”不是数字" in both imports.
    worksheet_write_string(ws, 4, 2, "abc", nullptr); // not a number: skipped
    worksheet_write_string(ws, 5, 0, "G5", nullptr);
    // Both kinds of quote must be stored as written; GoodsText01 reads this back, because it is
    // mapped to the same header 名称.
    worksheet_write_string(ws, 5, 1, "O\"Neil 'x'", nullptr);
    worksheet_write_number(ws, 5, 2, 0.1, nullptr);
    // row 7 empty
    worksheet_write_string(ws, 7, 0, "G7", nullptr);
    worksheet_write_string(ws, 7, 1, "尾部", nullptr);
    worksheet_write_number(ws, 7, 2, 7, nullptr);
  }
  // Returning the path lets callers hand writeXlsx straight to openWorkbook.
  workbook_close(wb);
  return path;
}

// The same rows as a classic .xls, written by an independent writer.
bool writeXls(const QString &path) {
  // Same layout as the .xlsx without the date column, the formula or the empty row; blank values
  // are left unwritten, so the expected result is G1, G2 and G5 stored, with rows 4 and 5 refused.
  const QString script = QStringLiteral(
      "import sys, xlwt\n"
      "wb = xlwt.Workbook(encoding='utf-8')\n"
      "ws = wb.add_sheet('商品')\n"
      "rows = [['编号','名称','价格','备注'], ['G1','电缆',12.5,'长文本'], ['G2','开关',6,'多行\\n备注'],\n"
      "        ['G1','重复',1,''], ['G4','阀门','abc',''], ['G5','O\"Neil',0.1,'']]\n"
      "for r, row in enumerate(rows):\n"
      "    for c, v in enumerate(row):\n"
      "        if v != '': ws.write(r, c, v)\n"
      "wb.save(sys.argv[1])\n");
  QProcess p;
  // Fails if the script does not finish within 30 seconds or exits non-zero, for example when the
  // xlwt module is missing.
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
  return p.waitForFinished(30000) && p.exitCode() == 0;
}

// The condition is joined into the SQL text; the default 1=1 counts every row.
int goods(const QString &where = QStringLiteral("1=1")) {
  return qyScalar(QStringLiteral("select count(*) from TGoods where ") + where).toInt();
}
} // namespace

// Spreadsheet import on the engine of this run.
class TestImport : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // One directory serves this test object, and each test writes its own file names in it;
  // QTemporaryDir removes the directory when the object is destroyed.
  QTemporaryDir tmp;

  // Picks headers as a user would; the import stores these choices in DicGrids.XLSField, and the
  // second form in importSkipsRefusedRowsAndReusesTheMapping reads them back.
  void mapGoods(TfrmImport &frm) {
    frm.setHeaderFor("GoodsCode", "编号");
    frm.setHeaderFor("GoodsName", "名称");
    frm.setHeaderFor("GoodsQDPrice", "价格");
    frm.setHeaderFor("GoodsMemo", "备注");
    frm.setHeaderFor("GoodsText01", "名称"); // the same header twice
    frm.setHeaderFor("GoodsText03", "日期");
    frm.setHeaderFor("TypeName", "编号");    // no column of TGoods: left out
    frm.setHeaderFor("GoodsText02", "旧表头"); // not in this sheet: maps nothing
  }

private Q_SLOTS:
  // Each test function gets a new database; QVERIFY2 stops the test and prints the database's own
  // error text.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void readsWorkbookCells() {
    const QString path = writeXlsx(tmp.filePath("cells.xlsx"));
    TqyWorkbook wb;
    QString err;
    QVERIFY2(wb.open(path, &err), qPrintable(err));
    QCOMPARE(wb.kind(), TqyWorkbook::Xlsx);
    QCOMPARE(wb.sheetNames(), QStringList({"说明", "商品"}));
    QList<QStringList> rows;
    // Sheet index 1 is 商品; cells come back as strings.
    QVERIFY(wb.readSheet(1, &rows, &err));
    // The header plus sheet rows 2 to 8; the empty sheet row 7 keeps its place as an empty list,
    // so later row numbers still match the sheet.
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows[0], QStringList({"编号", "名称", "价格", "备注", "日期"}));
    QCOMPARE(rows[1][2], QStringLiteral("12.5"));
    QCOMPARE(rows[1][3], kLong);
    QCOMPARE(rows[1][4], QStringLiteral("2024-03-05")); // a date cell reads as a date
    QCOMPARE(rows[2][2], QStringLiteral("6"));          // a formula reads as its value
    QCOMPARE(rows[2][3], QStringLiteral("多行\n备注"));
    QCOMPARE(rows[6], QStringList()); // rows keep their own length
    // Only three cells were written in the last row, so rows are not padded to the width of the
    // header.
    QCOMPARE(rows[7].size(), 3);
    // The whole part is the same day as the date cell above; the .5 fraction becomes 12:00:00.
    QCOMPARE(TqyWorkbook::serialDateText(45356.5, false), QStringLiteral("2024-03-05 12:00:00"));
  }

  // The text the spreadsheet saved "as shown" imports as the values shown:
  // percentages, currency, grouped and rounded numbers, dates and times.
  void valuesSavedAsShown() {
    writeMapping();
    TqyQuery q;
    int id = 100;
    // These four rows get ShowIDs 101 to 104 and come after the eight rows from writeMapping.
    for (const auto &[field, caption] : {std::pair{"GoodsTax", "税率"}, std::pair{"GoodsNumber01", "金额"},
                                         std::pair{"GoodsNumber02", "大数"}, std::pair{"GoodsText04", "时间"}})
      q.execOrThrow("insert into DicGrids (GridID, ShowID, FieldName, Caption, Show, Width, GridUser, XLSField, Remark)"
                    " values (?,?,?,?,1,80,'系统默认','','')",
                    {kGrid, ++id, QString::fromLatin1(field), QString::fromUtf8(caption)});
    TqyScriptedDialogs dlg;
    TfrmImport frm(kGrid);
    QVERIFY(frm.loadMapping());
    QVERIFY(frm.openWorkbook(QStringLiteral(BREVIO_SOURCE_DIR "/tests/kernel/workbooks/lo-workbook.csv")));
    // The dialog below reports 4 rows stored out of these 5.
    QCOMPARE(frm.dataRowCount(), 5);
    frm.setHeaderFor("GoodsCode", "编号");
    frm.setHeaderFor("GoodsName", "名称");
    frm.setHeaderFor("GoodsQDPrice", "价格");
    frm.setHeaderFor("GoodsMemo", "备注");
    frm.setHeaderFor("GoodsTax", "比例");
    frm.setHeaderFor("GoodsNumber01", "金额");
    frm.setHeaderFor("GoodsNumber02", "身份证号");
    frm.setHeaderFor("GoodsText04", "时间");
    // The result message goes to the scripted dialogs and is read back with lastText.
    frm.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：4条"));
    auto value = [](const char *field, const char *code) {
      return qyScalar(QStringLiteral("select %1 from TGoods where GoodsCode=?").arg(QLatin1String(field)),
                      {QString::fromLatin1(code)});
    };
    QCOMPARE(value("GoodsTax", "G1").toDouble(), 0.125);        // 12.5%
    QCOMPARE(value("GoodsTax", "G2").toDouble(), 1.0);          // 100.0%
    QCOMPARE(value("GoodsNumber01", "G1").toDouble(), 1234567.89); // ¥1,234,567.89
    QCOMPARE(value("GoodsNumber01", "G2").toDouble(), -12.0);   // -¥12.00
    QCOMPARE(value("GoodsNumber02", "G1").toDouble(), 110101199003075000.0);
    QCOMPARE(value("GoodsQDPrice", "G3").toDouble(), 1.01);     // 1.005 shown with two decimals
    QCOMPARE(value("GoodsText04", "G1").toString(), QStringLiteral("14:30"));
    QCOMPARE(value("GoodsMemo", "G3").toString(), QStringLiteral("=SUM(1,2)"));
    QCOMPARE(value("GoodsMemo", "G5").toString(), QStringLiteral("@备注"));
    QCOMPARE(value("GoodsMemo", "G1").toString().size(), 10800);

    // Dates and times shown by the spreadsheet into date-time columns.
    TqyWorkbook wb;
    QList<QStringList> rows;
    QVERIFY(wb.open(QStringLiteral(BREVIO_SOURCE_DIR "/tests/kernel/workbooks/lo-workbook.csv"), nullptr));
    QVERIFY(wb.readSheet(0, &rows, nullptr));
    // Driven directly, without the form: mapHeaders pairs each target column with the position of
    // its header text in rows[0].
    TqyImporter imp(QStringLiteral("TLeave"));
    const auto res =
        imp.run(rows, TqyImporter::mapHeaders({{"LCode", "编号"}, {"LBeginTime", "日期"}, {"LEndTime", "时间"}}, rows[0]));
    QCOMPARE(res.stored, 4);
    auto leave = [](const char *field, const char *code) {
      return qyScalar(QStringLiteral("select %1 from TLeave where LCode=?").arg(QLatin1String(field)),
                      {QString::fromLatin1(code)})
          .toDateTime();
    };
    QCOMPARE(leave("LBeginTime", "G2"), QDateTime(QDate(2024, 3, 6), QTime(10, 15)));
    // A time with no date is stored on 1899-12-30, with 14:30 as its time of day.
    QCOMPARE(leave("LEndTime", "G1"), QDateTime(QDate(1899, 12, 30), QTime(14, 30)));
  }

  void importSkipsRefusedRowsAndReusesTheMapping() {
    writeMapping();
    TqyScriptedDialogs dlg;
    const QString path = writeXlsx(tmp.filePath("goods.xlsx"));
    {
      TfrmImport frm(kGrid);
      QVERIFY(frm.loadMapping());
      QCOMPARE(frm.mappingRows(), 8);
      QVERIFY(frm.openWorkbook(path));
      QCOMPARE(frm.cboSheet->count(), 2);
      // The first sheet is preselected even though it is not the goods sheet; headerChoices begins
      // with an empty entry that means no header.
      QCOMPARE(frm.cboSheet->currentIndex(), 0); // the first sheet preselected
      QCOMPARE(frm.headerChoices(), QStringList({"", "别的表头"}));
      frm.cboSheet->setCurrentIndex(1);          // headers follow the chosen sheet
      QCOMPARE(frm.headerChoices(), QStringList({"", "编号", "名称", "价格", "备注", "日期"}));
      QCOMPARE(frm.grdMap->pickList("XLSField"), frm.headerChoices()); // the cells' drop-down
      // Counts sheet rows 2 to 8, the empty row included.
      QCOMPARE(frm.lblCount->text(), QStringLiteral("Excel中共有 7 条数据。"));
      mapGoods(frm);
      frm.show();
      qyShot(&frm, QStringLiteral("import.png"));
      frm.btnImportClick();
      // G1, G2, G5 and G7 are stored; only the two refused rows are listed, by sheet row number,
      // while skippedCount below also counts the empty row.
      QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：4条\n未导入：2条，行号和原因见下表。\n行号\t原因\n"
                                              "4\t“编号”列的“G1”已经存在\n"
                                              "5\t“价格”列的“abc”不是数字"));
      QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
      QCOMPARE(frm.importedCount(), 4);
      QCOMPARE(frm.skippedCount(), 3); // duplicate, letters in the price, the empty row
    }
    // These checks run after the form is destroyed, against what is in the table.
    QCOMPARE(goods(), 4);
    // G1 keeps the first row's name, so the duplicate row neither overwrote it nor added a second
    // G1.
    QCOMPARE(qyScalar("select GoodsName from TGoods where GoodsCode='G1'").toString(), QStringLiteral("电缆"));
    QCOMPARE(qyScalar("select GoodsQDPrice from TGoods where GoodsCode='G2'").toDouble(), 6.0);
    QCOMPARE(qyScalar("select GoodsMemo from TGoods where GoodsCode='G1'").toString(), kLong);
    QCOMPARE(qyScalar("select GoodsMemo from TGoods where GoodsCode='G2'").toString(), QStringLiteral("多行\n备注"));
    QCOMPARE(qyScalar("select GoodsText01 from TGoods where GoodsCode='G5'").toString(), QStringLiteral("O\"Neil 'x'"));
    // The date cell lands in a text column as the text the reader gives for it.
    QCOMPARE(qyScalar("select GoodsText03 from TGoods where GoodsCode='G1'").toString(), QStringLiteral("2024-03-05"));
    // A header that is missing from the sheet leaves its column null.
    QVERIFY(qyScalar("select GoodsText02 from TGoods where GoodsCode='G1'").isNull());
    QCOMPARE(goods("GoodsName='阀门'"), 0);

    // The mapping is stored and offered again, the stale header included.
    QCOMPARE(qyScalar("select XLSField from DicGrids where GridID=? and FieldName='GoodsText01'", {kGrid}).toString(),
             QStringLiteral("名称"));
    // The second form rebuilds its choices from the stored XLSField values, stale ones included;
    // GoodsSpec has no mapping row, so headerFor gives an empty string.
    TfrmImport again(kGrid);
    QVERIFY(again.loadMapping());
    QVERIFY(again.openWorkbook(path));
    QCOMPARE(again.headerFor("GoodsCode"), QStringLiteral("编号"));
    QCOMPARE(again.headerFor("GoodsText01"), QStringLiteral("名称"));
    QCOMPARE(again.headerFor("GoodsText02"), QStringLiteral("旧表头"));
    QCOMPARE(again.headerFor("GoodsSpec"), QString());
    // The same file again: every code is taken now, nothing is counted.
    again.cboSheet->setCurrentIndex(1);
    // A header picked in a cell of the list, still open when 导入 is pressed, is stored.
    again.show();
    int row = 0;
    // Finds the mapping row of GoodsText02 by scanning fieldOfRow.
    while (row < again.mappingRows() && again.fieldOfRow(row) != QStringLiteral("GoodsText02"))
      ++row;
    const QModelIndex cell = again.grdMap->model()->index(row, again.grdMap->columnOfField("XLSField"));
    again.grdMap->setCurrentIndex(cell);
    // Opens the in-cell editor; its combo box is the child of the viewport found below.
    again.grdMap->edit(cell);
    auto *pick = again.grdMap->viewport()->findChild<QComboBox *>();
    QVERIFY(pick);
    // Index 5 because the choices are "", 编号, 名称, 价格, 备注, 日期.
    QCOMPARE(pick->findText(QStringLiteral("日期")), 5);
    pick->setCurrentText(QStringLiteral("日期"));
    // The editor is still open, so the import must take the pending pick. Every code except G4
    // already exists; G4 is still refused only for its price, and the empty row 7 is not listed.
    again.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：0条\n未导入：6条，行号和原因见下表。\n行号\t原因\n"
                           "2\t“编号”列的“G1”已经存在\n"
                           "3\t“编号”列的“G2”已经存在\n"
                           "4\t“编号”列的“G1”已经存在\n"
                           "5\t“价格”列的“abc”不是数字\n"
                           "6\t“编号”列的“G5”已经存在\n"
                           "8\t“编号”列的“G7”已经存在"));
    QCOMPARE(goods(), 4);
    QCOMPARE(qyScalar("select XLSField from DicGrids where GridID=? and FieldName='GoodsText02'", {kGrid}).toString(),
             QStringLiteral("日期"));
  }

  void classicWorkbookAndCsv() {
    writeMapping();
    TqyScriptedDialogs dlg;
    const QString xls = tmp.filePath("goods.xls");
    // The message is shown when python3 or its xlwt module cannot write the file.
    QVERIFY2(writeXls(xls), "python3-xlwt writes the .xls fixture");
    TfrmImport frm(kGrid);
    QVERIFY(frm.loadMapping());
    QVERIFY(frm.openWorkbook(xls));
    // The .xls has a single sheet, so it is the one chosen.
    QCOMPARE(frm.cboSheet->currentText(), QStringLiteral("商品"));
    QCOMPARE(frm.dataRowCount(), 5);
    mapGoods(frm);
    frm.btnImportClick();
    // G1, G2 and G5 are stored; the row numbers are the same as in the .xlsx.
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：3条\n未导入：2条，行号和原因见下表。\n行号\t原因\n"
                           "4\t“编号”列的“G1”已经存在\n"
                           "5\t“价格”列的“abc”不是数字"));
    QCOMPARE(qyScalar("select GoodsQDPrice from TGoods where GoodsCode='G2'").toDouble(), 6.0);
    QCOMPARE(qyScalar("select GoodsMemo from TGoods where GoodsCode='G2'").toString(), QStringLiteral("多行\n备注"));

    // Comma-separated text in the Windows Chinese code page.
    const QString csv = tmp.filePath("更多.csv");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The reader must detect this code page, because the file carries no marker of its encoding.
    QStringEncoder gbk("GBK");
    // CRLF line ends, and a quoted name holding a comma and doubled quotes, which must read back
    // as one field: 逗号, 和"引号".
    f.write(gbk.encode(QStringLiteral("编号,名称,价格\r\nC1,\"逗号, 和\"\"引号\"\"\",3\r\nC2,第二,x\r\n")));
    f.close();
    TfrmImport frm2(kGrid);
    QVERIFY(frm2.loadMapping());
    QVERIFY(frm2.openWorkbook(csv));
    // A CSV appears as a single sheet named after the file without its extension.
    QCOMPARE(frm2.cboSheet->currentText(), QStringLiteral("更多"));
    // No header is set here: the mapping stored by the .xls import matches 编号, 名称 and 价格, so C1 is
    // stored and C2 is refused at sheet row 3.
    frm2.btnImportClick(); // the stored mapping is used as offered
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：1条\n未导入：1条，行号和原因见下表。\n行号\t原因\n"
                           "3\t“价格”列的“x”不是数字"));
    QCOMPARE(qyScalar("select GoodsName from TGoods where GoodsCode='C1'").toString(), QStringLiteral("逗号, 和\"引号\""));
  }

  void emptyAndHeaderOnlySheets() {
    writeMapping();
    TqyScriptedDialogs dlg;
    TfrmImport frm(kGrid);
    QVERIFY(frm.loadMapping());
    // Only the header row is written; index 1 selects 商品, whose count is 0.
    QVERIFY(frm.openWorkbook(writeXlsx(tmp.filePath("head.xlsx"), true)));
    frm.cboSheet->setCurrentIndex(1);
    QCOMPARE(frm.lblCount->text(), QStringLiteral("Excel中共有 0 条数据。"));
    mapGoods(frm);
    frm.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：0条"));

    // A zero-byte file still opens, with no rows and only the empty header choice.
    QFile f(tmp.filePath("empty.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    TfrmImport frm2(kGrid);
    QVERIFY(frm2.loadMapping());
    QVERIFY(frm2.openWorkbook(f.fileName()));
    QCOMPARE(frm2.dataRowCount(), 0);
    QCOMPARE(frm2.headerChoices(), QStringList({""}));
    frm2.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：0条"));
    // No sheet chosen.
    frm2.cboSheet->setCurrentIndex(-1);
    frm2.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("请选择对应的数据表后再试"));
    QCOMPARE(goods(), 0);
  }

  // "导入类别资料" imports types through grid 36 of the template: its
  // mapping is there and names the headers a user's sheet has.
  void typeImportThroughItsGrid() {
    // Grid 36 comes from the template database, not from writeMapping.
    QCOMPARE(qyScalar("select TableName from DicGrid where GridID=36").toString(), QStringLiteral("DicType"));
    QFile f(tmp.filePath("types.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // UTF-8 text with LF line ends and no header choices made by the test.
    f.write(QStringLiteral("类别分组,类别编号,类别名称\n商品,07,导入类别\n客户,0701,导入下级\n").toUtf8());
    f.close();
    TqyScriptedDialogs dlg;
    TfrmImport frm(36);
    QVERIFY(frm.loadMapping());
    // Three mapping rows whose stored headers match this file's three headers, so both data rows
    // go in without setHeaderFor.
    QCOMPARE(frm.mappingRows(), 3);
    QVERIFY(frm.openWorkbook(f.fileName()));
    frm.btnImportClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("导入数据：2条"));
    QCOMPARE(qyScalar("select TypeName from DicType where TypeGroup='商品' and TypeCode='07'").toString(),
             QStringLiteral("导入类别"));
    QCOMPARE(qyScalar("select TypeName from DicType where TypeGroup='客户' and TypeCode='0701'").toString(),
             QStringLiteral("导入下级"));
  }

  void wholeImportFailure() {
    writeMapping(QStringLiteral("NoSuchTable"));
    TqyScriptedDialogs dlg;
    TfrmImport frm(kGrid);
    QVERIFY(frm.loadMapping());
    QVERIFY(frm.openWorkbook(writeXlsx(tmp.filePath("fail.xlsx"))));
    frm.cboSheet->setCurrentIndex(1);
    mapGoods(frm);
    frm.btnImportClick();
    // The insert into the missing table fails, so the message is failureText instead of a count.
    QCOMPARE(dlg.lastText(), TfrmImport::failureText());
    QVERIFY(dlg.lastText().contains(QStringLiteral("\r\n\r\n1、确保“名称”")));
  }

  // One message or the other: a failed import says it failed (even when
  // earlier chunks were stored), a finished one how many rows it stored.
  void oneResultMessage_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");
    QTest::newRow("finished") << 5 << false << "导入数据：5条";
    QTest::newRow("nothing stored") << 0 << false << "导入数据：0条";
    QTest::newRow("failed at once") << 0 << true << TfrmImport::failureText();
    // A failure wins over the stored count: even 500 stored rows give failureText.
    QTest::newRow("failed midway") << 500 << true << TfrmImport::failureText();
  }
  void oneResultMessage() {
    QFETCH(int, stored);
    QFETCH(bool, failed);
    QFETCH(QString, text);
    // Only stored and failed are set, which is all resultText needs to choose its message.
    TqyImporter::Result r;
    r.stored = stored;
    r.failed = failed;
    QCOMPARE(TfrmImport::resultText(r), text);
  }

  void cancelKeepsWhatWasReported() {
    QList<QStringList> rows{{"编号", "名称"}};
    // Ten data rows K1 to K10; with a chunk size of 4, the chunks start at data rows 1, 5 and 9.
    for (int i = 1; i <= 10; ++i)
      rows << QStringList{QStringLiteral("K%1").arg(i), QStringLiteral("件%1").arg(i)};
    // Data row 4, sheet row 5, repeats K1 from data row 1.
    rows[4][0] = QStringLiteral("K1"); // refused in the first chunk
    TqyImporter imp(QStringLiteral("TGoods"));
    imp.setChunkSize(4);
    int calls = 0;
    const auto res = imp.run(rows, TqyImporter::mapHeaders({{"GoodsCode", "编号"}, {"GoodsName", "名称"}}, rows[0]),
                             [&calls](int done, int total) {
                               ++calls;
                               return done < 8 && total == 10; // cancel after the second chunk
                             });
    QVERIFY(res.cancelled);
    QCOMPARE(calls, 2);
    QCOMPARE(res.stored, 7);
    QCOMPARE(res.skipped, 1);
    QCOMPARE(res.refused.size(), 1);
    QCOMPARE(res.refused[0].row, 5); // the sheet's fifth row (the headers are the first)
    QCOMPARE(res.refused[0].reason, QStringLiteral("“编号”列的“K1”已经存在"));
    // The table holds exactly the rows reported as stored, none from the cancelled third chunk.
    QCOMPARE(goods(), res.stored); // nothing beyond the rows reported
  }

  // The reasons of refused rows: a text that does not fit its column, a
  // value taken by a stored row or by a row above. An empty row is no
  // refusal.
  void refusedRowsWithReasons() {
    // Stored before the import, so that OLD is taken by a stored row.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName) values ('OLD', '旧')"));
    const QList<QStringList> rows{{"编号", "名称", "价格"}, {"A1", "甲", "1"},   {"OLD", "乙", "2"}, {"", "", ""},
                                  {"A2", "丙", "十元"},    {"A1", "丁", "3"},   {"A3", "戊", ""}};
    // Trace: A1 stored; OLD refused at sheet row 3; the empty row is skipped but not listed; 十元
    // refused at row 5; A1 refused at row 6 as taken by a row above; A3 with an empty price
    // stored. That gives 2 stored and 4 skipped.
    TqyImporter imp(QStringLiteral("TGoods"));
    const auto res = imp.run(
        rows, TqyImporter::mapHeaders({{"GoodsCode", "编号"}, {"GoodsName", "名称"}, {"GoodsQDPrice", "价格"}}, rows[0]));
    QCOMPARE(res.stored, 2);
    QCOMPARE(res.skipped, 4);
    QStringList got;
    for (const TqyImporter::Refusal &f : res.refused)
      got << QStringLiteral("%1 %2").arg(f.row).arg(f.reason);
    QCOMPARE(got, QStringList({"3 “编号”列的“OLD”已经存在", "5 “价格”列的“十元”不是数字", "6 “编号”列的“A1”已经存在"}));
  }

  // The list of refused rows saves as CSV that a spreadsheet reads.
  void refusedListSaves() {
    const QString path = tmp.filePath("refused.csv");
    QString error;
    // Values with a comma and with quotes check that the saved CSV quotes them.
    QVERIFY2(qySaveList(path, {"行号", "原因"}, {{"3", "“编号”列的“A,1”已经存在"}, {"5", "引号\"x\""}}, &error),
             qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Parsed back: the header plus two rows, with each value intact.
    const auto read = TqyCsv::parse(QString::fromUtf8(bytes));
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[1].value(1).toString(), QStringLiteral("“编号”列的“A,1”已经存在"));
    QCOMPARE(read[2].value(1).toString(), QStringLiteral("引号\"x\""));
    // The directory does not exist, so saving returns false and fills the error.
    QVERIFY(!qySaveList(tmp.filePath("no/such/dir/x.csv"), {"a"}, {}, &error));
    QVERIFY(!error.isEmpty());
  }

  // Rows go several to a statement; refused rows anywhere in a chunk (first,
  // middle, last, two side by side, a duplicate of a row of the same chunk)
  // are found alone and listed (by their row number as a spreadsheet shows
  // it), every other row is stored once and in order.
  void refusedRowsAmongBatchedRows() {
    // Stored first, so it has the lowest GoodsID and heads the expected order.
    QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName) values ('OLD', 'stored before')"));
    QList<QStringList> rows{{"编号", "名称"}};
    for (int i = 1; i <= 700; ++i)
      rows << QStringList{QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("件%1").arg(i)};
    // The first and last data rows, and two pairs side by side.
    const QList<int> refusedAt{1, 250, 251, 500, 501, 700};
    for (int r : refusedAt)
      rows[r][0] = r == 251 ? QStringLiteral("K0010") : QStringLiteral("OLD");
    // K0300 must be stored with a null name, as checked in the loop below.
    rows[300][1].clear(); // an empty name is no refusal
    TqyImporter imp(QStringLiteral("TGoods"));
    const auto res = imp.run(rows, TqyImporter::mapHeaders({{"GoodsCode", "编号"}, {"GoodsName", "名称"}}, rows[0]));
    QVERIFY(!res.failed);
    // 700 - 6 = 694 stored, and the 6 refused rows are the skipped ones.
    QCOMPARE(res.stored, 700 - int(refusedAt.size()));
    QCOMPARE(res.skipped, int(refusedAt.size()));
    QList<int> listed;
    for (const auto &x : res.refused) {
      listed << x.row;
      QVERIFY(!x.reason.isEmpty());
    }
    QList<int> shown;
    for (int r : refusedAt)
      shown << r + 1;
    QCOMPARE(listed, shown);
    QStringList expected{"OLD"};
    for (int i = 1; i <= 700; ++i)
      if (!refusedAt.contains(i))
        expected << rows[i][0];
    TqyQuery q;
    // Ordering by GoodsID checks that rows were stored once each and in sheet order.
    q.execOrThrow("select GoodsCode, GoodsName from TGoods order by GoodsID");
    QStringList stored;
    while (q.next()) {
      stored << q.value(0).toString();
      if (q.value(0).toString() == QLatin1String("K0300"))
        QVERIFY(q.value(1).isNull());
    }
    QCOMPARE(stored, expected);
  }
};

// QTEST_MAIN builds the application and runs each private slot, with init and cleanup around each
// one; the moc include is needed for Q_OBJECT in a .cpp file.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
