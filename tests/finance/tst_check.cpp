#include "TfrmCheck.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyFinanceFixture.h"
#include "TqyPrintCheck.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyPrinterOffset.h"
#include "qySql.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

// Cheques: the amount in capitals as it is typed, numbering kept unless the
// code was taken, the masked payment code, payer completion in the search,
// and the cheque forms printed at their millimetre positions without the
// pre-printed background, on the engine of this run.
class TestCheck : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  static int count(const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from TCheck where " + where, p).toInt();
  }
  static void fillRequired(TfrmCheck &w, const QString &no = QStringLiteral("10203040")) {
    w.cds()->setValue("PjSCode", no);
    w.cds()->setValue("PjType", "转账支票");
    w.cds()->setValue("PjFkComp", "华南贸易有限公司");
    w.cds()->setValue("PjSkComp", "东莞精工模具厂");
  }
  // Words of a PDF page with their boxes in millimetres (pdftotext -bbox).
  struct Word {
    QString text;
    QRectF mm;
  };
  static QList<Word> pdfWords(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
      return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> r;
    constexpr double mm = 25.4 / 72;
    for (auto it = re.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      r << Word{m.captured(5), QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                                      QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm))};
    }
    return r;
  }
  static const Word *find(const QList<Word> &words, const QString &text) {
    for (const Word &w : words)
      if (w.text.contains(text))
        return &w;
    return nullptr;
  }

