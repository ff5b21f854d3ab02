/*
 * Qt tests for the grid style editor window and its field dialogs, run against a test database.
 * Before each test, init opens a TqyTestDb and writes the fixture layout for grid kGrid plus five
 * TSend rows; cleanup drops the database. Tests drive TfrmGridStyle and the show and sum dialogs
 * through their click handlers. They then read DicGrid and DicGrids back with two small query
 * helpers, so the checks see what was stored and not just what the form shows. TqyScriptedDialogs
 * records every message box, so tests can count and read messages without blocking.
 */
#include "TfrmChooseGridID.h"
#include "TfrmGridStyle.h"
#include "TfrmSetGridField.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyGridFixture.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyGridWindows.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

using namespace gridfixture;

namespace {
// Reads one column of the DicGrid row of a grid. The column name is pasted into the statement text
// while the grid ID is bound, so field must be a plain column name.
QVariant gridValue(const char *field, int gridID = kGrid) {
  return qyScalar(QStringLiteral("select %1 from DicGrid where GridID=?").arg(QLatin1String(field)), {gridID});
}
// Reads one column of the DicGrids row matched by grid and field name. As above, only the grid ID
// and field name are bound; the column name is pasted in.
QVariant colValue(const char *column, const char *field, int gridID = kGrid) {
  return qyScalar(QStringLiteral("select %1 from DicGrids where GridID=? and FieldName=?").arg(QLatin1String(column)),
                  {gridID, QString::fromLatin1(field)});
}
} // namespace

// The style editor "网格风格" and its dialogs on the engine of this run.
class TestGridStyle : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

