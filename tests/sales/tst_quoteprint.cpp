/*
 * Renders each print-menu item of the quotation and contract editors to PDF and checks the
 * extracted text and the laid-out document. `store` writes a document header with its items and
 * components into TQuo and TQuos. `open` loads that document into a TfrmQuote editor, and
 * `qyRenderMenuItem` prints one menu entry from the editor's data sets. `initTestCase` must run
 * first: it fills the company, goods and client rows the printouts read. Each test slot stores its
 * own document under its own code, so slots do not share document rows.
 */
#include "TMPonChick.h"
#include "TfrmQuote.h"
#include "TqyDataSet.h"
#include "TqyPrintCheck.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QBuffer>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The printed quotation and contract as the editors print them: every item
// of print menus 5, 6, 17, 18 and 21 rendered to PDF with the data sets the
// open editor publishes, for a short document (three items, two with
// components) and a long one (three pages and more). The text read back
// from the PDF holds what a customer needs; nothing is cut or overlaps; a
// long document repeats its column headers and keeps every item with its
// components on one page.
namespace {

// One row of TGoods as initTestCase inserts it; `goodsName` also looks names up here by code.
struct Goods {
  // All are UTF-8 literals; the installation service has empty specText and model, so its spec
  // column prints nothing.
  const char *code, *name, *specText, *model, *units;
};
// The three cabinet codes head items and FW-0001 is an item without components; every other code
// is used only as a component in shortItems and longItems.
const Goods kGoods[] = {
    {"PD-GGD1", "低压配电柜", "2200×800×600", "GGD-1", "台"},
    {"PD-XL21", "动力配电箱", "1700×700×370", "XL-21", "台"},
    {"KG-GCK", "抽出式开关柜", "2200×1000×800", "GCK", "台"},
    {"FW-0001", "现场安装调试", "", "", "项"},
    {"DL-0630", "框架断路器", "3P 630A", "DW45", "只"},
    {"DL-0250", "塑壳断路器", "3P 250A", "NM1", "只"},
    {"YB-0001", "多功能电力仪表", "三相四线", "PD194", "块"},
    {"HL-0400", "电流互感器", "400/5", "LMZJ1", "只"},
    {"MP-0001", "铜母排", "TMY-60×6", "", "米"},
    {"BX-0001", "柜体及附件", "含门锁、铭牌", "", "套"},
    {"BX-0002", "箱体及附件", "冷轧钢板 1.5mm", "", "套"},
};

// A component of an item: its unit price and its quantity per one unit of the item.
struct Part {
  QString goods;
  double price, number;
};
// An item as the test describes it; `store` turns it into one top-level TQuos row plus one row for
// each of `parts`.
struct Item {
  QString goods;
  double number;
  QList<Part> parts;
  double price = 0; // without components: the item's own price
  // Printed with the item; empty when not given.
  QString memo;
};

// Encodes the image as PNG bytes in memory, the form in which the logo and seal columns of DicComp
// are stored.
QByteArray png(const QImage &img) {
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

// A company logo and a round red seal, as a firm scans them.
QByteArray logo() {
  // A transparent background, so the seal and logo overlay the printed text instead of blanking it
  // out.
  QImage img(400, 160, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor("#1f4e79"));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(10, 20, 120, 120), 18, 18);
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 48, QFont::Bold));
  p.drawText(QRectF(10, 20, 120, 120), Qt::AlignCenter, QStringLiteral("岚"));
  p.setPen(QColor("#1f4e79"));
  p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 30, QFont::Bold));
  p.drawText(QRectF(140, 20, 260, 120), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("LANCHUAN"));
  return png(img);
}

