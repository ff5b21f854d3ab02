/*
 * Drives the office register windows against a fresh test database and scripted dialogs, created
 * anew for each test by openDesk and dropped in cleanup. Windows are built by class name through
 * the module registry, so each data row names only a class string and the checks read table and
 * field names from the window's own def(). A test typically seeds rows directly with ExecSql,
 * presses buttons, and then compares the data set, the messages captured by the scripted dialogs,
 * and row counts read back from the database. The office windows must be registered once, before
 * any lookup by name can find them.
 */
#include "TfrmOfficeRecords.h"
#include "TfrmSend.h"
#include "TMPonChick.h"
#include "TfrmPreview.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyOperatorFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

// The office registers: one table of cases over their declarations (required
// fields, numbering, defaults, copy) and one over their search scopes, with
// the vehicle use, leave, travel and contact-letter windows in more detail;
// on the engine of this run. What only one module does is tested with it
// (tst_send, tst_stocklist, tst_sample, tst_eadlabel).
class TestOfficeRecords : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Records every message shown by the code under test and hands out prepared answers; tests clear
  // it before an action so that lastText and count reflect that action alone.
  std::unique_ptr<TqyScriptedDialogs> dlg;

  // Builds "select count(*) from <table> where <where>" and binds p to its placeholders; the
  // default "1=1" counts every row, so count("TLeave") counts the whole table.
  static int count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
    return qyScalar("select count(*) from " + table + " where " + where, p).toInt();
  }

  // An unknown class name yields an empty factory and so an empty pointer; the caller's
  // qobject_cast then gives null and QVERIFY fails instead of crashing. The widget has no parent,
  // and the returned unique_ptr owns it.
  static std::unique_ptr<QWidget> make(const QString &cls) {
    auto f = TqyModuleRegistry::tab(cls);
    return std::unique_ptr<QWidget>(f ? f(nullptr) : nullptr);
  }