private Q_SLOTS:
  // The database must exist before the layout and rows are written, since both writes go through
  // its connection.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    writeLayout();
    writeRows(5);
  }
  void cleanup() { db.reset(); }

  void registeredAsTabModule() {
    registerGridWindows();
    QVERIFY(TqyModuleRegistry::has("TfrmGridStyle"));
    std::unique_ptr<QWidget> w(TqyModuleRegistry::tab("TfrmGridStyle")(nullptr));
    QVERIFY(qobject_cast<TfrmGridStyle *>(w.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("网格风格"));
  }

  // Choosing a grid loads its options into the controls, renumbers the stored column order and
  // fills the preview from the table's rows.
  void choosingLoadsRenumbersAndPreviews() {
    TqyScriptedDialogs dlg;
    TfrmGridStyle frm;
    // Its own column grid is grid 1 with every column, the key hidden.
    QVERIFY(frm.dbgColumns->columnOfField("GridID") >= 0);
    QVERIFY(frm.dbgColumns->isColumnHidden(frm.dbgColumns->columnOfField("GridID")));
    QCOMPARE(frm.dbgColumns->gridModel()->headerData(frm.dbgColumns->columnOfField("Caption"), Qt::Horizontal,
                                                      Qt::DisplayRole).toString(), QStringLiteral("标题"));
    // The grid must be in the chooser's list; chooseGrid then loads it.
    QVERIFY(frm.gridList()->locate("GridID", kGrid));
    QVERIFY(frm.chooseGrid(kGrid));
    QCOMPARE(frm.lblTableName->text(), QStringLiteral("TSend"));
    QVERIFY(frm.chkFooter->isChecked());
    QCOMPARE(frm.spnSumList->value(), 2);
    QCOMPARE(frm.edtFootText->text(), QStringLiteral("合计"));
    QCOMPARE(frm.lblFooterColor->text(), QStringLiteral("#fff2cc"));
    QVERIFY(frm.chkFlat->isChecked() && frm.chkFilter->isChecked() && !frm.chkAutoFit->isChecked());
    // The hidden column is listed; ShowID is 1, 2, 3 ... and stored.
    QCOMPARE(frm.columnRows()->recordCount(), 8);
    QList<int> ids;
    TqyQuery q;
    q.execOrThrow("select ShowID from DicGrids where GridID=? order by ShowID", {kGrid});
    while (q.next())
      ids << q.value(0).toInt();
    QCOMPARE(ids, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    // SendMaker is sixth in the stored order, so it keeps ShowID 6 after renumbering.
    QCOMPARE(colValue("ShowID", "SendMaker").toInt(), 6);
    // The preview shows the grid as windows do, with the table's rows.
    QCOMPARE(frm.dbgPreview->gridModel()->columnCount(), 7);
    QCOMPARE(frm.previewRows()->recordCount(), 5);
    // Column 3 of the preview is 包裹数量 (SendNumber), and the five rows carry 1 to 5, so the footer
    // sum is 1+2+3+4+5 = 15.
    QCOMPARE(frm.dbgPreview->footerText(3), QStringLiteral("15"));
    // Loading and previewing raised no message.
    QCOMPARE(dlg.count(), 0);
    frm.resize(1300, 820);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.lblTips->text(), frm.tips().value(0));
    QVERIFY(!frm.tips().isEmpty()); // the template's GridStyle tips
    shot(&frm, QStringLiteral("gridstyle.png"));
    // The chooser: search panel, then Enter/double-click chooses.
    frm.frmChoose->search(QStringLiteral("寄送测试"));
    QCOMPARE(frm.gridList()->recordCount(), 1);
    QSignalSpy spy(frm.frmChoose, &TfrmChooseGridID::chosen);
    frm.frmChoose->choose();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), kGrid);
    frm.frmChoose->search(QString());
    QVERIFY(frm.gridList()->recordCount() >= 2);
  }

  void editAndSave() {
    TqyScriptedDialogs dlg;
    TfrmGridStyle frm;
    // With no grid chosen, edit, show and sum each answer with a message, so three messages are
    // counted.
    frm.btnEditClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("请先选择目标表。"));
    QCOMPARE(dlg.last().caption, QString());
    frm.btnShowClick();
    frm.btnSumClick();
    QCOMPARE(dlg.count(), 3);
    QVERIFY(frm.chooseGrid(kGrid));
    frm.btnEditClick();
    QVERIFY(frm.windowTitle().endsWith(QStringLiteral("[编辑中...]")));
    QVERIFY(frm.dbgColumns->isEditable());
    QVERIFY(frm.columnRows()->locate("FieldName", "SendGoods"));
    frm.columnRows()->setValue("Caption", "货物名称");
    frm.columnRows()->setValue("Width", 150);
    frm.chkFooter->setChecked(true);
    // With the footer checked, -1 is stored as 1 (see the EhSumList check below).
    frm.spnSumList->setValue(-1); // on with -1 becomes 1
    frm.chkAutoFit->setChecked(true);
    frm.spnFrozen->setValue(2);
    frm.edtFootText->setText("总计");
    frm.setFooterColor(QColor(0xC0, 0x50, 0x4D));
    QVERIFY(frm.btnSaveClick());
    QCOMPARE(frm.windowTitle(), QStringLiteral("网格风格"));
    QVERIFY(!frm.isEditing());
    QCOMPARE(colValue("Caption", "SendGoods").toString(), QStringLiteral("货物名称"));
    QCOMPARE(colValue("Width", "SendGoods").toInt(), 150);
    QCOMPARE(gridValue("EhSumList").toInt(), 1);
    QCOMPARE(gridValue("AutoFitColWidths").toInt(), 1);
    QCOMPARE(gridValue("FrozenCols").toInt(), 2);
    QCOMPARE(gridValue("EhFootText").toString(), QStringLiteral("总计"));
    QCOMPARE(gridValue("EhSumListCol").toString(), QStringLiteral("#c0504d"));
    // EhSumList 1 moves the footer text into the preview's column 1.
    QCOMPARE(frm.dbgPreview->footerText(1), QStringLiteral("总计"));
    // Footer off: -1.
    frm.btnEditClick();
    frm.chkFooter->setChecked(false);
    QVERIFY(frm.btnSaveClick());
    // With the footer unchecked, -1 is stored whatever the spin box holds, and the preview loses
    // its footer.
    QCOMPARE(gridValue("EhSumList").toInt(), -1);
    QVERIFY(!frm.dbgPreview->hasFooter());
    // Still the three messages from the start: neither save raised one.
    QCOMPARE(dlg.count(), 3);
  }

  void writeConflictStopsTheSave() {
    TqyScriptedDialogs dlg;
    TfrmGridStyle frm;
    QVERIFY(frm.chooseGrid(kGrid));
    frm.btnEditClick();
    QVERIFY(frm.columnRows()->locate("FieldName", "SendCode"));
    frm.columnRows()->setValue("Caption", "不该保存");
    frm.chkFlat->setChecked(false);
    // Another desk removes the grid meanwhile.
    QSqlDatabase other = db->openSecond("desk2");
    QVERIFY(QSqlQuery(other).exec(QStringLiteral("delete from DicGrid where GridID=%1").arg(kGrid)));
    // The save must fail with a warning and lock the form by its title.
    QVERIFY(!frm.btnSaveClick());
    QCOMPARE(dlg.lastText(), QStringLiteral("编辑冲突，保存操作被终止！"));
    QCOMPARE(dlg.last().caption, QStringLiteral("警告"));
    QCOMPARE(dlg.last().icon, TqyDialogs::Warning);
    QCOMPARE(frm.windowTitle(), QStringLiteral("网格风格[数据被保护，请关闭本窗体并重新加载后再试！]"));
    // The caption edited in the form was not written, so the save did not store part of the
    // changes.
    QCOMPARE(colValue("Caption", "SendCode").toString(), QStringLiteral("单据编号")); // nothing half-written
  }

  void showAndSumDialogsStoreAtOnce() {
    TqyScriptedDialogs dlg;
    {
      TfrmGridStyle frm;
      QVERIFY(frm.chooseGrid(kGrid)); // ShowIDs 1..8
    }
    TfrmSetGridField show(kGrid);
    QCOMPARE(show.windowTitle(), QStringLiteral("设置字段显隐性"));
    // The left list holds the hidden fields, the right list the shown ones in ShowID order.
    QCOMPARE(show.leftFields(), QStringList({"SendMaker"}));
    QCOMPARE(show.rightFields().first(), QStringLiteral("SendCode"));
    show.show();
    shot(&show, QStringLiteral("setgridfield.png"));
    // Moving the first shown field up says so and changes nothing.
    QVERIFY(show.selectField("SendCode"));
    show.btnUpClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("当前选择的字段已经显示在第一位！"));
    QCOMPARE(colValue("ShowID", "SendCode").toInt(), 1);
    QVERIFY(show.selectField("SendShipping"));
    show.btnDownClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("当前选择的字段已经显示在最后！"));
    // Down swaps ShowIDs with the neighbour, stored at once.
    QVERIFY(show.selectField("SendCode"));
    // Down swaps ShowIDs with the next field: SendCode 1 and SendDate 2 become 2 and 1.
    show.btnDownClick();
    QCOMPARE(colValue("ShowID", "SendCode").toInt(), 2);
    QCOMPARE(colValue("ShowID", "SendDate").toInt(), 1);
    QCOMPARE(show.rightFields().mid(0, 2), QStringList({"SendDate", "SendCode"}));
    // Moves between the sides are stored at once.
    QVERIFY(show.selectField("SendMaker"));
    show.btnToRightClick();
    QCOMPARE(colValue("Show", "SendMaker").toInt(), 1);
    show.btnAllToLeftClick();
    QCOMPARE(qyScalar("select count(*) from DicGrids where GridID=? and Show=1", {kGrid}).toInt(), 0);
    show.btnAllToRightClick();
    QCOMPARE(qyScalar("select count(*) from DicGrids where GridID=? and Show=0", {kGrid}).toInt(), 0);
    // Cancel closes without undoing; every move was already stored.
    show.btnCancelClick(); // moves stay stored
    QCOMPARE(colValue("Show", "SendMaker").toInt(), 1);

    TfrmSetSumField sum(kGrid);
    QCOMPARE(sum.windowTitle(), QStringLiteral("设置合计字段[数字类型]"));
    // The sum dialog has no order, so its up button is hidden.
    QVERIFY(sum.btnUp->isHidden());
    QCOMPARE(sum.rightFields(), QStringList({"SendNumber", "SendPrice", "SendShipping"}));
    // Only numbers are offered to be summed: no code, date, text or name.
    QVERIFY2(sum.leftFields().isEmpty(), qPrintable(sum.leftFields().join(',')));
    QVERIFY(sum.selectField("SendPrice"));
    sum.btnToLeftClick();
    QCOMPARE(colValue("SumField", "SendPrice").toInt(), 0);
    QCOMPARE(sum.leftFields(), QStringList({"SendPrice"}));
    sum.btnAllToRightClick();
    // After SendPrice goes back, all three numeric fields are summed again.
    QCOMPARE(qyScalar("select count(*) from DicGrids where GridID=? and SumField=1", {kGrid}).toInt(), 3);
  }

  // Neither list cuts a caption or a field name, in the window's own size.
  void fieldListsShowWholeNames() {
    // Grid 6 comes from the template, not the fixture.
    TfrmSetGridField show(6); // the shipments' grid of the template, with its long names
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    for (TqyDBGrid *g : {show.lstLeft, show.lstRight}) {
      TqyDataSet *ds = g->dataSet();
      for (const char *field : {"Caption", "FieldName"})
        for (int r = 0; r < ds->recordCount(); ++r) {
          const QString text = ds->value(r, field).toString();
          // Each name must fit its column with 8 pixels to spare.
          QVERIFY2(g->columnWidth(g->columnOfField(field)) >= g->fontMetrics().horizontalAdvance(text) + 8,
                   qPrintable(text));
        }
    }
  }

  void colourBatchReportsItsResult() {
    TqyScriptedDialogs dlg;
    TqyQuery q;
    // Grid 902 has ShowFlag 0: the batches below reach it, but the unify step must not.
    q.execOrThrow("insert into DicGrid (GridID, ShowText, TableName, ShowFlag, EhSumList) values (902, '报价', 'TQuo', 0, -1)");
    q.execOrThrow("insert into DicGrids (GridID, ShowID, FieldName, Caption, Show, ReadOnly, GridUser) values"
                  " (902, 1, 'QuoACode', '编号', 1, 1, '系统默认'), (902, 2, 'QuoTitle', '标题', 1, 0, '系统默认')");
    TfrmGridStyle frm;
    QVERIFY(frm.chooseGrid(kGrid));
    frm.setColor1(QColor("#123456"));
    frm.setColor2(QColor("#ABCDEF"));
    QCOMPARE(frm.lblColor1->text(), QStringLiteral("#123456"));
    // Colour 1 goes to read-only columns only: SendPrice takes it, while the writable SendGoods
    // keeps its own colour.
    frm.mniColor1ReadOnlyClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("批处理完成！"));
    QCOMPARE(colValue("Color", "SendPrice").toString(), QStringLiteral("#123456"));
    QCOMPARE(colValue("Color", "SendGoods").toString(), QStringLiteral("#E1FFD7"));
    QCOMPARE(frm.dbgColumns->dataSet()->recordCount(), 8); // reloaded
    frm.mniReplace1With2Click();
    // Replacing colour 1 with colour 2 writes the new colour in lower case.
    QCOMPARE(colValue("Color", "SendPrice").toString(), QStringLiteral("#abcdef"));
    frm.mniColor1WritableClick();
    QCOMPARE(colValue("Color", "SendGoods").toString(), QStringLiteral("#123456"));
    frm.mniClear1Click();
    QCOMPARE(colValue("Color", "SendGoods").toString(), QString());
    QCOMPARE(colValue("Color", "SendPrice").toString(), QStringLiteral("#abcdef"));
    // Restoring the bill colours clears SendPrice here but gives grid 902 its read-only and
    // writable colours.
    frm.mniRestoreBillClick();
    QCOMPARE(colValue("Color", "SendPrice").toString(), QString());
    QCOMPARE(colValue("Color", "QuoACode", 902).toString(), QStringLiteral("#FEF1ED"));
    QCOMPARE(colValue("Color", "QuoTitle", 902).toString(), QStringLiteral("#E1FFD7"));
    frm.mniClearAllClick();
    QCOMPARE(qyScalar("select count(*) from DicGrids where Color <> ''").toInt(), 0);

    // "统一": the footer colour to every grid of the list (ShowFlag 1 only).
    frm.setFooterColor(QColor("#00ff00"));
    // Unify writes the footer colour to grids with ShowFlag 1 (kGrid and grid 1), not to grid 902.
    frm.btnUnifyClick();
    QCOMPARE(gridValue("EhSumListCol").toString(), QStringLiteral("#00ff00"));
    QCOMPARE(gridValue("EhSumListCol", 1).toString(), QStringLiteral("#00ff00"));
    QVERIFY(gridValue("EhSumListCol", 902).toString() != QStringLiteral("#00ff00"));
    // One "批处理完成！" for each of the seven batches: read-only, replace, writable, clear 1, restore,
    // clear all and unify.
    QCOMPARE(dlg.texts().count(QStringLiteral("批处理完成！")), 7);

    // A statement that fails is reported as the error it is.
    dlg.clear();
    // With the connection closed, the next batch fails; it must report one 错误 message instead of
    // success.
    TfrmDM::connection().close();
    frm.mniClearAllClick();
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.last().caption, QStringLiteral("错误"));
    QVERIFY(dlg.lastText() != QStringLiteral("批处理完成！"));
    // Reopened so that cleanup finds a working database.
    QVERIFY(db->reopen());
  }

  void adminViewAndWidths() {
    TqyScriptedDialogs dlg;
    TqyQuery q;
    q.execOrThrow("insert into DicGrid (GridID, ShowText, ShowFlag, EhSumList) values (903, '隐藏的表格', 0, -1)");
    TfrmGridStyle frm;
    const int listed = frm.gridList()->recordCount();
    QVERIFY(!frm.gridList()->locate("GridID", 903));
    QVERIFY(frm.btnAdmin->isHidden());
    // F12 switches the admin button on; pressing it again below switches it off and restores the
    // shorter list.
    QTest::keyClick(&frm, Qt::Key_F12);
    QVERIFY(!frm.btnAdmin->isHidden());
    frm.btnAdminClick();
    // The administrator sees every layout, the hidden ones too.
    QCOMPARE(frm.gridList()->recordCount(), qyScalar("select count(*) from DicGrid").toInt());
    QVERIFY(frm.gridList()->locate("GridID", 903));
    QTest::keyClick(&frm, Qt::Key_F12);
    QVERIFY(frm.btnAdmin->isHidden());
    QCOMPARE(frm.gridList()->recordCount(), listed);

    // "保存列宽": the preview's widths go into Width (less a title button's 10).
    QVERIFY(frm.chooseGrid(kGrid));
    const int goods = frm.dbgPreview->columnOfField("SendGoods");
    // SendGoods has a title button, so 211 pixels are stored as 201; SendCode has none and keeps
    // 77.
    frm.dbgPreview->horizontalHeader()->resizeSection(goods, 211);
    frm.dbgPreview->horizontalHeader()->resizeSection(frm.dbgPreview->columnOfField("SendCode"), 77);
    frm.mniSaveWidthsClick();
    QCOMPARE(colValue("Width", "SendGoods").toInt(), 201);
    QCOMPARE(colValue("Width", "SendCode").toInt(), 77);
    // Saving the widths raises no message.
    QCOMPARE(dlg.count(), 0);
  }
};

// QTEST_MAIN builds the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TestGridStyle)
#include "tst_gridstyle.moc"