// Draws a 400×400 seal with `word` as the bottom line of text; the ring, star, name and word share
// one semi-transparent red.
QByteArray seal(const QString &word) {
  QImage img(400, 400, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor red(210, 30, 30, 210);
  p.setPen(QPen(red, 12));
  p.drawEllipse(QRectF(16, 16, 368, 368));
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    // Ten vertices alternate an outer radius of 70 and an inner radius of 28, starting at the top
    // (−π/2) and stepping 36°. This gives a five-pointed star centred at (200, 200).
    const double r = i % 2 ? 28 : 70, a = -M_PI / 2 + i * M_PI / 5;
    const QPointF pt(200 + r * std::cos(a), 200 + r * std::sin(a));
    // The first vertex starts the path; the other nine join it with lines, and closeSubpath closes
    // the outline.
    i ? star.lineTo(pt) : star.moveTo(pt);
  }
  star.closeSubpath();
  p.fillPath(star, red);
  p.setPen(red);
  p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 30, QFont::Bold));
  const QString name = QStringLiteral("苏州岚川电气成套有限公司");
  // The 12 characters are spread over a 240° arc, from −120° to +120°, in steps of 240/11 ≈ 21.8°.
  for (int i = 0; i < name.size(); ++i) {
    p.save();
    p.translate(200, 200);
    // Rotating about the centre and then drawing in a box 180 above it puts each character just
    // inside the ring, whose radius is 184. save/restore undoes the rotation before the next
    // character.
    p.rotate(-120 + i * 240.0 / (name.size() - 1));
    p.drawText(QRectF(-25, -180, 50, 50), Qt::AlignCenter, name.mid(i, 1));
    p.restore();
  }
  p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 26, QFont::Bold));
  // The seal's word goes below the star, between y 270 and 320.
  p.drawText(QRectF(0, 270, 400, 50), Qt::AlignCenter, word);
  return png(img);
}

} // namespace

