#include "TqyCsv.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyGridFixture.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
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
    QTest::newRow("other extension") << "goods.txt" << 1 << "goods.txt.xlsx";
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
    const QString base = tmp.filePath(QStringLiteral("货物寄送%1").arg(format));
    dlg.answerFile(base);
    dlg.answerFilter(qyExportFilters().at(format - 1));
    QVERIFY(ExportGrid(&g, "货物寄送", true));
    QCOMPARE(dlg.count(), 0);
    const QString path = base + QLatin1Char('.') + qyExportExtension(fmt);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QList<QStringList> rows;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    switch (fmt) {
    case TqyExportFormat::Xlsx: rows = pythonRows(QString::fromLatin1(kXlsxReader), path); break;
    case TqyExportFormat::Csv:
      QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
      for (const TqyCsv::Row &r : TqyCsv::parse(QString::fromUtf8(bytes))) {
        QStringList row;
        for (const QVariant &v : r)
          row << v.toString();
        rows << row;
      }
      break;
    case TqyExportFormat::Html:
      QVERIFY(!bytes.contains("<b>&amp;")); // markup in the data stays text
      rows = pythonRows(QString::fromLatin1(kHtmlReader), path);
      break;
    case TqyExportFormat::Rtf:
      QVERIFY(bytes.startsWith("{\\rtf1"));
      rows = rtfRows(bytes);
      break;
    case TqyExportFormat::Txt:
      for (const QString &line : QString::fromUtf8(bytes).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
      break;
    }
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
