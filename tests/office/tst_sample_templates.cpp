// The print menu of the sample windows (menu 20) as the template database
// ships it, printed from the real windows: the request form prints the
// window's current request, its filled parameters only and both
// descriptions however long they are; the list prints every request the
// window lists with totals and page numbers, from the module window and from
// the search. The PDF text layer is read back with pdftotext, and no printed
// text may be cut off by its box or overlap another.
#include "TfrmSample.h"
#include "TqyDataSet.h"
#include "TqyOperatorFixture.h"
#include "TqyPrintCheck.h"
#include "qyMasterWindows.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"

#include <QDateEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// One request as initTestCase inserts it. An empty string in texts is stored as null, and an
// invalid QVariant in numbers is stored as null.
struct Sample {
  QString code, maker;
  QDate date;
  QString type, comp, goodsCode, goods, sizeText, model, units;
  QVariant amount, price, money;
  QDate required;
  QStringList texts;   // SpText01 .. SpText09 (empty: not filled)
  QVariantList numbers; // SpNumber01 .. SpNumber03
  QString directions, demand;
};

// A paragraph of about `chars` characters that says where it is.
QString paragraph(const QString &tag, int chars) {
  // Appends numbered sentences until the length reaches chars, so the result holds at least chars
  // characters and ends on a whole sentence; with 50-character sentences, asking for 1500 gives 30
  // sentences.
  QString s;
  for (int i = 1; s.size() < chars; ++i)
    s += QStringLiteral("%1第%2句：样品须按客户图纸加工，表面处理与包装另见附件，交付前请品质部确认尺寸与外观。").arg(tag).arg(i);
  return s;
}

// Built once, on first use. The first two requests share the maker of the logged-in operator 0301
// and the third has another maker, so the module window lists two of them. The first fills text
// slots 1, 2 and 5 and number 1; the second has no parameters and two long descriptions; the third
// fills text 7 and number 3 and has empty descriptions.
const QList<Sample> &samples() {
  static const QList<Sample> s{
      {"YP-20240506-0001", "张伟", QDate(2024, 5, 6), "客户索样", "北京华信电子科技股份有限公司", "G-6205",
       "深沟球轴承（密封型）", "25×52×15", "6205-2RS", "套", 20, 12.5, 250, QDate(2024, 5, 20),
       {"材质：GCr15", "精度：P5", "", "", "包装：单独吸塑", "", "", "", ""}, {0.002, QVariant(), QVariant()},
       "客户用于新款电机试装，请按标准件制作。", "需附出厂检验报告一份；样品寄送至客户研发部周工。"},
      {"YP-20240508-0002", "张伟", QDate(2024, 5, 8), "新品打样", "广州市白云五金机电有限公司", "", "非标联轴器",
       "", "", "件", 3, QVariant(), QVariant(), QDate(2024, 6, 1), {"", "", "", "", "", "", "", "", ""},
       {QVariant(), QVariant(), QVariant()}, paragraph(QStringLiteral("说明"), 1500),
       paragraph(QStringLiteral("需求"), 1500)},
      {"YP-20240509-0003", "刘洋", QDate(2024, 5, 9), "客户索样", "成都蜀韵自动化设备有限公司", "G-7001",
       "伺服电机", "400W", "SM-40", "台", 1, 860, 860, QDate(2024, 5, 30), {"", "", "", "", "", "", "颜色：黑", "", ""},
       {QVariant(), QVariant(), 3}, "", ""},
  };
  return s;
}

// Written into DicComp and expected on the printed letterhead and on continued list pages.
const char *kCompany = "上海岚川精密机械有限公司";

} // namespace

class TestSampleTemplates : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // Holds the rendered files and is removed with the test object.
  QTemporaryDir out;

  // Renders item mniID of print menu 20 (1 is the form, 2 the list) from the given window into
  // out, and hands back the text read from the PDF through text.
  std::unique_ptr<TqyReport> render(int mniID, QObject *window, const QString &shot, QString *text) {
    return qyRenderMenuItem(20, mniID, window, out.path(), shot, text);
  }

