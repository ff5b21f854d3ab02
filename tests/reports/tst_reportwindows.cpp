// Print menus, the template manager "报表配置" and the designer "报表设计器"
// on the engine of this run (see TqyTestDb), driven through their handlers.
// With BREVIO_SHOT_DIR=<folder> the test also saves screenshots there.
#include "TMPonChick.h"
#include "TfrmFr3Mng.h"
#include "TfrmPreview.h"
#include "TfrmRPDesigner.h"
#include "TfrmRPParameters.h"
#include "TfrmRPStyles.h"
#include "TqyDBGrid.h"
#include "qyGrid.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDesignProperties.h"
#include "TqyDesignScene.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyReportDocument.h"
#include "TqyReportView.h"
#include "TqyScriptedDialogs.h"
#include "TqyShots.h"
#include "TqyTestDb.h"
#include "qyReportWindows.h"
#include "qySql.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

QByteArray readSource(const QString &rel) {
  QFile f(QStringLiteral(BREVIO_SOURCE_DIR "/") + rel);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A template that prints a window's "单据" rows and a capital amount.
QByteArray smallTemplate() {
  return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="brevio-report" version="1" name="小单">
<page paper="A5"/>
<band type="masterData" data="单据" height="6"><text x="0" y="0" w="100" h="6">[单据.Name] [FloatToCnMoney(单据.Amount)]</text></band>
</report>)");
}

void addItem(int printID, int mniID, const QString &caption, const QString &hotkey, const QByteArray &file,
             bool secret = false) {
  TqyQuery q;
  QVERIFY2(q.exec(QStringLiteral("insert into DicPrints (PrintID,mniID,mniCaption,mniHotkey,mniFr3Name,mniFr3file,"
                                 "mniFr3Memo,mniSecret) values (?,?,?,?,?,?,?,?)"),
                  {printID, mniID, caption, hotkey, caption + QStringLiteral(".fr3"), file, QString(), secret}),
           qPrintable(q.lastError()));
}

QStringList texts(const TqyReportDocument &d) {
  QStringList r;
  for (const TqyReportPage &p : d.pages)
    for (const TqyReportItem &it : p.items)
      if (it.kind == TqyReportItem::Text)
        r << it.text;
  return r;
}

QList<int> itemIds(int printID) {
  QList<int> ids;
  TqyQuery q;
  q.exec(QStringLiteral("select mniID from DicPrints where PrintID=? order by mniID"), {printID});
  while (q.next())
    ids << q.value(0).toInt();
  return ids;
}

QStringList itemCaptions(int printID) {
  QStringList r;
  TqyQuery q;
  q.exec(QStringLiteral("select mniCaption from DicPrints where PrintID=? order by mniID"), {printID});
  while (q.next())
    r << q.value(0).toString();
  return r;
}