private Q_SLOTS:
  void init() {
    openDesk(db, dlg, "0001", "Admin", "财务部");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // The words follow the amount as it is typed while editing: figures only,
  // nothing for 0 or a negative amount; the stored words are those shown.
  void capitalsFollowTheAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("capitals");
    QTest::newRow("amount") << "1234.56" << "1234.56" << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("whole") << "30000" << "30000" << "叁万元整";
    QTest::newRow("zero") << "0" << "0" << "";
    QTest::newRow("negative") << "-5" << "-5" << "";
    QTest::newRow("letters") << "12a3" << "123" << "壹佰贰拾叁元整";
    QTest::newRow("grouping") << "1,200" << "1200" << "壹仟贰佰元整";
    QTest::newRow("third decimal") << "8.125" << "8.12" << "捌元壹角贰分";
  }
  void capitalsFollowTheAmount() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, capitals);
    TfrmCheck w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    QTest::keyClicks(w.amountBox(), typed);
    QCOMPARE(w.amountBox()->text(), shown);
    QCOMPARE(w.capitalsBox()->text(), capitals);
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select PjCnMoney from TCheck where PjACode=?", {w.cds()->text("PjACode")}).toString(), capitals);
  }

  // A stored paper keeps its words: they change only while editing.
  void wordsChangeOnlyWhileEditing() {
    TfrmCheck w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("PjMoney", 100);
    QCOMPARE(w.cds()->text("PjCnMoney"), QStringLiteral("壹佰元整"));
    QVERIFY(w.btnSaveClick());
    QVERIFY(!w.amountBox()->isEnabled() || w.amountBox()->isReadOnly());
    w.btnEditClick();
    w.cds()->setValue("PjMoney", QVariant());
    QCOMPARE(w.cds()->text("PjCnMoney"), QString());
    w.btnCancelClick();
    QCOMPARE(w.cds()->text("PjCnMoney"), QStringLiteral("壹佰元整"));
  }

  // The proposed code is kept when it is still free, and taken again only
  // when another desk stored it meanwhile; the required fields first.
  void renumberOnlyWhenTaken() {
    TfrmCheck w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    const QString first = w.cds()->text("PjACode");
    QVERIFY2(first.startsWith("PJ-20260315-"), qPrintable(first));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！"));
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.cds()->text("PjACode"), first);
    w.btnNewClick();
    const QString proposed = w.cds()->text("PjACode");
    QVERIFY(proposed != first);
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("insert into TCheck (PjACode, PjMaker) values ('%1', '李四')").arg(proposed)));
    fillRequired(w, "10203041");
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("PjACode");
    QVERIFY(saved != proposed && saved != first);
    QCOMPARE(count("PjSCode='10203041' and PjACode=?", {saved}), 1);
    // 复制 keeps the parties and the payment code, not the amount or the number.
    w.cds()->locate("PjACode", saved);
    w.btnEditClick();
    w.cds()->setValue("PjPassword", "8842-1177");
    w.cds()->setValue("PjMoney", 50);
    QVERIFY(w.btnSaveClick());
    w.btnCopyClick();
    QCOMPARE(w.cds()->text("PjSkComp"), QStringLiteral("东莞精工模具厂"));
    QCOMPARE(w.cds()->text("PjPassword"), QStringLiteral("8842-1177"));
    QVERIFY(w.cds()->value("PjMoney").isNull());
    QVERIFY(w.cds()->text("PjSCode").isEmpty());
    w.btnCancelClick();
  }

  // The payment code is masked in the window and read into no grid, export
  // or search result.
  void passwordStaysHidden() {
    TfrmCheck w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("PjPassword", "8842-1177");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.passwordBox()->echoMode(), QLineEdit::Password);
    QCOMPARE(w.grid()->columnOfField("PjPassword"), -1);
    TfrmSearchCheck s;
    s.FormShow();
    s.dateFrom()->setDate(QDate(2026, 3, 1));
    s.dateTo()->setDate(QDate(2026, 3, 31));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
    QVERIFY(!s.result()->hasField("PjPassword"));
    QCOMPARE(s.grid()->columnOfField("PjPassword"), -1);
  }

  // Typing a payer that matches exactly one partner fills that side's bank
  // and account criteria, which then narrow the search; otherwise they are
  // emptied. The amount is matched as a figure.
  void searchPayerLookup() {
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag, ClientBank, ClientZh) values (?,?,?,?,?)",
                    {"C1", "华南贸易有限公司", "客户", "工商银行深圳分行", "4000 0211"}));
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag) values (?,?,?)", {"C2", "华南模具厂", "客户"}));
    for (const auto &[code, zh, money] : {std::tuple{"PJ-1", "4000 0211", 100.0}, std::tuple{"PJ-2", "9999", 100.0},
                                          std::tuple{"PJ-3", "4000 0211", 250.5}})
      QVERIFY(ExecSql("insert into TCheck (PjACode, PjMaker, PjDate, PjFkComp, PjFkZh, PjFkBank, PjMoney) values (?,?,?,?,?,?,?)",
                      {QString::fromUtf8(code), "Admin", QDate::currentDate(), "华南贸易有限公司", QString::fromUtf8(zh),
                       "工商银行深圳分行", money}));
    TfrmSearchCheck s;
    s.FormShow();
    QLineEdit *payer = s.criterion("PjFkComp");
    payer->setText("贸易");
    Q_EMIT payer->textEdited(payer->text());
    QCOMPARE(payer->text(), QStringLiteral("华南贸易有限公司"));
    QCOMPARE(s.criterion("PjFkBank")->text(), QStringLiteral("工商银行深圳分行"));
    QCOMPARE(s.criterion("PjFkZh")->text(), QStringLiteral("4000 0211"));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 2);
    s.criterion("PjMoney")->setText("250.5");
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
    QCOMPARE(s.result()->text("PjACode"), QStringLiteral("PJ-3"));
    payer->setText("华南");
    Q_EMIT payer->textEdited(payer->text());
    QVERIFY(s.criterion("PjFkBank")->text().isEmpty());
    QVERIFY(s.criterion("PjFkZh")->text().isEmpty());
  }

  // The transfer cheque prints only the current paper, with the date and the
  // amount in capitals and the figures at their places on the form; the
  // pre-printed background shows in the preview but never on paper; a
  // printer's offset moves everything printed.
  void chequeForm() {
    QTemporaryDir out;
    TfrmCheck w;
    QVERIFY(w.FormShow());
    for (const char *no : {"00001111", "00002222"}) {
      w.btnNewClick();
      fillRequired(w, QString::fromLatin1(no));
      w.cds()->setValue("PjMoney", 1234.56);
      w.cds()->setValue("PjEntrustDate", QDate(2026, 3, 20));
      w.cds()->setValue("PjFkBank", "工商银行深圳分行");
      w.cds()->setValue("PjFkZh", "4000021109001234");
      w.cds()->setValue("PjUse", "货款");
      w.cds()->setValue("PjPassword", "88421177");
      QVERIFY(w.btnSaveClick());
    }
    QString text;
    auto r = qyRenderMenuItem(9, 1, &w, out.path(), "cheque-transfer", &text);
    QVERIFY(r);
    const TqyReportDocument &doc = r->document();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pages[0].size, QSizeF(230, 80));
    checkLayout(doc);
    const QString flat = squeezed(text);
    QVERIFY(flat.contains("00002222"));
    QVERIFY2(!flat.contains("00001111"), "only the current cheque prints");
    QVERIFY(flat.contains("88421177")); // the payment code reaches the cheque
    // The background is in the document (preview) but not in the printed PDF.
    bool background = false;
    for (const TqyReportItem &it : doc.pages[0].items)
      background |= it.screenOnly && it.text.contains(QStringLiteral("出票日期"));
    QVERIFY(background);
    QVERIFY2(!flat.contains(QStringLiteral("出票日期")) && !flat.contains(QStringLiteral("转账支票存根")), qPrintable(text));
    const QImage preview = doc.pageImage(0, 96);
    QVERIFY(!preview.isNull());
    auto positions = [&](const QPointF &offset) {
      const QString pdf = QDir(out.path()).filePath(QStringLiteral("offset-%1-%2.pdf").arg(offset.x()).arg(offset.y()));
      QString err;
      if (!doc.exportPdf(pdf, &err, offset))
        qWarning("%s", qPrintable(err));
      return pdfWords(pdf);
    };
    const QList<Word> words = positions({});
    const Word *capitals = find(words, QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    const Word *figures = find(words, QStringLiteral("¥1,234.56"));
    const Word *date = find(words, QStringLiteral("贰零贰陆年"));
    QVERIFY2(capitals && figures && date, qPrintable(text));
    // Placed as the form has them (boxes from the template, 0.5 mm padding).
    QVERIFY2(qAbs(capitals->mm.left() - 75.5) < 1.0, qPrintable(QString::number(capitals->mm.left())));
    QVERIFY2(capitals->mm.top() > 34 && capitals->mm.bottom() < 40.5, qPrintable(QString::number(capitals->mm.top())));
    QVERIFY2(qAbs(figures->mm.right() - 223.5) < 1.0, qPrintable(QString::number(figures->mm.right())));
    QVERIFY(figures->mm.top() > 34 && figures->mm.bottom() < 40.5);
    QVERIFY2(qAbs(date->mm.left() - 85.5) < 1.0, qPrintable(QString::number(date->mm.left())));
    QVERIFY(date->mm.top() > 14 && date->mm.bottom() < 19.5);
    // A printer's offset moves every printed item by it.
    const QList<Word> moved = positions({3, -2});
    const Word *capitals2 = find(moved, QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    QVERIFY(capitals2);
    QVERIFY(qAbs(capitals2->mm.left() - capitals->mm.left() - 3) < 0.2);
    QVERIFY(qAbs(capitals2->mm.top() - capitals->mm.top() + 2) < 0.2);
    // The cash cheque and the list print too.
    auto cash = qyRenderMenuItem(9, 2, &w, out.path(), "cheque-cash", &text);
    QVERIFY(cash);
    checkLayout(cash->document());
    QVERIFY(squeezed(text).contains(QStringLiteral("壹仟贰佰叁拾肆元伍角陆分")));
    auto list = qyRenderMenuItem(9, 3, &w, out.path(), "cheque-list", &text);
    QVERIFY(list);
    checkLayout(list->document());
    QVERIFY(squeezed(text).contains("00001111") && squeezed(text).contains("00002222"));
    QVERIFY(!squeezed(text).contains("88421177"));
    qyShot(&w, QStringLiteral("check-window.png"));
  }

  // In a tab of a 1280×800 main window the paper's fields show whole: the
  // pages get the height they ask for, the remark under them its own, the
  // list the rest.
  void fieldsShowWhole() {
    TfrmCheck w;
    w.resize(990, 570);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("pgcDetail"));
    QVERIFY(pages);
    QTRY_VERIFY2(pages->height() >= pages->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(pages->height()).arg(pages->sizeHint().height())));
    auto *memo = w.findChild<QPlainTextEdit *>(QStringLiteral("PjMemo"));
    QVERIFY(memo);
    QVERIFY(memo->height() > 0 && memo->height() <= memo->maximumHeight());
    // The list keeps at least four rows.
    QVERIFY2(w.grid()->viewport()->height() >= 4 * w.grid()->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(w.grid()->viewport()->height())));
  }

  // Offsets are kept per printer.
  void printerOffsets() {
    QCOMPARE(qyPrinterOffset(QStringLiteral("票据打印机")), QPointF());
    qySetPrinterOffset(QStringLiteral("票据打印机"), QPointF(1.5, -0.5));
    qySetPrinterOffset(QStringLiteral("办公室激光"), QPointF(0, 2));
    QCOMPARE(qyPrinterOffset(QStringLiteral("票据打印机")), QPointF(1.5, -0.5));
    QCOMPARE(qyPrinterOffset(QStringLiteral("办公室激光")), QPointF(0, 2));
  }
};

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
