#include "TfrmSend.h"
#include "TfrmChooseClientOrSupplier.h"
#include "TMPonChick.h"
#include "TfrmPreview.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDBGrid.h"
#include <QItemSelectionModel>
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyOperatorFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTabWalk.h"
#include "TqyTestDb.h"
#include "qyMasterWindows.h"
#include "qySql.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

// The shipments module and its search window, driven through their handlers
// as a user drives them, on the engine of this run.
class TestSend : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QString requiredMsg = QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");

  static int count(const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from TSend where " + where, p).toInt();
  }
  static void fillRequired(TfrmSend &w) {
    w.cds()->setValue("SendGoods", "样品两箱");
    w.cds()->setValue("SendSjComp", "华南'机电'有限公司");
    w.cds()->setValue("SendComp", "顺丰速运");
    w.cds()->setValue("SendNo", "SF1234567890");
    w.cds()->setValue("SendType", "寄出");
  }

private Q_SLOTS:
  void initTestCase() { registerMasterWindows(); } // the partner chooser of the search
  void init() {
    openDesk(db, dlg, "0001", "Admin", "");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // Tab goes through the whole form of a new shipment in the order it is
  // read, past the empty read-only 审核日期 box, one block after the other.
  // Real Tab presses.
  void tabFollowsTheForm() {
    TfrmSend w;
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btnNewClick();
    QVERIFY(w.cds()->value("SendAuditDate").isNull());
    QStringList order{"SendCode",     "SendDate",     "SendMaker", "SendAuditor", "SendGoods",
                      "SendNumber",   "SendPrice",    "SendAuditDate", "SendShipping", "SendPremiums",
                      "SendComp",     "SendNo"};
    for (const QStringList &block : {TfrmSend::recipientFields(), TfrmSend::senderFields()})
      for (int i : {0, 1, 2, 3, 5, 4, 6, 7, 8}) // as the block places them
        order << block[i];
    order << "SendType" << "SendRemark" << "SendMemo"; // 寄送类别 sits beside the remark
    QCOMPARE(tab_walk::walk(w.binder()->widget("SendCode"), order), order);
    // Backwards too, out of the empty date box.
    QWidget *audit = w.binder()->widget("SendAuditDate");
    audit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.binder()->widget("SendPrice"));
  }

  void newRequiredAndSave() {
    TfrmSend w;
    QVERIFY(w.FormShow());
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：0 条"));
    QVERIFY(!w.button("btnSave")->isEnabled());
    w.btnNewClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.numberOnSave());
    QVERIFY(w.button("btnSave")->isEnabled());
    QVERIFY(!w.button("btnNew")->isEnabled());
    QVERIFY(w.button("btnSwap")->isEnabled());
    const QString code = w.cds()->text("SendCode");
    QVERIFY2(code.contains("20260315"), qPrintable(code));
    QCOMPARE(w.cds()->value("SendDate"), QVariant(QDate(2026, 3, 15)));
    QCOMPARE(w.cds()->text("SendMaker"), QStringLiteral("Admin"));
    QCOMPARE(w.cds()->text("SendJjComp"), frmDM->company()->text("CoCnName"));
    QCOMPARE(w.cds()->text("SendJjCountry"), QStringLiteral("中国"));
    // The code field stays read-only while editing; the goods field is open.
    QVERIFY(qobject_cast<QLineEdit *>(w.binder()->widget("SendCode"))->isReadOnly());
    QVERIFY(!qobject_cast<QLineEdit *>(w.binder()->widget("SendGoods"))->isReadOnly());

    w.cds()->setValue("SendGoods", "样品");
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), requiredMsg);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(count(), 0);
    fillRequired(w);
    w.cds()->setValue("SendShipping", "23.5");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QVERIFY(!w.numberOnSave());
    QCOMPARE(count("SendCode=? and SendSjComp=? and SendShipping=23.5", {code, "华南'机电'有限公司"}), 1);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：1 条"));
    QVERIFY(logRows("O02Y02A1B01") == 1);
  }

  // The saved record stays the highlighted row of the list.
  void savedRowStaysHighlighted() {
    TfrmSend w;
    w.resize(1200, 700);
    w.show();
    for (int i = 0; i < 2; ++i) {
      w.btnNewClick();
      fillRequired(w);
      w.cds()->setValue("SendNo", QStringLiteral("NO%1").arg(i));
      QVERIFY(w.btnSaveClick());
      const int row = w.cds()->recNo();
      QCOMPARE(w.cds()->text("SendNo"), QStringLiteral("NO%1").arg(i));
      QCOMPARE(w.grid()->currentIndex().row(), row);
      QVERIFY(w.grid()->selectionModel()->isRowSelected(row, QModelIndex()));
    }
    w.btnFirstClick();
    w.btnEditClick();
    w.cds()->setValue("SendGoods", "改");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.grid()->currentIndex().row(), w.cds()->recNo());
    QVERIFY(w.grid()->selectionModel()->isRowSelected(w.cds()->recNo(), QModelIndex()));
  }

  // Numbers typed into a number box: grouping is accepted; letters are not
  // written, and the save names the box and writes nothing.
  void typedNumbersOnePolicy() {
    TfrmSend w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    auto *box = qobject_cast<QLineEdit *>(w.binder()->widget("SendShipping"));
    QVERIFY(box);
    auto type = [box](const QString &text) {
      box->setText(text);
      Q_EMIT box->textEdited(text);
    };
    type("1,234.5");
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(1234.5));
    type("12元");
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(1234.5)); // not written
    QCOMPARE(box->text(), QStringLiteral("12元"));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("“运　费”必须是数字，请重新输入。"));
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QCOMPARE(count(), 0);
    type("20");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendShipping=20"), 1);
    // Set directly, text that is no number is refused the same way.
    w.btnEditClick();
    QVERIFY(!w.cds()->setValue("SendShipping", "abc"));
    QCOMPARE(w.cds()->value("SendShipping"), QVariant(20.0));
    QVERIFY(w.cds()->setValue("SendNumber", "1,000"));
    QCOMPARE(w.cds()->value("SendNumber"), QVariant(1000.0));
  }

  // Two desks start a shipment on the same day: the one that saves second
  // gets the next free code, not the one it was shown.
  void codeTakenByAnotherDesk() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    const QString shown = w.cds()->text("SendCode");
    QSqlDatabase other = db->openSecond("desk2");
    QSqlQuery q(other);
    q.prepare("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?, '2026-03-15', '李四', 'x')");
    q.addBindValue(shown);
    QVERIFY(q.exec());
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("SendCode");
    QVERIFY(saved != shown);
    QCOMPARE(count("SendCode=?", {saved}), 1);
    QCOMPARE(count(), 2);
  }

  void auditCaptionAndEdit() {
    TfrmSend w;
    w.FormShow();
    for (int i = 0; i < 2; ++i) {
      w.btnNewClick();
      fillRequired(w);
      QVERIFY(w.btnSaveClick());
    }
    w.btnFirstClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("审核 &A"));
    w.btnAuditClick();
    QCOMPARE(w.cds()->text("SendAuditor"), QStringLiteral("Admin"));
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    QCOMPARE(count("SendAuditor='Admin' and SendAuditDate='2026-03-15'"), 1);
    // The caption follows the current record.
    w.btnNextClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("审核 &A"));
    w.btnPriorClick();
    QCOMPARE(w.button("btnAudit")->text(), QStringLiteral("反审 &A"));
    dlg->clear();
    w.btnEditClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("单据已经被审核，不能进行编辑！"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    w.btnAuditClick(); // withdraw
    QCOMPARE(count("SendAuditor is null and SendAuditDate is null"), 2);
    w.btnEditClick();
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    QVERIFY(!w.numberOnSave());
    w.cds()->setValue("SendGoods", "改过的货物");
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendGoods='改过的货物'"), 1);
  }

  void copyAndSwap() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SendSjPerson", "王五");
    w.cds()->setValue("SendSjCity", "广州");
    QVERIFY(w.btnSaveClick());
    const QString first = w.cds()->text("SendCode");
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 16), QTime(9, 0));
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.cds()->text("SendCode") != first);
    QCOMPARE(w.cds()->value("SendDate"), QVariant(QDate(2026, 3, 16)));
    QCOMPARE(w.cds()->text("SendSjComp"), QStringLiteral("华南'机电'有限公司"));
    QCOMPARE(w.cds()->text("SendSjPerson"), QStringLiteral("王五"));
    QCOMPARE(w.cds()->text("SendComp"), QStringLiteral("顺丰速运"));
    QCOMPARE(w.cds()->text("SendType"), QStringLiteral("寄出"));
    QVERIFY(w.cds()->text("SendGoods").isEmpty()); // not one of the kept fields
    const QString sender = w.cds()->text("SendJjComp");
    w.btnSwapClick();
    QCOMPARE(w.cds()->text("SendSjComp"), sender);
    QCOMPARE(w.cds()->text("SendJjComp"), QStringLiteral("华南'机电'有限公司"));
    QCOMPARE(w.cds()->text("SendJjCity"), QStringLiteral("广州"));
    QVERIFY(w.cds()->text("SendSjCity").isEmpty());
    w.btnCancelClick();
    QCOMPARE(w.cds()->recordCount(), 1);
    QCOMPARE(count(), 1);
  }

  // 复制 with nothing to copy from starts a new record with empty carried values.
  void copyOnAnEmptyListStartsANewRecord() {
    TfrmSend w;
    w.FormShow();
    QCOMPARE(w.cds()->recordCount(), 0);
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(!w.cds()->text("SendCode").isEmpty());
    QCOMPARE(w.cds()->text("SendJjComp"), frmDM->company()->text("CoCnName")); // the defaults of 新建
    QVERIFY(w.cds()->text("SendSjComp").isEmpty());
    QCOMPARE(logRows("O02Y02A1B03"), 1);
    QCOMPARE(logRows("O02Y02A1B01"), 1);
  }

  // Amounts show as "0.##"; what is typed stays as typed while typing.
  void amountsShowTwoDecimalsAtMost() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SendShipping", 12.0 / 7.0);
    w.cds()->setValue("SendPrice", 3.0);
    w.cds()->setValue("SendPremiums", 0.1 + 0.2);
    QVERIFY(w.btnSaveClick());
    auto box = [&](const char *f) { return qobject_cast<QLineEdit *>(w.binder()->widget(f)); };
    QCOMPARE(box("SendShipping")->text(), QStringLiteral("1.71"));
    QCOMPARE(box("SendPrice")->text(), QStringLiteral("3"));
    QCOMPARE(box("SendPremiums")->text(), QStringLiteral("0.3"));
    w.btnEditClick();
    box("SendNumber")->setFocus();
    QTest::keyClicks(box("SendNumber"), "2.");
    QCOMPARE(box("SendNumber")->text(), QStringLiteral("2."));
    QTest::keyClicks(box("SendNumber"), "5");
    QCOMPARE(box("SendNumber")->text(), QStringLiteral("2.5"));
    QCOMPARE(w.cds()->value("SendNumber").toDouble(), 2.5);
  }

  // Fields that cannot be typed into look alike: the face of the window
  // behind them, as the disabled choice boxes; writable ones their base.
  void readOnlyFieldsLookReadOnly() {
    TfrmSend w;
    w.show();
    auto base = [&](const char *f) { return w.binder()->widget(f)->palette().color(QPalette::Base); };
    auto face = [&](const char *f) { return w.binder()->widget(f)->palette().color(QPalette::Window); };
    const QColor writable = QLineEdit().palette().color(QPalette::Base);
    for (const char *f : {"SendGoods", "SendCode", "SendDate", "SendRemark"})
      QVERIFY2(base(f) == face(f), f);
    QVERIFY(!w.binder()->widget("SendComp")->isEnabled());
    w.btnNewClick();
    for (const char *f : {"SendGoods", "SendDate", "SendRemark"})
      QVERIFY2(!w.def().locked.contains(f) ? base(f) == writable : base(f) == face(f), f);
    QCOMPARE(base("SendCode"), face("SendCode"));
    QVERIFY(w.binder()->widget("SendComp")->isEnabled());
    w.btnCancelClick();
    QCOMPARE(base("SendGoods"), face("SendGoods"));
  }

  // The arrow of 收件单位 lists the partners whose name holds the typed
  // text; a pick with the mouse fills the field.
  void recipientArrowListsPartners() {
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag, ClientSalesman) values "
                    "('C1', '华南机电', '客户', 'Admin'), ('C2', '华北机电', '供应商', 'Admin'), "
                    "('C3', '东方贸易', '客户', 'Admin')"));
    TfrmSend w;
    w.resize(1280, 760);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.btnNewClick();
    auto *box = qobject_cast<QComboBox *>(w.binder()->widget("SendSjComp"));
    QVERIFY(box);
    box->setFocus();
    box->lineEdit()->insert(QStringLiteral("机电")); // typed (the test keyboard types Latin letters only)
    box->showPopup();
    QVERIFY(box->view()->isVisible());
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
      items << box->itemText(i);
    QCOMPARE(items, QStringList({"华南机电", "华北机电"}));
    QCOMPARE(box->currentText(), QStringLiteral("机电")); // the typed text stays while choosing
    const QRect r = box->view()->visualRect(box->view()->model()->index(1, 0));
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("华北机电"));
    QCOMPARE(w.cds()->text("SendSjComp"), QStringLiteral("华北机电"));
    // An empty box lists every partner.
    box->setEditText(QString());
    box->showPopup();
    QCOMPARE(box->count(), 3);
    box->hidePopup();
  }

  // In the room a 1280×800 screen leaves it, the window shows every row of
  // its fields without scrolling and the list keeps rows to work with; in a
  // 1024×640 one the list still keeps four rows.
  void fitsTheRoomOfSmallScreens_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("wholeForm");
    // The module's room in the main window: the screen less the navigation
    // panel, menu, tool bar, tab bar and status bar.
    QTest::newRow("1280x800") << QSize(1140, 660) << true;
    QTest::newRow("1024x640") << QSize(890, 500) << false;
  }
  void fitsTheRoomOfSmallScreens() {
    QFETCH(QSize, room);
    QFETCH(bool, wholeForm);
    TfrmSend w;
    w.resize(room);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QTest::qWait(20);
    auto *scroll = w.findChild<QScrollArea *>();
    QVERIFY(scroll);
    if (wholeForm)
      QVERIFY2(scroll->verticalScrollBar()->maximum() == 0,
               qPrintable(QStringLiteral("scrolls by %1").arg(scroll->verticalScrollBar()->maximum())));
    TqyDBGrid *g = w.grid();
    const int rows = g->viewport()->height() / g->verticalHeader()->defaultSectionSize();
    QVERIFY2(rows >= 4, qPrintable(QString::number(rows)));
    // Every picture of the tool bar at the same size.
    for (QToolButton *b : w.findChildren<QToolButton *>())
      if (b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !b->icon().isNull())
        QVERIFY2(b->icon().actualSize(QSize(24, 24)) == QSize(24, 24), qPrintable(b->objectName()));
  }

  // The window's tips are its own, not the dictionary window's.
  void tipsOfItsOwn() {
    TfrmSend w;
    w.show();
    QVERIFY(!w.tipText().isEmpty());
    QCOMPARE(qyScalar("select count(*) from DicTips where TipsType='Send' and TipsMsg=?", {w.tipText()}).toInt(), 1);
  }

  void deleteAsksAndChecksAfterTheRecord() {
    TfrmSend w;
    w.FormShow();
    w.btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("没有可删除的数据！"));
    QCOMPARE(logRows("O02Y02A1B04"), 0); // no permission check before the message
    w.btnNewClick();
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    dlg->answer(TqyDialogs::AnswerCancel);
    w.btnDeleteClick();
    QCOMPARE(dlg->last().caption, QStringLiteral("询问"));
    QCOMPARE(dlg->last().defaultAnswer, TqyDialogs::AnswerCancel);
    QCOMPARE(dlg->lastText(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
    QCOMPARE(count(), 1);
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(count(), 0);
    QCOMPARE(w.counterText(), QStringLiteral("记录总数：0 条"));
  }

  void refusedAndSilentPermissions() {
    addOperator("0100", "新人", "销售部", {"O02Y02A1"});
    loginAs("0100", "新人", "销售部");
    TfrmSend w;
    w.FormShow();
    // The print code is tested silently: disabled, nothing logged.
    QVERIFY(!w.button("btnPrint")->isEnabled());
    QCOMPARE(logRows("O02Y02A1B07"), 0);
    QCOMPARE(dlg->count(), 0);
    w.btnNewClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QCOMPARE(w.cds()->recordCount(), 0);
  }

  void failedSaveKeepsTheInput() {
    TfrmSend w;
    w.FormShow();
    w.btnNewClick();
    fillRequired(w);
    w.cds()->setValue("SendRemark", "留着我");
    // The database refuses: the table is briefly not there.
    QVERIFY(ExecSql("alter table TSend rename to TSendAway"));
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->last().caption, QStringLiteral("错误"));
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.button("btnSave")->isEnabled());
    QCOMPARE(w.cds()->text("SendRemark"), QStringLiteral("留着我"));
    QVERIFY(ExecSql("alter table TSendAway rename to TSend"));
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("SendRemark='留着我'"), 1);
  }

  // --- the search window ---------------------------------------------------
  void searchScope_data() {
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("makers");
    QTest::newRow("own records") << QStringList{} << QStringList{"甲"};
    QTest::newRow("own department") << QStringList{"O02Y02A1B10B4"} << QStringList{"乙", "甲"};
    QTest::newRow("all") << QStringList{"O02Y02A1B10B5"} << QStringList{"丙", "乙", "甲"};
  }
  void searchScope() {
    QFETCH(QStringList, grants);
    QFETCH(QStringList, makers);
    addOperator("0201", "甲", "销售部", grants);
    addOperator("0202", "乙", "销售部", {});
    addOperator("0203", "丙", "财务部", {});
    for (const char *m : {"甲", "乙", "丙"})
      QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?,?,?,?)",
                      {QStringLiteral("S-%1").arg(QString::fromUtf8(m)), QDate::currentDate(), QString::fromUtf8(m), "货"}));
    loginAs("0201", "甲", "销售部");
    TfrmSearchSend s;
    s.FormShow();
    QVERIFY(s.btnQueryClick());
    QStringList found;
    for (int r = 0; r < s.result()->recordCount(); ++r)
      found << s.result()->value(r, "SendMaker").toString();
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
    // The maker's operator row brings nothing into the result.
    QVERIFY(!s.result()->hasField("OperatorPassWord"));
    QVERIFY(!s.result()->hasField("OperatorDept"));
  }

  void searchDatesCriteriaAndRows() {
    const QList<QPair<QDate, QString>> rows{{QDate(2026, 1, 10), "一月"}, {QDate(2026, 2, 1), "二月'初"},
                                             {QDate(2026, 2, 28), "二月底 100%"}};
    for (const auto &r : rows)
      QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?,?,?,?)",
                      {r.second, r.first, "Admin", r.second}));
    TfrmSearchSend s;
    s.FormShow();
    QCOMPARE(s.dateFrom()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(s.dateTo()->date(), QDate::currentDate());
    auto run = [&](QDate from, QDate to) {
      s.dateFrom()->setDate(from.isValid() ? from : TqyBinder::nullDate());
      s.dateTo()->setDate(to.isValid() ? to : TqyBinder::nullDate());
      s.btnQueryClick();
      return s.result()->recordCount();
    };
    QCOMPARE(run(QDate(2026, 2, 1), QDate(2026, 2, 28)), 2);
    QCOMPARE(run(QDate(2026, 2, 1), QDate(2026, 2, 1)), 1); // same day
    QCOMPARE(run(QDate(2026, 2, 2), QDate()), 1);          // only from
    QCOMPARE(run(QDate(), QDate(2026, 2, 1)), 2);          // only to
    QCOMPARE(run(QDate(2026, 3, 1), QDate(2026, 2, 1)), 0); // start after end: nothing
    // Quotes and "%" typed into criteria are values, never statement text.
    s.criterion("SendGoods")->setText("'初");
    QCOMPARE(run(QDate(), QDate()), 1);
    s.criterion("SendGoods")->setText("100%");
    QCOMPARE(run(QDate(), QDate()), 1);
    s.criterion("SendGoods")->setText("二月");
    QCOMPARE(run(QDate(), QDate()), 2);
    // 删行 takes the row out of the result only.
    s.btnDeleteRowClick();
    QCOMPARE(s.result()->recordCount(), 1);
    QCOMPARE(count(), 3);

    // 显示 opens the module on the selected record.
    QPointer<TfrmSend> module;
    bool entryChecked = true;
    TqyModuleRegistry::setOpener([&](const QString &cls, bool checkPermission) -> QWidget * {
      entryChecked = checkPermission;
      if (cls != "TfrmSend")
        return nullptr;
      if (!module)
        module = new TfrmSend;
      return module;
    });
    const QString code = s.result()->text("SendCode");
    QVERIFY(s.btnShowClick());
    QVERIFY(module);
    QVERIFY(!entryChecked); // only the search window's B10B1 is tested
    QCOMPARE(logRows("O02Y02A1"), 0);
    QCOMPARE(module->cds()->recordCount(), 1);
    QCOMPARE(module->cds()->text("SendCode"), code);
    TqyModuleRegistry::setOpener(nullptr);
    delete module;
  }

  // The search's print menu works with the module's window closed: every
  // template of it finds the data sets it reads, the module's list among
  // them (the search's result).
  void searchPrintsWithoutTheModule() {
    QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values ('S-PRINT', ?, 'Admin', '货')",
                    {QDate::currentDate()}));
    TfrmSearchSend s;
    s.FormShow();
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
    QVERIFY(s.printMenu());
    const QList<QAction *> items = s.printMenu()->actions();
    QVERIFY(items.size() >= 3);
    for (QAction *a : items) {
      dlg->clear();
      a->trigger();
      QPointer<TfrmPreview> p = s.printer()->lastPreview();
      QVERIFY2(p && dlg->count() == 0, qPrintable(a->text() + ": " + dlg->lastText()));
      delete p;
    }
  }

  // The recipient's and the sender's company drop down the partner chooser;
  // the partner picked fills its block as typing its name does, and the
  // query finds the shipments to that partner.
  void searchPartnerChooserFillsTheBlock() {
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag, ClientContact, ClientContactMP, ClientTel, "
                    "ClientAddress, ClientZip) values ('C01', '华北机电', '客户', '冯工', '13900000001', '010-1', "
                    "'北京市朝阳区', '100020'), ('C02', '华北机电配件厂', '客户', '陈工', '', '', '', '')"));
    for (const char *to : {"华北机电", "华北机电配件厂"})
      QVERIFY(ExecSql("insert into TSend (SendCode, SendDate, SendMaker, SendGoods, SendSjComp) values (?,?,?,?,?)",
                      {QString::fromUtf8(to), QDate::currentDate(), "Admin", "货", QString::fromUtf8(to)}));
    TfrmSearchSend s;
    s.resize(1100, 700);
    s.show();
    for (const char *f : {"SendSjComp", "SendJjComp"})
      QVERIFY2(!s.criterion(f)->actions().isEmpty(), f);
    QVERIFY(s.criterion("SendSjPerson")->actions().isEmpty());
    // Typed, not picked: two partners hold the text, the block stays empty
    // and the text is searched as typed.
    QInputMethodEvent typed; // as an input method types Chinese
    typed.setCommitString(QStringLiteral("华北"));
    QApplication::sendEvent(s.criterion("SendSjComp"), &typed);
    QCOMPARE(s.criterion("SendSjComp")->text(), QStringLiteral("华北"));
    QVERIFY(s.criterion("SendSjPerson")->text().isEmpty());
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 2);
    s.criterion("SendSjComp")->actions().first()->trigger();
    TfrmChooseClientOrSupplier *chooser = TfrmChooseClientOrSupplier::instance();
    QVERIFY(chooser->panel() && chooser->panel()->isVisible());
    chooser->edtSearch->setText("冯工");
    chooser->btnSearchClick();
    QCOMPARE(chooser->cdsClient->recordCount(), 1);
    QVERIFY(chooser->grdClientDblClick());
    QCOMPARE(s.criterion("SendSjComp")->text(), QStringLiteral("华北机电"));
    QCOMPARE(s.criterion("SendSjPerson")->text(), QStringLiteral("冯工"));
    QCOMPARE(s.criterion("SendSjMobile")->text(), QStringLiteral("13900000001"));
    QCOMPARE(s.criterion("SendSjZip")->text(), QStringLiteral("100020"));
    QCOMPARE(s.criterion("SendSjCountry")->text(), QStringLiteral("中国"));
    // The block's other criteria are not stored on these shipments.
    for (const char *f : {"SendSjPerson", "SendSjMobile", "SendSjTel", "SendSjAddress", "SendSjZip", "SendSjCountry"})
      s.criterion(f)->clear();
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 2); // "华北机电" is a part of the other name too
    s.criterion("SendSjComp")->setText("配件");
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 1);
  }

  void searchSwapsBlocks() {
    TfrmSearchSend s;
    s.FormShow();
    s.criterion("SendSjComp")->setText("收方");
    s.criterion("SendJjCity")->setText("深圳");
    s.btnSwapClick();
    QCOMPARE(s.criterion("SendJjComp")->text(), QStringLiteral("收方"));
    QCOMPARE(s.criterion("SendSjCity")->text(), QStringLiteral("深圳"));
    QVERIFY(s.criterion("SendSjComp")->text().isEmpty());
  }
};

QTEST_MAIN(TestSend)
#include "tst_send.moc"
