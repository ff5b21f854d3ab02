#include "TfrmOther.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyGridFixture.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "TqyTips.h"
#include "qyDictionary.h"
#include "qyDictionaryWindows.h"
#include "qyPickLists.h"
#include "qySql.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAbstractItemView>
#include <QtTest>

// Dictionaries, tips and the operator usage test, on the engine of this run.
class TestDictionary : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  static QStringList entries(const QString &type) {
    QStringList r;
    TqyQuery q;
    q.execOrThrow("select OtherName, OtherMemo from DicOther where OtherType=? order by OtherID", {type});
    while (q.next())
      r << q.value(0).toString() + '|' + q.value(1).toString();
    return r;
  }
  // What a user types (the binder takes typed text, not text set by the program).
  static void type(QLineEdit *e, const QString &text) {
    e->setText(text);
    Q_EMIT e->textEdited(text);
  }
  static void addEntry(TfrmOther &w, const QString &name, const QString &memo) {
    w.btnNewClick();
    type(w.edtName, name);
    type(w.edtMemo, memo);
    w.btnSaveClick();
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void windowKeepsToItsType() {
    TqyScriptedDialogs dlg;
    const QString typeA = QStringLiteral("测试'类型\"A");
    TfrmOther a, b;
    a.OtherType = typeA;
    b.OtherType = "测试类型B";
    a.FormShow();
    b.FormShow();
    QCOMPARE(a.lblCount->text(), QStringLiteral("记录总数：0 条"));
    // Browse state.
    QVERIFY(a.btnNew->isEnabled() && a.btnEdit->isEnabled());
    QVERIFY(!a.btnDelete->isEnabled() && !a.btnSave->isEnabled());
    QVERIFY(a.edtName->isReadOnly() && a.edtMemo->isReadOnly());
    // Only the two columns show, with their captions.
    QStringList shown;
    for (int c : a.grdOther->visibleColumnsInOrder())
      shown << a.grdOther->fieldOfColumn(c) + '|' + a.grdOther->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, (QStringList{"OtherName|名称", "OtherMemo|备注"}));

    a.btnNewClick();
    QVERIFY(a.isEditState());
    QVERIFY(!a.btnNew->isEnabled() && !a.btnEdit->isEnabled() && a.btnDelete->isEnabled() && a.btnSave->isEnabled());
    QVERIFY(!a.edtName->isReadOnly());
    type(a.edtName, "O'Neil 100%");
    type(a.edtMemo, "备注一");
    a.btnSaveClick();
    QVERIFY(!a.isEditState());
    addEntry(a, "第二", "");
    addEntry(b, "乙", "b");
    QCOMPARE(dlg.count(), 0);
    QCOMPARE(a.lblCount->text(), QStringLiteral("记录总数：2 条"));
    QCOMPARE(entries(typeA), (QStringList{"O'Neil 100%|备注一", "第二|"}));
    QCOMPARE(entries("测试类型B"), QStringList{"乙|b"});
    // Another window of type A sees A's entries only, in entry order.
    TfrmOther again;
    again.OtherType = typeA;
    again.FormShow();
    QCOMPARE(again.cdsOther->recordCount(), 2);
    QCOMPARE(again.cdsOther->value(0, "OtherName").toString(), QStringLiteral("O'Neil 100%"));
    TfrmOther seeded;
    seeded.OtherType = QStringLiteral("会计科目");
    seeded.setWindowTitle(QStringLiteral("企业资料管理 - [会计科目]"));
    seeded.show();
    gridfixture::shot(&seeded, QStringLiteral("dictionary.png"));

    // Edit: the current entry changes, nothing else.
    a.cdsOther->setRecNo(1);
    a.btnEditClick();
    QVERIFY(a.isEditState());
    type(a.edtName, "第二改");
    a.btnSaveClick();
    QCOMPARE(entries(typeA), (QStringList{"O'Neil 100%|备注一", "第二改|"}));

    // Deleting (edit state only) stores at once; the last one leaves 0.
    a.btnDeleteClick(); // browse state: nothing happens
    QCOMPARE(entries(typeA).size(), 2);
    a.btnEditClick();
    a.btnDeleteClick();
    QCOMPARE(a.lblCount->text(), QStringLiteral("记录总数：1 条"));
    a.btnDeleteClick();
    QCOMPARE(a.lblCount->text(), QStringLiteral("记录总数：0 条"));
    QVERIFY(entries(typeA).isEmpty());
    QCOMPARE(entries("测试类型B"), QStringList{"乙|b"});
    QCOMPARE(dlg.count(), 0);
  }

  void failedSaveIsShownAndKeepsTheInput() {
    TqyScriptedDialogs dlg;
    TfrmOther w;
    w.OtherType = "部门资料";
    w.FormShow();
    const int before = w.cdsOther->recordCount();
    QVERIFY(before > 0); // a new firm starts with departments
    w.btnNewClick();
    type(w.edtName, "新部门");
    QVERIFY(ExecSql("alter table DicOther rename to DicOtherAway"));
    w.btnSaveClick();
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
    QVERIFY(w.isEditState());
    QCOMPARE(w.edtName->text(), QStringLiteral("新部门"));
    QVERIFY(ExecSql("alter table DicOtherAway rename to DicOther"));
    w.btnSaveClick();
    QVERIFY(!w.isEditState());
    QCOMPARE(entries("部门资料").size(), before + 1);
  }

  void showDictionaryCaption() {
    QCOMPARE(qyDictionaryCaption("货物寄送管理", "寄送单位"), QStringLiteral("货物寄送管理 - [寄送单位]"));
    registerDictionaryWindows();
    for (const char *n : {"TfrmBillSet", "ShowDictionary", "ShowTypeWindow"})
      QVERIFY2(TqyModuleRegistry::has(QString::fromUtf8(n)), n);
    // The registered dictionary entry opens the dictionary with its caption.
    QString caption, type;
    QTimer::singleShot(0, [&] {
      auto *w = qobject_cast<TfrmOther *>(QApplication::activeModalWidget());
      if (w) {
        caption = w->windowTitle();
        type = w->OtherType;
        w->btnCloseClick();
      }
    });
    QTimer guard; // never hang the run
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget())
        w->close();
    });
    guard.start(5000);
    // As the main window's menu entry runs it: the dictionary and its caption.
    TqyModuleRegistry::command("ShowDictionary")(nullptr, {QStringLiteral("部门资料"), QStringLiteral("企业资料管理 - [部门资料]")});
    QCOMPARE(caption, QStringLiteral("企业资料管理 - [部门资料]"));
    QCOMPARE(type, QStringLiteral("部门资料"));
  }

  // --- tips ------------------------------------------------------------------
  void tipsRotate() {
    const QStringList other = GetTipList("Other");
    QVERIFY(other.size() >= 2);
    QVERIFY(ExecSql("insert into DicTips (TipsType, TipsMsg) values ('T1', '一'), ('T1', '二'), ('T1', '三')"));
    QCOMPARE(GetTipList("T1"), (QStringList{"一", "二", "三"}));
    TqyTips tips;
    QSignalSpy spy(&tips, &TqyTips::tipChanged);
    tips.start("T1");
    QCOMPARE(tips.interval(), 10000);
    QVERIFY(tips.isActive());
    QCOMPARE(tips.current(), QStringLiteral("一"));
    tips.next();
    tips.next();
    QCOMPARE(tips.current(), QStringLiteral("三"));
    tips.next();
    QCOMPARE(tips.current(), QStringLiteral("一")); // wraps
    QCOMPARE(spy.size(), 4);
    // The timer drives it.
    tips.setInterval(20);
    QTRY_COMPARE_WITH_TIMEOUT(tips.current(), QStringLiteral("二"), 2000);
    // A type without tips leaves the line empty.
    tips.start("NoSuchTips'");
    QCOMPARE(tips.current(), QString());
    QVERIFY(!tips.isActive());
    QCOMPARE(spy.last().first().toString(), QString());

    // The dictionary window shows the first tip of "Other".
    TfrmOther w;
    w.OtherType = "商品单位";
    w.FormShow();
    QCOMPARE(w.lblTips->text(), other.first());
  }

  void seededDictionariesAndTips() {
    const QStringList types = {
        "交易货币", "交货地点", "交货方式", "交通工具", "仓库资料", "付款地点", "付款方式", "会计期间", "会计科目",
        "供应等级", "假期类别", "出差类别", "出差证明", "单据核销单据状态", "单据核销单据类别", "单据核销登记类别",
        "发票登记类别", "合同状态", "合同类别", "商品单位", "商品属性", "处理结果", "处理进程", "存取方式",
        "安全规范", "客户等级", "寄送单位", "寄送类别", "性别资料", "报价状态", "报价类别", "收付类别", "收支事由",
        "收支摘要", "收支类型", "收支项目", "用车类型", "申购类别", "申购结果", "目的地", "票据类别", "票据结果",
        "职务资料", "联络类别", "证明文件", "账户类别", "货币符号", "递送结果", "部门资料", "需求类别", "预警类别"};
    for (const QString &t : types)
      QVERIFY2(!DictionaryNames(t).isEmpty(), qPrintable(t));
    // The firm's own staff are not invented.
    QVERIFY(DictionaryNames("雇员资料").isEmpty());
    QVERIFY(DictionaryNames("单据核销单据状态").contains("单据未回"));
    QCOMPARE(DictionaryNames("性别资料"), (QStringList{"男", "女"}));
    for (const char *t : {"Other", "Type", "GridStyle", "Goods", "GoodsEdit", "Client", "ClientEdit"})
      QVERIFY2(!GetTipList(QString::fromLatin1(t)).isEmpty(), t);
  }

  // Pick lists are filled again each time the combo is entered.
  void pickListRefilledOnEntry() {
    QComboBox combo;
    FillFromDictionaryOnEntry("测试单位", false, &combo);
    QCOMPARE(combo.count(), 0); // nothing until entered
    QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values ('测试单位', '件')"));
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&combo, &in);
    QCOMPARE(combo.count(), 2);
    QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values ('测试单位', '套')"));
    QApplication::sendEvent(&combo, &in);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(2), QStringLiteral("套"));
    // Installed once: a second call replaces what is filled.
    QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) "
                    "values ('T01', '在职甲', '操作员', true)"));
    FillOperatorsOnEntry(false, &combo);
    QApplication::sendEvent(&combo, &in);
    QVERIFY(combo.findText("在职甲") >= 0);
    QVERIFY(combo.findText("套") < 0);
  }

  // A pick made with the mouse in the open list stays picked: the focus
  // coming back to the combo as its list closes does not refill it. Real
  // mouse events on the combo and on its list.
  void pickListKeepsMousePick() {
    TqyScriptedDialogs dlg;
    QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values ('测试单位', '件'), ('测试单位', '台'), "
                    "('测试单位', '套')"));
    TqyDataSet ds;
    ds.createFields({"Unit"});
    ds.append();
    ds.setValue("Unit", QStringLiteral("套"));
    ds.post();
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *before = new QLineEdit(&w);
    auto *combo = new QComboBox(&w);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    lay->addWidget(before);
    lay->addWidget(combo);
    FillFromDictionaryOnEntry("测试单位", false, combo);
    TqyBinder binder(&ds);
    binder.bind(combo, "Unit");
    QCOMPARE(combo->currentText(), QStringLiteral("套"));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    // Entering by mouse fills the list; the arrow opens it.
    const QPoint arrow(combo->width() - 6, combo->height() / 2);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow);
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(combo->count(), 4);
    QTest::qWait(QApplication::doubleClickInterval() + 100); // a release right after opening is not a pick
    const QModelIndex pick = combo->model()->index(combo->findText(QStringLiteral("台")), 0);
    QVERIFY(pick.isValid());
    const QPoint at = view->visualRect(pick).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!view->isVisible());
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->currentText(), QStringLiteral("台"));
    QCOMPARE(ds.value("Unit").toString(), QStringLiteral("台"));
    QCOMPARE(combo->count(), 4);

    // Entering again (by key) still refills, keeping the pick.
    QVERIFY(ExecSql("insert into DicOther (OtherType, OtherName) values ('测试单位', '箱')"));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->currentText(), QStringLiteral("台"));
  }

  // --- operator usage ----------------------------------------------------------
  void operatorUsage() {
    TqyScriptedDialogs dlg;
    const QString name = QStringLiteral("O'Brien 张");
    // Every configured place is asked (the seeded rows all name real columns).
    QVERIFY(!qyOperatorInUse(name));
    QCOMPARE(dlg.count(), 0);

    QVERIFY(ExecSql("insert into TSend (SendCode, SendMaker) values ('S1', ?), ('S2', ?), ('S3', 'x')", {name, name}));
    QString text;
    QVERIFY(qyOperatorInUse(name, true, &text));
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
    QCOMPARE(dlg.lastText(), QStringLiteral("该操作员在货物寄送的制单人中已被引用2次，不允许删除！"));
    QCOMPARE(text, dlg.lastText());

    // The first listed place with records decides.
    QVERIFY(ExecSql("insert into TQuo (QuoACode, QuoMaker) values ('Q1', ?)", {name}));
    QVERIFY(qyOperatorInUse(name, false, &text));
    QCOMPARE(text, QStringLiteral("该操作员在报价单及合同的制单员中已被引用1次，不允许删除！"));
    QCOMPARE(dlg.count(), 1); // silent
    QVERIFY(!qyOperatorInUse("O'Brien"));

    // A place that is not a plain name stops the test instead of answering "not in use".
    QVERIFY(ExecSql("insert into DicCOperator (CTableName, COperatorField, CShowText) values "
                    "('TSend where 1=1 --', 'SendMaker', 'x')"));
    QVERIFY(ExecSql("delete from TQuo"));
    QVERIFY(ExecSql("delete from TSend"));
    QVERIFY_THROWS_EXCEPTION(TqyDbError, qyOperatorInUse(name));
  }
};

QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
