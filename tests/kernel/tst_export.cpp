#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyGridFixture.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyWorkbook.h"
#include "qyExport.h"
#include "qyGrid.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridfixture;

namespace {
const QString kTricky = QStringLiteral("逗号, \"引号\" <b>&amp; {花括号} C:\\路径\t制表\n第二行");

// Rows of a file as read by an independent reader (Python), as JSON arrays
// of cell texts.
QList<QStringList> pythonRows(const QString &script, const QString &path) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return {};
  }
  QList<QStringList> rows;
  for (const QJsonValue &r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    QStringList row;
    for (const QJsonValue &c : r.toArray())
      row << (c.isDouble() ? QString::number(c.toDouble(), 'g', 15) : c.toString());
    rows << row;
  }
  return rows;
}

const char *kXlsxReader =
    "import sys, json, openpyxl, datetime\n"
    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
    "def v(c):\n"
    "    x = c.value\n"
    "    if x is None: return ''\n"
    "    if isinstance(x, datetime.datetime): return x.strftime('%Y-%m-%d') + '|date'\n"
    "    if isinstance(x, (int, float)): return float(x)\n"
    "    return str(x)\n"
    "print(json.dumps([[v(c) for c in row] for row in ws.iter_rows()]))\n";

// Each cell of a workbook with its type: numbers as Python writes them
// (the shortest text of the same number) with their number format.
const char *kXlsxCells =
    "import sys, json, openpyxl, datetime\n"
    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
    "def v(c):\n"
    "    x = c.value\n"
    "    if x is None: return ''\n"
    "    if isinstance(x, datetime.datetime): return x.strftime('%Y-%m-%d') + '|date'\n"
    "    if isinstance(x, (int, float)) and not isinstance(x, bool): return repr(float(x)) + '|' + c.number_format\n"
    "    return str(x)\n"
    "print(json.dumps([[v(c) for c in row] for row in ws.iter_rows()]))\n";

const char *kCsvReader = "import sys, json, csv\n"
                         "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))))\n";

const char *kHtmlReader =
    "import sys, json\n"
    "from html.parser import HTMLParser\n"
    "class P(HTMLParser):\n"
    "    def __init__(s):\n"
    "        super().__init__(convert_charrefs=True); s.rows=[]; s.cell=None\n"
    "    def handle_starttag(s, t, a):\n"
    "        if t=='tr': s.rows.append([])\n"
    "        elif t in ('td','th'): s.cell=''\n"
    "        elif t=='br' and s.cell is not None: s.cell+='\\n'\n"
    "    def handle_endtag(s, t):\n"
    "        if t in ('td','th'): s.rows[-1].append(s.cell); s.cell=None\n"
    "    def handle_data(s, d):\n"
    "        if s.cell is not None: s.cell+=d\n"
    "p=P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); print(json.dumps(p.rows))\n";

// A reader of the RTF tables written here: cells end at \cell, rows at \row;
// \uN? is one UTF-16 unit, \line a line break, \tab a tab.
QList<QStringList> rtfRows(const QByteArray &rtf) {
  QList<QStringList> rows;
  QStringList row;
  QString cell;
  QVector<char16_t> units;
  auto flushUnits = [&] {
    cell += QString::fromUtf16(units.constData(), units.size());
    units.clear();
  };
  int i = 0;
  const int n = int(rtf.size());
  while (i < n) {
    const char c = rtf[i];
    if (c == '\\') {
      const char nx = i + 1 < n ? rtf[i + 1] : 0;
      if (nx == '\\' || nx == '{' || nx == '}') {
        flushUnits();
        cell += QLatin1Char(nx);
        i += 2;
        continue;
      }
      int j = i + 1;
      while (j < n && std::isalpha(uchar(rtf[j])))
        ++j;
      const QByteArray word = rtf.mid(i + 1, j - i - 1);
      int k = j;
      if (k < n && (rtf[k] == '-' || std::isdigit(uchar(rtf[k])))) {
        ++k;
        while (k < n && std::isdigit(uchar(rtf[k])))
          ++k;
      }
      const int num = rtf.mid(j, k - j).toInt();
      if (k < n && rtf[k] == ' ')
        ++k;
      if (word == "u") {
        units << char16_t(qint16(num));
        if (k < n && rtf[k] == '?')
          ++k;
      } else {
        flushUnits();
        if (word == "cell") {
          row << cell;
          cell.clear();
        } else if (word == "row") {
          rows << row;
          row.clear();
        } else if (word == "line") {
          cell += QLatin1Char('\n');
        } else if (word == "tab") {
          cell += QLatin1Char('\t');
        } else if (word == "par" || word == "pard") {
          if (word == "par")
            cell.clear();
        }
      }
      i = k;
      continue;
    }
    flushUnits();
    if (c != '{' && c != '}' && c != '\n' && c != '\r')
      cell += QLatin1Char(c);
    ++i;
  }
  return rows;
}
} // namespace

