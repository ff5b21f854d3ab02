#include "TfrmCheck.h"
#include "TfrmPayAndRec.h"
#include "TfrmSignInvoice.h"
#include "TfrmWriteOffsBill.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyFinanceFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTabWalk.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The criteria boxes of the finance searches that stand for a dictionary,
// the operators or the company's banks offer those names when entered, and
// still search whatever is typed; Tab goes through the finance registers'
// forms in their order. On the engine of this run.
class TestFinanceSearch : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  static std::unique_ptr<TfrmSearchRecord> makeSearch(const QString &cls) {
    if (cls == QLatin1String("TfrmSeachPayAndRec"))
      return std::make_unique<TfrmSeachPayAndRec>();
    if (cls == QLatin1String("TfrmSearchWriteOffsBill"))
      return std::make_unique<TfrmSearchWriteOffsBill>();
    if (cls == QLatin1String("TfrmSearchSignInvoice"))
      return std::make_unique<TfrmSearchSignInvoice>();
    return std::make_unique<TfrmSearchCheck>();
  }
  static std::unique_ptr<TfrmModule> makeModule(const QString &cls) {
    if (cls == QLatin1String("TfrmPayAndRec"))
      return std::make_unique<TfrmPayAndRec>();
    if (cls == QLatin1String("TfrmWriteOffsBill"))
      return std::make_unique<TfrmWriteOffsBill>();
    if (cls == QLatin1String("TfrmSignInvoice"))
      return std::make_unique<TfrmSignInvoice>();
    return std::make_unique<TfrmCheck>();
  }
  static QStringList items(QComboBox *c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
      r << c->itemText(i);
    return r;
  }

