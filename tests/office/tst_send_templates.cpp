// The print menu of the shipment windows (menu 2) as the template database
// ships it: each item's template, read from DicPrints, renders the shipments
// of the window it is printed from. The waybill prints only the window's
// current shipment, with its tracking number as a Code 128 barcode; the lists
// print every row with totals and page numbers. The PDF text layer is read
// back with pdftotext, the barcode is looked for on the page image, and no
// printed text may be cut off by its box or overlap another.
#include "TMPonChick.h"
#include "TfrmSend.h"
#include "TqyBarcode.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyReport.h"
#include "TqyPrintCheck.h"
#include "TqyTestDb.h"

#include <QDir>
#include <QFontMetricsF>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {


struct Shipment {
  QString code, maker;
  QDate date;
  QString auditor;
  QDate auditDate;
  QString goods;
  double number, price, shipping, premiums;
  QString comp, person, mobile, tel, address, zip, province, city;
  QString carrier, trackingNo, kind, remark;
};

const QList<Shipment> &shipments() {
  // code (as numbered, with one or both prefixes), maker, date, auditor, audit date, goods, parcels, price, freight, premium,
  // recipient: company, person, mobile, telephone, address, postcode, province, city;
  // carrier, tracking number, kind, remark
  static const QList<Shipment> s{
      {"SZ-JS-20240506-0001", "张伟", QDate(2024, 5, 6), "李娜", QDate(2024, 5, 7), "增值税专用发票及合同原件", 1, 0, 12, 0,
       "北京华信电子科技股份有限公司", "赵明", "13800138000", "010-6255 8899",
       "北京市海淀区中关村大街 27 号中关村大厦 12 层 1208 室", "100080", "北京市", "北京市", "顺丰速运",
       "SF1234567890123", "发票", "请于工作日送达，收件前电话联系。"},
      {"JS-20240508-0002", "张伟", QDate(2024, 5, 8), "", QDate(), "精密轴承样品（6205-2RS）", 3, 25.5, 36.5, 5,
       "广州市白云五金机电有限公司", "陈静", "13600001111", "020-8666 1234", "太和镇广从五路 88 号", "510450", "广东省",
       "广州市", "京东物流", "JDVA00123456789", "样品",
       "易碎品，轻拿轻放；保价 500 元。外箱已贴防潮标签，如有破损请当场拒收并拍照留证，联系寄件人处理。"
       "第二段：运费由寄件方月结，收件人无需付款；签收后请将回单寄回本公司行政部。"},
      {"SZ-JS-20240509-0003", "刘洋", QDate(2024, 5, 9), "", QDate(), "联轴器配件", 12, 18, 120, 15.5,
       "成都蜀韵自动化设备有限公司", "孙强", "13700002222", "028-8555 7788", "四川省成都市高新区天府大道北段 1700 号",
       "610041", "四川省", "成都市", "中通快递", "ZT7788990011", "货物", ""},
  };
  return s;
}

const char *kCompany = "上海岚川精密机械有限公司";

} // namespace

class TestSendTemplates : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  QTemporaryDir out;
  QObject moduleWindow, searchWindow; // stand for the two windows that print
  std::unique_ptr<TqyDataSet> list, result;

  // Item `mniID` of print menu 2 rendered for `window`, see qyRenderMenuItem.
  std::unique_ptr<TqyReport> render(int mniID, QObject *window, const QString &shot, QString *text) {
    return qyRenderMenuItem(2, mniID, window, out.path(), shot, text);
  }