private Q_SLOTS:
  // Runs once, before the first test, so that every make() and registry lookup below finds its
  // window.
  void initTestCase() { registerOfficeWindows(); } // every office window
  // Each test starts on a new database, logged in as operator 0001 Admin, with db and dlg filled
  // by openDesk.
  void init() {
    openDesk(db, dlg, "0001", "Admin", "");
  }
  // Drops the dialogs before the database, the reverse of the order in which they were created.
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // --- the declarations ----------------------------------------------------
  void requiredCodeAndDefaults_data() {
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("codePrefix");  // of the numbering rule
    QTest::addColumn<QString>("beginField");  // starts with the business date (empty: none)
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariantMap>("required"); // filled one after the other
    // With business date 2026-03-15, a new vehicle-use code must start with YC and contain
    // 20260315.
    QTest::newRow("vehicle use") << "TfrmPrivateCar" << "YC" << "PCarBeginTime"
                                 << QStringLiteral("用车类型、车牌号码为必填项目！")
                                 << QVariantMap{{"PCarType", "公车"}, {"PCarPlate", "粤A·12345"}};
    QTest::newRow("leave") << "TfrmLeave" << "QJ" << "LBeginTime"
                           << QStringLiteral("请假类型、职工编号、职工名称、事由为必填项目！")
                           << QVariantMap{{"LCardID", "E001"}, {"LName", "张三"}, {"LSubject", "家事"}, {"LType", "事假"}};
    QTest::newRow("travel") << "TfrmTravel" << "CC" << "TBeginTime"
                            << QStringLiteral("出差类型、职工编号及姓名、事由为必填项目！")
                            << QVariantMap{{"TCardID", "E002"}, {"TName", "李四"}, {"TSubject", "拜访客户"}, {"TType", "国内"}};
    // An empty beginField skips the begin-time check; this row, shipment and purchase request have
    // no such field.
    QTest::newRow("contact letter") << "TfrmContactLetter" << "LL" << ""
                                    << QStringLiteral("联络类型、主题、事由为必填项目！")
                                    << QVariantMap{{"CLTheme", "交期"}, {"CLSubject", "催货"}, {"CLType", "内部"}};
    QTest::newRow("shipment") << "TfrmSend" << "JS" << ""
                              << QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！")
                              << QVariantMap{{"SendGoods", "样品"}, {"SendSjComp", "华南机电"}, {"SendComp", "顺丰速运"},
                                             {"SendNo", "SF100"}, {"SendType", "样品"}};
    QTest::newRow("purchase request") << "TfrmStockList" << "SG" << ""
                                      << QStringLiteral("申购类别、申购部门、需求日期为必填项目！")
                                      << QVariantMap{{"SlDept", "采购部"}, {"SlRequiredDate", QDate(2026, 3, 20)},
                                                     {"SlType", "原材料"}};
  }
  // Opens the window, presses 新建, checks the defaults and read-only fields, refuses one save per
  // missing required field, then saves and checks the numbering.
  void requiredCodeAndDefaults() {
    QFETCH(QString, cls);
    QFETCH(QString, codePrefix);
    QFETCH(QString, beginField);
    QFETCH(QString, message);
    QFETCH(QVariantMap, required);
    std::unique_ptr<QWidget> made = make(cls);
    auto *w = qobject_cast<TfrmModule *>(made.get());
    QVERIFY(w);
    const TqyModuleDef &d = w->def();
    QVERIFY(w->FormShow());
    w->btnNewClick();
    QCOMPARE(w->mode(), int(TfrmModule::NewRecord));
    // Read right after 新建, before anything is typed, so this is the number the rule assigned.
    const QString code = w->cds()->text(d.codeField);
    QVERIFY2(code.startsWith(codePrefix) && code.contains("20260315"), qPrintable(code));
    QCOMPARE(w->cds()->value(d.dateField), QVariant(QDate(2026, 3, 15)));
    QCOMPARE(w->cds()->text(d.makerField), QStringLiteral("Admin"));
    // The begin time expects the full business date and time, 10:00, and not just the date.
    if (!beginField.isEmpty())
      QCOMPARE(w->cds()->value(beginField).toDateTime(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    // The code, date, maker and approval fields stay read-only while editing.
    for (const QString &f : {d.codeField, d.makerField, d.auditorField})
      QVERIFY2(qobject_cast<QLineEdit *>(w->binder()->widget(f))->isReadOnly(), qPrintable(f));
    // Each required field left empty refuses the save with the message.
    const QStringList fields = required.keys();
    // Each pass fills every required field except one, so each field alone must refuse the save.
    // Leave, with four fields, gives four refusals, each with the same message, still in NewRecord
    // and with no row stored. QVariantMap keys come out sorted, so the order of the passes is
    // alphabetical.
    for (int missing = 0; missing < fields.size(); ++missing) {
      for (int i = 0; i < fields.size(); ++i)
        w->cds()->setValue(fields[i], i == missing ? QVariant() : required.value(fields[i]));
      dlg->clear();
      QVERIFY2(!w->btnSaveClick(), qPrintable(fields[missing]));
      QCOMPARE(dlg->lastText(), message);
      QCOMPARE(w->mode(), int(TfrmModule::NewRecord));
      QCOMPARE(count(d.table), 0);
    }
    // With every field filled, the same record now saves.
    for (auto it = required.constBegin(); it != required.constEnd(); ++it)
      w->cds()->setValue(it.key(), it.value());
    QVERIFY(w->btnSaveClick());
    QCOMPARE(w->mode(), int(TfrmModule::Browse));
    // Exactly one stored row carries the code shown in the window.
    QCOMPARE(count(d.table, d.codeField + "=?", {w->cds()->text(d.codeField)}), 1);
    // A second record takes the next number.
    w->btnNewClick();
    // The saved record has used up the first number, so the second 新建 shows a different one.
    QVERIFY(w->cds()->text(d.codeField) != code);
    w->btnCancelClick();
    // Cancel drops the unsaved new row; only the saved one remains in the list.
    QCOMPARE(w->cds()->recordCount(), 1);
  }

  // Contact letters are numbered by rule 5 again at save time: a letter
  // saved meanwhile under the shown number pushes this one to the next.
  void letterNumberTakenMeanwhile() {
    TfrmContactLetter w;
    w.FormShow();
    w.btnNewClick();
    // The letter window numbers again when it saves, not only on 新建.
    QVERIFY(w.numberOnSave());
    const QString shown = w.cds()->text("CLCode");
    // Stores a row under the shown number, as another desk would, before this letter is saved.
    QVERIFY(ExecSql("insert into TContactLetter (CLCode, CLDate, CLMaker, CLTheme, CLSubject, CLType) "
                    "values (?, ?, '李四', 'a', 'b', 'c')",
                    {shown, QDate(2026, 3, 15)}));
    w.cds()->setValue("CLTheme", "主题");
    w.cds()->setValue("CLSubject", "事由");
    w.cds()->setValue("CLType", "内部");
    QVERIFY(w.btnSaveClick());
    // The save picked the next free number, and both letters are stored.
    QVERIFY(w.cds()->text("CLCode") != shown);
    QCOMPARE(count("TContactLetter"), 2);
    // The letter window has no copy: 复制 is disabled, and neither checks nor changes anything.
    QVERIFY(!w.button("btnCopy")->isEnabled());
    // Called directly even though the button is disabled, to prove the handler itself changes
    // nothing.
    w.btnCopyClick();
    QCOMPARE(w.mode(), int(TfrmModule::Browse));
  }

  void copyRules() {
    // Vehicle use keeps the trip's people, plate and route under a new number.
    TfrmPrivateCar car;
    car.FormShow();
    car.btnNewClick();
    // Fields that 复制 must carry over into the new record.
    const QVariantMap kept{{"PCarType", "私车"},         {"PCarPlate", "粤B-88"},     {"PCarDept", "销售部"},
                           {"PCarHrHead", "王人事"},      {"PCarSecurityGuard", "赵保安"}, {"PCarOtherPersonnel", "钱"},
                           {"PCarDestination", "广州"},   {"PCarDeptManager", "孙经理"}, {"PCarStroke", "深圳-广州"},
                           {"PCarSubject", "送样"}};
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
      car.cds()->setValue(it.key(), it.value());
    // Fuel costs are set here but must come back empty after the copy.
    car.cds()->setValue("PCarFuelCosts", 120);
    QVERIFY(car.btnSaveClick());
    const QString first = car.cds()->text("PCarCode");
    // Copies from the record just saved; it must get a new number.
    car.btnCopyClick();
    QCOMPARE(car.mode(), int(TfrmModule::NewRecord));
    QVERIFY(car.cds()->text("PCarCode") != first);
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
      QCOMPARE(car.cds()->value(it.key()).toString(), it.value().toString());
    QVERIFY(car.cds()->value("PCarFuelCosts").isNull());
    car.btnCancelClick();

    // Leave: 复制 logs its permission check and leaves the window as it is.
    QVERIFY(ExecSql("insert into TLeave (LCode, LDate, LMaker, LCardID, LName, LSubject, LType) "
                    "values ('QJ-1', ?, 'Admin', 'E1', '张三', '事', '事假')",
                    {QDate(2026, 3, 15)}));
    TfrmLeave leave;
    leave.FormShow();
    QCOMPARE(leave.cds()->recordCount(), 1);
    // logRows counts log entries for the right's code; 复制 must add exactly one even though the
    // window stays unchanged.
    const int before = logRows("O02Y02A3B03");
    leave.btnCopyClick();
    QCOMPARE(logRows("O02Y02A3B03"), before + 1);
    QCOMPARE(leave.mode(), int(TfrmModule::Browse));
    QCOMPARE(leave.cds()->recordCount(), 1);
    QCOMPARE(leave.cds()->text("LCode"), QStringLiteral("QJ-1"));
    QCOMPARE(count("TLeave"), 1);

    // Travel alike, under its own code.
    QVERIFY(ExecSql("insert into TTravel (TCode, TDate, TMaker, TCardID, TName, TSubject, TType) "
                    "values ('CC-1', ?, 'Admin', 'E2', '李四', '事', '国内')",
                    {QDate(2026, 3, 15)}));
    TfrmTravel travel;
    travel.FormShow();
    // Same check as for leave, counted under the travel right's code.
    const int travelBefore = logRows("O02Y02A4B03");
    travel.btnCopyClick();
    QCOMPARE(logRows("O02Y02A4B03"), travelBefore + 1);
    QCOMPARE(travel.mode(), int(TfrmModule::Browse));
    QCOMPARE(travel.cds()->recordCount(), 1);
    QCOMPARE(count("TTravel"), 1);
  }

  // The time button puts the current time in while the field is writable,
  // and does nothing while the window browses.
  void timeButtons() {
    TfrmTravel w;
    w.FormShow();
    auto *end = qobject_cast<QDateTimeEdit *>(w.binder()->widget("TEndTime"));
    QVERIFY(end);
    QToolButton *b = w.findChild<QToolButton *>("btnNowTEndTime");
    QVERIFY(b);
    // While browsing, both the button and btnNowClick do nothing, and the data set stays empty.
    b->click();
    QVERIFY(!w.btnNowClick("TEndTime"));
    QVERIFY(w.cds()->isEmpty());
    w.btnNewClick();
    QVERIFY(w.cds()->value("TEndTime").isNull());
    // Leaves a one-second margin below the click time for the stored value.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    b->click();
    const QDateTime set = w.cds()->value("TEndTime").toDateTime();
    QVERIFY2(set >= before && set <= QDateTime::currentDateTime(), qPrintable(set.toString(Qt::ISODate)));
    // Every date-time field of the three windows has its button.
    TfrmPrivateCar car;
    // Each button is named btnNow followed by its field's name.
    for (const char *f : {"PCarBeginFTime", "PCarEndFTime", "PCarBeginTime", "PCarEndTime"})
      QVERIFY2(car.findChild<QToolButton *>(QStringLiteral("btnNow") + f), f);
    TfrmLeave leave;
    for (const char *f : {"LBeginTime", "LEndTime"})
      QVERIFY2(leave.findChild<QToolButton *>(QStringLiteral("btnNow") + f), f);
  }

  // The people and plate fields offer the values already stored in their column.
  void distinctValueLists() {
    // Three inserts with one plate repeated; codes YC-0, YC-1 and YC-2 come from the row count
    // before each insert.
    for (const char *plate : {"粤A-1", "粤A-2", "粤A-1"})
      QVERIFY(ExecSql("insert into TPrivateCar (PCarCode, PCarDate, PCarMaker, PCarType, PCarPlate) values (?,?,?,?,?)",
                      {QStringLiteral("YC-%1").arg(count("TPrivateCar")), QDate(2026, 3, 1), "Admin", "公车",
                       QString::fromUtf8(plate)}));
    TfrmPrivateCar w;
    w.FormShow();
    w.btnNewClick();
    auto *c = qobject_cast<QComboBox *>(w.binder()->widget("PCarPlate"));
    QVERIFY(c);
    // The list is filled on focus-in, so the event is sent directly; the repeated plate must
    // appear only once.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(c, &in);
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
      items << c->itemText(i);
    items.sort();
    QCOMPARE(items, (QStringList{"粤A-1", "粤A-2"}));
  }

  // --- the search windows --------------------------------------------------
  // Leave: B4 shows every record, otherwise only the operator's own (no
  // department step). Travel: own, department with B4, all with B5.
  void searchScopes_data() {
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("grants");
    QTest::addColumn<QStringList>("makers");
    // Each row lists the makers whose records the logged-in operator 甲 expects to see.
    QTest::newRow("leave own") << "TfrmSearchLeave" << QStringList{} << QStringList{"甲"};
    QTest::newRow("leave B4 all") << "TfrmSearchLeave" << QStringList{"O02Y02A3B11B4"} << QStringList{"丙", "乙", "甲"};
    QTest::newRow("travel own") << "TfrmSearchTravel" << QStringList{} << QStringList{"甲"};
    QTest::newRow("travel B4 department") << "TfrmSearchTravel" << QStringList{"O02Y02A4B11B4"}
                                          << QStringList{"乙", "甲"};
    QTest::newRow("travel B5 all") << "TfrmSearchTravel" << QStringList{"O02Y02A4B11B5"} << QStringList{"丙", "乙", "甲"};
    QTest::newRow("vehicle B4 department") << "TfrmSearchPrivateCar" << QStringList{"O02Y02A2B10B4"}
                                           << QStringList{"乙", "甲"};
    QTest::newRow("letter own") << "TfrmSearchContactLetter" << QStringList{} << QStringList{"甲"};
    QTest::newRow("vehicle own") << "TfrmSearchPrivateCar" << QStringList{} << QStringList{"甲"};
    QTest::newRow("vehicle B5 all") << "TfrmSearchPrivateCar" << QStringList{"O02Y02A2B10B5"}
                                    << QStringList{"丙", "乙", "甲"};
    QTest::newRow("letter B4 department") << "TfrmSearchContactLetter" << QStringList{"O02Y02A5B09B4"}
                                          << QStringList{"乙", "甲"};
    QTest::newRow("letter B5 all") << "TfrmSearchContactLetter" << QStringList{"O02Y02A5B09B5"}
                                   << QStringList{"丙", "乙", "甲"};
    QTest::newRow("purchase request own") << "TfrmSearchStockList" << QStringList{} << QStringList{"甲"};
    QTest::newRow("purchase request B4 department") << "TfrmSearchStockList" << QStringList{"O03Y04A1B10B4"}
                                                    << QStringList{"乙", "甲"};
    QTest::newRow("purchase request B5 all") << "TfrmSearchStockList" << QStringList{"O03Y04A1B10B5"}
                                             << QStringList{"丙", "乙", "甲"};
  }
  // Three operators: 甲 holds the row's grants in 销售部, 乙 shares the department without grants, and
  // 丙 sits in 财务部. Each makes one record dated today.
  void searchScopes() {
    QFETCH(QString, cls);
    QFETCH(QStringList, grants);
    QFETCH(QStringList, makers);
    addOperator("0201", "甲", "销售部", grants);
    addOperator("0202", "乙", "销售部", {});
    addOperator("0203", "丙", "财务部", {});
    std::unique_ptr<QWidget> made = make(cls);
    auto *s = qobject_cast<TfrmSearchRecord *>(made.get());
    QVERIFY(s);
    const TqySearchDef &d = s->def();
    // Inserts through the search def's table and field names, with codes X-甲, X-乙 and X-丙.
    for (const char *m : {"甲", "乙", "丙"})
      QVERIFY(ExecSql(QStringLiteral("insert into %1 (%2, %3, %4) values (?,?,?)").arg(d.table, d.codeField, d.dateField, d.makerField),
                      {QStringLiteral("X-%1").arg(QString::fromUtf8(m)), QDate::currentDate(), QString::fromUtf8(m)}));
    // Logs in as 甲 after the rows exist and before FormShow, so the query runs under 甲's rights.
    loginAs("0201", "甲", "销售部");
    s->FormShow();
    QVERIFY(s->btnQueryClick());
    QStringList found;
    for (int r = 0; r < s->result()->recordCount(); ++r)
      found << s->result()->value(r, d.makerField).toString();
    // Both lists are sorted, since only which makers appear is compared, not the result order.
    found.sort();
    makers.sort();
    QCOMPARE(found, makers);
  }

  // Each register's print menu renders from its search window (the module's
  // window closed): the list template finds the module's data set there.
  void searchPrintMenus_data() {
    QTest::addColumn<QString>("cls");
    // Each row is named after its search window class.
    for (const char *c : {"TfrmSearchPrivateCar", "TfrmSearchLeave", "TfrmSearchTravel", "TfrmSearchContactLetter"})
      QTest::newRow(c) << QString::fromLatin1(c);
  }
  void searchPrintMenus() {
    QFETCH(QString, cls);
    std::unique_ptr<QWidget> made = make(cls);
    auto *s = qobject_cast<TfrmSearchRecord *>(made.get());
    QVERIFY(s);
    const TqySearchDef &d = s->def();
    // One record, P-1 by Admin and dated today, so the default search finds it.
    QVERIFY(ExecSql(QStringLiteral("insert into %1 (%2, %3, %4) values ('P-1', ?, 'Admin')").arg(d.table, d.codeField, d.dateField, d.makerField),
                    {QDate::currentDate()}));
    s->FormShow();
    QVERIFY(s->btnQueryClick());
    QCOMPARE(s->result()->recordCount(), 1);
    QVERIFY(s->printMenu());
    const QList<QAction *> items = s->printMenu()->actions();
    QVERIFY(!items.isEmpty());
    // Every menu entry must produce a preview without showing any message; the QPointer turns into
    // null if the preview is already gone.
    for (QAction *a : items) {
      dlg->clear();
      a->trigger();
      QPointer<TfrmPreview> p = s->printer()->lastPreview();
      QVERIFY2(p && dlg->count() == 0, qPrintable(a->text() + ": " + dlg->lastText()));
      delete p;
    }
  }

  void searchCriteria() {
    const QDate today = QDate::currentDate();
    // Inserts a vehicle-use record with the given plate, destination, maker and date.
    auto car = [&](const char *code, const char *plate, const char *dest, const char *maker, QDate day) {
      QVERIFY(ExecSql("insert into TPrivateCar (PCarCode, PCarDate, PCarMaker, PCarType, PCarPlate, PCarDestination) "
                      "values (?,?,?,?,?,?)",
                      {code, day, QString::fromUtf8(maker), "公车", QString::fromUtf8(plate), QString::fromUtf8(dest)}));
    };
    // YC-1's destination holds a quote; the dates lie 2, 1 and 40 days back.
    car("YC-1", "粤A-100", "广州'南站", "Admin", today.addDays(-2));
    car("YC-2", "粤B-200", "深圳", "Admin", today.addDays(-1));
    car("YC-3", "粤A-300", "广州东", "Admin", today.addDays(-40));
    TfrmSearchPrivateCar s;
    s.FormShow();
    auto codes = [&] {
      s.btnQueryClick();
      QStringList c;
      for (int r = 0; r < s.result()->recordCount(); ++r)
        c << s.result()->value(r, "PCarCode").toString();
      return c;
    };
    // Newest date first, within the last 30 days at first.
    QCOMPARE(codes(), (QStringList{"YC-2", "YC-1"}));
    // "A-" also matches YC-3's plate, but YC-3 is 40 days old and falls outside the default range,
    // so only YC-1 is found.
    s.criterion("PCarPlate")->setText("A-");
    QCOMPARE(codes(), QStringList{"YC-1"});
    s.criterion("PCarPlate")->clear();
    // A null start date removes the lower bound, so YC-3 takes part again.
    s.dateFrom()->setDate(TqyBinder::nullDate());
    s.criterion("PCarDestination")->setText("广州");
    QCOMPARE(codes(), (QStringList{"YC-1", "YC-3"}));
    // The typed quote is matched as text: only 广州'南站 contains '南.
    s.criterion("PCarDestination")->setText("'南");
    QCOMPARE(codes(), QStringList{"YC-1"});
    // The maker matches a part of the name here.
    s.criterion("PCarDestination")->clear();
    // "dmi" is part of Admin, so all three records match.
    s.maker()->setEditText("dmi");
    QCOMPARE(codes().size(), 3);
    s.maker()->setEditText("nobody");
    QCOMPARE(codes().size(), 0);

    // Leave: the maker is matched as typed; Enter in the code field runs 查询.
    QVERIFY(ExecSql("insert into TLeave (LCode, LDate, LMaker, LName, LType) values ('QJ-7', ?, 'Admin', '张三', '病假')",
                    {today}));
    QVERIFY(ExecSql("insert into TLeave (LCode, LDate, LMaker, LName, LType) values ('QJ-8', ?, 'Admin', '李四', '事假')",
                    {today}));
    TfrmSearchLeave l;
    l.FormShow();
    // Here "dmi" finds nothing because the leave maker must match in full.
    l.maker()->setEditText("dmi");
    QVERIFY(l.btnQueryClick());
    QCOMPARE(l.result()->recordCount(), 0);
    l.maker()->setEditText("Admin");
    l.criterion("LCode")->setText("QJ-8");
    // Enter in the code field runs the query, with no call to btnQueryClick.
    QTest::keyClick(l.criterion("LCode"), Qt::Key_Return);
    QCOMPARE(l.result()->recordCount(), 1);
    QCOMPARE(l.result()->text("LName"), QStringLiteral("李四"));

    // 显示 opens the leave window on the found record.
    QPointer<TfrmLeave> module;
    // Replaces the opener so that 显示 receives one TfrmLeave tracked by a QPointer; any other class
    // gets null.
    TqyModuleRegistry::setOpener([&](const QString &c, bool) -> QWidget * {
      if (c != "TfrmLeave")
        return nullptr;
      if (!module)
        module = new TfrmLeave;
      return module;
    });
    QVERIFY(l.btnShowClick());
    QVERIFY(module);
    QCOMPARE(module->cds()->recordCount(), 1);
    QCOMPARE(module->cds()->text("LCode"), QStringLiteral("QJ-8"));
    // Restores the opener before deleting the window, so later tests see no leftover hook.
    TqyModuleRegistry::setOpener(nullptr);
    delete module;
  }
};

QTEST_MAIN(TestOfficeRecords)
#include "tst_office_records.moc"
