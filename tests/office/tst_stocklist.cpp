#include "TfrmStockList.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDocument.h"
#include "TqyPrintCheck.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTabWalk.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Purchase requests: a header with its lines through the document model,
// driven through the window's handlers as a user drives it, on the engine
// of this run.
class TestStockList : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QString requiredMsg = QStringLiteral("申购类别、申购部门、需求日期为必填项目！");

  static int count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from " + table + " where " + where, p).toInt();
  }
  static void fillRequired(TfrmStockList &w) {
    w.cds()->setValue("SlDept", "采购部");
    w.cds()->setValue("SlType", "原材料");
    w.cds()->setValue("SlRequiredDate", QDate(2026, 4, 1));
  }
  static TqyDataSet *lines(TfrmStockList &w) { return w.document()->detail(TfrmStockList::linesName()); }
  static void addLine(TfrmStockList &w, const QString &name, double qty, double price) {
    QVERIFY(w.btnAddLineClick());
    lines(w)->setValue("SlsGoodsName", name);
    lines(w)->setValue("SlsQuantity", qty);
    lines(w)->setValue("SlsPrice", price);
    lines(w)->post();
  }
  // Lines of a stored request as "name×quantity=money" in line order.
  static QStringList storedLines(const QString &code) {
    TqyDataSet ds;
    ds.openOrThrow("select * from TStockLists where SlCode=? order by SlsID", {code});
    QStringList r;
    for (int i = 0; i < ds.recordCount(); ++i)
      r << QStringLiteral("%1×%2=%3")
               .arg(ds.value(i, "SlsGoodsName").toString())
               .arg(ds.value(i, "SlsQuantity").toDouble())
               .arg(ds.value(i, "SlsMoney").toDouble());
    return r;
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    frmDM->op.OperatorCode = QStringLiteral("0001");
    frmDM->op.OperatorName = QStringLiteral("Admin");
    frmDM->op.OperatorDept.clear();
    frmDM->op.RoleCode.clear();
    frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
    QVERIFY(frmDM->reloadCompany());
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // Tab goes through the form of a new request in its order, past the
  // empty date boxes (editable or read-only). Real Tab presses.
  void tabFollowsTheForm() {
    TfrmStockList w;
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btnNewClick();
    QVERIFY(w.cds()->value("SlRequiredDate").isNull());
    const QStringList order{"SlCode",        "SlPurchaseDate", "SlDate",        "SlMaker",     "SlDept",
                            "SlRequiredDate", "SlType",        "SlPeriod",      "SlDeptHead",  "SlDeptManager",
                            "SlHRManager",    "SlGeneralManager", "SlResult",   "SlAuditor",   "SlAuditDate",
                            "SlRemark"};
    QCOMPARE(tab_walk::walk(w.binder()->widget("SlCode"), order), order);
  }

  // 新建, the required fields, lines added with 增行 (the estimated amount
  // follows quantity × price), 保存 stores the request and its lines under
  // the final code in one go; afterwards the lines grid is read-only again.
  void newRequestWithLines() {
    TfrmStockList w;
    QVERIFY(w.FormShow());
    QVERIFY(!w.btnAddLineClick()); // not while browsing
    w.btnNewClick();
    const QString code = w.cds()->text("SlCode");
    QVERIFY2(code.startsWith("SG-20260315-"), qPrintable(code));
    QCOMPARE(w.cds()->text("SlMaker"), QStringLiteral("Admin"));
    QVERIFY(w.lineGrid(TfrmStockList::linesName())->isEditable());
    addLine(w, "不锈钢板 2mm", 3, 120.5);
    QCOMPARE(lines(w)->value("SlsMoney").toDouble(), 361.5);
    QCOMPARE(lines(w)->text("SlCode"), code); // the provisional code until saved
    addLine(w, "焊丝", 10, 8);
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->lastText(), requiredMsg);
    QCOMPARE(count("TStockList"), 0);
    QCOMPARE(lines(w)->recordCount(), 2); // the input stays
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
    QCOMPARE(count("TStockList", "SlCode=?", {code}), 1);
    QCOMPARE(storedLines(code), (QStringList{"不锈钢板 2mm×3=361.5", "焊丝×10=80"}));
    QVERIFY(!w.lineGrid(TfrmStockList::linesName())->isEditable());
    w.btnCopyClick(); // the window's 复制 does nothing
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
  }

  // Another desk stores the code shown meanwhile: the request takes the next
  // number and its lines follow it.
  void linesFollowTheFinalCode() {
    TfrmStockList w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    const QString shown = w.cds()->text("SlCode");
    addLine(w, "螺栓", 100, 0.5);
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("insert into TStockList (SlCode, SlMaker) values ('%1', '李四')").arg(shown)));
    fillRequired(w);
    QVERIFY(w.btnSaveClick());
    const QString saved = w.cds()->text("SlCode");
    QVERIFY(saved != shown);
    QCOMPARE(storedLines(saved), (QStringList{"螺栓×100=50"}));
    QCOMPARE(storedLines(shown), QStringList());
    QCOMPARE(lines(w)->text("SlCode"), saved);
  }

  // A save whose last step fails writes nothing; the window stays in its
  // edit state with the header and the lines as typed; once the cause is
  // gone, 保存 stores the request exactly once.
  void failedSaveKeepsTheInput() {
    if (db->isPostgres()) {
      TqyQuery().execOrThrow("create function refuse_lines() returns trigger language plpgsql as $$ begin "
                             "if new.SlsGoodsName = '坏' then raise exception 'refused'; end if; return new; end $$");
      TqyQuery().execOrThrow("create trigger trg_refuse before insert on TStockLists for each row "
                             "execute function refuse_lines()");
    } else {
      TqyQuery().execOrThrow("create trigger trg_refuse before insert on TStockLists when new.SlsGoodsName = '坏' "
                             "begin select raise(abort, 'refused'); end");
    }
    TfrmStockList w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    addLine(w, "好", 1, 1);
    addLine(w, "坏", 2, 2);
    QVERIFY(!w.btnSaveClick());
    QCOMPARE(dlg->last().icon, TqyDialogs::Critical);
    QCOMPARE(w.mode(), int(TfrmModule::NewRecord));
    QVERIFY(w.button("btnSave")->isEnabled());
    QCOMPARE(count("TStockList"), 0);
    QCOMPARE(count("TStockLists"), 0);
    QCOMPARE(w.cds()->text("SlDept"), QStringLiteral("采购部"));
    QCOMPARE(lines(w)->recordCount(), 2);
    QCOMPARE(lines(w)->changeCount(), 2);
    QVERIFY(lines(w)->locate("SlsGoodsName", "坏"));
    lines(w)->setValue("SlsGoodsName", "改好");
    lines(w)->post();
    QVERIFY(w.btnSaveClick());
    QCOMPARE(count("TStockList"), 1);
    QCOMPARE(storedLines(w.cds()->text("SlCode")), (QStringList{"好×1=1", "改好×2=4"}));
  }

  // 编辑 then 取消: header and lines as stored, nothing written; 增行 needs a
  // request with a code.
  void editCancelAndLinesWithoutCode() {
    TfrmStockList w;
    QVERIFY(w.FormShow());
    w.btnNewClick();
    fillRequired(w);
    addLine(w, "A", 1, 1);
    addLine(w, "B", 2, 2);
    QVERIFY(w.btnSaveClick());
    const QString code = w.cds()->text("SlCode");
    w.btnEditClick();
    QCOMPARE(w.mode(), int(TfrmModule::EditRecord));
    QVERIFY(lines(w)->locate("SlsGoodsName", "A"));
    QVERIFY(w.btnDeleteLineClick());
    addLine(w, "C", 3, 3);
    w.cds()->setValue("SlDept", "销售部");
    w.btnCancelClick();
    QCOMPARE(w.cds()->text("SlDept"), QStringLiteral("采购部"));
    QCOMPARE(lines(w)->recordCount(), 2);
    QCOMPARE(storedLines(code), (QStringList{"A×1=1", "B×2=4"}));
    // A new request whose rule gave no code takes no lines.
    w.btnNewClick();
    w.cds()->setValue("SlCode", QString());
    QVERIFY(!w.btnAddLineClick());
    QCOMPARE(lines(w)->recordCount(), 0);
    w.btnCancelClick();
  }

  // 删除 removes the request with its lines in one transaction; other
  // requests keep theirs.
  void deleteRemovesTheLines() {
    TfrmStockList w;
    QVERIFY(w.FormShow());
    for (const char *name : {"甲", "乙"}) {
      w.btnNewClick();
      fillRequired(w);
      addLine(w, QString::fromUtf8(name), 1, 1);
      QVERIFY(w.btnSaveClick());
    }
    QVERIFY(w.cds()->locate("SlCode", w.cds()->text("SlCode")));
    const QString gone = w.cds()->text("SlCode");
    dlg->answer(TqyDialogs::AnswerOk);
    w.btnDeleteClick();
    QCOMPARE(count("TStockList", "SlCode=?", {gone}), 0);
    QCOMPARE(count("TStockLists", "SlCode=?", {gone}), 0);
    QCOMPARE(count("TStockList"), 1);
    QCOMPARE(count("TStockLists"), 1);
    QCOMPARE(w.cds()->recordCount(), 1);
    QCOMPARE(lines(w)->recordCount(), 1); // the lines of the request now current
  }

  // The search window lists requests and shows the lines of the selected
  // one; 显示 opens the module on it with its lines.
  void searchShowsLines() {
    TfrmStockList w;
    QVERIFY(w.FormShow());
    QStringList codes;
    for (int n = 1; n <= 2; ++n) {
      w.btnNewClick();
      fillRequired(w);
      for (int i = 0; i < n; ++i)
        addLine(w, QStringLiteral("物料%1-%2").arg(n).arg(i), 1, 1);
      QVERIFY(w.btnSaveClick());
      codes << w.cds()->text("SlCode");
    }
    TfrmSearchStockList s;
    s.FormShow();
    s.criterion("SlDept")->setText("采购");
    s.dateFrom()->setDate(QDate(2026, 3, 1));
    s.dateTo()->setDate(QDate(2026, 3, 31));
    QVERIFY(s.btnQueryClick());
    QCOMPARE(s.result()->recordCount(), 2);
    QVERIFY(s.result()->locate("SlCode", codes[1]));
    QCOMPARE(s.lines()->recordCount(), 2);
    QVERIFY(s.result()->locate("SlCode", codes[0]));
    QCOMPARE(s.lines()->recordCount(), 1);
    QCOMPARE(s.lines()->text("SlsGoodsName"), QStringLiteral("物料1-0"));
    qyShot(&s, QStringLiteral("stocklist-search.png"));
  }

  // Print menu 16: the request form prints the current request with its
  // lines, amounts in capitals and the approval blocks; the list prints
  // every listed request with its own lines; nothing is cut off.
  void printMenu() {
    QTemporaryDir out;
    TfrmStockList w;
    QVERIFY(w.FormShow());
    const QString names[2][2] = {{"冷轧钢板", "密封圈"}, {"打印纸 A4", "墨盒"}};
    for (const auto &pair : names) {
      w.btnNewClick();
      fillRequired(w);
      w.cds()->setValue("SlDeptHead", "王主管");
      addLine(w, pair[0], 2, 1000);
      addLine(w, pair[1], 5, 3.5);
      QVERIFY(w.btnSaveClick());
    }
    const QString current = w.cds()->text("SlCode");
    QString text;
    auto form = qyRenderMenuItem(16, 1, &w, out.path(), "stocklist-form", &text);
    QVERIFY(form);
    checkLayout(form->document());
    const QString flat = squeezed(text);
    QVERIFY2(flat.contains(squeezed(current)), qPrintable(text));
    QVERIFY(flat.contains(squeezed(names[1][0])) && flat.contains(squeezed(names[1][1])));
    QVERIFY2(!flat.contains(squeezed(names[0][0])), "the form prints only the current request");
    QVERIFY2(flat.contains(QStringLiteral("贰仟零壹拾柒元伍角")), qPrintable(text)); // 2000 + 17.5
    QVERIFY(flat.contains(QStringLiteral("王主管")));
    auto list = qyRenderMenuItem(16, 2, &w, out.path(), "stocklist-list", &text);
    QVERIFY(list);
    checkLayout(list->document());
    const QString all = squeezed(text);
    for (const auto &pair : names)
      for (const QString &n : pair)
        QVERIFY2(all.contains(squeezed(n)), qPrintable(n));
    QVERIFY(all.contains(QStringLiteral("共2张申购单")));
    qyShot(&w, QStringLiteral("stocklist-window.png"));
  }
};

QTEST_MAIN(TestStockList)
#include "tst_stocklist.moc"