private Q_SLOTS:
  void initTestCase() {
    // pdftotext is needed to read back the PDF text layer that every render test checks, so the
    // whole case stops here if it is not on the PATH.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (poppler-utils); run tools/install-deps");
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    // The module list below is filtered by this operator name, so it has to be set before that
    // list is opened; it is also the maker of the first two shipments.
    frmDM->op.OperatorName = QStringLiteral("张伟");
    TqyQuery q;
    const QString sender = QStringLiteral("上海市浦东新区张江高科技园区碧波路 690 号 3 号楼 5 层");
    // The sender block in DicComp is overwritten so that the company name, contact and phone the
    // templates print match what the tests expect.
    QVERIFY2(q.exec(QStringLiteral("update DicComp set CoCnName=?, CoCnContact=?, CoCnPhone=?, CoTel=?, CoFax=?, "
                                   "CoCnAddress=?, CoZip=?"),
                    {QString::fromUtf8(kCompany), "王晓燕", "13912345678", "021-5888 6666", "021-5888 6667", sender,
                     "201203"}),
             qPrintable(q.lastError()));
    // Reloaded after the update so that what frmDM holds reflects the new company values rather
    // than what was read before.
    QVERIFY(frmDM->reloadCompany());
    // An empty auditor or an invalid audit date is stored as NULL, not as an empty string or date.
    // The second shipment then keeps no audit, and its waybill is expected to print 审核：未审核.
    for (const Shipment &s : shipments())
      QVERIFY2(q.exec(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendAuditor, SendAuditDate, "
                                     "SendGoods, SendNumber, SendPrice, SendShipping, SendPremiums, SendSjComp, "
                                     "SendSjPerson, SendSjMobile, SendSjTel, SendSjAddress, SendSjZip, SendSjCountry, "
                                     "SendSjProvince, SendSjCity, SendJjComp, SendJjPerson, SendJjMobile, SendJjTel, "
                                     "SendJjAddress, SendJjZip, SendJjCountry, SendComp, SendNo, SendType, SendRemark) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?)"),
                      {s.code, s.date, s.maker, s.auditor.isEmpty() ? QVariant() : QVariant(s.auditor),
                       s.auditDate.isValid() ? QVariant(s.auditDate) : QVariant(), s.goods, s.number, s.price,
                       s.shipping, s.premiums, s.comp, s.person, s.mobile, s.tel, s.address, s.zip, "中国", s.province,
                       s.city, QString::fromUtf8(kCompany), "王晓燕", "13912345678", "021-5888 6666", sender, "201203",
                       "中国", s.carrier, s.trackingNo, s.kind, s.remark}),
               qPrintable(q.lastError()));

    // The module window's list (the operator's own shipments) and the search
    // window's result (all shipments), read by the windows' own statements.
    list = std::make_unique<TqyDataSet>(QStringLiteral("货物寄送单明细表"));
    // The list is opened with the module's own statement, bound to the operator. Only shipments 0
    // and 1 are by 张伟, hence two rows.
    QVERIFY2(list->open(TfrmSend::moduleDef().listSql, {frmDM->op.OperatorName}), qPrintable(list->lastError()));
    QCOMPARE(list->recordCount(), 2);
    TfrmSearchRecord::Query all;
    all.allRecords = true;
    QVariantList params;
    // buildSql fills params to match the placeholders it writes, using the dialect's LIKE
    // operator. With allRecords set, all three shipments come back.
    const QString sql =
        TfrmSearchRecord::buildSql(TfrmSearchSend::searchDef(), all, frmDM->dialect().likeOp(), &params);
    result = std::make_unique<TqyDataSet>(TfrmSearchSend::searchDef().dataSetName);
    QVERIFY2(result->open(sql, params), qPrintable(result->lastError()));
    QCOMPARE(result->recordCount(), 3);
    // The registry maps each window object to its data set; qyRenderMenuItem finds the rows to
    // print through the window it is given.
    TqyDataSetRegistry::global().publish(&moduleWindow, list.get());
    TqyDataSetRegistry::global().publish(&searchWindow, result.get());
  }

  // Windows are unpublished before the data sets are destroyed, so the registry never points at
  // freed data sets.
  void cleanupTestCase() {
    TqyDataSetRegistry::global().unpublish(&moduleWindow);
    TqyDataSetRegistry::global().unpublish(&searchWindow);
    list.reset();
    result.reset();
  }

  void printMenuOfTheShipmentWindows() {
    QMenu menu;
    QString err;
    // Items appear in their menu order; the captions include the & accelerator letters.
    QVERIFY2(TMPonChick::fillMenu(&menu, 2, &err), qPrintable(err));
    QStringList captions;
    for (QAction *a : menu.actions())
      captions << a->text();
    QCOMPARE(captions, (QStringList{"货物寄送单 &A", "货物寄送清单 &B", "货物寄送清单（查询结果） &C"}));
    for (int i = 1; i <= 3; ++i) {
      TMPonChick::Item item;
      // Each of the three items must resolve to a non-secret template whose file is XML in the
      // brevio-report format; its file name is shown on failure.
      QVERIFY2(TMPonChick::readItem(2, i, &item, &err), qPrintable(err));
      QVERIFY(!item.secret);
      QVERIFY2(item.file.startsWith("<?xml") && item.file.contains("format=\"brevio-report\""),
               qPrintable(item.fileName));
    }
  }

  void waybillPrintsTheCurrentShipment_data() {
    QTest::addColumn<int>("current"); // index into shipments()
    QTest::addColumn<int>("other");
    QTest::addColumn<QStringList>("expected");
    // Expected totals are freight plus premium: 12 + 0 gives ¥12.00 here, and 36.50 + 5 gives
    // ¥41.50 in the next row.
    QTest::newRow("audited, short remark") << 0 << 1 << QStringList{"¥12.00", "壹拾贰元整", "审核：李娜（2024-05-07）"};
    QTest::newRow("province and city before a short address, long remark")
        << 1 << 0 << QStringList{"广东省广州市太和镇广从五路88号", "¥41.50", "肆拾壹元伍角", "审核：未审核", "25.50"};
  }
  void waybillPrintsTheCurrentShipment() {
    QFETCH(int, current);
    QFETCH(int, other);
    QFETCH(QStringList, expected);
    const Shipment &s = shipments()[current];
    const Shipment &o = shipments()[other];
    // The current record is moved to the shipment under test, and the waybill must print only that
    // record.
    QVERIFY(list->locate(QStringLiteral("SendCode"), s.code));
    const int before = list->recNo();
    QString text;
    auto r = render(1, &moduleWindow, QStringLiteral("send-waybill-%1").arg(current + 1), &text);
    QVERIFY(r);
    // The record number is taken before rendering and compared after, so a template that walks the
    // data set must restore its position.
    QCOMPARE(list->recNo(), before); // printing leaves the window where it was
    const TqyReportDocument &doc = r->document();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pages[0].size, QSizeF(210, 148)); // A5 landscape
    // On a layout failure the remaining text checks are skipped, since they would only add noise.
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;

    // Both the text layer and each expected string pass through squeezed(), so spacing in the PDF
    // need not match the literals.
    const QString got = squeezed(text);
    QStringList want{kCompany, "货物寄送单", s.code, s.goods, s.comp, s.person, s.mobile, s.tel, s.zip, s.address,
                     s.carrier, s.kind, s.trackingNo, s.remark, "王晓燕", "13912345678", "制单：" + s.maker,
                     s.date.toString(QStringLiteral("yyyy年M月d日"))};
    want << expected;
    for (const QString &w : want)
      QVERIFY2(got.contains(squeezed(w)), qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(w, text)));
    // The other shipment's identifying fields must be absent, which shows the waybill did not
    // iterate over the list.
    for (const QString &w : {o.code, o.comp, o.trackingNo, o.goods})
      QVERIFY2(!got.contains(squeezed(w)), qPrintable(QStringLiteral("another shipment's “%1” printed").arg(w)));

    // The barcode carries the tracking number and draws bars.
    const TqyReportItem *bar = nullptr;
    // If several barcode items exist, the last one on the page is checked.
    for (const TqyReportItem &it : doc.pages[0].items)
      if (it.kind == TqyReportItem::Barcode)
        bar = &it;
    QVERIFY(bar && bar->barcode);
    QVERIFY(!bar->barcode->isMatrix());
    QStringList hrt;
    for (const TqyBarcode::Text &t : bar->barcode->texts())
      hrt << t.text;
    // The human-readable lines of the barcode, joined together, must spell the tracking number
    // exactly.
    QCOMPARE(hrt.join(QString()), s.trackingNo);
    const double dpi = 300;
    const QImage page = doc.pageImage(0, dpi);
    // Millimetres are converted to pixels at the render resolution; for example, 10 mm at 300 dpi
    // gives 118 px.
    const auto px = [dpi](double mm) { return int(mm / 25.4 * dpi); };
    // A single row is scanned, 30% down from the top of the barcode rectangle.
    const int y = px(bar->rect.top() + bar->rect.height() * 0.3);
    int changes = 0, dark = 0;
    bool wasDark = false;
    for (int x = px(bar->rect.left()); x < px(bar->rect.right()); ++x) {
      // A pixel counts as dark below mid-gray, and each switch between light and dark is counted
      // as a change.
      const bool isDark = qGray(page.pixel(x, y)) < 128;
      dark += isDark;
      changes += isDark != wasDark;
      wasDark = isDark;
    }
    // Code 128 draws 3 bars per character plus start, check and stop codes.
    QVERIFY2(changes >= 2 * 3 * (s.trackingNo.size() / 2 + 3), qPrintable(QString::number(changes)));
    // The scan line must be neither blank nor solid black.
    QVERIFY(dark > 0 && dark < px(bar->rect.width()));
  }

  void listsPrintEveryRowWithTotals_data() {
    QTest::addColumn<int>("mniID");
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("rows");         // shipments()[0 .. rows-1] are listed
    QTest::addColumn<QStringList>("sums"); // parcels, freight, premiums
    QTest::addColumn<QStringList>("expected");
    // Rows 0 and 1: parcels 1 + 3 = 4, freight 12 + 36.50 = 48.50, premiums 0 + 5 = 5.00, and the
    // sum is 53.50.
    QTest::newRow("module list: the operator's own")
        << 2 << false << 2 << QStringList{"4", "48.50", "5.00"}
        << QStringList{"货物寄送清单", "合计：共 2 笔", "运费与保费合计：53.50 元（大写：伍拾叁元伍角）",
                       "单据日期：2024-05-06 至 2024-05-08"};
    // All three rows: parcels 16, freight 168.50, premiums 20.50, and 168.50 + 20.50 = 189.00.
    QTest::newRow("search result: every maker")
        << 3 << true << 3 << QStringList{"16", "168.50", "20.50"}
        << QStringList{"货物寄送记录查询结果", "合计：共 3 笔", "运费与保费合计：189.00 元（大写：壹佰捌拾玖元整）",
                       "单据日期：2024-05-06 至 2024-05-09", "刘洋"};
  }
  void listsPrintEveryRowWithTotals() {
    QFETCH(int, mniID);
    QFETCH(bool, search);
    QFETCH(int, rows);
    QFETCH(QStringList, sums);
    QFETCH(QStringList, expected);
    QString text;
    auto r = render(mniID, search ? &searchWindow : &moduleWindow, search ? "send-search-list" : "send-list", &text);
    QVERIFY(r);
    const TqyReportDocument &doc = r->document();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pages[0].size, QSizeF(297, 210)); // A4 landscape
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    // The sums are matched against whole text items on the page, not substrings, so 4 must be an
    // item of its own.
    const QStringList items = pageTexts(doc, 0);
    for (const QString &sum : sums)
      QVERIFY2(items.contains(sum), qPrintable(sum));
    // Rows below `rows` must be printed and all later ones must not, so the module list must leave
    // out 刘洋's shipment.
    for (int i = 0; i < shipments().size(); ++i) {
      const Shipment &s = shipments()[i];
      for (const QString &w : {s.code, s.goods, s.comp, s.person, s.carrier, s.trackingNo})
        QVERIFY2(squeezed(text).contains(squeezed(w)) == (i < rows),
                 qPrintable(QStringLiteral("“%1” %2 printed").arg(w, i < rows ? "not" : "")));
    }
    expected << kCompany << "第 1 页 / 共 1 页" << "打印日期：2024年5月10日";
    for (const QString &w : expected)
      QVERIFY2(squeezed(text).contains(squeezed(w)), qPrintable(QStringLiteral("missing “%1” in:\n%2").arg(w, text)));
  }

  void longListRepeatsHeadersOnEveryPage() {
    // Sixty results: the column header, the continuation line and the page
    // numbers on every page, the totals once at the end.
    QObject window;
    // The data set is built in memory with the search result's name and fields, so template 3
    // binds to it as it would to a real result.
    TqyDataSet many(TfrmSearchSend::searchDef().dataSetName);
    many.createFields(result->fieldNames());
    const int code = result->fieldIndex(QStringLiteral("SendCode"));
    // The 60 rows cycle over the three real rows (i % 3), each with a unique code: i = 0 gives
    // JS2024060001 and i = 59 gives JS2024060060.
    for (int i = 0; i < 60; ++i) {
      QVariantList row;
      for (int c = 0; c < result->fieldNames().size(); ++c)
        row << result->value(i % 3, c);
      row[code] = QStringLiteral("JS2024060%1").arg(i + 1, 3, 10, QLatin1Char('0'));
      many.appendStored(row);
    }
    // The cursor is put on the first row before rendering.
    many.first();
    TqyDataSetRegistry::global().publish(&window, &many);
    QString text;
    auto r = render(3, &window, QStringLiteral("send-search-list-long"), &text);
    // The window is unpublished right after rendering, before any check can return early, so the
    // registry keeps no pointer to this stack data set.
    TqyDataSetRegistry::global().unpublish(&window);
    QVERIFY(r);
    const TqyReportDocument &doc = r->document();
    const int n = doc.pageCount();
    QVERIFY2(n >= 2, qPrintable(QString::number(n)));
    checkLayout(doc);
    if (QTest::currentTestFailed())
      return;
    for (int p = 0; p < n; ++p) {
      const QStringList t = pageTexts(doc, p);
      QVERIFY(t.contains(QStringLiteral("收件单位")));
      QVERIFY(t.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(n)));
      // The continuation title appears only from the second page on, and the totals appear only on
      // the last page.
      QCOMPARE(t.contains(QStringLiteral("上海岚川精密机械有限公司 · 货物寄送记录查询结果（续）")), p > 0);
      QCOMPARE(t.contains(QStringLiteral("合计：共 60 笔")), p == n - 1);
    }
    const QString got = squeezed(text);
    // The first and last codes prove that no row was dropped at either end.
    QVERIFY(got.contains(QStringLiteral("JS2024060001")) && got.contains(QStringLiteral("JS2024060060")));
  }
};

QTEST_MAIN(TestSendTemplates)
#include "tst_send_templates.moc"