// The slots run in declaration order after initTestCase; each prints a document that it stores
// itself.
class TestQuotePrint : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Created after the database and reset before it in cleanupTestCase; it stays alive for every
  // slot, so any dialog a print opens is answered by script.
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // Every rendered PDF is written here; the directory and its files go when the test object is
  // destroyed.
  QTemporaryDir out;

  // Runs one statement with positional parameters through TqyQuery::execOrThrow, so a failing
  // insert or update stops the test here and does not surface later in the printout.
  static void exec(const QString &sql, const QVariantList &p = {}) { TqyQuery().execOrThrow(sql, p); }

  // A linear search of kGoods; an unknown code gives an empty name.
  static QString goodsName(const QString &code) {
    for (const Goods &g : kGoods)
      if (code == QLatin1String(g.code))
        return QString::fromUtf8(g.name);
    return {};
  }

  // Stores a document of kind `flag` with its items and components; the
  // item's price is the sum of its components (as the recalculation makes
  // it). Returns the total.
  static double store(const QString &flag, const QString &code, const QList<Item> &items) {
    // The instalment amounts are inserted as 0 and set by the update after the loop, because the
    // total is known only then. The percentages 30, 60 and 10 are fixed in the statement.
    // BillClientCode K001 is the client that initTestCase inserts.
    exec("insert into TQuo (QuoFlag, QuoACode, QuoType, QuoTitle, BillClientCode, QuoClientContact, QuoClientTel, "
         "QuoClientContactMP, QuoClientFax, QuoDate, QuoVDate, QuoBDate, QuoEDate, QuoDeliverMode, QuoDeliverPlace, "
         "QuoPayMode, QuoPayPlace, QuoCoin, QuoTaxRate, QuoDiscount, Quoter, QuoMaker, QuoParagraph01, QuoParagraph02, "
         "QuoPrepayMents, QuoPrepayMentsPC, InstallMent01, InstallMenttPC01, InstallMent02, InstallMenttPC02) "
         "values (?, ?, '设备', ?, 'K001', '王建国', '0512-6588 1234', '139 1234 5678', '0512-6588 1235', ?, ?, ?, ?, "
         "'汽车运输，供方负责', '需方项目现场（苏州工业园区）', '银行转账', '苏州', '人民币', 0.13, 1, '张伟', 'Admin', ?, ?, "
         "?, 30, ?, 60, ?, 10)",
         {flag, code, QStringLiteral("星湖街二期变配电工程成套设备"), QDate(2024, 5, 10), QDate(2024, 6, 9),
          QDate(2024, 5, 10), QDate(2024, 12, 31),
          QStringLiteral("产品质量符合 GB 7251.1—2013 标准，整机质保期为验收合格之日起十二个月；质保期内非人为损坏免费维修或更换。"),
          QStringLiteral("设备到货后需方应在三日内组织开箱验收，逾期视为验收合格。"), 0.0, 0.0, 0.0});
    // Sum of the item amounts, written to QuoMoney and returned. For shortItems it is 46,135.
    double total = 0;
    int pos = 0;
    for (const Item &it : items) {
      // A component-free item keeps its own price; for any other item the default 0 plus the
      // component sums gives the price, e.g. 13,005 for the first cabinet.
      double price = it.price;
      for (const Part &p : it.parts)
        price += p.price * p.number;
      // Amount of the item row, e.g. 13,005 × 2 = 26,010.
      const double money = price * it.number;
      total += money;
      // Tax 13 % of the amount, cost 60 %: the profit is 27 % of it.
      exec("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber, "
           "QuosMoney, QuosDiscount, QuosMemo, QuosTax, QuosCost, QuosGain) values (?, 0, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)",
           {code, ++pos, it.goods, goodsName(it.goods), price, it.number, money, it.memo, money * 0.13, money * 0.6,
            money * 0.27});
      // Top-level rows carry ItemID 0 and a QuosShowID counting 1, 2, … within the document. That
      // pair finds the row just inserted and its QuosItemID, which the component rows then store
      // as their ItemID.
      const QVariant id = qyScalar("select QuosItemID from TQuos where QuosACode=? and ItemID=0 and QuosShowID=?", {code, pos});
      // Component positions restart at 1 under each item.
      int ppos = 0;
      for (const Part &p : it.parts)
        exec("insert into TQuos (QuosACode, ItemID, QuosShowID, BillGoodsCode, QuosGoodsName, QuosPrice, QuosNumber, "
             "QuosMoney, QuosDiscount) values (?, ?, ?, ?, ?, ?, ?, ?, 1)",
             {code, id, ++ppos, p.goods, goodsName(p.goods), p.price, p.number, p.price * p.number});
    }
    // The instalments of the header: 30 % in advance, 60 % on delivery, 10 % after a year.
    exec("update TQuo set QuoMoney=?, QuoPrepayMents=?, InstallMent01=?, InstallMent02=? where QuoACode=?",
         {total, total * 0.3, total * 0.6, total * 0.1, code});
    // Callers compare this against the amounts printed, e.g. the ¥ grand total on the last page of
    // a long document.
    return total;
  }

  // Three items: 低压配电柜 ×2 of six components (13,005 each), 动力配电箱
  // ×5 of three (3,065 each) and the installation (4,800) without any:
  //   26,010 + 15,325 + 4,800 = 46,135 元.
  static QList<Item> shortItems() {
    // Worked totals: 3200 + 860×4 + 850 + 65×3 + 210×12 + 2800 = 13,005; 860×2 + 65×3 + 1150 =
    // 3,065.
    return {{"PD-GGD1",
             2,
             {{"DL-0630", 3200, 1}, {"DL-0250", 860, 4}, {"YB-0001", 850, 1}, {"HL-0400", 65, 3}, {"MP-0001", 210, 12},
              {"BX-0001", 2800, 1}},
             0,
             QStringLiteral("进线柜")},
            {"PD-XL21", 5, {{"DL-0250", 860, 2}, {"HL-0400", 65, 3}, {"BX-0002", 1150, 1}}},
            {"FW-0001", 1, {}, 4800, QStringLiteral("含调试报告")}};
  }

  // Fifteen items of three to eight components: four pages or so.
  static QList<Item> longItems() {
    // Item i uses head i mod 3 and a quantity of 1 to 4. It has 3 + (5i mod 6) components, giving
    // 3, 8, 7, 6, 5, 4 and then repeating.
    QList<Item> r;
    const QStringList parts = {"DL-0630", "DL-0250", "YB-0001", "HL-0400", "MP-0001", "BX-0001", "BX-0002", "DL-0250"};
    const QStringList heads = {"PD-GGD1", "PD-XL21", "KG-GCK"};
    for (int i = 0; i < 15; ++i) {
      Item it{heads[i % 3], double(1 + i % 4), {}};
      const int n = 3 + (i * 5) % 6;
      for (int k = 0; k < n; ++k)
        it.parts << Part{parts[(i + k) % parts.size()], 100.0 * (1 + (i + k) % 9), double(1 + k % 3)};
      r << it;
    }
    return r;
  }

  // The editor of `kind` opened on document `code`.
  static std::unique_ptr<TfrmQuote> open(TqyQuoKind kind, const QString &code) {
    // The editor has no parent widget; the returned unique_ptr owns it.
    auto w = std::make_unique<TfrmQuote>(kind, nullptr);
    // locate runs only after FormShow succeeds. Either failure gives nullptr, which each caller
    // checks with QVERIFY before printing.
    if (!w->FormShow() || !w->cds()->locate(QStringLiteral("QuoACode"), code))
      return nullptr;
    return w;
  }

  // Pages (0-based) on which a text containing `what` is printed.
  static QList<int> pagesWith(const TqyReportDocument &d, const QString &what) {
    // Each page is listed at most once, in ascending order; an empty list means the text is
    // printed nowhere.
    QList<int> r;
    for (int p = 0; p < d.pageCount(); ++p)
      for (const QString &t : pageTexts(d, p))
        if (t.contains(what) && !r.contains(p))
          r << p;
    return r;
  }

  // Every component printed on the page of its item, the long document's
  // column headers on every page, the continuation header from page 2 on.
  void checkItemsWithComponents(const TqyReportDocument &d, const QString &code, const QString &columnHeader) {
    // Reads the item rows back from the database rather than from the test data, so the check also
    // works for any document `store` wrote.
    TqyDataSet items;
    items.openOrThrow("select QuosItemID, QuosShowID from TQuos where QuosACode=? and ItemID=0 order by QuosShowID", {code});
    for (int i = 0; i < items.recordCount(); ++i) {
      TqyDataSet parts;
      // An item's components are the rows whose ItemID is its QuosItemID; an item with none, such
      // as the installation, is skipped.
      parts.openOrThrow("select QuosMoney from TQuos where ItemID=? order by QuosShowID", {items.value(i, "QuosItemID")});
      if (parts.recordCount() == 0)
        continue;
      // The item's number and its subtotal line: on one page.
      int itemPage = -1;
      // The item number cell is recognised as bold, filled text about 10 wide whose text is the
      // 1-based position. The outer loop stops at the first page that holds it.
      for (int p = 0; p < d.pageCount() && itemPage < 0; ++p)
        for (const TqyReportItem &it : d.pages[p].items)
          if (it.kind == TqyReportItem::Text && it.font.bold && it.fill.isValid() && qAbs(it.rect.width() - 10) < 0.01 &&
              it.text == QString::number(i + 1))
            itemPage = p;
      QVERIFY2(itemPage >= 0, qPrintable(QStringLiteral("item %1").arg(i + 1)));
      double sum = 0;
      for (int k = 0; k < parts.recordCount(); ++k)
        sum += parts.value(k, "QuosMoney").toDouble();
      // The subtotal is formatted as the printout shows it, with English grouping and two
      // decimals, e.g. "构件合计 13,005.00 元".
      const QString subtotal = QStringLiteral("构件合计 %1 元").arg(QLocale(QLocale::English).toString(sum, 'f', 2));
      const QList<int> at = pagesWith(d, subtotal);
      QVERIFY2(!at.isEmpty(), qPrintable(subtotal));
      // Other items may have the same subtotal, so the check only requires that one of its pages
      // is the item's own page.
      QVERIFY2(at.contains(itemPage),
               qPrintable(QStringLiteral("item %1 on page %2, its components end on %3").arg(i + 1).arg(itemPage + 1).arg(at.first() + 1)));
    }
    for (int p = 0; p < d.pageCount(); ++p) {
      const QStringList t = pageTexts(d, p);
      // A page counts as part of the table if it shows a component row (marked by a full-width
      // space and "· ") or any item number cell.
      bool rows = !t.filter(QStringLiteral("　· ")).isEmpty();
      for (const TqyReportItem &it : d.pages[p].items)
        rows = rows || (it.kind == TqyReportItem::Text && it.font.bold && it.fill.isValid() && qAbs(it.rect.width() - 10) < 0.01 &&
                        it.text.toInt() > 0);
      if (rows) // a page of the table (not one of the closing parts only)
        QVERIFY2(t.contains(columnHeader), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(t.join('|'))));
      // A continuation header appears on every page except the first.
      QCOMPARE(t.filter(QStringLiteral("（续）")).isEmpty(), p == 0);
      // Every page, table or closing, carries its page number and the page count.
      QVERIFY(t.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(d.pageCount())));
    }
  }

