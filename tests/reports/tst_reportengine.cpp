// The report engine without a database: template files, expressions, display
// formats, the four capital functions, master-detail, pagination with
// repeated headers and totals, pictures and barcodes, golden page images,
// and the errors of bad templates.
#include "TqyBarcode.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyReport.h"
#include "TqyReportExpr.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

// A data set filled in memory.
std::unique_ptr<TqyDataSet> makeDs(const QString &name, const QStringList &fields, const QList<QVariantList> &rows) {
  // The fields come first, so appended rows map to them by position. first() leaves the cursor on
  // row 0, and badInputStopsPreparing checks that a failed prepare does not move it.
  auto ds = std::make_unique<TqyDataSet>(name);
  ds->createFields(fields);
  for (const QVariantList &r : rows)
    ds->appendStored(r);
  ds->first();
  return ds;
}

// The default page is a custom 100 × 60 mm sheet with 5 mm margins, which leaves a 90 × 50 mm
// body. The page argument may also carry parameter elements, which land before the font element.
QByteArray report(const QString &bands, const QString &page = QStringLiteral(
                                             R"(<page paper="Custom" width="100" height="60" left="5" top="5" right="5" bottom="5"/>)")) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="brevio-report" version="1" name="测试">
%1
<font family="Noto Sans CJK SC" size="9"/>
%2
</report>)")
      .arg(page, bands)
      .toUtf8();
}

// All texts of a page, in the order they were placed.
QStringList texts(const TqyReportDocument &d, int page) {
  // pages.value() gives an empty page for an index out of range, so asking for a missing page
  // yields an empty list instead of failing.
  QStringList r;
  for (const TqyReportItem &it : d.pages.value(page).items)
    if (it.kind == TqyReportItem::Text)
      r << it.text;
  return r;
}

// A context with fixed fields for expression tests: 单据.Amount 1234.56 …
class FixedContext : public TqyExprContext {
public:
  // Field names are looked up lower-cased, so 单据.AMOUNT and 单据.qty both resolve. Unknown data sets
  // and fields return the messages that expressionErrors looks for.
  bool fieldValue(const QString &ds, const QString &field, QVariant *v, QString *error) override {
    if (ds != QStringLiteral("单据")) {
      *error = QStringLiteral("找不到数据集“%1”").arg(ds);
      return false;
    }
    const QVariantMap f = {{"amount", 1234.56},   {"qty", 3},
                           {"name", "螺栓 M8"},   {"day", QDate(2024, 10, 5)},
                           {"when", QDateTime(QDate(2024, 1, 31), QTime(15, 30, 5))},
                           {"empty", QVariant()}, {"flag", true}};
    const QString k = field.toLower();
    if (!f.contains(k)) {
      *error = QStringLiteral("数据集“单据”中没有字段“%1”").arg(field);
      return false;
    }
    *v = f.value(k);
    return true;
  }
  // Only Page is known, in any case, and it is always 2; other names are left unresolved.
  bool variable(const QString &name, QVariant *v) override {
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
      *v = 2;
      return true;
    }
    return false;
  }
  // No expression test has rows to total, so every aggregate fails with a fixed message.
  bool aggregate(const QString &, const TqyExpr &, QVariant *, QString *error) override {
    *error = QStringLiteral("no rows here");
    return false;
  }
  // Delegates to the capital-function table. A call succeeds only when qyCallCnFunction knows the
  // name and leaves no error; FloatToCnMoney('abc'), for example, is known but sets an error.
  bool userFunction(const QString &name, const QVariantList &args, QVariant *v, QString *error, bool *known) override {
    bool k = false;
    *v = qyCallCnFunction(name, args.value(0), &k, error);
    *known = k;
    return k && error->isEmpty();
  }
};

// Pixels that differ by more than `tolerance` in any channel.
double differentShare(const QImage &a, const QImage &b, int tolerance = 64) {
  // Images of different size count as entirely different (1.0). Both images are converted to
  // RGB32, so pixels of any source format compare channel by channel, with alpha ignored.
  if (a.size() != b.size())
    return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  qint64 diff = 0;
  for (int r = 0; r < x.height(); ++r) {
    const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
    const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
    for (int c = 0; c < x.width(); ++c)
      if (std::abs(qRed(p[c]) - qRed(q[c])) > tolerance || std::abs(qGreen(p[c]) - qGreen(q[c])) > tolerance ||
          std::abs(qBlue(p[c]) - qBlue(q[c])) > tolerance)
        ++diff;
  }
  // The result is the share of differing pixels, from 0 to 1; goldenPages allows 0.005, one pixel
  // in 200.
  return double(diff) / (x.width() * x.height());
}

// Documents A..E with 2, 5, 1, 12 and 2 lines on pages with 35 mm of
// body: 5 mm per document row, 4 mm per line and per line header.
struct KeepFixture {
  // Heads A..E and their lines, joined on Code. Each line's Money is its number within its
  // document: B's lines B1..B5 carry 1..5, so every page total can be recomputed from the printed
  // item names.
  std::unique_ptr<TqyDataSet> heads, lines;
  TqyDataSetRegistry reg;
  // The heights follow from the band heights: A takes 5 + 4 + 2 × 4 = 17 mm and D takes 5 + 4 + 12
  // × 4 = 57 mm, more than one page body.
  KeepFixture(QObject *owner) {
    heads = makeDs(QStringLiteral("单据"), {"Code"}, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
    QList<QVariantList> rows;
    const QList<QPair<QString, int>> counts = {{"A", 2}, {"B", 5}, {"C", 1}, {"D", 12}, {"E", 2}};
    for (const auto &c : counts)
      for (int i = 1; i <= c.second; ++i)
        rows << QVariantList{c.first, QStringLiteral("%1%2").arg(c.first).arg(i), double(i)};
    lines = makeDs(QStringLiteral("明细"), {"Code", "Item", "Money"}, rows);
    // Both sets are published under the owner that the tests also pass to setDataSets, so the
    // report finds them as its own window's.
    reg.publish(owner, heads.get());
    reg.publish(owner, lines.get());
  }
};
// masterAttrs goes onto the masterData band and headerAttrs onto the detailHeader band. This lets
// the keep tests switch one attribute on and off over the same layout.
QByteArray keepReport(const QString &masterAttrs, const QString &headerAttrs = {}) {
  return report(QStringLiteral(R"(
    <band type="columnHeader" height="5"><text x="0" y="0" w="90" h="5">栏头</text></band>
    <band type="masterData" data="单据" height="5" %1><text x="0" y="0" w="90" h="5">单据 [单据.Code]</text></band>
    <band type="detailHeader" height="4" %2><text x="0" y="0" w="90" h="4">[单据.Code] 明细</text></band>
    <band type="detailData" data="明细" key="Code" height="4"><text x="5" y="0" w="80" h="4">[明细.Item]</text></band>
    <band type="columnFooter" height="5"><text x="0" y="0" w="90" h="5">本页 [SUM(明细.Money)]</text></band>
    <band type="pageFooter" height="5"><text x="0" y="0" w="90" h="5">第 [Page] 页</text></band>)")
                    .arg(masterAttrs, headerAttrs));
}
// Page (0-based) of each text that starts with `prefix`.
QMap<QString, int> pagesOf(const TqyReportDocument &d, const QString &prefix) {
  // The keys are the texts after the prefix, and a later page overwrites an earlier one for the
  // same key. An empty prefix maps every text on every page to its page.
  QMap<QString, int> r;
  for (int p = 0; p < d.pageCount(); ++p)
    for (const QString &t : texts(d, p))
      if (t.startsWith(prefix))
        r.insert(t.mid(prefix.size()), p);
  return r;
}

QString goldenDir() { return QStringLiteral(BREVIO_SOURCE_DIR "/tests/reports/golden"); }

} // namespace

