// brevio-admin render: a template with Chinese text, a capital amount, a
// total over a data set read by SQL and a QR code becomes a PDF whose text
// poppler's pdftotext reads back and whose fonts pdffonts shows embedded.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one child process. code stays -1 when the process did not finish within the wait or
// did not exit normally; out and err stay empty after a timeout.
struct Run {
  int code = -1;
  QString out, err;
};

// Starts the program and blocks for up to 60 s. On a timeout it returns the default Run, so a hung
// tool shows up as code -1 and an assert on code 0 fails instead of the test waiting forever.
Run run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  Run r;
  if (!p.waitForFinished(60000))
    return r;
  // A crash also maps to -1, because the exit code of a crashed process does not tell it apart
  // from a clean exit.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The path is joined to the build-time directory macro by literal concatenation, so the tests run
// the binary of this build.
QString admin() { return QStringLiteral(BREVIO_BIN_DIR "/brevio-admin"); }

// The template does not define the 打印菜单 data set. Each render run must supply it with --data, and
// the error rows rely on this when they leave it out.
const char *kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="brevio-report" version="1" name="打印菜单一览">
  <page paper="A4"/>
  <font family="Noto Sans CJK SC" size="10"/>
  <band type="reportTitle" height="40">
    <text x="0" y="0" w="150" h="10" font-size="16" bold="true">打印菜单一览表</text>
    <text x="0" y="12" w="150" h="7">大写金额：[FloatToCnMoney(1234.56)]</text>
    <text x="0" y="20" w="150" h="7">菜单数：[COUNT()]，编号合计：[SUM(打印菜单.PrintID)]</text>
    <barcode x="155" y="0" w="25" h="25" type="qr">报价单 BJ2024050001 壹仟贰佰叁拾肆元伍角陆分</barcode>
  </band>
  <band type="masterData" data="打印菜单" height="6">
    <text x="0" y="0" w="20" h="6">[打印菜单.PrintID]</text>
    <text x="20" y="0" w="120" h="6">[打印菜单.PmCaption]</text>
  </band>
</report>)";

} // namespace

// All tests share one temporary directory, which initTestCase fills once with the template and a
// database copy. The directory is removed when the test object goes.
class TestAdminRender : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // Path of the writable database copy, passed to every render with --db.
  QString db;