private Q_SLOTS:
  void init() {
    openDesk(db, dlg, "0001", "Admin", "财务部");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // Each box offers the names of its source (read when it is entered, so a
  // name added meanwhile is offered too); the typed text stays.
  void picksOfferTheirSource_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("source"); // a DicOther type, "operators" or "Table.Column"
    auto row = [](const char *search, const char *field, const char *source) {
      QTest::newRow(QByteArray(search).mid(4).append('.').append(field).constData())
          << QString::fromLatin1(search) << QString::fromLatin1(field) << QString::fromUtf8(source);
    };
    row("TfrmSeachPayAndRec", "PrType", "收支类型");
    row("TfrmSeachPayAndRec", "PrReason", "收支事由");
    row("TfrmSeachPayAndRec", "PrResponsiDept", "部门资料");
    row("TfrmSeachPayAndRec", "PrMaker", "operators");
    row("TfrmSeachPayAndRec", "PrResponsible", "雇员资料");
    row("TfrmSeachPayAndRec", "PrSubmitMan", "雇员资料");
    row("TfrmSeachPayAndRec", "PrCoin", "交易货币");
    row("TfrmSearchWriteOffsBill", "WobMaker", "operators");
    row("TfrmSearchWriteOffsBill", "WobType", "单据核销登记类别");
    row("TfrmSearchWriteOffsBill", "WobBillEstate", "单据核销单据状态");
    row("TfrmSearchWriteOffsBill", "WobBillMerchandiser", "雇员资料");
    row("TfrmSearchWriteOffsBill", "WobBillOperation", "雇员资料");
    row("TfrmSearchWriteOffsBill", "WobCloseMen", "operators");
    row("TfrmSearchWriteOffsBill", "WobBillType", "单据核销单据类别");
    row("TfrmSearchSignInvoice", "SiCouriers", "雇员资料");
    row("TfrmSearchSignInvoice", "SiSalesman", "雇员资料");
    row("TfrmSearchSignInvoice", "SiPeriod", "会计期间");
    row("TfrmSearchSignInvoice", "SiType", "发票登记类别");
    row("TfrmSearchSignInvoice", "SiResult", "递送结果");
    row("TfrmSearchCheck", "PjType", "票据类别");
    row("TfrmSearchCheck", "PjResult", "票据结果");
    row("TfrmSearchCheck", "PjFkBank", "TBankAccount.BaBankName");
    row("TfrmSearchCheck", "PjSkBank", "TCheck.PjSkBank");
  }
  void picksOfferTheirSource() {
    QFETCH(QString, search);
    QFETCH(QString, field);
    QFETCH(QString, source);
    // A name the source gains after the window was made.
    const QString name = QStringLiteral("新增名称");
    if (source == QLatin1String("operators")) {
      addOperator("0900", name, "财务部", {});
    } else if (source == QLatin1String("TBankAccount.BaBankName")) {
      QVERIFY(ExecSql("insert into TBankAccount (BaType, BaBankAccount, BaBankName, BaBankNo) values (?,?,?,?)",
                      {"基本户", "华南贸易有限公司", name, "4000 0211"}));
    } else if (source == QLatin1String("TCheck.PjSkBank")) {
      QVERIFY(ExecSql("insert into TCheck (PjACode, PjMaker, PjSkBank) values (?,?,?)", {"PJ-9", "Admin", name}));
    } else {
      QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values (?,?)", {source, name}));
    }
    std::unique_ptr<TfrmSearchRecord> s = makeSearch(search);
    s->FormShow();
    QComboBox *box = s->pickBox(field);
    QVERIFY2(box, "the criterion drops down a pick list");
    QVERIFY(box->isEditable());
    QCOMPARE(s->criterion(field), box->lineEdit()); // what is typed is searched
    box->lineEdit()->setText(QStringLiteral("自由输入"));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    QVERIFY2(items(box).contains(name), qPrintable(items(box).join(',')));
    if (source != QLatin1String("operators") && !source.contains(QLatin1Char('.')))
      QCOMPARE(items(box), QStringList{QString()} + DictionaryNames(source));
    QCOMPARE(box->currentText(), QStringLiteral("自由输入")); // entering keeps the typed text
    // Free text not in the list is still a criterion: it finds nothing here.
    for (int i = 0; s->dateFrom(i); ++i) {
      s->dateFrom(i)->setDate(TqyBinder::nullDate());
      s->dateTo(i)->setDate(TqyBinder::nullDate());
    }
    QVERIFY(s->btnQueryClick());
    QCOMPARE(s->result()->recordCount(), 0);
    // A name picked from the list is searched as typed.
    box->setCurrentIndex(box->findText(name));
    QCOMPARE(s->criterion(field)->text(), name);
  }

  // A search of several date ranges shows each range's start and end on
  // one row (the write-offs' 登记, 单据 and 送货 dates).
  void dateRangesKeepTheirEnds() {
    TfrmSearchWriteOffsBill s;
    s.resize(1280, 800);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    for (int i = 0; i < 3; ++i) {
      QVERIFY(s.dateFrom(i) && s.dateTo(i));
      QCOMPARE(s.dateTo(i)->mapTo(&s, QPoint()).y(), s.dateFrom(i)->mapTo(&s, QPoint()).y());
      QVERIFY(s.dateTo(i)->mapTo(&s, QPoint()).x() > s.dateFrom(i)->mapTo(&s, QPoint()).x());
    }
  }

  // The finance searches' 查询 &F runs the search from the keyboard (首项 &F
  // shares the letter and comes later).
  void altFSearches_data() {
    QTest::addColumn<QString>("search");
    for (const char *cls : {"TfrmSeachPayAndRec", "TfrmSearchWriteOffsBill", "TfrmSearchSignInvoice", "TfrmSearchCheck"})
      QTest::newRow(cls) << QString::fromLatin1(cls);
  }
  void altFSearches() {
    QFETCH(QString, search);
    std::unique_ptr<TfrmSearchRecord> s = makeSearch(search);
    s->resize(1280, 800);
    s->show();
    QVERIFY(QTest::qWaitForWindowActive(s.get()));
    QCOMPARE(s->button(QStringLiteral("btnQuery"))->text(), QStringLiteral("查询 &F"));
    QCOMPARE(s->button(QStringLiteral("btnShow"))->text(), QStringLiteral("显示 &V"));
    QVERIFY(!s->result()->isActive());
    QTest::keyClick(s.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(s->result()->isActive());
  }

  // The cheque search's payer boxes share a row, and the payee's the next.
  void chequePartiesOnTheirRows() {
    TfrmSearchCheck s;
    s.resize(1280, 800);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // The middle of a box (a pick list's line edit sits inside its combo).
    auto y = [&](const char *field) {
      QLineEdit *e = s.criterion(QLatin1String(field));
      return e->mapTo(&s, e->rect().center()).y();
    };
    auto sameRow = [&](const char *a, const char *b) { return qAbs(y(a) - y(b)) <= 3; };
    QVERIFY(sameRow("PjFkZh", "PjFkComp"));
    QVERIFY(sameRow("PjFkBank", "PjFkComp"));
    QVERIFY(y("PjSkComp") > y("PjFkComp") + 10);
    QVERIFY(sameRow("PjSkZh", "PjSkComp"));
    QVERIFY(sameRow("PjSkBank", "PjSkComp"));
  }

  // In a tab of a 1280×800 main window a new record's code shows whole in
  // each register (the write-offs' code box was cut).
  void codesShowWhole_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("field");
    QTest::newRow("收支登记") << "TfrmPayAndRec" << "PrCode";
    QTest::newRow("发票签收") << "TfrmSignInvoice" << "SiCode";
    QTest::newRow("单据核销") << "TfrmWriteOffsBill" << "WobACode";
    QTest::newRow("票据打印") << "TfrmCheck" << "PjACode";
  }
  void codesShowWhole() {
    QFETCH(QString, module);
    QFETCH(QString, field);
    std::unique_ptr<TfrmModule> w = makeModule(module);
    w->resize(990, 570);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->btnNewClick();
    auto *code = w->findChild<QLineEdit *>(field);
    QVERIFY(code && !code->text().isEmpty());
    QTRY_VERIFY2(code->fontMetrics().horizontalAdvance(code->text()) <= code->width() - 8,
                 qPrintable(QStringLiteral("%1 in %2").arg(code->fontMetrics().horizontalAdvance(code->text())).arg(code->width())));
  }

  // Tab goes through a new record's fields in the order the form shows
  // them (the panels one after the other), past read-only and empty date
  // boxes, and comes back round. Real Tab presses.
  void registersTabInFormOrder_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("收支登记") << "TfrmPayAndRec"
                          << QStringList{"PrCode",        "POrR",        "PrDate",        "PrMaker",         "PrType",
                                         "PrComp",        "PrResponsiDept", "PrReason",   "PrProject",       "PrTransportation",
                                         "PrAnnexAmount", "PrCoin",      "PrCoinSign",    "PrSubmitDate",    "PrSubmitMan",
                                         "PrResponsible", "PrAuditor",   "PrAuditDate",   "PrClosedDate",    "PrRemark",
                                         "PrApproveLeader", "PrDeptHead", "PrCEO",        "PrBookkeeper",    "PrCashier",
                                         "PrBankName",    "PrBankAccount", "PrBankNo"};
    QTest::newRow("发票签收") << "TfrmSignInvoice"
                          << QStringList{"SiCode",     "SiDate",     "SiMaker",        "SiType",    "SiComp",
                                         "SiInvoiceAmount", "SiPeriod", "SiDeliveryDate", "SiCouriers", "SiRecipient",
                                         "SiFeedbackDate", "SiSalesman", "SiResult",     "SiAuditor", "SiAuditDate",
                                         "SiRemark"};
    QTest::newRow("单据核销") << "TfrmWriteOffsBill"
                          << QStringList{"WobACode",     "WobSCode",        "WobType",          "WobComp",
                                         "WobDate",      "WobMaker",        "WobMemo",          "WobTrack",
                                         "WobTrackNote", "WobProgress",     "WobProgressNote",  "WobBillDate",
                                         "WobBillType",  "WobBillMaker",    "WobBillOperation", "WobBillMerchandiser",
                                         "WobBillDeliveryDate", "WobBillAWB", "WobBillDepot",   "WobBillPayMode",
                                         "WobBillEstate", "WobBillMerchandiserNote", "WobWriteOffs", "WobWriteOffsDate",
                                         "WobCloseMen",  "WobCloseDate"};
    QTest::newRow("票据打印") << "TfrmCheck"
                          << QStringList{"PjACode",     "PjSCode",      "PjType",     "PjDate",       "PjEntrustDate",
                                         "PjAcceptedDate", "PjAccessMethods", "PjMaker", "PjMoney",   "PjCnMoney",
                                         "PjCurrency",  "PjWFSubjects", "PjDFSubjects", "PjUse",       "PjPassword",
                                         "PjResult",    "PjRemark",     "PjAuditor",  "PjAuditDate",  "PjFkComp",
                                         "PjFkZh",      "PjFkBank",     "PjFkCountry", "PjFkProvince", "PjFkCity",
                                         "PjSkComp",    "PjSkZh",       "PjSkBank",   "PjSkCountry",  "PjSkProvince",
                                         "PjSkCity",    "PjMemo"};
  }
  void registersTabInFormOrder() {
    QFETCH(QString, module);
    QFETCH(QStringList, order);
    std::unique_ptr<TfrmModule> w = makeModule(module);
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->btnNewClick();
    QVERIFY(w->isEditing());
    const QStringList walked = tab_walk::walk(w->findChild<QWidget *>(order.first()), order);
    QVERIFY2(walked == order, qPrintable(walked.join(' ')));
  }
};

QTEST_MAIN(TestFinanceSearch)
#include "tst_financesearch.moc"