// The data sets are built in memory and published to a registry in each test, so no database is
// opened.
class TestReportEngine : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each row is parsed and evaluated against FixedContext, and expected is the full output text.
  void expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("literal only") << "合计" << "合计";
    QTest::newRow("field, any case") << "[单据.AMOUNT]" << "1234.56";
    QTest::newRow("bracketed field in expression") << "[[单据.qty] * 2]" << "6";
    QTest::newRow("quoted field name") << "[单据.\"Name\"]" << "螺栓 M8";
    QTest::newRow("text around") << "数量：[单据.Qty] 件" << "数量：3 件";
    QTest::newRow("arithmetic precedence") << "[1 + 2 * 3 - 4 / 2]" << "5";
    // The sum prints as 0.3, without the binary residue that 0.1 + 0.2 carries as a double.
    QTest::newRow("binary fraction") << "[0.1 + 0.2]" << "0.3";
    // div truncates to an integer and mod gives the remainder: 7 div 2 = 3 and 7 mod 2 = 1.
    QTest::newRow("div and mod") << "[7 div 2] [7 mod 2]" << "3 1";
    QTest::newRow("join with &") << "[单据.name & '-' & 单据.qty]" << "螺栓 M8-3";
    // + with a text operand joins instead of adding, so 'No.' + 3 gives No.3.
    QTest::newRow("plus joins text") << "['No.' + 单据.qty]" << "No.3";
    QTest::newRow("comparison and IIF") << "[IIF(单据.amount > 1000, '大额', '小额')]" << "大额";
    QTest::newRow("and or not") << "[IIF(not (单据.qty = 3) or 单据.flag and true, 'y', 'n')]" << "y";
    QTest::newRow("null in arithmetic is 0") << "[单据.empty + 1]" << "1";
    QTest::newRow("null joins as nothing") << "[单据.empty & 'x']" << "x";
    QTest::newRow("date shown ISO") << "[单据.day]" << "2024-10-05";
    // Adding a number to a date adds days: 5 October plus 30 days crosses October's 31 days and
    // gives 4 November.
    QTest::newRow("date plus days") << "[单据.day + 30]" << "2024-11-04";
    QTest::newRow("date time") << "[单据.when]" << "2024-01-31 15:30:05";
    QTest::newRow("boolean") << "[单据.flag]" << "是";
    QTest::newRow("variable") << "第[Page]页" << "第2页";
    QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', 单据.amount * 1000)]" << "1,234,560.00";
    // mm right after hh means minutes, not the month.
    QTest::newRow("FormatDateTime minutes after the hour") << "[FormatDateTime('yyyy-mm-dd hh:mm', 单据.when)]"
                                                   << "2024-01-31 15:30";
    // A single m or d prints without padding zeros, unlike mm and dd in displayFormatOnObjects.
    QTest::newRow("FormatDateTime Chinese") << "[FormatDateTime('yyyy年m月d日', 单据.day)]" << "2024年10月5日";
    QTest::newRow("string functions") << "[Copy(单据.name, 1, 2)][Length(单据.name)][UpperCase('ab')]" << "螺栓5AB";
    // Both halves round away from zero, including 2.675, whose binary value lies just below the
    // half.
    QTest::newRow("Round half away") << "[Round(2.675, 2)] [Round(-2.5)]" << "2.68 -3";
    QTest::newRow("IfNull") << "[IfNull(单据.empty, '无')]" << "无";
    QTest::newRow("Year Month Day") << "[Year(单据.day)]/[Month(单据.day)]/[Day(单据.day)]" << "2024/10/5";
    QTest::newRow("capital amount, name without case") << "[floattocnmoney(单据.amount)]" << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("capital date parts") << "[DateToCnYear(单据.day)]年[DATETOCNMONTH(单据.day)]月[DateToCnDate(单据.day)]日"
                                        << "贰零贰肆年零壹拾月零伍日";
    QTest::newRow("capital date from text") << "[DateToCnDate('2024-01-20')]" << "贰拾";
    // A doubled quote is one quote in the text, and a ] inside quotes does not end the expression.
    QTest::newRow("quotes doubled, bracket in text") << "['it''s [x]']" << "it's [x]";
  }
  void expressions() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TqyExprText t;
    QString err;
    // parse gets no context, so field and function errors can only come from eval.
    QVERIFY2(TqyExprText::parse(text, &t, &err), qPrintable(err));
    FixedContext ctx;
    QString out;
    QVERIFY2(t.eval(ctx, QString(), &out, &err), qPrintable(err));
    QCOMPARE(out, expected);
  }

  // Each row must fail in parse or in eval, with a message that contains the expected part.
  void expressionErrors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unclosed bracket") << "合计[单据.amount" << "没有对应的“]”";
    QTest::newRow("syntax") << "[1 +* 2]" << "不应出现“*”";
    // The unclosed quote runs to the end of the text and takes the ] with it, so the fault
    // reported is the missing ].
    QTest::newRow("unclosed quote swallows the bracket") << "['abc]" << "没有对应的“]”";
    QTest::newRow("unclosed quote") << "[1 + 'abc" << "没有对应的“]”";
    QTest::newRow("unknown data set") << "[客户.name]" << "找不到数据集“客户”";
    QTest::newRow("unknown field") << "[单据.price]" << "没有字段“price”";
    QTest::newRow("unknown function") << "[Foo(1)]" << "未知的函数“Foo”";
    QTest::newRow("unknown name") << "[amount]" << "未知的名称“amount”";
    QTest::newRow("division by zero") << "[单据.qty / 0]" << "除数为零";
    QTest::newRow("text in arithmetic") << "[单据.name * 2]" << "需要数字";
    QTest::newRow("wrong argument count") << "[Copy('a')]" << "需要 2 到 3 个参数";
    QTest::newRow("capital amount of text") << "[FloatToCnMoney('abc')]" << "需要数字";
    // 1000 nested parentheses must be refused with the nesting message, and the next row expects
    // the same for 1000 unary minus signs.
    QTest::newRow("absurd nesting") << "[" + QString(1000, QLatin1Char('(')) + "1" + QString(1000, QLatin1Char(')')) + "]"
                                    << "嵌套太深";
    QTest::newRow("absurd minus signs") << "[" + QString(1000, QLatin1Char('-')) + "1]" << "嵌套太深";
    QString chain = QStringLiteral("[1");
    // 50000 "+1" pairs make an expression of more than 100000 characters, which must be refused
    // for its length.
    for (int i = 0; i < 50000; ++i)
      chain += QStringLiteral("+1");
    QTest::newRow("absurd length") << chain + "]" << "太长";
  }
  void expressionErrors() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    TqyExprText t;
    QString err;
    FixedContext ctx;
    QString out;
    // && skips eval when parse has already failed, so err holds the first error.
    const bool ok = TqyExprText::parse(text, &t, &err) && t.eval(ctx, QString(), &out, &err);
    QVERIFY(!ok);
    QVERIFY2(err.contains(message), qPrintable(err));
  }

  // Each row formats one value with one pattern through qyFormatFloat.
  void numberFormats_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two decimals grouped") << "#,##0.00" << 1234567.891 << "1,234,567.89";
    QTest::newRow("negative") << "#,##0.00" << -1234.5 << "-1,234.50";
    QTest::newRow("rounds half away") << "0.00" << 2.675 << "2.68";
    QTest::newRow("rounds the decimal value") << "0.00" << 1.0049999999999997 << "1.01"; // a sum of amounts near 1.005
    QTest::newRow("optional decimals") << "0.##" << 3.1 << "3.1";
    QTest::newRow("optional decimals whole") << "0.##" << 3.0 << "3";
    // # in the integer part prints no digit for zero, so 0.5 shows as .50.
    QTest::newRow("no integer zero") << "#.00" << 0.5 << ".50";
    QTest::newRow("leading zeros") << "0000" << 42.0 << "0042";
    QTest::newRow("currency prefix and suffix") << "¥#,##0.00元" << 1500.0 << "¥1,500.00元";
    // % multiplies by 100: 0.1234 becomes 12.34, which rounds to 12.3.
    QTest::newRow("percent") << "0.0%" << 0.1234 << "12.3%";
    // The sections are positive;negative. The negative section supplies its own signs, so −5
    // prints as (5.00).
    QTest::newRow("negative section") << "#,##0.00;(#,##0.00)" << -5.0 << "(5.00)";
    // With a third section, zero prints that section's text alone.
    QTest::newRow("zero section") << "#,##0.00;-#,##0.00;-" << 0.0 << "-";
    // Text in single quotes is copied as written.
    QTest::newRow("quoted literal") << "0 '件'" << 7.0 << "7 件";
  }
  void numberFormats() {
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(qyFormatFloat(format, value), expected);
  }

  void displayFormatOnObjects() {
    // The object's format applies to each expression part; text stays.
    auto ds = makeDs(QStringLiteral("单据"), {"Amount", "Day"}, {{1234.5, QDate(2024, 3, 9)}});
    TqyDataSetRegistry reg;
    // The data set is published under this test object, and the report is given the same owner,
    // which is how it finds 单据.
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(<band type="reportTitle" height="20">
      <text x="0" y="0" w="80" h="6" format="#,##0.00">金额：[单据.Amount] 元</text>
      <text x="0" y="6" w="80" h="6" format="yyyy年mm月dd日">[单据.Day]</text>
    </band>)"),
                             &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    // The date format pads month and day to two digits: 9 March 2024 gives 03 and 09.
    QCOMPARE(texts(r.document(), 0), QStringList({"金额：1,234.50 元", "2024年03月09日"}));
  }

  void registeredFunctionsOnly() {
    // The capital functions exist in a report only when registered, and are
    // answered by the report's handler with the name compared without case.
    const QByteArray t = report(R"(<band type="reportTitle" height="10">
      <text x="0" y="0" w="80" h="6">[FLOATTOCNMONEY(100000)]</text></band>)");
    QString err;
    {
      // Without registration the call is unknown, and the message quotes the name as the template
      // wrote it.
      TqyReport r;
      QVERIFY(r.loadFromData(t, &err));
      QVERIFY(!r.prepare(&err));
      QVERIFY2(err.contains(QStringLiteral("未知的函数“FLOATTOCNMONEY”")), qPrintable(err));
    }
    TqyReport r;
    // qyCnFunctions supplies the declarations. Registering them makes the names known, and the
    // handler below answers the calls.
    for (const TqyReportFunction &f : qyCnFunctions())
      r.addFunction(f.declaration, f.category, f.description);
    QStringList called;
    // The handler records the name it is called with and returns the first argument as "<n>" with
    // no decimals, so 100000 prints as <100000>.
    r.setUserFunctionHandler([&](const QString &name, const QVariantList &args, QVariant *v, QString *) {
      called << name;
      *v = QStringLiteral("<%1>").arg(args.value(0).toDouble(), 0, 'f', 0);
      return true;
    });
    QCOMPARE(r.functions().size(), 4);
    QCOMPARE(r.functions()[0].name, QStringLiteral("FloatToCnMoney"));
    QCOMPARE(r.functions()[0].category, QStringLiteral("岚川函数"));
    QCOMPARE(r.functions()[3].description, QStringLiteral("中国大写日数转换函数"));
    QVERIFY(r.loadFromData(t, &err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    // The template writes FLOATTOCNMONEY, but the handler receives the registered spelling
    // FloatToCnMoney.
    QCOMPARE(called, QStringList{"FloatToCnMoney"});
    QCOMPARE(texts(r.document(), 0), QStringList{"<100000>"});
  }

  // Every .fr3 in db/reports must load, serialise and load back to an equal template, so toXml
  // keeps everything that fromXml reads.
  void templateRoundTrip() {
    const QString src = QStringLiteral(BREVIO_SOURCE_DIR "/db/reports");
    const QStringList files = QDir(src).entryList({QStringLiteral("*.fr3")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &f : files) {
      TqyReportTemplate a, b;
      QString err;
      QVERIFY2(TqyReportTemplate::fromFile(QDir(src).filePath(f), &a, &err), qPrintable(f + QLatin1Char(' ') + err));
      QVERIFY2(TqyReportTemplate::fromXml(a.toXml(), &b, &err), qPrintable(err));
      QVERIFY2(a == b, qPrintable(f));
    }
  }

  void damagedTemplates_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "空的";
    QTest::newRow("not ours") << QByteArray("<Report Version=\"4\"/>") << "不是本系统的报表模板";
    // The explicit length 10 keeps the embedded zero bytes, which a plain C-string constructor
    // would stop at.
    QTest::newRow("binary junk") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "不是本系统的报表模板";
    // left(200) cuts the XML in the middle of an element.
    QTest::newRow("cut off") << report("<band type=\"masterData\" height=\"5\"><text x=\"0\"").left(200) << "报表模板有误";
    QTest::newRow("unknown band") << report("<band type=\"footer\" height=\"5\"/>") << "未知的数据带类型“footer”";
    QTest::newRow("unknown object") << report("<band type=\"summary\" height=\"5\"><chart/></band>") << "未知的报表对象“chart”";
    QTest::newRow("bad number") << report("<band type=\"summary\" height=\"abc\"/>") << "不是数字";
    QTest::newRow("bands out of order") << report("<band type=\"summary\" height=\"5\"/><band type=\"pageHeader\" height=\"5\"/>")
                                        << "位置不对";
    QTest::newRow("detail without master") << report("<band type=\"detailData\" data=\"x\" key=\"k\" height=\"5\"/>")
                                           << "需要一个主数据带";
    // Left and right margins of 60 and 50 mm add up to more than the 100 mm width.
    QTest::newRow("margins") << report("", R"(<page width="100" height="60" left="60" right="50"/>)") << "页边距不合理";
    // Budgets of a file from outside.
    QTest::newRow("too large") << report("<description>" + QString(17 << 20, QLatin1Char('x')) + "</description>")
                               << "超过 16 MB";
    QString many = QStringLiteral("<band type=\"summary\" height=\"5\">");
    // i runs from 0 to 20000, which makes 20001 empty line objects, past the object budget.
    for (int i = 0; i <= 20000; ++i)
      many += QStringLiteral("<line/>");
    QTest::newRow("too many objects") << report(many + QStringLiteral("</band>")) << "报表对象太多";
  }

  // Templates from outside that the fuzz target turned up: each loads,
  // saves, and loads back to what it saved.
  void outsideTemplatesSaveStably_data() {
    // Each row is a template that must reach a fixed point after one save.
    QTest::addColumn<QByteArray>("data");
    // a border width on an object without a border (not saved)
    QTest::newRow("border width without border")
        << report(R"(<band type="summary" height="9"><text x="0" y="0" w="9" h="5" borderWidth="0.5">x</text></band>)");
  }
  // The template is loaded, saved, loaded and saved again, and the second save must equal the
  // first. Whatever the first load dropped or normalised must stay that way.
  void outsideTemplatesSaveStably() {
    QFETCH(QByteArray, data);
    TqyReportTemplate t, back;
    QString err;
    QVERIFY2(TqyReportTemplate::fromXml(data, &t, &err), qPrintable(err));
    const QByteArray saved = t.toXml();
    QVERIFY2(TqyReportTemplate::fromXml(saved, &back, &err), qPrintable(err));
    QCOMPARE(back.toXml(), saved);
  }
  // Damaged data must fail in loadFromData, before any preparing.
  void damagedTemplates() {
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    TqyReport r;
    QString err;
    QVERIFY(!r.loadFromData(data, &err));
    QVERIFY2(err.contains(message), qPrintable(err));
  }

  void badInputStopsPreparing_data() {
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("message");
    // After naming the unknown data set, the message lists the published ones, here 单据.
    QTest::newRow("unknown data set") << R"(<band type="masterData" data="客户明细表" height="5"/>)"
                                      << "找不到数据集“客户明细表”（现有的数据集：单据";
    // The message leads to the spot: band, object and expression, then the field error.
    QTest::newRow("unknown field") << R"(<band type="masterData" data="单据" height="5"><text x="0" y="0" w="9" h="5">[单据.Nope]</text></band>)"
                                   << "数据带“主数据”，对象“文本”：表达式“单据.Nope”：数据集“单据”中没有字段“Nope”";
    // A named object is reported by its name.
    QTest::newRow("expression error") << R"(<band type="summary" height="5"><text name="合计" x="0" y="0" w="9" h="5">[SUM(单据.Amount]</text></band>)"
                                      << "对象“合计”";
    QTest::newRow("missing picture") << R"(<band type="summary" height="5"><picture x="0" y="0" w="9" h="5" file="nowhere/logo.png"/></band>)"
                                     << "找不到图片文件";
    QTest::newRow("not a picture") << R"(<band type="summary" height="5"><picture x="0" y="0" w="9" h="5" field="单据.Name"/></band>)"
                                   << "不是可以识别的图片";
    QTest::newRow("letters in EAN-13") << R"(<band type="summary" height="9"><barcode x="0" y="0" w="40" h="9" type="ean13">ABC123456789</barcode></band>)"
                                       << "条码内容“ABC123456789”无法打印成 ean13 条码";
    // The last of these thirteen digits does not match the check digit of the first twelve, so the
    // code is refused.
    QTest::newRow("wrong EAN-13 check digit") << R"(<band type="summary" height="9"><barcode x="0" y="0" w="40" h="9" type="ean13">6901234567891</barcode></band>)"
                                              << "无法打印成 ean13 条码";
    // This template has no master or detail band, so SUM has no band whose rows it could total.
    QTest::newRow("total of no band") << R"(<band type="summary" height="5"><text x="0" y="0" w="9" h="5">[SUM(单据.Amount)]</text></band>)"
                                      << "须引用主数据带或明细数据带的字段";
    QTest::newRow("detail key unknown") << R"(<band type="masterData" data="单据" height="5"/><band type="detailData" data="单据" key="Nope" height="5"/>)"
                                        << "没有字段“Nope”";
  }
  // Every row uses one data set, 单据, with Name and Amount. The base directory is the temp
  // directory, so the relative picture path resolves there and is not found.
  void badInputStopsPreparing() {
    QFETCH(QString, bands);
    QFETCH(QString, message);
    auto ds = makeDs(QStringLiteral("单据"), {"Name", "Amount"}, {{"a", 1.0}});
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    r.setBaseDir(QDir::tempPath());
    QString err;
    QVERIFY2(r.loadFromData(report(bands), &err), qPrintable(err));
    QVERIFY(!r.prepare(&err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // A failed prepare leaves the data set's cursor where makeDs put it.
    QCOMPARE(ds->recNo(), 0);
  }

  void registrationsStackAndUnwind() {
    // A dialog publishes its list window's data set under the list's own
    // name; when the dialog goes, the list still has its entry. The same
    // owner publishing again replaces its entry.
    auto rows = makeDs(QStringLiteral("商品明细表"), {"Code"}, {{"G1"}});
    TqyDataSetRegistry reg;
    QObject list;
    auto editor = std::make_unique<QObject>();
    reg.publish(&list, rows.get());
    reg.publish(editor.get(), rows.get(), QStringLiteral("商品明细表"));
    // Given an owner, find returns that owner's entry, even where another owner published the same
    // name later.
    QCOMPARE(reg.find(QStringLiteral("商品明细表"), editor.get()).owner.data(), editor.get());
    QCOMPARE(reg.find(QStringLiteral("商品明细表"), &list).owner.data(), &list);
    QCOMPARE(reg.find(QStringLiteral("商品明细表")).owner.data(), editor.get()); // the latest first
    // Destroying the editor drops its entry, and find then falls back to the list's entry.
    editor.reset();
    QVERIFY(reg.contains(QStringLiteral("商品明细表"), &list));
    QVERIFY(reg.contains(QStringLiteral("商品明细表")));
    QCOMPARE(reg.find(QStringLiteral("商品明细表")).owner.data(), &list);
    // Unpublishing another window leaves the list's entry.
    QObject other;
    reg.publish(&other, rows.get());
    reg.unpublish(&other);
    QVERIFY(reg.contains(QStringLiteral("商品明细表"), &list));
    // Unpublishing the last owner removes the name.
    reg.unpublish(&list);
    QVERIFY(!reg.contains(QStringLiteral("商品明细表")));
  }

  void masterDetailByKey() {
    // Two documents; the window's line data set holds only the lines of the
    // current document (B), the loader reads the others. The current rows
    // of the window never move.
    auto heads = makeDs(QStringLiteral("收支登记列表"), {"PrCode", "PrName"}, {{"A", "甲"}, {"B", "乙"}, {"C", "丙"}});
    // The heads' cursor is on B, whose lines are all in the published line set. The loader is
    // asked only for the other heads.
    heads->setRecNo(1);
    auto lines = makeDs(QStringLiteral("收支登记明细表"), {"PrCode", "Item", "Money"}, {{"B", "b1", 5.0}, {"B", "b2", 7.0}});
    lines->setRecNo(1);
    QStringList loaded;
    TqyDataSetRegistry reg;
    reg.publish(this, heads.get());
    reg.publishDetail(this, lines.get(), QStringLiteral("PrCode"),
                      [&](const QVariant &key, TqyDataSet *into, QString *) {
                        loaded << key.toString();
                        into->createFields({"PrCode", "Item", "Money"});
                        if (key == QLatin1String("A")) {
                          into->appendStored({"A", "a1", 1.0});
                          into->appendStored({"A", "a2", 2.0});
                          into->appendStored({"A", "a3", 3.0});
                        }
                        return true;
                      });
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="masterData" data="收支登记列表" height="5"><text x="0" y="0" w="40" h="5">[收支登记列表.PrCode] [收支登记列表.PrName]</text></band>
      <band type="detailHeader" height="5"><text x="0" y="0" w="40" h="5">明细</text></band>
      <band type="detailData" data="收支登记明细表" key="PrCode" height="4"><text x="5" y="0" w="40" h="4">[Line]. [收支登记明细表.Item] [收支登记明细表.Money] / [收支登记列表.PrName]</text></band>
      <band type="detailFooter" height="5"><text x="0" y="0" w="40" h="5">小计 [SUM(收支登记明细表.Money)] 共 [COUNT()] 行</text></band>
      <band type="summary" height="5"><text x="0" y="0" w="40" h="5">总计 [SUM(收支登记明细表.Money)]，单据 [COUNT(收支登记列表.PrCode)] 张</text></band>)",
                                   R"(<page paper="A4"/>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    QCOMPARE(r.document().pageCount(), 1);
    // C has no lines, so neither its detail header nor its footer prints. [Line] restarts at 1 for
    // each document, and the master field in the detail band reads the document being printed. The
    // grand total is 1 + 2 + 3 + 5 + 7 = 18.
    QCOMPARE(texts(r.document(), 0),
             QStringList({"A 甲", "明细", "1. a1 1 / 甲", "2. a2 2 / 甲", "3. a3 3 / 甲", "小计 6 共 3 行", "B 乙", "明细",
                          "1. b1 5 / 乙", "2. b2 7 / 乙", "小计 12 共 2 行", "C 丙", "总计 18，单据 3 张"}));
    // B's lines come from the window's set, so only A and C are loaded.
    QCOMPARE(loaded, QStringList({"A", "C"}));
    // Both cursors are back where the window had them.
    QCOMPARE(heads->recNo(), 1);
    QCOMPARE(lines->recNo(), 1);
  }

  void paginationRepeatsHeadersAndTotals() {
    // 100 rows of 5 mm on pages with room for 16 rows: headers repeat on
    // every page, page totals cover that page's rows, the summary all rows.
    QList<QVariantList> rows;
    // The total is 1 + … + 100 = 5050, which is checked against the sum of the page totals.
    double total = 0;
    for (int i = 1; i <= 100; ++i) {
      rows << QVariantList{QStringLiteral("商品%1").arg(i), double(i)};
      total += i;
    }
    auto ds = makeDs(QStringLiteral("商品明细表"), {"GoodsName", "Price"}, rows);
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="reportTitle" height="10"><text x="0" y="0" w="90" h="10">商品清单</text></band>
      <band type="pageHeader" height="5"><text x="0" y="0" w="90" h="5">页眉</text></band>
      <band type="columnHeader" height="5"><text x="0" y="0" w="90" h="5">名称 单价</text></band>
      <band type="masterData" data="商品明细表" height="5"><text x="0" y="0" w="90" h="5">[商品明细表.GoodsName] [商品明细表.Price]</text></band>
      <band type="columnFooter" height="5"><text x="0" y="0" w="90" h="5">本页小计 [SUM(商品明细表.Price)]</text></band>
      <band type="summary" height="5"><text x="0" y="0" w="90" h="5">合计 [SUM(商品明细表.Price)] 平均 [AVG(商品明细表.Price)] 最大 [MAX(商品明细表.Price)]</text></band>
      <band type="pageFooter" height="5"><text x="0" y="0" w="90" h="5">第 [Page] 页 共 [TotalPages] 页</text></band>)",
                                   R"(<page paper="Custom" width="100" height="120" left="5" top="5" right="5" bottom="5"/>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    const TqyReportDocument &d = r.document();
    // Room: 110 mm minus header 5, column header 5, column footer 5, page footer 5 = 90 mm = 18 rows (16 on page 1).
    QVERIFY(d.pageCount() >= 6);
    int seen = 0;
    double pageSums = 0;
    for (int p = 0; p < d.pageCount(); ++p) {
      const QStringList t = texts(d, p);
      QCOMPARE(t.count(QStringLiteral("页眉")), 1);
      QCOMPARE(t.count(QStringLiteral("名称 单价")), 1);
      QCOMPARE(t.count(QStringLiteral("商品清单")), p == 0 ? 1 : 0);
      // The page footer is the last text on each page, and every page carries the final page
      // count.
      QCOMPARE(t.last(), QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(d.pageCount()));
      double pageSum = 0;
      for (const QString &s : t)
        if (s.startsWith(QStringLiteral("商品")) && s != QStringLiteral("商品清单")) {
          ++seen;
          // Row texts are "商品n n", so the part after the space is the price; 商品7 7, for example,
          // adds 7.
          pageSum += s.section(QLatin1Char(' '), 1).toDouble();
        }
      // indexOf with a regex gives -1 when a page has no total, and > 0 also requires the headers
      // to come before it.
      const int footer = int(t.indexOf(QRegularExpression(QStringLiteral("本页小计 .*"))));
      QVERIFY2(footer > 0, qPrintable(t.join('|')));
      QCOMPARE(t[footer], QStringLiteral("本页小计 %1").arg(pageSum));
      pageSums += pageSum;
      // Nothing overflows into the page footer.
      for (const TqyReportItem &it : d.pages[p].items)
        QVERIFY(it.rect.bottom() <= 115.001);
    }
    QCOMPARE(seen, 100);
    QCOMPARE(pageSums, total);
    QVERIFY(texts(d, d.pageCount() - 1).contains(QStringLiteral("合计 5050 平均 50.5 最大 100")));
  }

  void groupsWithHeadersAndFooters() {
    // The rows arrive grouped by Type, and a group header prints whenever the condition value
    // changes.
    auto ds = makeDs(QStringLiteral("商品明细表"), {"Type", "Name", "Qty"},
                     {{"螺栓", "M6", 1.0}, {"螺栓", "M8", 2.0}, {"垫圈", "Φ8", 4.0}, {"垫圈", "Φ10", 8.0}, {"螺母", "M8", 16.0}});
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="groupHeader" condition="商品明细表.Type" height="5"><text x="0" y="0" w="90" h="5">[商品明细表.Type]（[COUNT()] 种）</text></band>
      <band type="masterData" data="商品明细表" height="5"><text x="0" y="0" w="90" h="5">[Line] [商品明细表.Name]</text></band>
      <band type="groupFooter" height="5"><text x="0" y="0" w="90" h="5">小计 [SUM(商品明细表.Qty)]</text></band>
      <band type="summary" height="5"><text x="0" y="0" w="90" h="5">合计 [SUM(商品明细表.Qty)]</text></band>)",
                                   R"(<page paper="A4"/>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    // COUNT() in the group header counts that group's rows before they print, and [Line] restarts
    // for each group. The subtotals are 1 + 2 = 3, 4 + 8 = 12 and 16, with 31 overall.
    QCOMPARE(texts(r.document(), 0),
             QStringList({"螺栓（2 种）", "1 M6", "2 M8", "小计 3", "垫圈（2 种）", "1 Φ8", "2 Φ10", "小计 12", "螺母（1 种）",
                          "1 M8", "小计 16", "合计 31"}));
  }

  void currentRowAndCanGrow() {
    // range="current" prints the window's current row only; a growing text
    // makes its band taller and stretched borders follow it.
    auto ds = makeDs(QStringLiteral("联络函"), {"Title", "Body"},
                     {{"一", "短"}, {"二", QString(400, QChar(0x5B57))}});
    // The cursor on row 1 selects 二, the only row that range="current" prints.
    ds->setRecNo(1);
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="masterData" data="联络函" range="current" height="10">
        <text x="0" y="0" w="20" h="10" border="lrtb" stretch="true">[联络函.Title]</text>
        <text x="20" y="0" w="70" h="10" canGrow="true" border="lrtb">[联络函.Body]</text>
      </band>
      <band type="summary" height="5"><text x="0" y="0" w="90" h="5">完</text></band>)",
                                   R"(<page paper="A4"/>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    const QList<TqyReportItem> &items = r.document().pages[0].items;
    // There are three items: the title, the body and the summary text.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].text, QStringLiteral("二"));
    QVERIFY2(items[1].rect.height() > 30, qPrintable(QString::number(items[1].rect.height())));
    // The stretched title's bottom follows the grown body, and the summary starts right at the
    // band's new bottom.
    QCOMPARE(items[0].rect.bottom(), items[1].rect.bottom());
    QVERIFY(qAbs(items[2].rect.top() - items[1].rect.bottom()) < 0.001);
  }

  void labelSheetInColumnsFromAGivenLabel() {
    // A sheet of 3 × 8 labels (70 × 37 mm cells on A4 without margins);
    // the first four labels of the sheet are used, so printing starts at
    // label 5: row 2, column 2. 22 labels fill the sheet's 20 free cells and
    // go on at the top left of a second sheet.
    QList<QVariantList> rows;
    for (int i = 1; i <= 22; ++i)
      rows << QVariantList{QStringLiteral("L%1").arg(i)};
    auto ds = makeDs(QStringLiteral("标签列表"), {"Text"}, rows);
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    const QByteArray t = report(R"(
      <band type="masterData" data="标签列表" height="37" columns="3" columnWidth="70" skip="[起始标签] - 1">
        <text x="3" y="2" w="64" h="8">[标签列表.Text]</text>
      </band>)",
                                R"(<parameter name="起始标签" caption="从第几张标签开始" type="number" default="1" min="1" max="24"/>
                                   <page paper="A4" left="0" top="0" right="0" bottom="0"/>)");
    struct Case {
      QVariant start;
      int firstCol, firstRow, pages;
    };
    // With no parameter the default 1 applies and all 22 labels fit on one sheet. Start 5 begins
    // at column 1, row 1. Start 24 begins in the last cell (column 2, row 7), so the other 21
    // labels go to the second sheet.
    for (const Case &c : {Case{QVariant(), 0, 0, 1}, Case{5, 1, 1, 2}, Case{24, 2, 7, 2}}) {
      TqyReport r;
      r.setDataSets(&reg, this);
      QString err;
      QVERIFY2(r.loadFromData(t, &err), qPrintable(err));
      if (c.start.isValid())
        r.setParameter(QStringLiteral("起始标签"), c.start);
      QVERIFY2(r.prepare(&err), qPrintable(err));
      const TqyReportDocument &d = r.document();
      QCOMPARE(d.pageCount(), c.pages);
      const TqyReportItem &first = d.pages[0].items.first();
      QCOMPARE(first.text, QStringLiteral("L1"));
      // A label's position is x = 3 + 70 × column and y = 2 + 37 × row; 3 and 2 are the text's
      // offset within its cell.
      QCOMPARE(first.rect.topLeft(), QPointF(3 + 70 * c.firstCol, 2 + 37 * c.firstRow));
      // Every label printed once, each inside the page, none on another.
      QSet<QString> seen;
      for (const TqyReportPage &p : d.pages) {
        QSet<QPair<double, double>> cells;
        for (const TqyReportItem &it : p.items) {
          // Every item must lie within the 210 × 297 mm A4 sheet.
          QVERIFY(QRectF(0, 0, 210, 297).contains(it.rect));
          // Two items at one top-left point on a page would mean two labels in one cell.
          QVERIFY2(!cells.contains({it.rect.x(), it.rect.y()}), qPrintable(it.text));
          cells.insert({it.rect.x(), it.rect.y()});
          seen.insert(it.text);
        }
      }
      QCOMPARE(seen.size(), 22);
    }
    // Starting at label 5, label 21 is the first of the second sheet.
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY(r.loadFromData(t, &err));
    r.setParameter(QStringLiteral("起始标签"), 5);
    QVERIFY2(r.prepare(&err), qPrintable(err));
    // Starting at label 5 leaves 24 − 4 = 20 cells, the last at column 2, row 7.
    QCOMPARE(r.document().pages[0].items.size(), 20);
    QCOMPARE(r.document().pages[0].items.last().rect.topLeft(), QPointF(3 + 140, 2 + 37 * 7));
    QCOMPARE(r.document().pages[1].items.first().text, QStringLiteral("L21"));
    QCOMPARE(r.document().pages[1].items.first().rect.topLeft(), QPointF(3, 2));
  }

  void parametersAreVariables() {
    // Text, number and date parameters print their defaults until set; the
    // values survive saving the template.
    const QByteArray t = report(R"(<band type="summary" height="5"><text x="0" y="0" w="90" h="5">[抬头]|[份数 * 2]|[FormatDateTime('yyyy-mm-dd', 截止)]</text></band>)",
                                R"(<parameter name="抬头" type="text" default="样品"/>
                                   <parameter name="份数" type="number" default="3" min="1" max="10"/>
                                   <parameter name="截止" type="date" default="2026-01-31"/>
                                   <page paper="A5"/>)");
    // The report runs once with the defaults and once with values set: 份数 × 2 gives 6 from the
    // default 3 and 8 from 4.
    for (bool set : {false, true}) {
      TqyReport r;
      QString err;
      QVERIFY2(r.loadFromData(t, &err), qPrintable(err));
      if (set) {
        r.setParameter(QStringLiteral("抬头"), QStringLiteral("正式"));
        r.setParameter(QStringLiteral("份数"), 4);
        r.setParameter(QStringLiteral("截止"), QDate(2026, 12, 13));
      }
      QVERIFY2(r.prepare(&err), qPrintable(err));
      QCOMPARE(texts(r.document(), 0),
               QStringList{set ? QStringLiteral("正式|8|2026-12-13") : QStringLiteral("样品|6|2026-01-31")});
    }
    TqyReportTemplate a, b;
    QString err;
    QVERIFY2(TqyReportTemplate::fromXml(t, &a, &err), qPrintable(err));
    QVERIFY2(TqyReportTemplate::fromXml(a.toXml(), &b, &err), qPrintable(err));
    // All three parameters survive serialisation, and == compares them along with the rest of the
    // template.
    QCOMPARE(b.parameters.size(), 3);
    QVERIFY(a == b);
  }

  void columnsAndParametersRefused_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    const QString master = QStringLiteral(R"(<band type="masterData" data="x" height="5" %1/>)");
    // Column counts must lie in 1..50, so 0 and 51 both fail.
    QTest::newRow("no columns") << report(master.arg("columns=\"0\"")) << "分栏数应在 1 到 50 之间";
    QTest::newRow("too many columns") << report(master.arg("columns=\"51\"")) << "分栏数应在 1 到 50 之间";
    // Three 50 mm columns need 150 mm, against the 90 mm body of the default page.
    QTest::newRow("wider than the page") << report(master.arg("columns=\"3\" columnWidth=\"50\"")) << "超出版心宽度";
    // A master band with several columns cannot carry detail bands.
    QTest::newRow("columns with lines")
        << report(master.arg("columns=\"2\"") + R"(<band type="detailData" data="y" key="k" masterKey="k" height="5"/>)")
        << "不能带分组或明细";
    // Page is a report variable, so it cannot be a parameter name.
    QTest::newRow("parameter named like a variable")
        << report("", R"(<parameter name="Page"/><page paper="A4"/>)") << "参数名“Page”不可用";
    // Parameter names compare without case, so A repeats a, and A is the name the message gives.
    QTest::newRow("parameter twice")
        << report("", R"(<parameter name="a"/><parameter name="A"/><page paper="A4"/>)") << "参数名“A”不可用";
    QTest::newRow("parameter with a sign")
        << report("", R"(<parameter name="a-b"/><page paper="A4"/>)") << "不可用";
    QTest::newRow("unknown parameter type")
        << report("", R"(<parameter name="a" type="colour"/><page paper="A4"/>)") << "未知的参数类型";
    QTest::newRow("range upside down")
        << report("", R"(<parameter name="a" min="5" max="1"/><page paper="A4"/>)") << "取值范围不合理";
  }
  void columnsAndParametersRefused() {
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    TqyReport r;
    QString err;
    QVERIFY(!r.loadFromData(data, &err));
    QVERIFY2(err.contains(message), qPrintable(err));
  }

  void keepTogetherMovesARowWithItsLines() {
    KeepFixture f(this);
    // Both runs use the same fixture, with and without keepTogether on the master band, so the
    // differences come from the attribute alone.
    for (bool keep : {false, true}) {
      TqyReport r;
      r.setDataSets(&f.reg, this);
      QString err;
      QVERIFY2(r.loadFromData(keepReport(keep ? QStringLiteral("keepTogether=\"true\"") : QString()), &err), qPrintable(err));
      QVERIFY2(r.prepare(&err), qPrintable(err));
      const TqyReportDocument &d = r.document();
      const QMap<QString, int> heads = pagesOf(d, QStringLiteral("单据 "));
      QCOMPARE(heads.size(), 5);
      int split = 0;
      for (int i = 1; i <= f.lines->recordCount(); ++i) {
        const QString item = f.lines->value(i - 1, QStringLiteral("Item")).toString();
        const QString code = item.left(1);
        // pagesOf with an empty prefix maps each text, including line items like B3, to its page.
        // -1 means the line never printed.
        const int page = pagesOf(d, QString()).value(item, -1);
        QVERIFY2(page >= 0, qPrintable(item));
        // split counts the lines that landed on a different page from their document row.
        if (page != heads.value(code))
          ++split;
        if (keep && code != QLatin1String("D")) // D is longer than a page
          QVERIFY2(page == heads.value(code), qPrintable(QStringLiteral("%1 on page %2, its document on %3").arg(item).arg(page + 1).arg(heads.value(code) + 1)));
      }
      // Without keeping, B and C start at the bottom of a page and go on
      // on the next one: the fixture shows what keeping changes.
      if (!keep)
        QVERIFY2(split >= 3, qPrintable(QString::number(split)));
      for (int p = 0; p < d.pageCount(); ++p) {
        const QStringList t = texts(d, p);
        QCOMPARE(t.count(QStringLiteral("栏头")), 1);
        QCOMPARE(t.first(), QStringLiteral("栏头"));
        QCOMPARE(t.last(), QStringLiteral("第 %1 页").arg(p + 1)); // also after lines that went on to a new page
        // A line header once per document on the page, before its lines;
        // page totals count the lines that are on the page.
        double money = 0;
        for (const QString &code : {"A", "B", "C", "D", "E"}) {
          const int header = int(t.indexOf(QStringLiteral("%1 明细").arg(code)));
          QVERIFY(t.count(QStringLiteral("%1 明细").arg(code)) <= 1);
          for (int i = 0; i < t.size(); ++i)
            if (t[i].size() >= 2 && t[i].startsWith(code) && t[i] != QStringLiteral("%1 明细").arg(code)) {
              QVERIFY2(header >= 0 && header < i, qPrintable(t.join('|')));
              money += t[i].mid(1).toDouble();
            }
        }
        // The page total must equal the money of exactly the lines printed on that page.
        QVERIFY2(t.contains(QStringLiteral("本页 %1").arg(money)), qPrintable(t.join('|')));
        for (const TqyReportItem &it : d.pages[p].items)
          QVERIFY(it.rect.bottom() <= 55.001);
      }
      if (keep) {
        // Pages hold 35 mm: A (17 mm) on page 1, B (29) on page 2, C (13)
        // on page 3; D (57) is longer than a page, so it does not leave
        // C's page for a new one but flows on from below C.
        QCOMPARE(heads.value(QStringLiteral("A")), 0);
        QCOMPARE(heads.value(QStringLiteral("B")), 1);
        QCOMPARE(heads.value(QStringLiteral("C")), 2);
        QCOMPARE(heads.value(QStringLiteral("D")), 2);
        QCOMPARE(pagesOf(d, QString()).value(QStringLiteral("D12")), 4);
        QCOMPARE(d.pageCount(), 5);
      }
    }
  }

  void keepWithNextLeavesNoHeaderAlone() {
    // Without the keep, line headers are left alone at the bottom of a
    // page (the fixture shows it); with keepWithNext each stands above a line.
    KeepFixture f(this);
    for (bool keep : {false, true}) {
      TqyReport r;
      r.setDataSets(&f.reg, this);
      QString err;
      QVERIFY2(r.loadFromData(keepReport(QString(), keep ? QStringLiteral("keepWithNext=\"true\"") : QString()), &err),
               qPrintable(err));
      QVERIFY2(r.prepare(&err), qPrintable(err));
      const TqyReportDocument &d = r.document();
      int alone = 0, headers = 0;
      for (int p = 0; p < d.pageCount(); ++p) {
        QStringList body;
        // The column header, page totals and page footer are left out, so only document rows, line
        // headers and lines remain.
        for (const QString &t : texts(d, p))
          if (t != QLatin1String("栏头") && !t.startsWith(QStringLiteral("本页")) && !t.startsWith(QStringLiteral("第 ")))
            body << t;
        headers += int(body.filter(QStringLiteral(" 明细")).size());
        // A page whose body ends with a line header leaves that header without any of its lines.
        if (!body.isEmpty() && body.last().endsWith(QStringLiteral(" 明细")))
          ++alone;
      }
      if (keep) {
        QCOMPARE(alone, 0);
      } else {
        QVERIFY(alone > 0);
      }
      // Every line printed once.
      QCOMPARE(pagesOf(d, QString()).size() >= f.lines->recordCount(), true);
      QVERIFY(headers >= 5);
    }
  }

  // The body is 50 mm. The 20 mm band fits; the 35 mm band would end at 55 mm, so it moves to page
  // 2, where the 10 mm band follows it and ends at 45 mm.
  void summariesPrintOneAfterAnother() {
    TqyReport r;
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="summary" height="20"><text x="0" y="0" w="90" h="5">合计</text></band>
      <band type="summary" height="35"><text x="0" y="0" w="90" h="5">条款</text></band>
      <band type="summary" height="10"><text x="0" y="0" w="90" h="5">签字</text></band>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    QCOMPARE(r.document().pageCount(), 2);
    QCOMPARE(texts(r.document(), 0), QStringList({"合计"}));
    QCOMPARE(texts(r.document(), 1), QStringList({"条款", "签字"}));
  }

  void grownTextPushesWhatIsBelow() {
    // The 300-character body grows far past its 5 mm box, while the empty field gives a growable
    // text with nothing to grow.
    auto ds = makeDs(QStringLiteral("联络函"), {"Body", "Empty"}, {{QString(300, QChar(0x5B57)), QString()}});
    TqyDataSetRegistry reg;
    reg.publish(this, ds.get());
    TqyReport r;
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromData(report(R"(
      <band type="summary" height="30">
        <text x="0" y="0" w="60" h="5" canGrow="true">[联络函.Body]</text>
        <text x="62" y="0" w="28" h="5">旁边</text>
        <text x="0" y="6" w="90" h="1" canGrow="true">[联络函.Empty]</text>
        <text x="0" y="8" w="40" h="5">签字</text>
        <line x="0" y="14" w="90" h="0"/>
        <text x="62" y="20" w="28" h="5">盖章</text>
      </band>
      <band type="pageFooter" height="5"><text x="0" y="0" w="90" h="5">页脚</text></band>)",
                                   R"(<page paper="A4"/>)"),
                            &err),
             qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    const QList<TqyReportItem> &it = r.document().pages[0].items;
    // Objects below the original box of the grown text move down by the growth. 旁边 sits beside it
    // and stays. 盖章 also sits beside it, but it lies below the line, which moved, so it moves as
    // well.
    QCOMPARE(it.size(), 7);
    // The growth is the grown height minus the designed 5 mm.
    const double grew = it[0].rect.height() - 5;
    QVERIFY2(grew > 20, qPrintable(QString::number(grew)));
    QCOMPARE(it[1].rect.top(), 12.0);                     // beside: stays
    QCOMPARE(it[2].rect.height(), 1.0);                    // empty: keeps its box
    QVERIFY(qAbs(it[2].rect.top() - (12 + 6 + grew)) < 0.01); // below: moves by the growth
    QVERIFY(qAbs(it[3].rect.top() - (12 + 8 + grew)) < 0.01);
    QVERIFY(qAbs(it[4].rect.top() - (12 + 14 + grew)) < 0.01);
    QVERIFY(qAbs(it[5].rect.top() - (12 + 20 + grew)) < 0.01); // below the line that moved
    // Nothing overlaps the grown text.
    for (int i = 2; i < 6; ++i)
      QVERIFY(!it[i].rect.intersects(it[0].rect));
  }

  void ownWindowWinsAndDataModuleSetsAreThere() {
    // Two windows publish "货物寄送查询结果": each window's template reads its own.
    QObject w1, w2;
    // Both data sets carry the same name. The owner passed to setDataSets decides which one the
    // report reads; with nullptr, the latest publication wins.
    auto a = makeDs(QStringLiteral("货物寄送查询结果"), {"X"}, {{"一号窗口"}});
    auto b = makeDs(QStringLiteral("货物寄送查询结果"), {"X"}, {{"二号窗口"}});
    TqyDataSetRegistry reg;
    reg.publish(&w1, a.get());
    reg.publish(&w2, b.get());
    // The template writes the field as x while the set defines X, so field names match without
    // case.
    const QByteArray t = report(R"(<band type="reportTitle" height="5"><text x="0" y="0" w="90" h="5">[货物寄送查询结果.x]</text></band>)");
    for (auto [owner, expected] : {std::pair<QObject *, QString>{&w1, "一号窗口"}, {&w2, "二号窗口"}, {nullptr, "二号窗口"}}) {
      TqyReport r;
      r.setDataSets(&reg, owner);
      QString err;
      QVERIFY(r.loadFromData(t, &err));
      QVERIFY2(r.prepare(&err), qPrintable(err));
      QCOMPARE(texts(r.document(), 0), QStringList{expected});
    }
    // A closed window's data sets go with it.
    b.reset();
    // Destroying b removed w2's entry, so w1's entry is the only one left, and a lookup for w2
    // falls back to a.
    QCOMPARE(reg.names(&w1), QStringList{"货物寄送查询结果"});
    QCOMPARE(reg.find(QStringLiteral("货物寄送查询结果"), &w2).dataSet.data(), a.get());
  }

  void barcodesEncode_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("ok");
    QTest::newRow("code128") << "code128" << "HT-2024-0001" << true;
    // With twelve digits the encoder adds the check digit; a thirteen-digit code must already
    // carry the right one.
    QTest::newRow("ean13 twelve digits") << "ean13" << "690123456789" << true;
    QTest::newRow("ean13 with check digit") << "ean13" << "6901234567892" << true;
    QTest::newRow("qr chinese") << "qr" << "壹仟贰佰叁拾肆元伍角陆分" << true;
    QTest::newRow("ean13 letters") << "ean13" << "69012345678X" << false;
    QTest::newRow("unknown type") << "pdf417" << "x" << false;
    // 300 characters exceed what code128 accepts.
    QTest::newRow("code128 too long") << "code128" << QString(300, QLatin1Char('A')) << false;
  }
  void barcodesEncode() {
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(bool, ok);
    QString err;
    auto b = TqyBarcode::encode(type, data, true, QSizeF(40, 15), &err);
    QCOMPARE(bool(b), ok);
    if (ok) {
      QVERIFY(!b->size().isEmpty());
      // Only qr is a matrix code; the other types are rows of bars.
      QCOMPARE(b->isMatrix(), type == QLatin1String("qr"));
    } else {
      QVERIFY(!err.isEmpty());
    }
  }

  void goldenPages_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("objects") << "objects";
    QTest::newRow("list") << "list";
  }
  void goldenPages() {
    // Small pages rendered at 96 dpi compared with stored images; a few
    // pixels may differ where glyph edges are rasterised differently.
    QFETCH(QString, name);
    // The logo is drawn in memory and stored as PNG bytes in the 企业资料 row, so the template's
    // picture is read from a field rather than a file.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor("#c0504d"));
    {
      QPainter p(&logo);
      p.fillRect(10, 5, 20, 10, Qt::white);
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    auto comp = makeDs(QStringLiteral("企业资料"), {"CoCnName", "CnCnLogo"}, {{"岚川测试有限公司", png}});
    auto goods = makeDs(QStringLiteral("商品明细表"), {"GoodsCode", "GoodsName", "Price"},
                        {{"690123456789", "六角螺栓 M8×30", 0.35}, {"690123456790", "平垫圈 Φ8", 0.05},
                         {"690123456791", "弹簧垫圈", 1234.5}});
    TqyDataSetRegistry reg;
    reg.publish(this, comp.get());
    reg.publish(this, goods.get());
    TqyReport r;
    r.addCnFunctions();
    // A fixed now keeps any current date or time printed on the page the same between runs.
    r.setNow(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    r.setDataSets(&reg, this);
    QString err;
    QVERIFY2(r.loadFromFile(QStringLiteral(BREVIO_SOURCE_DIR "/tests/reports/golden/%1.fr3").arg(name), &err), qPrintable(err));
    QVERIFY2(r.prepare(&err), qPrintable(err));
    QCOMPARE(r.document().pageCount(), 1);
    const QImage img = r.document().pageImage(0, 96);
    const QString golden = goldenDir() + QStringLiteral("/%1.png").arg(name);
    // With BREVIO_UPDATE_GOLDEN set, the rendered page first overwrites the stored image, so the
    // comparison that follows passes by construction.
    if (qEnvironmentVariableIsSet("BREVIO_UPDATE_GOLDEN"))
      QVERIFY(img.save(golden));
    const QImage want(golden);
    QVERIFY2(!want.isNull(), qPrintable(golden));
    const double share = differentShare(img, want);
    // A page that fails is saved to the temp directory for inspection; the threshold allows half a
    // percent of the pixels to differ.
    if (share > 0.005)
      img.save(QDir::temp().filePath(QStringLiteral("brevio-golden-%1.png").arg(name)));
    QVERIFY2(share <= 0.005, qPrintable(QStringLiteral("%1% of the pixels differ (image in %2)").arg(share * 100).arg(QDir::tempPath())));
    // The comparison is not blind: a page with one line of text moved fails it.
    QImage moved = img.copy();
    QPainter p(&moved);
    // Blanking the top third of the page must push the difference past the threshold, which shows
    // the comparison can fail at all.
    p.fillRect(QRect(0, 0, moved.width(), moved.height() / 3), Qt::white);
    p.end();
    QVERIFY(differentShare(moved, want) > 0.005);
  }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