private Q_SLOTS:
  // The pdftotext check comes first, so a machine without poppler fails with a hint rather than
  // with an empty text comparison later.
  void initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (poppler-utils); run tools/install-deps");
    QVERIFY(QFile::exists(admin()));
    db = dir.filePath(QStringLiteral("test.db"));
    // Renders read a copy, so SQL run by the tool never touches the shipped database.
    // setPermissions makes the copy owner-writable whatever mode it carried over.
    QVERIFY(QFile::copy(QStringLiteral(BREVIO_TEMPLATE_DIR "/Brevio.db"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    // The template gets a non-ASCII file name, so every test that uses it also passes such a path
    // on the command line.
    QFile t(dir.filePath(QStringLiteral("菜单.fr3")));
    QVERIFY(t.open(QIODevice::WriteOnly));
    // The file is closed, and so flushed, when t goes out of scope at the end of this function,
    // before any test runs.
    t.write(kTemplate);
  }

  void pdfWithEmbeddedFontsAndReadableText() {
    const QString pdf = dir.filePath(QStringLiteral("菜单.pdf"));
    // --data takes name=statement. The part before = names the data set that the template's
    // masterData band reads; the SQL after it fills that data set.
    const Run r = run(admin(), {QStringLiteral("render"), dir.filePath(QStringLiteral("菜单.fr3")), pdf, QStringLiteral("--db"), db,
                                QStringLiteral("--data"), QStringLiteral("打印菜单=select * from DicPrint order by PrintID")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("已输出 1 页")));
    // -layout keeps the page's line structure, and "-" sends the text to stdout, where run()
    // captures it.
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(text.code, 0);
    // The capital amount comes from the template's literal FloatToCnMoney call. The count and sum
    // are taken over the DicPrint rows of the copied database, and the last three strings are
    // captions from those rows.
    for (const char *want : {"打印菜单一览表", "大写金额：壹仟贰佰叁拾肆元伍角陆分", "菜单数：24，编号合计：277", "商品列表及商品资料",
                             "客户列表、客户资料及供应商资料", "单据核销查询"})
      QVERIFY2(text.out.contains(QString::fromUtf8(want)), qPrintable(QString::fromUtf8(want) + QStringLiteral("\n") + text.out));
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    QCOMPARE(fonts.code, 0);
    // The first two lines of pdffonts output are its column titles and a dashed rule, so mid(2)
    // leaves one line per font.
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY2(!lines.isEmpty(), qPrintable(fonts.out));
    for (const QString &l : lines) {
      // name, type…, encoding, emb, sub, uni, object, generation
      const QStringList cols = l.simplified().split(QLatin1Char(' '));
      // Font types can contain spaces, so the columns are counted from the right. With emb, sub,
      // uni, object and generation last, emb is the fifth from the end.
      QVERIFY2(cols.size() >= 6 && cols[cols.size() - 5] == QLatin1String("yes"), qPrintable(fonts.out));
    }
    QVERIFY(fonts.out.contains(QStringLiteral("NotoSansCJK")));
  }

  void pngPages() {
    const QString png = dir.filePath(QStringLiteral("页.png"));
    const Run r = run(admin(), {QStringLiteral("render"), dir.filePath(QStringLiteral("菜单.fr3")), png, QStringLiteral("--db"), db,
                                QStringLiteral("--data"), QStringLiteral("打印菜单=select * from DicPrint"), QStringLiteral("--dpi"),
                                QStringLiteral("72")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // At 72 dpi one pixel is one point: 210 × 297 mm is 595.3 × 841.9 points, stored as 595 × 842
    // pixels.
    const QImage img(png);
    QCOMPARE(img.size(), QSize(595, 842)); // A4 at 72 dpi
  }

  // The 3 × 8 label sheet of the label window, started at label 5 of a
  // used sheet: each label lands in its cell of the paper, read back from
  // the PDF's word boxes (points from the page's top left).
  void labelSheetStartsAtTheGivenLabel() {
    const QString pdf = dir.filePath(QStringLiteral("标签.pdf"));
    // The recursive CTE yields i = 1..22. '0'||i followed by substr(…, -2) keeps the last two
    // characters, so 7 gives T07 and 12 gives T12, and every title is two digits.
    const QString rows = QStringLiteral(
        "标签列表=with recursive n(i) as (select 1 union all select i+1 from n where i<22) "
        "select 'K'||substr('0'||i,-2) as LbText01, 'T'||substr('0'||i,-2) as LbText02, '' as LbText03, '' as LbText04 from n");
    const Run r = run(admin(), {QStringLiteral("render"), QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/label-sheet-3x8.fr3"), pdf,
                                QStringLiteral("--db"), db, QStringLiteral("--data"), rows, QStringLiteral("--param"),
                                QStringLiteral("起始标签=5")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Starting at label 5 leaves 24 − 4 = 20 free cells on the first sheet, so 22 labels need a
    // second page.
    QVERIFY2(r.out.contains(QStringLiteral("已输出 2 页")), qPrintable(r.out));
    const Run boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QCOMPARE(boxes.code, 0);
    // page, column and row of each title word
    QHash<QString, std::tuple<int, int, int>> cells;
    // Pages are counted from 1. Each <page element of the bbox output raises the count before the
    // words of that page.
    int page = 0;
    // Only the titles T01..T22 match. xMin and yMin are in points from the page's top left.
    const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>(T\d\d)</word>)re"));
    for (const QString &line : boxes.out.split(QLatin1Char('\n'))) {
      if (line.contains(QLatin1String("<page ")))
        ++page;
      const auto m = word.match(line);
      if (!m.hasMatch())
        continue;
      // Points become millimetres (÷ 72 × 25.4). The cell index is the rounded distance, after
      // offsets of 4 and 3.5 mm, in 70 mm columns and 37 mm rows. Example: x = 144 mm gives (144 −
      // 4) / 70 = 2, the third column.
      const double x = m.captured(1).toDouble() / 72 * 25.4, y = m.captured(2).toDouble() / 72 * 25.4;
      cells.insert(m.captured(3), {page, int(std::lround((x - 4) / 70)), int(std::lround((y - 3.5) / 37))});
    }
    // 22 keys means the title of every label was found in the PDF.
    QCOMPARE(cells.size(), 22);
    // Label 5 is index 4 in row order over three columns: row 4 / 3 = 1, column 4 % 3 = 1.
    QCOMPARE(cells.value("T01"), std::make_tuple(1, 1, 1)); // label 5: second row, middle
    QCOMPARE(cells.value("T02"), std::make_tuple(1, 2, 1));
    QCOMPARE(cells.value("T03"), std::make_tuple(1, 0, 2));
    // T20 sits at index 4 + 19 = 23, which is row 7, column 2: the last of 24 cells.
    QCOMPARE(cells.value("T20"), std::make_tuple(1, 2, 7)); // the last label of the sheet
    QCOMPARE(cells.value("T21"), std::make_tuple(2, 0, 0)); // the next sheet from its first label
  }

  // The rows expect exit code 2 for malformed command lines, and 1 for problems found in the
  // template, the data or a parameter value.
  void errorsAreReported_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString t = dir.filePath(QStringLiteral("菜单.fr3"));
    const QString out = dir.filePath(QStringLiteral("x.pdf"));
    // Without --data the template's data set is unknown.
    QTest::newRow("unknown data set") << QStringList{t, out} << 1 << "找不到数据集“打印菜单”";
    QTest::newRow("bad statement") << QStringList{t, out, "--db", db, "--data", "打印菜单=select * from NoSuchTable"} << 1
                                   << "数据集“打印菜单”";
    QTest::newRow("missing template") << QStringList{dir.filePath(QStringLiteral("无.fr3")), out} << 1 << "无法打开报表文件";
    QTest::newRow("wrong output") << QStringList{t, dir.filePath(QStringLiteral("x.doc"))} << 2 << "须以 .pdf 或 .png 结尾";
    QTest::newRow("data without database") << QStringList{t, out, "--data", "a=select 1"} << 2 << "需要 --db";
    const QString labels = QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/label-sheet-3x8.fr3");
    QTest::newRow("unknown parameter") << QStringList{labels, out, "--param", "起始=5"} << 1 << "没有参数“起始”";
    // 25 lies outside the range that the message names.
    QTest::newRow("parameter out of range") << QStringList{labels, out, "--param", "起始标签=25"} << 1 << "1 到 24 之间的数字";
    QTest::newRow("parameter without value") << QStringList{labels, out, "--param", "5"} << 2 << "参数名=值";
  }
  void errorsAreReported() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The rows list only the arguments after the subcommand; render is added here.
    args.prepend(QStringLiteral("render"));
    const Run r = run(admin(), args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
  }
};

// No widgets are needed, because the tests only start processes and read files.
QTEST_GUILESS_MAIN(TestAdminRender)
#include "tst_adminrender.moc"