private Q_SLOTS:
  void initTestCase() {
    // The printed text is read back with pdftotext, so the test stops at once if that tool is not
    // on PATH.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (poppler-utils); run tools/install-deps");
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    // The operator and business date that the editors and printouts use.
    frmDM->op.OperatorCode = QStringLiteral("0001");
    frmDM->op.OperatorName = QStringLiteral("Admin");
    frmDM->op.BusinessDate = QDateTime(QDate(2024, 5, 10), QTime(9, 0));
    // The statement has no WHERE, so every DicComp row gets this company, its logo and the
    // quotation and contract seals.
    exec("update DicComp set CoCnName=?, CoEnName=?, CoCnAddress=?, CoZip=?, CoTel=?, CoFax=?, CoCnCorporate=?, "
         "CoCnContact=?, CoBankName=?, CoBankAccount=?, CoTax=?, CnCnLogo=?, CoGZ=?, CoHTZ=?",
         {QStringLiteral("苏州岚川电气成套有限公司"), QStringLiteral("Suzhou Lanchuan Electric Co., Ltd."),
          QStringLiteral("江苏省苏州市工业园区星湖街 328 号"), QStringLiteral("215123"), QStringLiteral("0512-6288 0000"),
          QStringLiteral("0512-6288 0001"), QStringLiteral("陈志远"), QStringLiteral("张伟"),
          QStringLiteral("中国工商银行苏州工业园区支行"), QStringLiteral("1102 0206 0900 0123 456"),
          QStringLiteral("91320594MA1ABCDE2X"), logo(), seal(QStringLiteral("报价专用章")), seal(QStringLiteral("合同专用章"))});
    // Reloads the company data from the database, so the update above is what the printouts read.
    QVERIFY(frmDM->reloadCompany());
    for (const Goods &g : kGoods)
      exec("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsModel, GoodsUnits) values (?, ?, '01', ?, ?, ?)",
           {g.code, g.name, g.specText, g.model, g.units});
    exec("insert into TClient (ClientFlag, ClientCode, ClientName, ClientContact, ClientTel, ClientAddress, ClientLegal, "
         "ClientBank, ClientZh, ClientTax) values ('客户', 'K001', '苏州星湖置业发展有限公司', '王建国', '0512-6588 1234', "
         "'江苏省苏州市工业园区苏州大道东 265 号', '刘海', '中国银行苏州分行营业部', '5362 5800 1234', '91320500MA1XYZ0012')");
  }
  // Dialogs are released before the database they were created after.
  void cleanupTestCase() {
    dlg.reset();
    db.reset();
  }

  // The print menus the two editors fill, in their order.
  void printMenus() {
    // Each pair is a menu number and its captions, accelerators included, in the order TMPonChick
    // builds them. The second number passed to qyRenderMenuItem counts from 1 in this order.
    const QList<QPair<int, QStringList>> menus = {
        {5, {"报价单 &A", "报价单（简式） &B"}}, {6, {"项目构件清单 &A", "报价成本利润表（内部） &B"}}, {17, {"销售合同 &A", "销售合同（简式） &B"}},
        {18, {"合同项目构件清单 &A"}},         {21, {"合同收付记录 &A"}}};
    // A bare QObject stands in as the window the menus are built for.
    QObject window;
    for (const auto &m : menus) {
      TMPonChick mp(&window, m.first);
      QMenu menu;
      mp.qyPMCreate(&menu, &window);
      QStringList captions;
      for (QAction *a : menu.actions())
        captions << a->text();
      QCOMPARE(captions, m.second);
    }
  }

  // Prints the short quotation through every entry of menus 5 and 6.
  void quotation() {
    const double total = store(QStringLiteral("报价单"), QStringLiteral("BJ-20240510-0001"), shortItems());
    // 26,010 + 15,325 + 4,800.
    QCOMPARE(total, 46135.0);
    auto w = open(TqyQuoKind::Quote, QStringLiteral("BJ-20240510-0001"));
    QVERIFY(w);
    QString text;
    auto r = qyRenderMenuItem(5, 1, w.get(), out.path(), QStringLiteral("quotation"), &text);
    QVERIFY(r);
    checkLayout(r->document());
    QCOMPARE(r->document().pageCount(), 1);
    // The extracted text and each expectation both pass through squeezed, so they are compared in
    // the same form. The expectations are written without the spaces the stored data contains.
    const QString flat = squeezed(text);
    for (const QString &want :
         {"苏州岚川电气成套有限公司", "报价单", "苏州星湖置业发展有限公司", "江苏省苏州市工业园区苏州大道东265号", "王建国",
          "BJ-20240510-0001", "2024年5月10日", "2024年6月9日", "星湖街二期变配电工程成套设备", "低压配电柜", "2200×800×600GGD-1",
          "·框架断路器", "·柜体及附件", "构件合计13,005.00元/台×2本项小计", "26,010.00", "构件合计3,065.00元/台×5本项小计",
          "15,325.00", "现场安装调试", "4,800.00", "含调试报告", "¥46,135.00", "人民币（大写）：肆万陆仟壹佰叁拾伍元整",
          "以上报价为含税价，增值税税率13%", "交货：汽车运输，供方负责", "付款：银行转账", "本报价有效期至2024年6月9日",
          "GB7251.1—2013", "三日内组织开箱验收", "客户确认", "签字（盖章）", "报价单位", "报价人：张伟", "第1页/共1页"})
      QVERIFY2(flat.contains(squeezed(want)), qPrintable(want + QStringLiteral("\n") + text));
    // The seal and the logo are printed.
    int pictures = 0;
    // The logo and the quotation seal are the only images expected on the single page.
    for (const TqyReportItem &it : r->document().pages[0].items)
      pictures += it.kind == TqyReportItem::Image;
    QCOMPARE(pictures, 2);
    // The installation has no components: no subtotal line of its own.
    QCOMPARE(flat.count(QStringLiteral("本项小计")), 2);

    // The brief form: the items without their components.
    auto brief = qyRenderMenuItem(5, 2, w.get(), out.path(), QStringLiteral("quotation-brief"), &text);
    // The grand total in words must still appear; a component name must not.
    QVERIFY(brief);
    checkLayout(brief->document());
    QVERIFY(squeezed(text).contains(QStringLiteral("肆万陆仟壹佰叁拾伍元整")));
    QVERIFY(!text.contains(QStringLiteral("框架断路器")));

    // Menu 6: the current item with its components.
    w->items()->first();
    // Menu 6 prints the editor's current item; first() makes that the cabinet with six components.
    auto parts = qyRenderMenuItem(6, 1, w.get(), out.path(), QStringLiteral("quotation-parts"), &text);
    QVERIFY(parts);
    checkLayout(parts->document());
    const QString pf = squeezed(text);
    for (const QString &want : {"报价项目构件清单", "低压配电柜", "DL-0630", "框架断路器", "铜母排", "TMY-60×6",
                                "构件合计（共6项）", "13,005.00"})
      QVERIFY2(pf.contains(squeezed(want)), qPrintable(want + QStringLiteral("\n") + text));
    // 箱体及附件 belongs only to the second item, so its absence shows the sheet is limited to the
    // current item.
    QVERIFY(!pf.contains(QStringLiteral("箱体及附件"))); // another item's component

    // The internal cost sheet: 46,135 at 13 % tax, 60 % cost, 27 % profit.
    auto cost = qyRenderMenuItem(6, 2, w.get(), out.path(), QStringLiteral("quotation-cost"), &text);
    QVERIFY(cost);
    checkLayout(cost->document());
    const QString cf = squeezed(text);
    // The expected figures are 13 %, 60 % and 27 % of 46,135: 5,997.55, 27,681.00 and 12,456.45.
    // The three parts sum to 100 %.
    for (const QString &want : {"报价成本利润表", "内部资料", "合计（共3项）", "46,135.00", "5,997.55", "27,681.00", "12,456.45",
                                "27.0%", "现场安装调试"})
      QVERIFY2(cf.contains(squeezed(want)), qPrintable(want + QStringLiteral("\n") + text));
    TMPonChick::Item item; // not for every operator's eyes
    QString err;
    // readItem reports failure through `err`, which becomes the failure message.
    QVERIFY2(TMPonChick::readItem(6, 2, &item, &err), qPrintable(err));
    QVERIFY(item.secret);
  }

  void longQuotation() {
    // A distinct code keeps this document apart from the short quotation stored earlier.
    const QString code = QStringLiteral("BJ-20240510-0002");
    const double total = store(QStringLiteral("报价单"), code, longItems());
    auto w = open(TqyQuoKind::Quote, code);
    QVERIFY(w);
    QString text;
    auto r = qyRenderMenuItem(5, 1, w.get(), out.path(), QStringLiteral("quotation-long"), &text);
    QVERIFY(r);
    checkLayout(r->document());
    QVERIFY2(r->document().pageCount() >= 3, qPrintable(QString::number(r->document().pageCount())));
    checkItemsWithComponents(r->document(), code, QStringLiteral("项目名称 / 规格型号"));
    // The grand total and the signing block must close the document on its last page.
    const QString last = squeezed(pageTexts(r->document(), r->document().pageCount() - 1).join(QString()));
    QVERIFY2(last.contains(QStringLiteral("¥") + QLocale(QLocale::English).toString(total, 'f', 2)), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("报价单位")));
  }

  void contract() {
    const QString code = QStringLiteral("HT-20240510-0001");
    // Same items as the short quotation, stored with the contract flag, so the total is again
    // 46,135.
    QCOMPARE(store(QStringLiteral("合同"), code, shortItems()), 46135.0);
    // Two payment records of the contract.
    exec("insert into TPactPAndRs (QuoACode, PprACode, PprDate, PprMaker, PprType, PprPayMode, PprSJMoney, PprSCode, "
         "PprBankName, PprAuditor) values (?, 'SF-20240515-0001', ?, 'Admin', '预收款', '银行转账', 13840.5, 'ZZ-88001', "
         "'中国银行苏州分行', 'Admin'), (?, 'SF-20240620-0001', ?, 'Admin', '货款', '承兑汇票', 27681, 'CD-3301', "
         "'中国工商银行', '')",
         {code, QDate(2024, 5, 15), code, QDate(2024, 6, 20)});
    // Opened with the contract kind, whose menus are 17, 18 and 21.
    auto w = open(TqyQuoKind::Pact, code);
    QVERIFY(w);
    QString text;
    auto r = qyRenderMenuItem(17, 1, w.get(), out.path(), QStringLiteral("contract"), &text);
    QVERIFY(r);
    checkLayout(r->document());
    const QString flat = squeezed(text);
    for (const QString &want :
         {"销售合同", "合同编号：HT-20240510-0001", "供方（卖方）：苏州岚川电气成套有限公司", "法定代表人：陈志远",
          "开户银行：中国工商银行苏州工业园区支行", "税号：91320594MA1ABCDE2X", "需方（买方）：苏州星湖置业发展有限公司",
          "法定代表人：刘海", "账号：536258001234", "税号：91320500MA1XYZ0012", "合同期限：2024-05-10至2024-12-31",
          "一、产品名称、规格、数量及金额", "低压配电柜", "·塑壳断路器", "本项小计", "¥46,135.00",
          "合同总金额（大写）：人民币肆万陆仟壹佰叁拾伍元整（含增值税，税率13%）",
          "二、交货方式及地点：汽车运输，供方负责，需方项目现场（苏州工业园区）。", "三、付款方式：银行转账，付款地点：苏州。",
          "预付款（30%）：¥13,840.50，大写人民币壹万叁仟捌佰肆拾元零伍角；",
          "第一期（60%）：¥27,681.00，大写人民币贰万柒仟陆佰捌拾壹元整；",
          "第二期（10%）：¥4,613.50，大写人民币肆仟陆佰壹拾叁元伍角；", "四、其他约定：", "GB7251.1—2013",
          "五、本合同一式贰份", "供方（盖章）", "需方（盖章）", "法定代表人或委托代理人（签字）"})
      QVERIFY2(flat.contains(squeezed(want)), qPrintable(want + QStringLiteral("\n") + text));
    // Only two instalments follow the prepayment, so no third instalment line is printed.
    QVERIFY(!flat.contains(QStringLiteral("第三期")));

    auto brief = qyRenderMenuItem(17, 2, w.get(), out.path(), QStringLiteral("contract-brief"), &text);
    QVERIFY(brief);
    checkLayout(brief->document());
    QVERIFY(!text.contains(QStringLiteral("框架断路器")));

    // As with menu 6, menu 18 lists the components of the editor's current item.
    w->items()->first();
    auto parts = qyRenderMenuItem(18, 1, w.get(), out.path(), QStringLiteral("contract-parts"), &text);
    QVERIFY(parts);
    checkLayout(parts->document());
    QVERIFY(squeezed(text).contains(QStringLiteral("合同项目构件清单")));

    auto pay = qyRenderMenuItem(21, 1, w.get(), out.path(), QStringLiteral("contract-payments"), &text);
    QVERIFY(pay);
    checkLayout(pay->document());
    const QString pf = squeezed(text);
    // The two payments, 13,840.50 (the 30 % prepayment) and 27,681.00 (the 60 % instalment), total
    // 41,521.50.
    for (const QString &want : {"合同收付款记录", "HT-20240510-0001", "SF-20240515-0001", "13,840.50", "壹万叁仟捌佰肆拾元零伍角",
                                "承兑汇票", "贰万柒仟陆佰捌拾壹元整", "合计（共2笔）", "¥41,521.50",
                                "人民币肆万壹仟伍佰贰拾壹元伍角"})
      QVERIFY2(pf.contains(squeezed(want)), qPrintable(want + QStringLiteral("\n") + text));
  }

  void longContract() {
    const QString code = QStringLiteral("HT-20240510-0002");
    // The returned total is not needed here; the page checks read the items back from the
    // database.
    store(QStringLiteral("合同"), code, longItems());
    auto w = open(TqyQuoKind::Pact, code);
    QVERIFY(w);
    QString text;
    auto r = qyRenderMenuItem(17, 1, w.get(), out.path(), QStringLiteral("contract-long"), &text);
    QVERIFY(r);
    checkLayout(r->document());
    QVERIFY2(r->document().pageCount() >= 3, qPrintable(QString::number(r->document().pageCount())));
    checkItemsWithComponents(r->document(), code, QStringLiteral("产品名称 / 规格型号"));
    // The buyer's seal block closes the contract on its last page.
    QVERIFY(squeezed(pageTexts(r->document(), r->document().pageCount() - 1).join(QString())).contains(QStringLiteral("需方（盖章）")));
  }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestQuotePrint)
#include "tst_quoteprint.moc"
