// brevio-admin render: a template with Chinese text, a capital amount, a
// total over a data set read by SQL and a QR code becomes a PDF whose text
// poppler's pdftotext reads back and whose fonts pdffonts shows embedded.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
  int code = -1;
  QString out, err;
};

Run run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  Run r;
  if (!p.waitForFinished(60000))
    return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString admin() { return QStringLiteral(BREVIO_BIN_DIR "/brevio-admin"); }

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

class TestAdminRender : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QString db;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (poppler-utils); run tools/install-deps");
    QVERIFY(QFile::exists(admin()));
    db = dir.filePath(QStringLiteral("test.db"));
    QVERIFY(QFile::copy(QStringLiteral(BREVIO_TEMPLATE_DIR "/Brevio.db"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    QFile t(dir.filePath(QStringLiteral("菜单.fr3")));
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write(kTemplate);
  }

  void pdfWithEmbeddedFontsAndReadableText() {
    const QString pdf = dir.filePath(QStringLiteral("菜单.pdf"));
    const Run r = run(admin(), {QStringLiteral("render"), dir.filePath(QStringLiteral("菜单.fr3")), pdf, QStringLiteral("--db"), db,
                                QStringLiteral("--data"), QStringLiteral("打印菜单=select * from DicPrint order by PrintID")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("已输出 1 页")));
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(text.code, 0);
    for (const char *want : {"打印菜单一览表", "大写金额：壹仟贰佰叁拾肆元伍角陆分", "菜单数：24，编号合计：277", "商品列表及商品资料",
                             "客户列表、客户资料及供应商资料", "单据核销查询"})
      QVERIFY2(text.out.contains(QString::fromUtf8(want)), qPrintable(QString::fromUtf8(want) + QStringLiteral("\n") + text.out));
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    QCOMPARE(fonts.code, 0);
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY2(!lines.isEmpty(), qPrintable(fonts.out));
    for (const QString &l : lines) {
      // name, type…, encoding, emb, sub, uni, object, generation
      const QStringList cols = l.simplified().split(QLatin1Char(' '));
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
    const QImage img(png);
    QCOMPARE(img.size(), QSize(595, 842)); // A4 at 72 dpi
  }

  void errorsAreReported_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString t = dir.filePath(QStringLiteral("菜单.fr3"));
    const QString out = dir.filePath(QStringLiteral("x.pdf"));
    QTest::newRow("unknown data set") << QStringList{t, out} << 1 << "找不到数据集“打印菜单”";
    QTest::newRow("bad statement") << QStringList{t, out, "--db", db, "--data", "打印菜单=select * from NoSuchTable"} << 1
                                   << "数据集“打印菜单”";
    QTest::newRow("missing template") << QStringList{dir.filePath(QStringLiteral("无.fr3")), out} << 1 << "无法打开报表文件";
    QTest::newRow("wrong output") << QStringList{t, dir.filePath(QStringLiteral("x.doc"))} << 2 << "须以 .pdf 或 .png 结尾";
    QTest::newRow("data without database") << QStringList{t, out, "--data", "a=select 1"} << 2 << "需要 --db";
  }
  void errorsAreReported() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    args.prepend(QStringLiteral("render"));
    const Run r = run(admin(), args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
  }
};

QTEST_GUILESS_MAIN(TestAdminRender)
#include "tst_adminrender.moc"