// Sends a press, a move with the button held and a release to a widget.
void drag(QWidget *w, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  for (int i = 1; i <= 4; ++i) {
    const QPoint p = from + (to - from) * i / 4;
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

QString shotsDir() { return qyShotsDir(); }

void shot(QWidget *w, const QString &name) { qyShot(w, name); }

} // namespace

class TestReportWindows : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

  void grantSecret(bool holds) {
    db->dm()->op.OperatorCode = QStringLiteral("T01");
    db->dm()->op.OperatorName = QStringLiteral("测试员");
    TqyQuery q;
    q.exec(QStringLiteral("delete from DicAuthoritys where UserCode=?"), {QStringLiteral("T01")});
    if (holds)
      QVERIFY(q.exec(QStringLiteral("insert into DicAuthoritys (UserCode,AuthorityID,Authoritied,AuthorityCode,AuthorityName) "
                                    "values (?,?,?,?,?)"),
                     {QStringLiteral("T01"), QStringLiteral("010603"), 2, QStringLiteral("S01M06A03"),
                      QStringLiteral("查看加密报表")}));
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    // The menu items here are each test's own, not those the template database ships.
    QVERIFY(ExecSql(QStringLiteral("delete from DicPrints")));
    dlg = std::make_unique<TqyScriptedDialogs>();
  }
  void cleanup() {
    // Deleting a window also deletes the pop-ups it owns, which are
    // top-level widgets too: pick the previews first.
    QList<QPointer<QWidget>> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmPreview *>(w))
        previews << w;
    for (const QPointer<QWidget> &w : previews)
      delete w.data();
    dlg.reset();
    db.reset();
  }

  void seededMenusAndGridLayouts() {
    // Every print menu of the print buttons is there and listed (23 is unused).
    QList<int> ids;
    TqyQuery q;
    QVERIFY(q.exec(QStringLiteral("select PrintID from DicPrint where PmShow=1 order by PrintID")));
    while (q.next())
      ids << q.value(0).toInt();
    QList<int> want;
    for (int i = 0; i <= 24; ++i)
      if (i != 23)
        want << i;
    QCOMPARE(ids, want);
    QCOMPARE(qyScalar(QStringLiteral("select Caption from DicGrids where GridID=3 and FieldName=?"), {QStringLiteral("mniCaption")}).toString(),
             QStringLiteral("菜单名称"));
    registerReportWindows();
    QVERIFY(TqyModuleRegistry::has(QStringLiteral("TfrmFr3Mng")));
    QVERIFY(TqyModuleRegistry::has(QStringLiteral("TfrmRPDesigner")));
  }

  void menuInMniIdOrderWithAccelerators() {
    addItem(5, 3, QStringLiteral("报价单（英文）"), QString(), smallTemplate());
    addItem(5, 1, QStringLiteral("报价单"), QStringLiteral("K"), smallTemplate());
    addItem(5, 2, QStringLiteral("报价单（含构件）"), QStringLiteral("7"), smallTemplate());
    addItem(7, 1, QStringLiteral("Quote list"), QString(), smallTemplate());
    addItem(7, 2, QStringLiteral("Quotation"), QString(), smallTemplate());
    addItem(7, 3, QStringLiteral("总表"), QStringLiteral("Q"), smallTemplate());
    QObject window;
    TMPonChick mp(&window, 5);
    QMenu menu;
    menu.addAction(QStringLiteral("旧的项")); // removed first
    mp.qyPMCreate(&menu, &window);
    QStringList captions, names;
    for (QAction *a : menu.actions()) {
      captions << a->text();
      names << a->objectName();
    }
    QCOMPARE(captions, QStringList({"报价单 &K", "报价单（含构件） &7", "报价单（英文）"}));
    QCOMPARE(names, QStringList({"mni1", "mni2", "mni3"}));
    // A menu without items gives an empty drop-down.
    TMPonChick empty(&window, 6);
    empty.qyPMCreate(&menu, &window);
    QVERIFY(menu.actions().isEmpty());
    // HotKey not 0: the items without an accelerator get one automatically.
    QVERIFY(ExecSql(QStringLiteral("update DicPrint set HotKey=1 where PrintID=7")));
    TMPonChick autoKeys(&window, 7);
    autoKeys.qyPMCreate(&menu, &window);
    captions.clear();
    for (QAction *a : menu.actions())
      captions << a->text();
    QCOMPARE(captions, QStringList({"Q&uote list", "Qu&otation", "总表 &Q"}));
    QCOMPARE(dlg->count(), 0);
  }

  void printingPreviewsTheWindowsOwnData() {
    addItem(11, 1, QStringLiteral("收支单"), QString(), smallTemplate());
    QObject window, other;
    TqyDataSet own(QStringLiteral("单据")), foreign(QStringLiteral("单据"));
    own.createFields({"Name", "Amount"});
    own.appendStored({QStringLiteral("本窗口"), 1234.56});
    foreign.createFields({"Name", "Amount"});
    foreign.appendStored({QStringLiteral("别的窗口"), 1.0});
    TqyDataSetRegistry::global().publish(&window, &own);
    TqyDataSetRegistry::global().publish(&other, &foreign);
    // The window's own data sets first, then the data module's two, then the others'.
    QCOMPARE(TqyDataSetRegistry::global().names(&window), QStringList({"单据", "企业资料", "操作员资料"}));
    QCOMPARE(TqyDataSetRegistry::global().find(QStringLiteral("企业资料"), &window).dataSet.data(), db->dm()->company());
    QCOMPARE(TqyDataSetRegistry::global().find(QStringLiteral("操作员资料")).dataSet.data(), db->dm()->operatorData());
    TMPonChick mp(&window, 11);
    QMenu menu;
    mp.qyPMCreate(&menu, &window);
    QCOMPARE(menu.actions().size(), 1);
    menu.actions().first()->trigger();
    QVERIFY2(mp.lastPreview(), qPrintable(dlg->texts().join('\n')));
    QCOMPARE(texts(*mp.lastPreview()->document()), QStringList{"本窗口 壹仟贰佰叁拾肆元伍角陆分"});
    QVERIFY(mp.lastPreview()->windowTitle().contains(QStringLiteral("收支单")));
    // Export to PDF and PNG through the file chooser; a cancelled chooser does nothing.
    QTemporaryDir tmp;
    dlg->answerFile(tmp.filePath(QStringLiteral("收支单")));
    QVERIFY(mp.lastPreview()->btnExportPdfClick());
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("收支单.pdf"))));
    QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
    dlg->answerFile(tmp.filePath(QStringLiteral("页.png")));
    QVERIFY(mp.lastPreview()->btnExportPngClick());
    QVERIFY(!QImage(tmp.filePath(QStringLiteral("页.png"))).isNull());
    dlg->answerFile(QString());
    QVERIFY(!mp.lastPreview()->btnExportPdfClick());
    QCOMPARE(dlg->count(), 2);
    dlg->clear();
    // Closing the preview releases the report.
    QPointer<TfrmPreview> p = mp.lastPreview();
    p->close();
    QTRY_VERIFY(p.isNull());
    QCOMPARE(dlg->count(), 0);
  }

  // A grid's 打印 (单据设置, the log) opens the same report preview as the
  // print menus, with the grid's rows, title and page line.
  void gridPrintoutsUseTheReportPreview() {
    registerReportWindows();
    TqyDataSet ds(QStringLiteral("列表"));
    ds.createFields({"Code", "Amount"});
    ds.appendStored({QStringLiteral("S-0001"), 12.5});
    ds.appendStored({QStringLiteral("S-0002"), 3.0});
    TqyDBGrid g;
    g.setDataSet(&ds);
    const QWidgetList tops = QApplication::topLevelWidgets();
    const QSet<QWidget *> before(tops.cbegin(), tops.cend());
    PrintGrid(&g, QStringLiteral("单据设置列表"));
    TfrmPreview *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (!before.contains(w) && qobject_cast<TfrmPreview *>(w))
        preview = qobject_cast<TfrmPreview *>(w);
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("报表预览 - 单据设置列表"));
    QCOMPARE(preview->document()->pageCount(), 1);
    const QStringList shown = texts(*preview->document());
    for (const char *t : {"单据设置列表", "S-0001", "S-0002", "第 1 页 / 共 1 页"})
      QVERIFY2(shown.contains(QString::fromUtf8(t)), t);
    QCOMPARE(preview->document()->pages.first().size.toSize(), QSize(297, 210));
    QPointer<TfrmPreview> p = preview;
    p->close();
    QTRY_VERIFY(p.isNull());

    // Printed from a modal window, the preview answers its keys (Esc closes it).
    QDialog modal;
    modal.open();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    QCOMPARE(QApplication::activeModalWidget(), &modal);
    const QWidgetList tops2 = QApplication::topLevelWidgets();
    const QSet<QWidget *> before2(tops2.cbegin(), tops2.cend());
    PrintGrid(&g, QStringLiteral("单据设置列表"));
    for (QWidget *w : QApplication::topLevelWidgets())
      if (!before2.contains(w) && qobject_cast<TfrmPreview *>(w))
        p = qobject_cast<TfrmPreview *>(w);
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(p.data()));
    p->activateWindow();
    QTest::keyClick(p.data(), Qt::Key_Escape);
    QTRY_VERIFY(p.isNull());
    modal.close();
  }

  void secretCheck_data() {
    QTest::addColumn<bool>("secret");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("shown");
    QTest::newRow("plain, without the right") << false << false << true;
    QTest::newRow("secret, without the right") << true << false << false;
    QTest::newRow("secret, with the right") << true << true << true;
  }
  void secretCheck() {
    QFETCH(bool, secret);
    QFETCH(bool, holds);
    QFETCH(bool, shown);
    grantSecret(holds);
    addItem(11, 1, QStringLiteral("收支单"), QString(), smallTemplate(), secret);
    QObject window;
    TqyDataSet ds(QStringLiteral("单据"));
    ds.createFields({"Name", "Amount"});
    ds.appendStored({QStringLiteral("甲"), 1.0});
    TqyDataSetRegistry::global().publish(&window, &ds);
    // The print button.
    TMPonChick mp(&window, 11);
    QMenu menu;
    mp.qyPMCreate(&menu, &window);
    menu.actions().first()->trigger();
    QCOMPARE(bool(mp.lastPreview()), shown);
    QCOMPARE(dlg->count(), shown ? 0 : 1);
    if (!shown) {
      QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
      QCOMPARE(dlg->last().text, QStringLiteral("此报表为加密报表，您暂时没有查看加密报表的权限！"));
    }
    // The silent check writes no log row.
    QCOMPARE(qyScalar(QStringLiteral("select count(*) from SysLog")).toInt(), 0);
    // 测试 in the manager makes the same check.
    dlg->clear();
    TfrmFr3Mng mng;
    mng.FormShow();
    QVERIFY(mng.cdsPrint()->locate(QStringLiteral("PrintID"), 11));
    QCOMPARE(mng.testMenu()->actions().size(), 1);
    mng.mniTestClick(mng.testMenu()->actions().first());
    QCOMPARE(dlg->count(), shown ? 0 : 1);
    int previews = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmPreview *>(w) && w->isVisible())
        ++previews;
    QCOMPARE(previews, (shown ? 1 : 0) + (bool(mp.lastPreview()) ? 1 : 0));
    // 设计 refuses a secret template too (a granted one would open the modal designer).
    if (!shown) {
      dlg->clear();
      mng.btnDesignClick();
      QCOMPARE(dlg->lastText(), TMPonChick::secretMessage());
    }
  }

  void badTemplatesShowTheEngineError_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << QByteArray("<report format=\"brevio-report\"><page") << "报表模板有误";
    QTest::newRow("not a template") << QByteArray("Object: Report1") << "不是本系统的报表模板";
    QTest::newRow("empty") << QByteArray() << "报表模板是空的";
    QTest::newRow("unknown data set") << QByteArray(R"(<report format="brevio-report"><page/><band type="masterData" data="没有" height="5"/></report>)")
                                      << "找不到数据集“没有”";
  }
  void badTemplatesShowTheEngineError() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    addItem(2, 1, QStringLiteral("坏模板"), QString(), file);
    QObject window;
    TMPonChick mp(&window, 2);
    QMenu menu;
    mp.qyPMCreate(&menu, &window);
    mp.mniPrintClick(menu.actions().first());
    QVERIFY(!mp.lastPreview());
    QCOMPARE(dlg->count(), 1);
    QCOMPARE(dlg->last().caption, QStringLiteral("错误"));
    QVERIFY2(dlg->lastText().startsWith(QStringLiteral("报表“坏模板”无法打开：")), qPrintable(dlg->lastText()));
    QVERIFY2(dlg->lastText().contains(message), qPrintable(dlg->lastText()));
  }

  void managerStatesAndNewNumbering() {
    // The template database ships items of its own in this menu.
    QVERIFY(ExecSql(QStringLiteral("delete from DicPrints where PrintID=4")));
    addItem(4, 1, QStringLiteral("一"), QString(), smallTemplate());
    addItem(4, 3, QStringLiteral("三"), QString(), smallTemplate());
    TfrmFr3Mng mng;
    mng.resize(1000, 600);
    mng.show();
    QCOMPARE(mng.cdsPrint()->recordCount(), 24);
    QVERIFY(mng.cdsPrint()->locate(QStringLiteral("PrintID"), 4));
    QCOMPARE(mng.cdsPrints()->recordCount(), 2);
    QCOMPARE(mng.testMenu()->actions().size(), 2);
    auto enabled = [&](const QStringList &names) {
      QStringList on;
      for (const char *n : {"设计", "新建", "编辑", "删除", "保存", "上移", "下移", "重载", "测试", "关闭"})
        if (mng.button(n)->isEnabled())
          on << n;
      return on == names ? QString() : on.join(' ');
    };
    QCOMPARE(enabled({"设计", "新建", "编辑", "重载", "测试", "关闭"}), QString());
    for (QWidget *w : mng.fields())
      QVERIFY(!w->isEnabled() || w->property("readOnly").toBool());
    QVERIFY(!mng.button(QStringLiteral("btnFile"))->isEnabled());
    // 新建 takes the highest number + 1 (3 + 1), not the count + 1 (which is taken).
    mng.btnNewClick();
    QVERIFY(mng.isEditing());
    QCOMPARE(enabled({"设计", "删除", "保存", "上移", "下移", "重载", "测试"}), QString());
    QCOMPARE(mng.cdsPrints()->value(QStringLiteral("mniID")).toInt(), 4);
    auto *caption = qobject_cast<QLineEdit *>(mng.fields()[0]);
    auto *file = qobject_cast<QLineEdit *>(mng.fields()[2]);
    QVERIFY(!caption->isReadOnly());
    QVERIFY(file->isReadOnly());
    caption->setText(QStringLiteral("四"));
    Q_EMIT caption->textEdited(caption->text());
    // The file button loads the whole file and stores at once.
    const QString path = QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/goods-list.fr3");
    dlg->answerFile(path);
    mng.btnFileClick();
    QCOMPARE(qyScalar(QStringLiteral("select mniFr3Name from DicPrints where PrintID=4 and mniID=4")).toString(),
             QStringLiteral("goods-list.fr3"));
    QCOMPARE(qyScalar(QStringLiteral("select mniFr3file from DicPrints where PrintID=4 and mniID=4")).toByteArray(),
             readSource(QStringLiteral("db/reports/goods-list.fr3")));
    mng.btnSaveClick();
    QVERIFY(!mng.isEditing());
    QCOMPARE(itemCaptions(4), QStringList({"一", "三", "四"}));
    QCOMPARE(mng.cdsPrints()->value(QStringLiteral("mniID")).toInt(), 4);
    QCOMPARE(mng.testMenu()->actions().size(), 3);
    // 删除 works in the editing state only, stores at once and asks nothing.
    mng.btnDeleteClick();
    QCOMPARE(itemIds(4), QList<int>({1, 3, 4}));
    mng.btnEditClick();
    QVERIFY(mng.cdsPrints()->locate(QStringLiteral("mniID"), 3));
    mng.btnDeleteClick();
    QCOMPARE(itemIds(4), QList<int>({1, 4}));
    QCOMPARE(dlg->count(), 0);
    mng.btnSaveClick();
    // 重载 does nothing; the list stays as it is.
    mng.btnReloadClick();
    QCOMPARE(mng.cdsPrints()->recordCount(), 2);
    shot(&mng, QStringLiteral("template-manager.png"));
  }

  void managerMovesUpAndDown() {
    // Numbers with gaps (a delete left them): moving renumbers by position
    // and never collides.
    addItem(9, 2, QStringLiteral("甲"), QString(), smallTemplate());
    addItem(9, 3, QStringLiteral("乙"), QString(), smallTemplate());
    addItem(9, 5, QStringLiteral("丙"), QString(), smallTemplate());
    TfrmFr3Mng mng;
    mng.FormShow();
    QVERIFY(mng.cdsPrint()->locate(QStringLiteral("PrintID"), 9));
    // Not in the default state.
    mng.btnUpClick();
    QCOMPARE(itemIds(9), QList<int>({2, 3, 5}));
    mng.btnEditClick();
    QCOMPARE(mng.cdsPrints()->recNo(), 0);
    mng.btnUpClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("当前选择的菜单已经显示在首位！"));
    QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
    QVERIFY(mng.cdsPrints()->locate(QStringLiteral("mniCaption"), QStringLiteral("丙")));
    mng.btnDownClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("当前选择的菜单已经显示在最后！"));
    QCOMPARE(dlg->count(), 2);
    // 丙 up: it takes position 2, its neighbour 乙 position 3.
    mng.btnUpClick();
    QCOMPARE(itemCaptions(9), QStringList({"甲", "丙", "乙"}));
    QCOMPARE(itemIds(9), QList<int>({1, 2, 3}));
    QCOMPARE(mng.cdsPrints()->text(QStringLiteral("mniCaption")), QStringLiteral("丙"));
    QCOMPARE(mng.cdsPrints()->value(QStringLiteral("mniID")).toInt(), 2);
    mng.btnUpClick();
    QCOMPARE(itemCaptions(9), QStringList({"丙", "甲", "乙"}));
    mng.btnDownClick();
    mng.btnDownClick();
    QCOMPARE(itemCaptions(9), QStringList({"甲", "乙", "丙"}));
    QCOMPARE(mng.cdsPrints()->value(QStringLiteral("mniID")).toInt(), 3);
    QVERIFY(mng.isEditing());
    // The print button follows the new order when its window opens again.
    QObject window;
    TMPonChick mp(&window, 9);
    QMenu menu;
    mp.qyPMCreate(&menu, &window);
    QCOMPARE(menu.actions().at(2)->text(), QStringLiteral("丙"));
  }

  // At its own size the designer shows the whole page width, and the
  // description box shows the start of a long text.
  void designerShowsThePageAndTheTextStart() {
    TfrmRPDesigner d;
    TqyReportTemplate t = d.currentTemplate();
    t.description = QStringLiteral("开头的说明文字") + QString(200, QChar(0x5B57)) + QStringLiteral("结尾");
    d.setTemplate(t);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Its own size on a usual screen (the test screen is smaller than any desk's).
    d.resize(1280, 820);
    QApplication::processEvents();
    d.zoomToPageWidth();
    const QRect page = d.view()->mapFromScene(d.scene()->sceneRect()).boundingRect();
    QVERIFY2(page.width() <= d.view()->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(page.width()).arg(d.view()->viewport()->width())));
    d.scene()->clearSelection();
    QLineEdit *desc = d.properties()->edtDescription;
    QVERIFY(desc->text().startsWith(QStringLiteral("开头的说明文字")));
    QCOMPARE(desc->cursorPosition(), 0);
  }

  void designerEditsWithMouseAndProperties() {
    TfrmRPDesigner d;
    d.resize(1280, 820);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TqyDesignScene *s = d.scene();
    QCOMPARE(s->bands().size(), 4); // a new report: title, column header, master data, page footer
    // Undo rebuilds the canvas, so bands are looked up again after it.
    auto masterBand = [s] {
      for (TqyDesignBand *b : s->bands())
        if (b->band.type == TqyBandType::MasterData)
          return b;
      return static_cast<TqyDesignBand *>(nullptr);
    };
    TqyDesignBand *master = masterBand();
    QVERIFY(master);
    TqyDesignObject *o = s->createObject(master, TqyReportObject::Text, QRectF(10, 1, 30, 5), QStringLiteral("[单据.Name]"));
    s->notifyChanged();
    QVERIFY(d.isModified());
    // Move with the mouse by 10 mm to the right.
    QGraphicsView *v = d.view();
    const double ppm = s->pixelsPerMm();
    const QPoint c = v->mapFromScene(o->mapToScene(QPointF(15, 2.5)));
    drag(v->viewport(), c, c + QPoint(int(std::lround(10 * ppm)), 0));
    QCOMPARE(o->object().rect.topLeft(), QPointF(20, 1));
    // Resize from the bottom-right handle by 8 mm to the right.
    QVERIFY(o->isSelected());
    const QPoint corner = v->mapFromScene(o->mapToScene(QPointF(30, 5)));
    drag(v->viewport(), corner, corner + QPoint(int(std::lround(8 * ppm)), 0));
    QCOMPARE(o->object().rect, QRectF(20, 1, 38, 5));
    // Properties: text, position in millimetres, font, alignment, border, format.
    TqyDesignProperties *p = d.properties();
    p->edtText->setPlainText(QStringLiteral("[单据.Amount]"));
    p->spnX->setValue(50);
    p->chkBold->setChecked(true);
    p->cbbAlign->setCurrentIndex(2);
    p->chkLeft->setChecked(true);
    p->chkBottom->setChecked(true);
    p->cbbFormat->setCurrentText(QStringLiteral("#,##0.00"));
    const TqyReportObject obj = o->object();
    QCOMPARE(obj.text, QStringLiteral("[单据.Amount]"));
    QCOMPARE(obj.rect.x(), 50.0);
    QVERIFY(obj.font.bold);
    QCOMPARE(obj.align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(obj.borders, TqyReportObject::BorderLeft | TqyReportObject::BorderBottom);
    QCOMPARE(obj.format, QStringLiteral("#,##0.00"));
    // The band takes its data set.
    s->clearSelection();
    master->setSelected(true);
    p->cbbDataSet->setCurrentText(QStringLiteral("单据"));
    QCOMPARE(master->band.dataSet, QStringLiteral("单据"));
    // Undo takes back the last change, redo makes it again.
    d.undo();
    QVERIFY(s->currentTemplate().bands[2].dataSet.isEmpty());
    d.redo();
    QCOMPARE(s->currentTemplate().bands[2].dataSet, QStringLiteral("单据"));
    master = masterBand();
    // A group header comes with its footer, in printing order.
    d.addBand(TqyBandType::GroupHeader);
    QStringList order;
    for (TqyDesignBand *b : s->bands())
      order << qyBandTypeName(b->band.type);
    QCOMPARE(order, QStringList({"reportTitle", "columnHeader", "groupHeader", "masterData", "groupFooter", "pageFooter"}));
    // An unfinished group (no condition) is not saved.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("单据.fr3"));
    dlg->answerFile(path);
    QVERIFY(!d.mniSaveClick());
    QVERIFY(dlg->lastText().contains(QStringLiteral("分组页眉缺少分组条件")));
    s->bands()[2]->band.condition = QStringLiteral("单据.Name");
    dlg->answerFile(path);
    QVERIFY(d.mniSaveClick());
    QVERIFY(!d.isModified());
    TqyReportTemplate saved;
    QString err;
    QVERIFY2(TqyReportTemplate::fromFile(path, &saved, &err), qPrintable(err));
    QVERIFY(saved == s->currentTemplate());
    // The preview tab prepares the template with the open windows' data sets.
    QObject window;
    TqyDataSet ds(QStringLiteral("单据"));
    ds.createFields({"Name", "Amount"});
    ds.appendStored({QStringLiteral("甲"), 1234.5});
    TqyDataSetRegistry::global().publish(&window, &ds);
    dlg->clear();
    d.tabs()->setCurrentIndex(1);
    QVERIFY2(d.preview()->document(), qPrintable(dlg->texts().join('\n')));
    QVERIFY(texts(*d.preview()->document()).contains(QStringLiteral("1,234.50")));
    // A template that cannot be prepared shows the engine's error and stays.
    d.tabs()->setCurrentIndex(0);
    master->band.dataSet = QStringLiteral("不存在");
    QVERIFY(!d.preparePreview());
    QVERIFY(dlg->lastText().contains(QStringLiteral("找不到数据集“不存在”")));
    QVERIFY(d.isVisible());
    // Closing an unsaved designer asks; Cancel keeps it open.
    s->notifyChanged();
    QVERIFY(d.isModified());
    dlg->answer(TqyDialogs::AnswerCancel);
    d.mniExitClick();
    QVERIFY(d.isVisible());
    dlg->answer(TqyDialogs::AnswerNo);
    d.mniExitClick();
    QVERIFY(!d.isVisible());
  }

  // Styles: the chooser gives a text its style, the panel shows the look
  // the style gives, a change made there is the object's own (also back to
  // a default), "全部按样式" drops it; renaming a style keeps its objects,
  // removing it leaves them looking as they did.
  void designerStylesAndPrintable() {
    TfrmRPDesigner d;
    d.resize(1280, 820);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TqyDesignScene *s = d.scene();
    TqyDesignProperties *p = d.properties();
    // The "样式" dialog: new styles get a free name, names must be unique.
    TfrmRPStyles dlgStyles(s->reportProperties().styles, s->reportProperties().font, &d);
    dlgStyles.addStyle();
    QCOMPARE(dlgStyles.edtName->text(), QStringLiteral("样式1"));
    dlgStyles.edtName->setText(QStringLiteral("标题"));
    Q_EMIT dlgStyles.edtName->textEdited(QStringLiteral("标题"));
    dlgStyles.chkBold->setChecked(true);
    dlgStyles.cbbAlign->setCurrentIndex(1);
    dlgStyles.cbbColor->setCurrentText(QStringLiteral("#c0504d"));
    dlgStyles.addStyle();
    dlgStyles.edtName->setText(QStringLiteral("标题"));
    Q_EMIT dlgStyles.edtName->textEdited(QStringLiteral("标题"));
    dlgStyles.accept();
    QVERIFY(dlg->lastText().contains(QStringLiteral("样式名称“标题”重复")));
    QCOMPARE(dlgStyles.result(), int(QDialog::Rejected));
    dlgStyles.removeStyle();
    QCOMPARE(dlgStyles.lstStyles->count(), 1);
    dlgStyles.accept();
    QCOMPARE(dlgStyles.result(), int(QDialog::Accepted));
    const QList<TqyReportStyle> styles = dlgStyles.styles();
    QCOMPARE(styles.size(), 1);
    QVERIFY(styles[0].font.bold);
    QCOMPARE(styles[0].align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(styles[0].color, QColor(QStringLiteral("#c0504d")));
    d.applyStyles(styles, dlgStyles.renamed());
    QCOMPARE(s->reportProperties().styles, styles);

    TqyDesignBand *master = nullptr;
    for (TqyDesignBand *b : s->bands())
      if (b->band.type == TqyBandType::MasterData)
        master = b;
    QVERIFY(master);
    TqyDesignObject *o = s->createObject(master, TqyReportObject::Text, QRectF(10, 1, 40, 5), QStringLiteral("名称"));
    s->notifyChanged();
    QVERIFY(!p->chkBold->isChecked());
    const int styleIndex = p->cbbStyle->findData(QStringLiteral("标题"));
    QVERIFY(styleIndex > 0);
    p->cbbStyle->setCurrentIndex(styleIndex);
    QCOMPARE(o->object().style, QStringLiteral("标题"));
    QVERIFY(!o->object().font.bold); // the object itself stays plain …
    QVERIFY(p->chkBold->isChecked()); // … and shows the style's look
    QCOMPARE(p->cbbAlign->currentData().toInt(), int(Qt::AlignHCenter));
    // Unticking bold is the object's own choice and wins over the style.
    // The caption of what the object sets itself is marked.
    auto ownMark = [p](const QString &caption) {
      for (QLabel *l : p->findChildren<QLabel *>())
        if (l->text() == caption)
          return !l->toolTip().isEmpty();
      return false;
    };
    QVERIFY(!ownMark(QStringLiteral("字形：")));
    p->chkBold->setChecked(false);
    QCOMPARE(s->reportProperties().styled(o->object()).font.bold, false);
    QVERIFY(ownMark(QStringLiteral("字形：")));
    QVERIFY(!ownMark(QStringLiteral("对齐：")));
    QCOMPARE(s->reportProperties().styled(o->object()).align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // It survives saving and loading.
    TqyReportTemplate back;
    QString err;
    QVERIFY2(TqyReportTemplate::fromXml(s->currentTemplate().toXml(), &back, &err), qPrintable(err));
    QVERIFY(back == s->currentTemplate());
    // "全部按样式" drops the object's own look.
    QVERIFY(p->btnStyleOnly->isEnabled());
    p->btnStyleOnly->click();
    QVERIFY(s->reportProperties().styled(o->object()).font.bold);
    QVERIFY(!ownMark(QStringLiteral("字形：")));
    QVERIFY(p->chkBold->isChecked());
    // Renamed, the style keeps its objects.
    TqyReportStyle renamedStyle = styles[0];
    renamedStyle.name = QStringLiteral("大标题");
    d.applyStyles({renamedStyle}, {{QStringLiteral("标题"), QStringLiteral("大标题")}});
    QCOMPARE(o->object().style, QStringLiteral("大标题"));
    // Removed, its objects keep the look it gave them.
    d.applyStyles({}, {});
    QVERIFY(o->object().style.isEmpty());
    QVERIFY(o->object().font.bold);
    QCOMPARE(o->object().color, QColor(QStringLiteral("#c0504d")));
    QVERIFY2(s->currentTemplate().validate(&err), qPrintable(err));
    // Undo brings the style back with its object.
    d.undo();
    QCOMPARE(s->reportProperties().styles.size(), 1);
    QCOMPARE(s->currentTemplate().bands[2].objects.last().style, QStringLiteral("大标题"));

    // Printable: the check box marks an object for the designer and the
    // preview only.
    for (TqyDesignBand *b : s->bands())
      if (b->band.type == TqyBandType::MasterData)
        master = b;
    s->clearSelection();
    TqyDesignObject *scan = s->createObject(master, TqyReportObject::Rect, QRectF(60, 0, 20, 5));
    QVERIFY(scan->isSelected());
    QVERIFY(!p->chkScreenOnly->isChecked());
    p->chkScreenOnly->setChecked(true);
    QVERIFY(!scan->object().printable);
    QVERIFY(s->currentTemplate().toXml().contains("print=\"false\""));
    p->chkScreenOnly->setChecked(false);
    QVERIFY(scan->object().printable);
  }

  // Options: kept in the local settings, applied at once — the grid objects
  // snap to, the font of new texts and the unit of the panel's lengths;
  // showing a length in another unit never moves an object.
  void designerOptionsPersistAndApply() {
    TqyDesignOptions o;
    o.gridStep = 2;
    o.snapToGrid = true;
    o.showGrid = false;
    o.fontFamily = QStringLiteral("Noto Serif CJK SC");
    o.fontSize = 12;
    o.unit = QStringLiteral("cm");
    // The dialog shows the options and gives back what it shows; without
    // its own font, new texts take the report's.
    {
      TfrmRPOptions dlgOptions(o);
      QCOMPARE(dlgOptions.spnGrid->value(), 2.0);
      QVERIFY(!dlgOptions.chkShowGrid->isChecked());
      QVERIFY(dlgOptions.chkOwnFont->isChecked() && dlgOptions.cbbFont->isEnabled());
      QCOMPARE(dlgOptions.cbbUnit->currentData().toString(), QStringLiteral("cm"));
      QVERIFY(dlgOptions.options() == o);
      dlgOptions.chkOwnFont->setChecked(false);
      QVERIFY(!dlgOptions.cbbFont->isEnabled());
      QVERIFY(dlgOptions.options().fontFamily.isEmpty());
      QCOMPARE(dlgOptions.options().fontSize, 0.0);
    }
    {
      TfrmRPDesigner d;
      QVERIFY(d.scene()->options() == TqyDesignOptions());
      d.applyOptions(o);
    }
    QVERIFY(TqyDesignOptions::load() == o);
    TfrmRPDesigner d;
    d.resize(1280, 820);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TqyDesignScene *s = d.scene();
    QVERIFY(s->options() == o);
    QCOMPARE(s->snap(3.2), 4.0);
    TqyDesignBand *master = nullptr;
    for (TqyDesignBand *b : s->bands())
      if (b->band.type == TqyBandType::MasterData)
        master = b;
    TqyDesignObject *t = s->createObject(master, TqyReportObject::Text, QRectF(19.3, 0, 30.6, 6));
    QCOMPARE(t->object().rect, QRectF(20, 0, 30, 6));
    QCOMPARE(t->object().font.family, QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(t->object().font.size, 12.0);
    TqyDesignProperties *p = d.properties();
    QCOMPARE(p->spnX->value(), 2.0); // centimetres
    bool cmLabel = false;
    for (QLabel *l : p->findChildren<QLabel *>())
      cmLabel |= l->text() == QStringLiteral("位置(厘米)：");
    QVERIFY(cmLabel);
    p->spnX->setValue(3.5); // on the 2 mm grid: 36 mm
    QCOMPARE(t->object().rect.x(), 36.0);
    // In inches 36 mm shows as 1.417; touching another property keeps 36 mm.
    o.unit = QStringLiteral("in");
    o.snapToGrid = false;
    d.applyOptions(o);
    QCOMPARE(p->spnX->value(), 1.417);
    p->chkBold->setChecked(true);
    QCOMPARE(t->object().rect.x(), 36.0);
    QVERIFY(t->object().font.bold);
    // Without snapping objects go to a tenth of a millimetre.
    QCOMPARE(s->snap(3.26), 3.3);
    QVERIFY(TqyDesignOptions::load() == o);
  }

  // The dialog page: parameters listed, added, moved, removed and refused
  // when the template could not take them; a master band's columns, column
  // width and skip expression; all saved with the template and undone.
  void designerDialogPageAndColumns() {
    TfrmRPDesigner d;
    d.resize(1280, 820);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TqyDesignScene *s = d.scene();
    TfrmRPParameters page(s->reportProperties().parameters, &d);
    QCOMPARE(page.grid->rowCount(), 0);
    QVERIFY(!page.btnRemove->isEnabled());
    page.addParameter();
    page.addParameter();
    QCOMPARE(page.parameters().size(), 2);
    QCOMPARE(page.parameters()[1].name, QStringLiteral("参数2"));
    page.grid->item(0, 0)->setText(QStringLiteral("起始标签"));
    page.grid->item(0, 1)->setText(QStringLiteral("从第几张标签开始"));
    page.grid->item(0, 5)->setText(QStringLiteral("24"));
    page.grid->item(1, 0)->setText(QStringLiteral("Page")); // a system variable
    auto *type = qobject_cast<QComboBox *>(page.grid->cellWidget(1, 2));
    QVERIFY(type);
    type->setCurrentIndex(type->findData(int(TqyReportParameter::Date)));
    page.accept();
    QVERIFY(dlg->lastText().contains(QStringLiteral("参数名“Page”不可用")));
    QCOMPARE(page.result(), int(QDialog::Rejected));
    page.grid->item(1, 0)->setText(QStringLiteral("截止日期"));
    page.grid->item(1, 3)->setText(QStringLiteral("2026-01-31"));
    // Moved up, the date comes first.
    page.grid->setCurrentCell(1, 0);
    page.moveParameter(-1);
    QCOMPARE(page.grid->currentRow(), 0);
    QVERIFY(!page.btnUp->isEnabled());
    page.accept();
    QCOMPARE(page.result(), int(QDialog::Accepted));
    const QList<TqyReportParameter> params = page.parameters();
    QCOMPARE(params.size(), 2);
    QCOMPARE(params[0].name, QStringLiteral("截止日期"));
    QCOMPARE(params[0].type, TqyReportParameter::Date);
    QCOMPARE(params[0].initialValue().toDate(), QDate(2026, 1, 31));
    QCOMPARE(params[1].name, QStringLiteral("起始标签"));
    QCOMPARE(params[1].caption, QStringLiteral("从第几张标签开始"));
    QCOMPARE(params[1].type, TqyReportParameter::Number);
    QCOMPARE(params[1].min, 1.0);
    QCOMPARE(params[1].max, 24.0);
    d.applyParameters(params);
    QCOMPARE(s->currentTemplate().parameters, params);

    // The master band in three columns of 60 mm, skipping used labels.
    TqyDesignBand *master = nullptr;
    for (TqyDesignBand *b : s->bands())
      if (b->band.type == TqyBandType::MasterData)
        master = b;
    QVERIFY(master);
    s->clearSelection();
    master->setSelected(true);
    TqyDesignProperties *p = d.properties();
    QVERIFY(!p->spnColumnWidth->isEnabled());
    p->spnColumns->setValue(3);
    QVERIFY(p->spnColumnWidth->isEnabled());
    p->spnColumnWidth->setValue(60);
    p->edtSkip->setText(QStringLiteral("[起始标签] - 1"));
    Q_EMIT p->edtSkip->editingFinished();
    QCOMPARE(master->band.columns, 3);
    QCOMPARE(master->band.columnWidth, 60.0);
    QCOMPARE(master->band.skip, QStringLiteral("[起始标签] - 1"));
    QVERIFY(master->title().contains(QStringLiteral("（3 栏）")));
    TqyReportTemplate back;
    QString err;
    QVERIFY2(TqyReportTemplate::fromXml(s->currentTemplate().toXml(), &back, &err), qPrintable(err));
    QVERIFY(back == s->currentTemplate());
    // Undo takes back the band's settings, then the parameters.
    for (int i = 0; i < 3; ++i)
      d.undo();
    QCOMPARE(s->currentTemplate().bands[2].columns, 1);
    QCOMPARE(s->currentTemplate().parameters, params);
    d.undo();
    QVERIFY(s->currentTemplate().parameters.isEmpty());
  }

  void screenshots() {
    if (shotsDir().isEmpty())
      QSKIP("set BREVIO_SHOT_DIR to a folder to take screenshots");
    // A quotation with items and components, printed with the example template.
    QVERIFY(ExecSql(QStringLiteral("insert into TClient (ClientCode,ClientName,ClientFlag) values (?,?,?)"),
                    {QStringLiteral("C001"), QStringLiteral("上海明远机电设备有限公司"), QStringLiteral("客户")}));
    QVERIFY(ExecSql(QStringLiteral("insert into TQuo (QuoFlag,QuoACode,QuoType,QuoTitle,BillClientCode,QuoClientContact,"
                                   "QuoClientTel,QuoDate,QuoVDate,QuoDeliverMode,QuoDeliverPlace,QuoPayMode,QuoPayPlace,Quoter,QuoMaker) "
                                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {QStringLiteral("报价单"), QStringLiteral("BJ2024050001"), QStringLiteral("设备"),
                     QStringLiteral("配电柜及附件报价"), QStringLiteral("C001"), QStringLiteral("王建国"),
                     QStringLiteral("021-6688 1234"), QDate(2024, 5, 6), QDate(2024, 6, 5), QStringLiteral("送货"),
                     QStringLiteral("客户仓库"), QStringLiteral("月结30天"), QStringLiteral("上海"), QStringLiteral("李明"),
                     QStringLiteral("Admin")}));
    const QList<QVariantList> lines = {
        {1, 0, 1, "PD-0100", "低压配电柜 GGD-1（含母排、断路器、仪表）", 12800.0, 2.0, 25600.0, "含安装"},
        {2, 1, 1, "DL-0630", "框架断路器 630A", 3200.0, 2.0, 6400.0, QVariant()},
        {3, 1, 2, "YB-0001", "多功能电力仪表", 850.0, 2.0, 1700.0, QVariant()},
        {4, 0, 2, "DK-0020", "电缆桥架 200×100", 96.5, 120.0, 11580.0, "按米计"},
        {5, 0, 3, "FW-0001", "现场调试服务", 1500.0, 1.0, 1500.0, QVariant()}};
    for (QVariantList l : lines) {
      l.insert(1, QStringLiteral("BJ2024050001"));
      QVERIFY(ExecSql(QStringLiteral("insert into TQuos (QuosItemID,QuosACode,ItemID,QuosShowID,BillGoodsCode,QuosGoodsName,"
                                     "QuosPrice,QuosNumber,QuosMoney,QuosMemo) values (?,?,?,?,?,?,?,?,?,?)"),
                      l));
    }
    QVERIFY(ExecSql(QStringLiteral("update DicComp set CoCnName=?, CoEnName=?, CoCnAddress=?, CoTel=?, CoFax=?"),
                    {QStringLiteral("苏州岚川电气成套有限公司"), QStringLiteral("Suzhou Lanchuan Electric Co., Ltd."),
                     QStringLiteral("江苏省苏州市工业园区星湖街 328 号"), QStringLiteral("0512-6288 0000"),
                     QStringLiteral("0512-6288 0001")}));
    QVERIFY(db->dm()->reloadCompany());
    QObject quoteWindow;
    TqyDataSet heads(QStringLiteral("报价列表")), items(QStringLiteral("报价项目")), parts(QStringLiteral("报价项目构件"));
    // As the quotation editor reads them: the partner's columns with the
    // header, the goods' with the lines.
    QVERIFY(heads.open(QStringLiteral("select TQuo.*, TClient.ClientName, TClient.ClientAddress from TQuo left join TClient on TQuo.BillClientCode=TClient.ClientCode")));
    QVERIFY(items.open(QStringLiteral("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode where QuosACode=? and ItemID=0 order by QuosShowID"), {QStringLiteral("BJ2024050001")}));
    QVERIFY(parts.open(QStringLiteral("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode where ItemID=? order by QuosShowID"), {1}));
    auto &reg = TqyDataSetRegistry::global();
    reg.publish(&quoteWindow, &heads);
    reg.publish(&quoteWindow, &items);
    reg.publishDetail(&quoteWindow, &parts, QStringLiteral("ItemID"),
                      TqyDataSetRegistry::sqlLoader(QStringLiteral("select * from TQuos left join TGoods on TQuos.BillGoodsCode=TGoods.GoodsCode where ItemID=? order by QuosShowID")));
    addItem(5, 1, QStringLiteral("报价单"), QStringLiteral("A"), readSource(QStringLiteral("db/reports/quotation.fr3")));
    TMPonChick mp(&quoteWindow, 5);
    QMenu menu;
    mp.qyPMCreate(&menu, &quoteWindow);
    menu.actions().first()->trigger();
    QVERIFY2(mp.lastPreview(), qPrintable(dlg->texts().join('\n')));
    TfrmPreview *pv = mp.lastPreview();
    pv->resize(1000, 900);
    pv->show();
    QVERIFY(QTest::qWaitForWindowExposed(pv));
    QApplication::processEvents();
    shot(pv, QStringLiteral("preview-quotation.png"));
    QString error;
    QVERIFY2(mp.lastPreview()->document()->exportPdf(QDir(shotsDir()).filePath(QStringLiteral("quotation.pdf")), &error),
             qPrintable(error));

    TfrmRPDesigner d;
    d.resize(1400, 880);
    QVERIFY(d.openFile(QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/quotation.fr3")));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (TqyDesignBand *b : d.scene()->bands())
      if (b->band.type == TqyBandType::MasterData)
        b->objects().at(2)->setSelected(true);
    QApplication::processEvents();
    shot(&d, QStringLiteral("designer-quotation.png"));
    d.scene()->clearSelection();
    for (TqyDesignBand *b : d.scene()->bands())
      if (b->band.type == TqyBandType::DetailData)
        b->setSelected(true);
    QApplication::processEvents();
    shot(&d, QStringLiteral("designer-detail-band.png"));
    d.tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    shot(&d, QStringLiteral("designer-preview-tab.png"));
    d.tabs()->setCurrentIndex(0);

    // The designer's own dialogs: styles, dialog page, options.
    TqyReportStyle title;
    title.name = QStringLiteral("标题");
    title.font.size = 16;
    title.font.bold = true;
    title.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.fill = QColor(QStringLiteral("#dce6f1"));
    title.borders = TqyReportObject::BorderAll;
    TqyReportStyle note;
    note.name = QStringLiteral("备注");
    note.font.italic = true;
    note.color = QColor(QStringLiteral("#595959"));
    TfrmRPStyles styles({title, note}, d.scene()->reportProperties().font, &d);
    styles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&styles));
    shot(&styles, QStringLiteral("designer-styles.png"));
    TqyReportParameter first;
    first.name = QStringLiteral("起始标签");
    first.caption = QStringLiteral("从第几张标签开始");
    first.defaultValue = QStringLiteral("1");
    first.min = 1;
    first.max = 24;
    TqyReportParameter until;
    until.name = QStringLiteral("截止日期");
    until.type = TqyReportParameter::Date;
    TfrmRPParameters page({first, until}, &d);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    shot(&page, QStringLiteral("designer-dialog-page.png"));
    TfrmRPOptions options(d.scene()->options(), &d);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    shot(&options, QStringLiteral("designer-options.png"));
    options.hide();
    // A label sheet: the master band in columns with its guides and panel.
    QVERIFY(d.openFile(QStringLiteral(BREVIO_SOURCE_DIR "/db/reports/label-sheet-3x8.fr3")));
    for (TqyDesignBand *b : d.scene()->bands())
      if (b->band.type == TqyBandType::MasterData)
        b->setSelected(true);
    QApplication::processEvents();
    shot(&d, QStringLiteral("designer-label-sheet.png"));

    // A long list: page 2 repeats the column header below the page header.
    QObject goodsWindow;
    TqyDataSet goods(QStringLiteral("商品明细表"));
    goods.createFields({"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsUnits", "GoodsQDPrice"});
    for (int i = 1; i <= 80; ++i)
      goods.appendStored({QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("六角螺栓 M%1×%2").arg(6 + i % 10).arg(20 + i % 50),
                          QStringLiteral("GB/T 5782"), i % 3 ? QVariant(QStringLiteral("8.8级")) : QVariant(), QStringLiteral("个"),
                          0.35 * i});
    reg.publish(&goodsWindow, &goods);
    QVERIFY(ExecSql(QStringLiteral("delete from DicPrints where PrintID=0")));
    addItem(0, 1, QStringLiteral("商品清单"), QString(), readSource(QStringLiteral("db/reports/goods-list.fr3")));
    TMPonChick gp(&goodsWindow, 0);
    gp.qyPMCreate(&menu, &goodsWindow);
    menu.actions().first()->trigger();
    QVERIFY2(gp.lastPreview(), qPrintable(dlg->texts().join('\n')));
    gp.lastPreview()->resize(900, 1000);
    gp.lastPreview()->show();
    QVERIFY(QTest::qWaitForWindowExposed(gp.lastPreview()));
    gp.lastPreview()->btnNextClick();
    QApplication::processEvents();
    shot(gp.lastPreview(), QStringLiteral("preview-goods-list-page2.png"));
  }
};

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