// Grid export and print on the engine of this run.
class TestExport : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  QTemporaryDir tmp;

  // Grid 901 over three shipments, the first with text that every format
  // must escape; the user moved 包裹数量 to the front and filtered out one row.
  void makeGrid(TqyDataSet &ds, TqyDBGrid &g) {
    writeLayout();
    writeRows(4);
    TqyQuery q;
    q.execOrThrow("update TSend set SendGoods=? where SendCode='S0001'", {kTricky});
    QVERIFY(ds.open("select * from TSend order by SendID"));
    g.setDataSet(&ds);
    QVERIFY(qyDrawDBGridEh(&g, kGrid));
    g.resize(900, 300);
    g.horizontalHeader()->moveSection(g.horizontalHeader()->visualIndex(g.columnOfField("SendNumber")), 0);
    g.setColumnFilter(g.columnOfField("SendComp"), {"顺丰"}); // rows 1 and 3
    QCOMPARE(ds.recordCount(), 2);
  }
  // Exports the grid through the file chooser in a format; the file's path.
  QString exportAs(TqyDBGrid &g, TqyScriptedDialogs &dlg, TqyExportFormat fmt, const QString &name) {
    const QString base = tmp.filePath(name + QString::number(int(fmt)));
    dlg.answerFile(base);
    dlg.answerFilter(qyExportFilters().at(int(fmt) - 1));
    if (!ExportGrid(&g, name, true))
      return {};
    return base + QLatin1Char('.') + qyExportExtension(fmt);
  }
  // The rows of an exported file as readers of their own see them.
  static QList<QStringList> exportedRows(TqyExportFormat fmt, const QString &path, const char *xlsxReader) {
    QList<QStringList> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      return rows;
    const QByteArray bytes = f.readAll();
    switch (fmt) {
    case TqyExportFormat::Xlsx: return pythonRows(QString::fromLatin1(xlsxReader), path);
    case TqyExportFormat::Csv: return pythonRows(QString::fromLatin1(kCsvReader), path);
    case TqyExportFormat::Html: return pythonRows(QString::fromLatin1(kHtmlReader), path);
    case TqyExportFormat::Rtf: return rtfRows(bytes);
    case TqyExportFormat::Txt:
      for (const QString &line : QString::fromUtf8(bytes).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
      return rows;
    }
    return rows;
  }
  QStringList expectedHeader() {
    return {"包裹数量", "单据编号", "单据日期", "包裹货物", "单价", "寄送单位", "运费"};
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void fileNameGetsTheExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("written");
    QTest::newRow("csv added") << "goods" << 2 << "goods.csv";
    QTest::newRow("csv kept") << "goods.csv" << 2 << "goods.csv";
    QTest::newRow("case ignored") << "goods.CSV" << 2 << "goods.CSV";
    QTest::newRow("workbook") << "goods" << 1 << "goods.xlsx";
    QTest::newRow("unknown extension") << "goods.dat" << 1 << "goods.dat.xlsx";
    QTest::newRow("html kept") << "goods.html" << 3 << "goods.html";
    QTest::newRow("html") << "goods" << 3 << "goods.htm";
    QTest::newRow("rtf") << "商品明细表" << 4 << "商品明细表.rtf";
    QTest::newRow("text") << "goods.TXT" << 5 << "goods.TXT";
  }
  void fileNameGetsTheExtension() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, written);
    QCOMPARE(qyExportFileName(name, TqyExportFormat(format)), written);
    QCOMPARE(qyExportFormatOfFilter(qyExportFilters().at(format - 1)), TqyExportFormat(format));
  }

  // A typed known extension decides the format over the chosen filter.
  void typedExtensionDecides_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("format");
    QTest::newRow("csv typed, workbook chosen") << "send.csv" << 1 << 2;
    QTest::newRow("workbook typed, text chosen") << "send.XLSX" << 5 << 1;
    QTest::newRow("html typed") << "send.html" << 1 << 3;
    QTest::newRow("nothing typed") << "send" << 4 << 4;
    QTest::newRow("unknown typed") << "send.v2" << 2 << 2;
    QTest::newRow("dot in a folder") << "a.csv/send" << 1 << 1;
  }
  void typedExtensionDecides() {
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(int, format);
    QCOMPARE(qyExportFormatOfName(name, TqyExportFormat(filter)), TqyExportFormat(format));
  }

  // Through the grid: "send.csv" with the workbook type writes send.csv as
  // CSV; a name that gets its extension appended asks before it replaces a
  // file; an open but empty list exports its titles.
  void exportNamesAndEmptyLists() {
    TqyScriptedDialogs dlg;
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g);
    dlg.answerFile(tmp.filePath("send.csv"));
    dlg.answerFilter(qyExportFilters().at(0));
    QVERIFY(ExportGrid(&g, "x", true));
    QVERIFY(!QFile::exists(tmp.filePath("send.csv.xlsx")));
    QFile csv(tmp.filePath("send.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().startsWith("\xEF\xBB\xBF"));
    QCOMPARE(dlg.lastText(), QStringLiteral("已导出到 ") + QDir::toNativeSeparators(tmp.filePath("send.csv")));

    QFile old(tmp.filePath("keep.htm"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dlg.clear();
    dlg.answerFile(tmp.filePath("keep"));
    dlg.answerFilter(qyExportFilters().at(2));
    dlg.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!ExportGrid(&g, "x", true));
    QCOMPARE(dlg.last().caption, QStringLiteral("询问"));
    QVERIFY(dlg.lastText().contains(QDir::toNativeSeparators(tmp.filePath("keep.htm"))));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    dlg.answerFile(tmp.filePath("keep"));
    dlg.answerFilter(qyExportFilters().at(2));
    dlg.answer(TqyDialogs::AnswerOk);
    QVERIFY(ExportGrid(&g, "x", true));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll().contains("<table"));
    old.close();

    QVERIFY(ds.open("select * from TSend where 1=0"));
    dlg.clear();
    dlg.answerFile(tmp.filePath("empty"));
    dlg.answerFilter(qyExportFilters().at(1));
    QVERIFY(ExportGrid(&g, "x", true));
    QFile empty(tmp.filePath("empty.csv"));
    QVERIFY(empty.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(empty.readAll()).contains(QStringLiteral("单据编号")));
  }

  void noDataNoExport() {
    TqyScriptedDialogs dlg;
    TqyDataSet ds;
    TqyDBGrid g;
    g.setDataSet(&ds);
    QVERIFY(!ExportGrid(&g, "单据配置列表", true));
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.lastText(), QStringLiteral("请先查询资料！"));
    QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
    QCOMPARE(dlg.last().icon, TqyDialogs::Critical);
    QVERIFY(!ExportGrid(nullptr, "x", true));
  }

  void everyFormatReadsBack_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << 1;
    QTest::newRow("csv") << 2;
    QTest::newRow("html") << 3;
    QTest::newRow("rtf") << 4;
    QTest::newRow("txt") << 5;
  }
  void everyFormatReadsBack() {
    QFETCH(int, format);
    const TqyExportFormat fmt = TqyExportFormat(format);
    TqyScriptedDialogs dlg;
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g);
    const QString path = exportAs(g, dlg, fmt, QStringLiteral("货物寄送"));
    // A finished export says where the file went.
    QCOMPARE(dlg.count(), 1);
    QVERIFY2(dlg.lastText().startsWith(QStringLiteral("已导出到 ") + QDir::toNativeSeparators(path)), qPrintable(dlg.lastText()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (fmt == TqyExportFormat::Csv)
      QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    if (fmt == TqyExportFormat::Html)
      QVERIFY(!bytes.contains("<b>&amp;")); // markup in the data stays text
    if (fmt == TqyExportFormat::Rtf)
      QVERIFY(bytes.startsWith("{\\rtf1"));
    const QList<QStringList> rows = exportedRows(fmt, path, kXlsxReader);
    QCOMPARE(rows.size(), 3); // titles and the two rows the filter shows
    QCOMPARE(rows[0], expectedHeader());
    QString goods = kTricky;
    if (fmt == TqyExportFormat::Txt)
      goods.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (fmt == TqyExportFormat::Xlsx) {
      // numbers and dates keep their type in a workbook
      QCOMPARE(rows[1], QStringList({"1", "S0001", "2024-03-02|date", goods, "1.5", "顺丰", "10"}));
      QCOMPARE(rows[2][0], QStringLiteral("3"));
    } else {
      QCOMPARE(rows[1], QStringList({"1", "S0001", "2024-03-02", goods, "1.50", "顺丰", "10.00"}));
      QCOMPARE(rows[2], QStringList({"3", "S0003", "2024-03-04", "阀门, \"大号\"", "4.50", "顺丰", "10.00"}));
    }
  }

  // What a spreadsheet user gets from every format, read back by readers
  // of their own: texts that would run as formulas keep a mark in text
  // formats, memos come whole, decimals round on the decimal value as on
  // screen, numbers without decimals keep every digit, dates before
  // 1900-03-01 follow the workbook calendar, and a text past the
  // workbook's cell limit is cut between characters with a note.
  void spreadsheetExchange_data() { everyFormatReadsBack_data(); }
  void spreadsheetExchange() {
    QFETCH(int, format);
    const TqyExportFormat fmt = TqyExportFormat(format);
    writeLayout();
    TqyQuery q;
    q.execOrThrow("update DicGrid set EhDrawMemoText=0 where GridID=?", {kGrid});
    q.execOrThrow("update DicGrids set DotSize=0 where GridID=? and FieldName='SendShipping'", {kGrid});
    const QString longText = QString(32766, QLatin1Char('a')) + QStringLiteral("\U0001F600b");
    struct Row {
      QString goods;
      double price, shipping;
      QDate date;
    };
    const QList<Row> rows = {
        {QStringLiteral("=SUM(1,2)"), 1.005, 9007199254740992.0, QDate(1899, 12, 30)},
        {QStringLiteral("第一行\n第二行"), 2.675, 0.1 + 0.2, QDate(1900, 1, 1)},
        {QStringLiteral("@cmd|' /C calc'!A0"), -1.005, -5, QDate(1900, 2, 28)},
        {QStringLiteral("+86 138"), 0.125, 1e-7, QDate(1900, 3, 1)},
        {longText, 0, 0, QDate(2024, 3, 5)},
    };
    for (int i = 0; i < rows.size(); ++i)
      q.execOrThrow("insert into TSend (SendCode, SendDate, SendGoods, SendNumber, SendPrice, SendShipping, SendComp)"
                    " values (?,?,?,?,?,?,'顺丰')",
                    {QStringLiteral("X%1").arg(i + 1), rows[i].date, rows[i].goods, i + 1, rows[i].price, rows[i].shipping});
    TqyDataSet ds;
    QVERIFY(ds.open("select * from TSend order by SendCode"));
    TqyDBGrid g;
    g.setDataSet(&ds);
    QVERIFY(qyDrawDBGridEh(&g, kGrid));
    const int goodsCol = g.columnOfField("SendGoods"), priceCol = g.columnOfField("SendPrice");
    QCOMPARE(g.cellText(1, goodsCol), QStringLiteral("第一行…")); // memos drawn on one line
    QCOMPARE(g.cellText(0, priceCol), QStringLiteral("1.01"));    // as a spreadsheet shows 1.005
    QCOMPARE(g.cellText(2, priceCol), QStringLiteral("-1.01"));

    TqyScriptedDialogs dlg;
    const QString path = exportAs(g, dlg, fmt, QStringLiteral("交换"));
    const QList<QStringList> read = exportedRows(fmt, path, kXlsxCells);
    QCOMPARE(read.size(), 6);
    // columns: 单据编号 单据日期 包裹货物 包裹数量 单价 寄送单位 运费
    QStringList goods, prices, shipping, dates;
    for (int r = 1; r < read.size(); ++r) {
      dates << read[r].value(1);
      goods << read[r].value(2);
      prices << read[r].value(4);
      shipping << read[r].value(6);
    }
    if (fmt == TqyExportFormat::Xlsx) {
      // Cells keep their type; the number format shows the decimals.
      QCOMPARE(goods, QStringList({"=SUM(1,2)", "第一行\n第二行", "@cmd|' /C calc'!A0", "+86 138", longText.left(32766)}));
      QCOMPARE(prices.mid(0, 3), QStringList({"1.005|0.00", "2.675|0.00", "-1.005|0.00"}));
      // The workbook writer keeps 16 significant digits: every number a
      // spreadsheet can show comes back whole (0.1 + 0.2 loses its 17th).
      QCOMPARE(shipping, QStringList({"9007199254740992.0|General", "0.3|General", "-5.0|General", "1e-07|General", "0.0|General"}));
      QCOMPARE(dates, QStringList({"1899-12-30", "1900-01-01|date", "1900-02-28|date", "1900-03-01|date",
                                   "2024-03-05|date"}));
      QCOMPARE(dlg.count(), 1); // where it went, with the note on the cut text
      QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
      QVERIFY2(dlg.lastText().contains(QStringLiteral("有 1 个单元格的文字超过 32767 个字符")), qPrintable(dlg.lastText()));
    } else {
      QString memo = QStringLiteral("第一行\n第二行");
      if (fmt == TqyExportFormat::Txt)
        memo.replace(QLatin1Char('\n'), QLatin1Char(' '));
      QCOMPARE(goods, QStringList({"'=SUM(1,2)", memo, "'@cmd|' /C calc'!A0", "'+86 138", longText}));
      QCOMPARE(prices, QStringList({"1.01", "2.68", "-1.01", "0.13", "0.00"}));
      QCOMPARE(shipping, QStringList({"9007199254740992", "0.30000000000000004", "-5", "0.0000001", "0"}));
      QCOMPARE(dates, QStringList({"1899-12-30", "1900-01-01", "1900-02-28", "1900-03-01", "2024-03-05"}));
      QCOMPARE(dlg.count(), 1);
      QVERIFY(dlg.lastText().startsWith(QStringLiteral("已导出到 ")));
    }
    // The import reads the file back to the values written.
    if (fmt == TqyExportFormat::Xlsx || fmt == TqyExportFormat::Csv || fmt == TqyExportFormat::Txt) {
      TqyWorkbook wb;
      QList<QStringList> back;
      QString error;
      QVERIFY2(wb.open(path, &error) && wb.readSheet(0, &back, &error), qPrintable(error));
      QCOMPARE(back.value(1).value(2), QStringLiteral("=SUM(1,2)"));
      QCOMPARE(back.value(3).value(2), QStringLiteral("@cmd|' /C calc'!A0"));
      QCOMPARE(back.value(1).value(6), QStringLiteral("9007199254740992"));
      if (fmt != TqyExportFormat::Xlsx)
        QCOMPARE(back.value(2).value(6), QStringLiteral("0.30000000000000004"));
      QCOMPARE(back.value(1).value(1), QStringLiteral("1899-12-30"));
      QCOMPARE(back.value(2).value(1), QStringLiteral("1900-01-01"));
      QCOMPARE(back.value(3).value(1), QStringLiteral("1900-02-28"));
    }
  }

  void printPreviewPages() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g);
    const QString pdf = tmp.filePath("grid.pdf");
    {
      QPdfWriter w(pdf);
      w.setPageSize(QPageSize(QPageSize::A4));
      w.setPageOrientation(QPageLayout::Landscape);
      QCOMPARE(qyPaintGrid(&g, QStringLiteral("货物寄送列表"), &w), 1);
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    if (!qyShotsDir().isEmpty())
      QFile::copy(pdf, QDir(qyShotsDir()).filePath("grid-print.pdf"));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("货物寄送列表")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("2024-03-04")));
    QVERIFY(!text.contains(QStringLiteral("2024-03-03"))); // filtered out as in the grid
    QVERIFY(text.contains(QStringLiteral("合计")));
    // the page line (the PDF text layer may show 页 as a radical form)
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("第\\s*1\\s*\\S\\s*/\\s*共\\s*1")))); 
  }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