private Q_SLOTS:
  // One database serves every test here, so a test that changes shared rows must restore them
  // before its checks can return early.
  void initTestCase() {
    registerMasterWindows(); // the search's partner chooser
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (poppler-utils); run tools/install-deps");
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    // The B05 grant lets the search see every maker's requests.
    addOperator("0301", "张伟", "销售部", {"O01Y02A1B05"});
    loginAs("0301", "张伟", "销售部");
    TqyQuery q;
    QVERIFY2(q.exec(QStringLiteral("update DicComp set CoCnName=?, CoCnAddress=?, CoZip=?, CoTel=?, CoFax=?, CoEmail=?"),
                    {QString::fromUtf8(kCompany), "上海市浦东新区张江高科技园区碧波路 690 号 3 号楼 5 层", "201203",
                     "021-5888 6666", "021-5888 6667", "sales@lanchuan.example.cn"}),
             qPrintable(q.lastError()));
    QVERIFY(frmDM->reloadCompany());
    for (const Sample &s : samples()) {
      // Values in column order: 14 from the sample, five fixed people and departments, the two
      // descriptions, then nine texts and three numbers, 33 in all to match the 33 ? marks.
      QVariantList v{s.code,   s.date,   s.maker, s.type,   s.comp,     s.goodsCode, s.goods,
                     s.sizeText,   s.model,  s.units, s.amount, s.price,    s.money,     s.required,
                     "销售部", "王晓燕", "生产部", "李强",   "赵敏",     s.directions, s.demand};
      // Empty texts become null, so the form can leave out parameter rows that hold nothing.
      for (const QString &t : s.texts)
        v << (t.isEmpty() ? QVariant() : QVariant(t));
      v << s.numbers;
      QVERIFY2(q.exec(QStringLiteral("insert into TSample (SpCode, SpDate, SpMaker, SpType, SpComp, SpGoodsCode, "
                                     "SpGoodsName, SpGoodsSpec, SpGoodsModel, SpGoodsUnits, SpAmount, SpPrice, SpMoney, "
                                     "SpRequiredDate, SpApplicantDept, SpApplicant, SpProductionDept, SpProducer, "
                                     "FollowUpMan, SpDirections, SpDemand, SpText01, SpText02, SpText03, SpText04, "
                                     "SpText05, SpText06, SpText07, SpText08, SpText09, SpNumber01, SpNumber02, "
                                     "SpNumber03) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      v),
               qPrintable(q.lastError()));
    }
    // Only the first request is audited; the form test expects its auditor and audit date.
    QVERIFY(ExecSql("update TSample set SpAuditor='李娜', SpAuditDate=?, SpCreationDate=? where SpCode=?",
                    {QDate(2024, 5, 7), QDate(2024, 5, 15), samples()[0].code}));
  }

  void cleanupTestCase() {
    dlg.reset();
    db.reset();
  }

  void printMenuOfTheSampleWindows() {
    QMenu menu;
    QString err;
    // fillMenu builds the menu from the template database and puts the reason for any failure in
    // err.
    QVERIFY2(TMPonChick::fillMenu(&menu, 20, &err), qPrintable(err));
    QStringList captions;
    for (QAction *a : menu.actions())
      captions << a->text();
    QCOMPARE(captions, (QStringList{"样品需求单 &A", "样品需求清单 &B"}));
    for (int i = 1; i <= 2; ++i) {
      TMPonChick::Item item;
      QVERIFY2(TMPonChick::readItem(20, i, &item, &err), qPrintable(err));
      // Neither item is secret, and each file is a brevio-report template.
      QVERIFY(!item.secret);
      QVERIFY2(item.file.contains("format=\"brevio-report\""), qPrintable(item.fileName));
    }
  }

  // The form of the request the window stands on: one page; the parameter
  // rows that hold something, no other; the amount in capitals.
  void formPrintsTheCurrentRequest() {
    TfrmSample w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.cds()->recordCount(), 2); // the operator's own
    const Sample &s = samples()[0];
    QVERIFY(w.cds()->locate(QStringLiteral("SpCode"), s.code));
    // Rendering must not move the window's cursor, so recNo is compared before and after.
    const int before = w.cds()->recNo();
    QString text;
    auto r = render(1, &w, QStringLiteral("sample-form"), &text);
    QVERIFY(r);
    QCOMPARE(w.cds()->recNo(), before);
    const TqyReportDocument &doc = r->document();
    QCOMPARE(doc.pageCount(), 1);
    // One portrait page in millimetres, 210 × 297.
    QCOMPARE(doc.pages[0].size, QSizeF(210, 297));
    // checkLayout fails through QVERIFY inside a helper, so currentTestFailed is needed to stop
    // the test here.
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    // Both sides go through squeezed, so the fax stored as 021-5888 6667 is looked for as
    // 021-58886667.
    const QString got = squeezed(text);
    // ¥250.00 is the money, 12.50 the price and 贰佰伍拾元整 the money in capitals; 0.002 is SpNumber01.
    const QStringList want{kCompany, "201203", "021-58886667", "样品需求单", s.code, "2024年5月6日", s.comp, s.type,
                           "2024年5月20日", "2024年5月15日", s.goodsCode, s.goods, s.sizeText, s.model, s.units,
                           "¥250.00", "12.50", "贰佰伍拾元整", "材质：GCr15", "精度：P5", "包装：单独吸塑", "0.002",
                           s.directions, s.demand, "部门：销售部", "人员：王晓燕", "部门：生产部", "人员：李强",
                           "人员：赵敏", "审核人：李娜", "日期：2024-05-07", "制单人：张伟", "第 1 页 / 共 1 页"};
    for (const QString &x : want)
      QVERIFY2(got.contains(squeezed(x)), qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(x, text)));
    // pageTexts gives whole item texts, so contains() here needs an exact caption.
    const QStringList items = pageTexts(doc, 0);
    for (const char *shown : {"自定义参数", "文本参数1", "文本参数6", "数值参数3"})
      QVERIFY2(items.contains(QString::fromUtf8(shown)), shown);
    for (const char *hidden : {"文本参数7", "文本参数9"}) // an empty row of parameters
      QVERIFY2(!items.contains(QString::fromUtf8(hidden)), hidden);
    // None of the other requests' codes, partners or goods may reach this form.
    for (const Sample &o : {samples()[1], samples()[2]})
      for (const QString &x : {o.code, o.comp, o.goods})
        QVERIFY2(!got.contains(squeezed(x)), qPrintable(QStringLiteral("another request's “%1” printed").arg(x)));
  }

  // Descriptions of about a page each: they go on over further pages,
  // each page numbered and marked as continued; without parameters and
  // amount, neither the parameter title nor a capital amount is printed.
  void longDescriptionsGoOnOverPages() {
    TfrmSample w;
    QVERIFY(w.FormShow());
    const Sample &s = samples()[1];
    QVERIFY(w.cds()->locate(QStringLiteral("SpCode"), s.code));
    // A company without fax and mail: the letterhead leaves their captions out.
    QVERIFY(ExecSql("update DicComp set CoFax=null, CoEmail=''"));
    QVERIFY(frmDM->reloadCompany());
    QString text;
    auto r = render(1, &w, QStringLiteral("sample-form-long"), &text);
    // Restored straight after rendering, before any check can return, because the following tests
    // use the same company row.
    QVERIFY(ExecSql("update DicComp set CoFax='021-5888 6667', CoEmail='sales@lanchuan.example.cn'"));
    QVERIFY(frmDM->reloadCompany());
    QVERIFY(r);
    // With fax and mail empty, their captions must be absent from the letterhead.
    QVERIFY2(!text.contains(QStringLiteral("传真")) && !text.contains(QStringLiteral("电邮")), qPrintable(text.left(300)));
    QVERIFY(squeezed(text).contains(QStringLiteral("电话：021-58886666")));
    const TqyReportDocument &doc = r->document();
    const int n = doc.pageCount();
    QVERIFY2(n >= 2, qPrintable(QString::number(n)));
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    // Each description printed whole and in order, in one part or in parts
    // that go on from page to page.
    for (const QString &want : {s.directions, s.demand}) {
      const QString all = squeezed(want);
      QString parts;
      for (int p = 0; p < n; ++p)
        for (const QString &t : pageTexts(doc, p)) {
          const QString part = squeezed(t);
          // Pieces of eight characters or fewer are skipped, so short captions that happen to
          // appear inside the paragraph are not counted; joined in page order, the pieces must
          // rebuild the whole text.
          if (part.size() > 8 && all.contains(part))
            parts += part;
        }
      QCOMPARE(parts, all);
    }
    for (int p = 0; p < n; ++p) {
      const QStringList t = pageTexts(doc, p);
      QVERIFY(t.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(n)));
      // The continued title appears only from the second page on, and the signature line only on
      // the last page.
      QCOMPARE(t.contains(QStringLiteral("样品需求单 %1（续）").arg(s.code)), p > 0);
      QCOMPARE(t.contains(QStringLiteral("签字：")), p == n - 1);
    }
    QVERIFY(!pageTexts(doc, 0).contains(QStringLiteral("自定义参数")));
    const QString got = squeezed(text);
    // With no amount there must be neither capitals nor a spelled-out zero.
    QVERIFY(!got.contains(QStringLiteral("元整")) && !got.contains(QStringLiteral("零元")));
    // Nothing runs into the bottom margin or the page footer.
    for (int p = 0; p < n; ++p)
      for (const TqyReportItem &it : doc.pages[p].items)
        if (it.kind == TqyReportItem::Text && !it.text.contains(QStringLiteral("页 / 共")) &&
            !it.text.contains(QStringLiteral("·")))
          QVERIFY2(it.rect.bottom() <= 297 - 15 - 8 + 0.01,
                   qPrintable(QStringLiteral("page %1: “%2” reaches %3 mm").arg(p + 1).arg(it.text.left(20)).arg(it.rect.bottom())));
  }

  // The list: every request the window lists, the totals of the amounts
  // needed and of the money, page numbers; from the module window (the
  // operator's own) and from the search (every maker, with B05).
  void listPrintsEveryRowWithTotals_data() {
    QTest::addColumn<bool>("search");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("totals");
    // Module window: amounts 20 + 3 = 23, and money 250 with the second request's money null.
    // Search: amounts 20 + 3 + 1 = 24, and money 250 + 860 = 1,110.00.
    QTest::newRow("module window") << false << QStringList{samples()[0].code, samples()[1].code}
                                   << QStringList{"合计：共 2 笔", "23", "250.00"};
    QTest::newRow("search") << true << QStringList{samples()[0].code, samples()[1].code, samples()[2].code}
                            << QStringList{"合计：共 3 笔", "24", "1,110.00"};
  }
  void listPrintsEveryRowWithTotals() {
    QFETCH(bool, search);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, totals);
    // Owns whichever window the row builds, so it is deleted when the test ends.
    std::unique_ptr<QWidget> window;
    if (search) {
      auto *s = new TfrmSeachSample;
      window.reset(s);
      s->FormShow();
      // The start date is moved back to cover all three requests.
      s->dateFrom()->setDate(QDate(2024, 5, 1));
      QVERIFY(s->btnQueryClick());
      QCOMPARE(s->result()->recordCount(), codes.size());
    } else {
      auto *m = new TfrmSample;
      window.reset(m);
      QVERIFY(m->FormShow());
    }
    QString text;
    auto r = render(2, window.get(), search ? QStringLiteral("sample-search-list") : QStringLiteral("sample-list"), &text);
    QVERIFY(r);
    const TqyReportDocument &doc = r->document();
    QCOMPARE(doc.pageCount(), 1);
    // The list is printed landscape, 297 × 210 mm.
    QCOMPARE(doc.pages[0].size, QSizeF(297, 210));
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    const QStringList items = pageTexts(doc, 0);
    for (const QString &t : totals)
      QVERIFY2(items.contains(t), qPrintable(t + " not in " + items.join('|')));
    const QString got = squeezed(text);
    // Each request's code must print exactly when the row expects it.
    for (const Sample &s : samples())
      QCOMPARE(got.contains(squeezed(s.code)), codes.contains(s.code));
    for (const QString &x : {QStringLiteral("样品需求清单"), QString::fromUtf8(kCompany), QStringLiteral("第 1 页 / 共 1 页"),
                             QStringLiteral("25×52×15 6205-2RS"), QStringLiteral("打印日期：2024年5月10日")})
      QVERIFY2(got.contains(squeezed(x)), qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(x, text)));
  }

  void longListRepeatsHeadersOnEveryPage() {
    // Sixty requests with a four-digit counter, so i = 0 gives the suffix 0001; each has money 10,
    // for a total of 600.00.
    for (int i = 0; i < 60; ++i)
      QVERIFY(ExecSql("insert into TSample (SpCode, SpDate, SpMaker, SpType, SpComp, SpGoodsName, SpAmount, SpMoney) "
                      "values (?, ?, '张伟', '客户索样', '北京华信电子科技股份有限公司', '轴承', 1, 10)",
                      {QStringLiteral("YP-20240601-%1").arg(i + 1, 4, 10, QLatin1Char('0')), QDate(2024, 6, 1)}));
    TfrmSeachSample s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2024, 6, 1));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 60);
    QString text;
    auto r = render(2, &s, QStringLiteral("sample-search-list-long"), &text);
    // Deleted before any check can return, because the database is shared with the other tests.
    QVERIFY(ExecSql("delete from TSample where SpDate=?", {QDate(2024, 6, 1)}));
    QVERIFY(r);
    const TqyReportDocument &doc = r->document();
    const int n = doc.pageCount();
    QVERIFY2(n >= 2, qPrintable(QString::number(n)));
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    for (int p = 0; p < n; ++p) {
      const QStringList t = pageTexts(doc, p);
      // The column header 对方公司 must repeat on every page.
      QVERIFY(t.contains(QStringLiteral("对方公司")));
      QVERIFY(t.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(n)));
      QCOMPARE(t.contains(QStringLiteral("%1 · 样品需求清单（续）").arg(QString::fromUtf8(kCompany))), p > 0);
      QCOMPARE(t.contains(QStringLiteral("合计：共 60 笔")), p == n - 1);
    }
    QVERIFY(pageTexts(doc, n - 1).contains(QStringLiteral("600.00")));
  }
};

QTEST_MAIN(TestSampleTemplates)
#include "tst_sample_templates.moc"
