/*
 * Qt Test suite that drives the goods list window and the goods editor against a fresh test
 * database, checking what ends up in TGoods, in the list's data set and in the dialogs raised.
 * Most tests show the list, open an editor over the list's own data set, then call button handlers
 * directly or send real mouse, focus and key events. The scripted dialogs object records every
 * message and supplies queued answers and file choices, so a gesture's result is read back through
 * dlg. init builds the database, then the dialogs, then logs in and stores two articles; cleanup
 * releases them in reverse. Permission codes and G01QP0xx switches are set per test through
 * loginWith and SetConfigBool.
 */
#include "TfrmGoods.h"
#include "TfrmGoodsEdit.h"
#include "TfrmImport.h"
#include "TDicGrid.h"
#include "TfrmPreview.h"
#include "TMPonChick.h"
#include "TqyDataSet.h"
#include "TqyReportDocument.h"
#include "TqyMasterFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTabWalk.h"
#include "TqyTV.h"
#include "TqyTestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QtTest>

using namespace master_fixture;

namespace {
// Permission codes every test logs in with; deleteArticle and printGoodsList log in again with one
// code filtered out to check the refusal.
const QStringList kGoodsCodes{"S03B01B01", "S03B01B02", "S03B01B03", "S03B01B04", "S03B01B05",
                              "S03B01B06", "S03B01B07", "S03B01B08"};


// Reads the row with this code straight from TGoods, keyed by the schema's canonical column name
// rather than the name the driver reports. Only the first match is read; with no match the map is
// empty and every value() is an invalid QVariant.
QVariantMap storedRow(const QString &code) {
  TqyQuery q;
  q.execOrThrow("select * from TGoods where GoodsCode=?", {code});
  QVariantMap r;
  if (q.next())
    for (int i = 0; i < q.record().count(); ++i)
      r.insert(TqySchema::business().canonicalColumn(q.record().fieldName(i)), q.value(i));
  return r;
}


// Counts all TGoods rows; comparing it before and after a gesture proves that a refused save or
// delete wrote nothing.
int goodsCount() { return qyScalar("select count(*) from TGoods").toInt(); }
} // namespace

class TestGoods : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Records each dialog's text, caption and default answer, and hands back the answers and file
  // names queued with answer and answerFile before the gesture that asks.
  std::unique_ptr<TqyScriptedDialogs> dlg;

  // The list shown with its first page, and an editor over it.
  std::unique_ptr<TfrmGoods> list;
  // Builds an editor over list->cds, so moving or editing in the editor moves the list's current
  // row. listRowsChanged is wired to showRowCount so the list's count label follows saves and
  // deletes. The window is not shown, so most tests call its handlers directly. Requires showList
  // first. Titles show mode 1 as new, 2 as edit and 0 as view.
  std::unique_ptr<TfrmGoodsEdit> openEditor(int mode) {
    auto e = std::make_unique<TfrmGoodsEdit>(list->cds, mode);
    QObject::connect(e.get(), &TfrmGoodsEdit::listRowsChanged, list.get(), &TfrmGoods::showRowCount);
    e->FormShow();
    return e;
  }
  // The unique_ptr owns the window, so delete-on-close is turned off; otherwise closing it would
  // free it under the pointer. FormShow loads the first page.
  void showList() {
    list = std::make_unique<TfrmGoods>();
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->FormShow();
  }

private Q_SLOTS:
  // Each test starts from a new database with G0001 (type 01) and G0002 (type 0101) stored before
  // any window reads them.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginWith(kGoodsCodes);
    storeGoods({{"G0001", "六角螺栓", "01"}, {"G0002", "垫片", "0101"}});
  }
  // The list goes first, before the dialogs and the database it was reading.
  void cleanup() {
    list.reset();
    dlg.reset();
    db.reset();
  }

  // A new article with quotes in its texts and empty numbers: stored as
  // typed, empty numbers as 0, grouping in a number accepted; the row stays
  // in the list with its new key.
  void newArticleRoundTrip() {
    showList();
    // Right after loading, the label shows the total with its page count.
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：2条(1页)"));
    // New mode takes the type of the current row, so positioning on the first row gives type 01
    // and the code 01 followed by 00001.
    list->cds->first();
    auto e = openEditor(1);
    QCOMPARE(e->windowTitle(), QStringLiteral("新建商品资料"));
    QCOMPARE(e->EditMode, 1);
    // The type of the row shown before, and a code generated for it.
    QCOMPARE(e->edtType->text(), QStringLiteral("原材料"));
    QCOMPARE(e->edtCode->text(), QStringLiteral("0100001"));
    QVERIFY(e->edtCode->isReadOnly());
    QVERIFY(e->edtType->isReadOnly());
    // Single and double quotes, a newline and non-ASCII text must survive the write unchanged.
    type(e->edtName, "O'Neil \"螺栓\"");
    type(e->box("GoodsSpec"), "M8'x40");
    type(e->box("GoodsUnits"), "个");
    type(e->box("GoodsMemo"), "第一行\n第二行 'quoted'");
    type(e->box("GoodsText18"), "x'y");
    type(e->box("GFileName01"), "说明书.pdf");
    // "1,234.5" uses valid grouping and " 13 " has padding; both are accepted and stored as 1234.5
    // and 13.
    e->numberBox("GoodsQDPrice")->setText("1,234.5");
    e->numberBox("GoodsTax")->setText(" 13 ");
    e->numberBox("GoodsNumber09")->setText("-2.25");
    // A successful save raises no dialog and returns the editor to view mode with the view title.
    QVERIFY(e->btnSaveClick());
    QCOMPARE(dlg->count(), 0);
    QCOMPARE(e->EditMode, 0);
    QCOMPARE(e->windowTitle(), QStringLiteral("查看商品资料"));
    const QVariantMap r = storedRow("0100001");
    QCOMPARE(r.value("GoodsName").toString(), QStringLiteral("O'Neil \"螺栓\""));
    QCOMPARE(r.value("GoodsSpec").toString(), QStringLiteral("M8'x40"));
    QCOMPARE(r.value("GoodsUnits").toString(), QStringLiteral("个"));
    QCOMPARE(r.value("GoodsMemo").toString(), QStringLiteral("第一行\n第二行 'quoted'"));
    QCOMPARE(r.value("GoodsText18").toString(), QStringLiteral("x'y"));
    QCOMPARE(r.value("GFileName01").toString(), QStringLiteral("说明书.pdf"));
    QCOMPARE(r.value("GoodsType").toString(), QStringLiteral("01"));
    QCOMPARE(r.value("GoodsQDPrice").toDouble(), 1234.5);
    QCOMPARE(r.value("GoodsTax").toDouble(), 13.0);
    QCOMPARE(r.value("GoodsNumber09").toDouble(), -2.25);
    // Number boxes left empty are stored as 0, not NULL, while an empty text field such as
    // GoodsSafety stays empty.
    for (const char *f : {"GoodsQLPrice", "GoodsQHPrice", "GoodsInPrice", "GoodsUpLimit", "GoodsNumber01"}) {
      QVERIFY2(!r.value(f).isNull(), f);
      QCOMPARE(r.value(f).toDouble(), 0.0);
    }
    QVERIFY(r.value("GoodsSafety").toString().isEmpty());
    // Kept in the list as stored, with the key the database gave it.
    QCOMPARE(list->cds->recordCount(), 3);
    QCOMPARE(list->cds->text("GoodsCode"), QStringLiteral("0100001"));
    QCOMPARE(list->cds->value("GoodsID").toInt(), r.value("GoodsID").toInt());
    QCOMPARE(list->cds->changeCount(), 0);
    // After a save the label switches to the format sent through listRowsChanged, without a page
    // count.
    QCOMPARE(list->lblCount->text(), QStringLiteral("记录总数：3 条"));
    // Numbers are shown back as stored: grouping removed, and an empty box becomes 0.
    QCOMPARE(e->numberBox("GoodsQDPrice")->text(), QStringLiteral("1234.5"));
    QCOMPARE(e->numberBox("GoodsQLPrice")->text(), QStringLiteral("0"));
    // The next new one continues the type's codes.
    e->btnNewClick();
    QCOMPARE(e->edtCode->text(), QStringLiteral("0100002"));
  }

  // Each row names one reason for refusing. The price goes into GoodsQLPrice, whose caption 最低报价
  // appears in the message. "12,34" is refused because its grouping is malformed, while "1,234.5"
  // is accepted in newArticleRoundTrip.
  void saveRefusals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    const QString required = QStringLiteral("编号、名称、类别为必填项目！");
    QTest::newRow("no name") << "N1" << "" << "01" << "" << required;
    QTest::newRow("blank name") << "N1" << "   " << "01" << "" << required;
    QTest::newRow("no type") << "N1" << "新品" << "" << "" << required;
    QTest::newRow("no code") << "" << "新品" << "01" << "" << required;
    QTest::newRow("code of another article") << "G0002" << "新品" << "01" << "" << "商品编号不能重复！";
    QTest::newRow("letters in a number") << "N1" << "新品" << "01" << "12元" << "“最低报价”必须是数字，请重新输入。";
    QTest::newRow("two points") << "N1" << "新品" << "01" << "1.2.3" << "“最低报价”必须是数字，请重新输入。";
    QTest::newRow("wrong grouping") << "N1" << "新品" << "01" << "12,34" << "“最低报价”必须是数字，请重新输入。";
  }
  // A refused save writes nothing and stays in the edit state with the input.
  void saveRefusals() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, typeCode);
    QFETCH(QString, price);
    QFETCH(QString, message);
    showList();
    auto e = openEditor(0);
    // With 自动 off no code is generated and the code box stays editable, so an empty or duplicate
    // code can be typed.
    e->chkAuto->setChecked(false);
    e->btnNewClick();
    QVERIFY(!e->edtCode->isReadOnly());
    QVERIFY(e->edtCode->text().isEmpty()); // no code without "自动"
    type(e->edtCode, code);
    type(e->edtName, name);
    // An empty typeCode skips the tree, leaving the type empty for the "no type" row.
    if (!typeCode.isEmpty()) {
      e->dropDownTypes();
      QVERIFY(e->typeTree());
      // Tree nodes are labelled "code-name", so type 01 is found as "01-原材料".
      QTreeWidgetItem *item = TqyTV::findNode(e->typeTree(), typeCode == "01" ? "01-原材料" : typeCode);
      QVERIFY(item);
      e->tvTypeDblClick(item);
      QCOMPARE(e->edtCode->text(), code); // "自动" off: the code stays as typed
    }
    e->numberBox("GoodsQLPrice")->setText(price);
    // Counted after the input is in place, so an unchanged count shows the refused save wrote
    // nothing.
    const int before = goodsCount();
    QVERIFY(!e->btnSaveClick());
    QCOMPARE(dlg->lastText(), message);
    QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
    QCOMPARE(goodsCount(), before);
    // The refusal keeps new mode and the typed values, so the user can correct them.
    QVERIFY(e->isEditState());
    QCOMPARE(e->EditMode, 1);
    QCOMPARE(e->edtName->text(), name);
    QCOMPARE(e->numberBox("GoodsQLPrice")->text(), price);
  }

  // Edit never changes the code, keeps the attachment texts and lets the
  // name change only with G01QP001.
  void editArticle() {
    // Written by SQL before the list loads, so the editor shows these attachment texts and the 9.5
    // price.
    QVERIFY(ExecSql("update TGoods set GFilePath01='docs/a.pdf', GFileName02='b', GoodsQHPrice=9.5 where GoodsCode='G0001'"));
    showList();
    QVERIFY(list->cds->locate("GoodsCode", "G0001"));
    // In edit mode with G01QP001 off, both the code and the name are read-only.
    auto e = openEditor(2);
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑商品资料"));
    QVERIFY(e->edtCode->isReadOnly());
    QVERIFY(e->edtName->isReadOnly());
    QCOMPARE(qobject_cast<QLineEdit *>(e->box("GFilePath01"))->text(), QStringLiteral("docs/a.pdf"));
    QCOMPARE(e->numberBox("GoodsQHPrice")->text(), QStringLiteral("9.5"));
    type(e->box("GoodsModel"), "M-2'");
    // Clearing the price stores 0, as in the new-article case.
    e->numberBox("GoodsQHPrice")->setText("");
    QVERIFY(e->btnSaveClick());
    QVariantMap r = storedRow("G0001");
    QCOMPARE(r.value("GoodsModel").toString(), QStringLiteral("M-2'"));
    QCOMPARE(r.value("GoodsName").toString(), QStringLiteral("六角螺栓"));
    // Attachment fields not touched by the edit keep their stored texts.
    QCOMPARE(r.value("GFilePath01").toString(), QStringLiteral("docs/a.pdf"));
    QCOMPARE(r.value("GFileName02").toString(), QStringLiteral("b"));
    QCOMPARE(r.value("GoodsQHPrice").toDouble(), 0.0);
    QCOMPARE(goodsCount(), 2);

    // e was opened before the switch was turned on; e2 is opened after it and its name box is
    // editable.
    QVERIFY(SetConfigBool("G01QP001", true));
    auto e2 = openEditor(2);
    QVERIFY(!e2->edtName->isReadOnly());
    type(e2->edtName, "六角螺栓（新）");
    // Another desk removes the article meanwhile: the save says so (the
    // data set's conflict, as every window that writes a row says it).
    QSqlQuery other(db->openSecond("desk2"));
    QVERIFY(other.exec("delete from TGoods where GoodsCode='G0001'"));
    QVERIFY(!e2->btnSaveClick());
    QVERIFY(dlg->lastText().contains(TqyDataSet::conflictText()));
    QVERIFY(e2->isEditState());
    e2->btnCancelClick();
    QCOMPARE(e2->EditMode, 0);
    QCOMPARE(e2->edtName->text(), QStringLiteral("六角螺栓"));
  }

  // The 附件 buttons act on the box last entered: 打开 fills it from a file
  // chooser and 删除 empties it while editing; 查看附件 opens the file.
  void attachmentButtons() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("说明书.pdf");
    QFile f(file);
    // Any bytes will do; the file only has to exist for 查看附件.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    showList();
    QVERIFY(list->cds->locate("GoodsCode", "G0001"));
    auto e = openEditor(0);
    // In view mode 打开 and 删除 are off, and 查看附件 is off because G0001 names no attachment yet.
    QVERIFY(!e->btnAttachOpen->isEnabled());
    QVERIFY(!e->btnAttachDelete->isEnabled());
    QVERIFY(!e->btnAttachView->isEnabled()); // nothing named yet
    e->btnEditClick();
    QVERIFY(e->isEditState());
    QVERIFY(e->btnAttachOpen->isEnabled());
    // The window is shown and set to the last page so that the FocusIn event reaches attachment
    // box 1 (GFilePath02) and makes it current.
    e->show();
    e->pgcGoods->setCurrentIndex(e->pgcGoods->count() - 1);
    QFocusEvent into(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(e->edtAttachment[1], &into);
    QCOMPARE(e->currentAttachment(), 1);
    // The queued path is what the file chooser returns; the box and the stored value use native
    // separators.
    dlg->answerFile(file);
    QTest::mouseClick(e->btnAttachOpen, Qt::LeftButton);
    QCOMPARE(e->edtAttachment[1]->text(), QDir::toNativeSeparators(file));
    QVERIFY(e->btnAttachView->isEnabled());
    QList<QUrl> opened;
    // openUrl is replaced so the file's URL is recorded instead of being opened by the desktop.
    e->openUrl = [&](const QUrl &u) {
      opened << u;
      return true;
    };
    QVERIFY(e->btnAttachViewClick());
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    QVERIFY(e->btnSaveClick());
    QCOMPARE(storedRow("G0001").value("GFilePath02").toString(), QDir::toNativeSeparators(file));
    // A file that is gone is said so, not opened.
    QVERIFY(QFile::remove(file));
    QVERIFY(!e->btnAttachViewClick());
    QVERIFY(dlg->lastText().startsWith(QStringLiteral("找不到附件文件")));
    QCOMPARE(opened.size(), 1);
    e->btnEditClick();
    // Selects box 1 directly; 删除 then empties it, and the save stores an empty path.
    e->selectAttachment(1);
    QVERIFY(e->btnAttachDelete->isEnabled());
    e->btnAttachDeleteClick();
    QVERIFY(e->edtAttachment[1]->text().isEmpty());
    QVERIFY(e->btnSaveClick());
    QVERIFY(storedRow("G0001").value("GFilePath02").toString().isEmpty());
  }

  void deleteArticle() {
    // A TQuos row referencing G0001 makes its delete refused with the reference message before any
    // question is asked.
    QVERIFY(ExecSql("insert into TQuos (QuosACode, ItemID, BillGoodsCode) values ('BJ-1', 0, 'G0001')"));
    showList();
    QVERIFY(list->cds->locate("GoodsCode", "G0001"));
    auto e = openEditor(0);
    dlg->answer(TqyDialogs::AnswerOk);
    e->btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。"));
    QCOMPARE(goodsCount(), 2);
    QCOMPARE(list->cds->recordCount(), 2);

    QVERIFY(list->cds->locate("GoodsCode", "G0002"));
    // With Cancel answered, the confirmation is shown with caption 询问 and Cancel as its default,
    // and nothing is deleted.
    dlg->answer(TqyDialogs::AnswerCancel);
    e->btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
    QCOMPARE(dlg->last().caption, QStringLiteral("询问"));
    QCOMPARE(dlg->last().defaultAnswer, TqyDialogs::AnswerCancel);
    QCOMPARE(goodsCount(), 2);

    // With Ok, G0002 is deleted from the table and from the list, the label updates and the editor
    // returns to view mode.
    dlg->answer(TqyDialogs::AnswerOk);
    e->btnDeleteClick();
    QCOMPARE(column("select GoodsCode from TGoods"), QStringList{"G0001"});
    QCOMPARE(list->cds->recordCount(), 1);
    QCOMPARE(list->lblCount->text(), QStringLiteral("记录总数：1 条"));
    QCOMPARE(e->EditMode, 0);

    // Without the permission nothing is asked or deleted.
    loginWith(kGoodsCodes.filter(QRegularExpression("^(?!S03B01B05)")));
    const int asked = dlg->count();
    e->btnDeleteClick();
    QCOMPARE(dlg->count(), asked + 1);
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(goodsCount(), 1);
  }

  // Copy takes exactly the listed fields and a fresh code of the same type.
  void copyArticle() {
    // G0002 is given values in fields that copy must carry over and in fields it must drop,
    // including picture bytes bound to GImage01.
    QVERIFY(ExecSql("update TGoods set GoodsSpec='S', GoodsBarcode='690123', GoodsText12='t12', GoodsText13='t13', "
                    "GRichView='长说明', GImagePath01='Images/a.jpg', GFilePath01='a.pdf', GFileName01='n', "
                    "GoodsQDPrice=3.5, GoodsNumber09=7, GImage01=? where GoodsCode='G0002'",
                    {QByteArray("not copied")}));
    showList();
    QVERIFY(list->cds->locate("GoodsCode", "G0002"));
    auto e = openEditor(0);
    // Copy switches to new mode with a code generated from the copied type 0101: 0101 followed by
    // 00001.
    e->btnCopyClick();
    QCOMPARE(e->EditMode, 1);
    QCOMPARE(e->windowTitle(), QStringLiteral("新建商品资料"));
    QCOMPARE(e->edtCode->text(), QStringLiteral("010100001"));
    QCOMPARE(e->edtType->text(), QStringLiteral("金属材料"));
    QCOMPARE(e->numberBox("GoodsQDPrice")->text(), QStringLiteral("3.5"));
    // The picture bytes are not copied into the editor.
    QVERIFY(e->pictureBytes(0).isEmpty());
    QVERIFY(e->btnSaveClick());
    const QVariantMap r = storedRow("010100001");
    QCOMPARE(r.value("GoodsName").toString(), QStringLiteral("垫片"));
    QCOMPARE(r.value("GoodsType").toString(), QStringLiteral("0101"));
    QCOMPARE(r.value("GoodsSpec").toString(), QStringLiteral("S"));
    QCOMPARE(r.value("GoodsText12").toString(), QStringLiteral("t12"));
    QCOMPARE(r.value("GoodsQDPrice").toDouble(), 3.5);
    QCOMPARE(r.value("GoodsNumber09").toDouble(), 7.0);
    // Barcode, GoodsText13, rich text, image path and attachment fields come back empty, and
    // GImage01 is NULL.
    for (const char *f : {"GoodsBarcode", "GoodsText13", "GRichView", "GImagePath01", "GFilePath01", "GFileName01"})
      QVERIFY2(r.value(f).toString().isEmpty(), f);
    QVERIFY(r.value("GImage01").isNull());
  }

  // The type tree drops down only while editing; with "自动" the code
  // follows the chosen type.
  void typeChoiceAndAutoCode() {
    showList();
    auto e = openEditor(0);
    // In view mode the drop-down does nothing: its panel is either not yet created or hidden.
    e->dropDownTypes();
    QVERIFY(!e->typePanel() || !e->typePanel()->isVisible());
    e->btnNewClick();
    e->dropDownTypes();
    // While editing the panel opens 150 high and at least as wide as the type box, and never
    // narrower than 169.
    QVERIFY(e->typePanel()->isVisible());
    QCOMPARE(e->typePanel()->height(), 150);
    QVERIFY(e->typePanel()->width() >= qMax(169, e->edtType->width()));
    // A double click chooses the type, hides the panel and writes 0302 into the list's current
    // row, so 自动 yields 030200001.
    e->tvTypeDblClick(TqyTV::findNode(e->typeTree(), "0302-机械设备"));
    QVERIFY(!e->typePanel()->isVisible());
    QCOMPARE(e->edtType->text(), QStringLiteral("机械设备"));
    QCOMPARE(list->cds->text("GoodsType"), QStringLiteral("0302"));
    QCOMPARE(e->edtCode->text(), QStringLiteral("030200001"));
    // On an empty list "自动" has no type to start from.
    QVERIFY(ExecSql("delete from TGoods"));
    e->btnCancelClick();
    list->FirstPage();
    QVERIFY(list->cds->isEmpty());
    e->btnNewClick();
    QVERIFY(e->edtCode->text().isEmpty()); // the code waits for the type
    // Without a type the save is refused with the required-fields message.
    QVERIFY(!e->btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("编号、名称、类别为必填项目！"));
    e->dropDownTypes();
    e->tvTypeDblClick(TqyTV::findNode(e->typeTree(), "0302-机械设备"));
    QCOMPARE(e->edtCode->text(), QStringLiteral("030200001"));
  }

  void picturesInTheDatabase() {
    QTemporaryDir tmp;
    const QString png = tmp.filePath("p.png"), junk = tmp.filePath("junk.jpg");
    // A valid 60x40 PNG and a .jpg file whose bytes are not an image.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(png));
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("no picture here");
    j.close();
    // G01QP002 on puts the editor in database-picture mode, as the panel label shows.
    QVERIFY(SetConfigBool("G01QP002", true));
    showList();
    QVERIFY(list->cds->locate("GoodsCode", "G0001"));
    auto e = openEditor(0);
    QVERIFY(e->databasePictures());
    QCOMPARE(e->lblPanel[0]->text(), QStringLiteral("数据库图片1，单击添加，右键菜单进入清空！"));
    // Outside the edit state every gesture says what to do first.
    e->imgPictureClick(0);
    QCOMPARE(dlg->lastText(), QStringLiteral("进入编辑状态后方可上传图片！"));
    e->mniClearPictureClick(1);
    QCOMPARE(dlg->lastText(), QStringLiteral("进入编辑状态后方可清空图片！"));
    e->btnChoosePathClick(0);
    QCOMPARE(dlg->lastText(), QStringLiteral("进入编辑状态后方可添加图片路径！"));
    e->btnClearPathClick(0);
    QCOMPARE(dlg->lastText(), QStringLiteral("进入编辑状态后方可清空图片路径！"));

    e->btnEditClick();
    // A file that is not a picture is named in the refusal; a missing file is refused as
    // unreadable; neither one loads bytes.
    dlg->answerFile(junk);
    e->imgPictureClick(0);
    QCOMPARE(dlg->lastText(), QStringLiteral("不是有效的图片文件：") + junk);
    QVERIFY(e->pictureBytes(0).isEmpty());
    dlg->answerFile(tmp.filePath("missing.jpg"));
    e->imgPictureClick(0);
    QVERIFY(dlg->lastText().startsWith(QStringLiteral("无法读取图片文件：")));
    dlg->answerFile(png);
    e->imgPictureClick(0);
    // The PNG is kept as JPEG bytes of the same 60x40 size and is also shown in the box.
    QCOMPARE(QImage::fromData(e->pictureBytes(0), "JPEG").size(), QSize(60, 40));
    QVERIFY(!e->imgGoods[0]->pixmap().isNull());
    // Choosing a path in this mode warns first, then goes on.
    dlg->answerFile(png);
    // In this mode choosing a path warns first and then still stores GImagePath02, as the saved
    // row shows.
    e->btnChoosePathClick(1);
    QCOMPARE(dlg->texts().at(dlg->count() - 1),
             QStringLiteral("当前为数据库图片模式，修改本地图片路径下方方框不会更新显示。"));
    QVERIFY(e->btnSaveClick());
    QVariantMap r = storedRow("G0001");
    QCOMPARE(QImage::fromData(r.value("GImage01").toByteArray()).size(), QSize(60, 40));
    QVERIFY(r.value("GImage02").isNull());
    QVERIFY(!r.value("GImagePath02").toString().isEmpty());
    // Moving away and back shows the stored picture again.
    e->btnNextClick();
    QVERIFY(e->pictureBytes(0).isEmpty());
    e->btnPriorClick();
    QVERIFY(!e->pictureBytes(0).isEmpty());
    e->btnEditClick();
    // Clearing through the menu handler stores NULL in GImage01.
    e->mniClearPictureClick(0);
    QVERIFY(e->btnSaveClick());
    QVERIFY(storedRow("G0001").value("GImage01").isNull());
    // A left click on the box loads a picture as the handler does; another
    // button does nothing.
    e->btnEditClick();
    // Synthetic mouse-release events on box 1: the right button loads nothing, the left button
    // loads the queued file.
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), e->imgGoods[1]->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e->imgGoods[1], &right);
    QVERIFY(e->pictureBytes(1).isEmpty());
    dlg->answerFile(png);
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(5, 5), e->imgGoods[1]->mapToGlobal(QPointF(5, 5)),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e->imgGoods[1], &left);
    QCOMPARE(QImage::fromData(e->pictureBytes(1), "JPEG").size(), QSize(60, 40));
    // Cancel discards the unsaved picture 1.
    e->btnCancelClick();
  }

  void picturesByPath() {
    // Both switches off: pictures are stored as paths, relative to the database root.
    QVERIFY(SetConfigBool("G01QP002", false));
    QVERIFY(SetConfigBool("G01QP003", false));
    QDir root(db->root());
    QVERIFY(root.mkpath("Images/goods"));
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(Qt::green);
    // One image inside the root under Images/goods, one in a temporary directory outside it.
    const QString inside = root.filePath("Images/goods/a.png");
    QVERIFY(img.save(inside));
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.filePath("b.png");
    QVERIFY(img.save(outside));

    showList();
    auto e = openEditor(2);
    QVERIFY(!e->databasePictures());
    QCOMPARE(e->lblPanel[1]->text(), QStringLiteral("本地图片2，通过“...”选择图片路径后方可预览！"));
    dlg->answerFile(inside);
    e->btnChoosePathClick(0);
    // A file inside the root is stored relative to the root; the outside file gets a path starting
    // with "../" that resolvePath maps back to the same file.
    QCOMPARE(e->edtImagePath[0]->text(), QStringLiteral("Images/goods/a.png"));
    QVERIFY(!e->imgGoods[0]->pixmap().isNull());
    dlg->answerFile(outside);
    e->btnChoosePathClick(1);
    QVERIFY(e->edtImagePath[1]->text().startsWith(QStringLiteral("../")));
    QCOMPARE(QFileInfo(e->resolvePath(e->edtImagePath[1]->text())).canonicalFilePath(),
             QFileInfo(outside).canonicalFilePath());
    QVERIFY(!e->imgGoods[1]->pixmap().isNull());
    // In path mode choosing a picture raises no dialog.
    QCOMPARE(dlg->count(), 0);
    // Read before saving, since storedRow needs the code of the row being edited.
    const QString code = list->cds->text("GoodsCode");
    QVERIFY(e->btnSaveClick());
    QCOMPARE(storedRow(code).value("GImagePath01").toString(), QStringLiteral("Images/goods/a.png"));
    QVERIFY(storedRow(code).value("GImage01").isNull());
    // A stored path whose file is gone leaves the picture empty, silently.
    QVERIFY(QFile::remove(inside));
    e->RefreshPictures();
    QVERIFY(e->imgGoods[0]->pixmap().isNull());
    QCOMPARE(dlg->count(), 0);
    e->btnEditClick();
    e->btnClearPathClick(1);
    QVERIFY(e->edtImagePath[1]->text().isEmpty());
    QVERIFY(e->imgGoods[1]->pixmap().isNull());

    // Absolute paths when G01QP003 is on.
    e->btnCancelClick();
    QVERIFY(SetConfigBool("G01QP003", true));
    auto a = openEditor(2);
    dlg->answerFile(outside);
    a->btnChoosePathClick(0);
    QCOMPARE(a->edtImagePath[0]->text(), outside);
  }

  void listWindowBoxesAndFind() {
    // Forty more rows give 42, all on one page at the default size of 60.
    storeGoods(numberedGoods(40, "H"));
    showList();
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：42条(1页)"));
    QCOMPARE(list->edtPageSize->text(), QStringLiteral("60"));
    // "3O" is refused before turning, and the 42 rows stay.
    list->edtPageSize->setText("3O"); // a letter O
    list->TurnPage("imgNext");
    QCOMPARE(dlg->lastText(), QStringLiteral("“每页：”中请输入每页记录数（数字）。"));
    QCOMPARE(list->cds->recordCount(), 42);
    // The page box is checked too: "二" is refused. "1,000" is then read as 1000, past the last
    // page, so the list lands on page 2. "30.2" comes back as 31, and 42 rows at 31 per page leave
    // 11 on page 2.
    list->edtPageSize->setText("30.2");
    list->edtPage->setText("二");
    list->TurnPage("imgGo");
    QCOMPARE(dlg->lastText(), QStringLiteral("“当前页：”中请输入页码（数字）。"));
    list->edtPage->setText("1,000");
    list->TurnPage("imgGo");
    QCOMPARE(list->edtPage->text(), QStringLiteral("2"));
    QCOMPARE(list->edtPageSize->text(), QStringLiteral("31"));
    QCOMPARE(list->cds->recordCount(), 11);
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：42条(2页)"));
    // Saves the page size; the value read back through GetPacketRec(4) is 31.
    list->imgSavePacketClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("成功保存“每页记录数量”参数。"));
    QCOMPARE(GetPacketRec(4), 31);

    // The tree filters by type with its sub-types.
    QTreeWidgetItem *t01 = TqyTV::findNode(list->tvType, "01-原材料");
    QVERIFY(t01);
    // Filtering by type 01 gives 29 rows, which fit on one page of 31, and the page resets to 1.
    list->tvTypeClick(t01);
    QCOMPARE(list->lblCount->text(), QStringLiteral("此类记录数：29条(1页)"));
    QCOMPARE(list->edtPage->text(), QStringLiteral("1"));
    list->btnAllClick();
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：42条(2页)"));

    // The find narrows the rows to one, while the label still shows the unfiltered total.
    list->edtFind->setText("垫");
    list->btnFindClick();
    QCOMPARE(list->cds->recordCount(), 1);
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：42条(2页)"));
    // Without the find permission the rows stay.
    loginWith({});
    list->edtFind->setText("");
    list->btnFindClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
    QCOMPARE(list->cds->recordCount(), 1);
  }

  // Print menu 0 on the list and the editor: the template lists the rows of
  // the page shown. Without S03B01B06 the buttons stay off.
  void printGoodsList() {
    storeGoods(numberedGoods(40, "H"));
    showList();
    // 30 per page: page 2 holds rows 31 to 42, that is 12 rows, ending with H0040.
    list->edtPageSize->setText("30");
    list->TurnPage("imgNext");
    QVERIFY(list->btnPrint->isEnabled());
    QMenu *menu = list->btnPrint->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("商品清单"));
    menu->actions().first()->trigger();
    QPointer<TfrmPreview> preview = list->mpPrint->lastPreview();
    // On failure the last dialog text is reported, in case printing raised a message.
    QVERIFY2(preview, qPrintable(dlg->lastText()));
    const QString text = printedText(preview);
    preview->close();
    delete preview;
    QVERIFY(text.contains("H0040"));   // the last row of page 2
    QVERIFY(!text.contains("G0001"));  // page 1 is not printed
    QVERIFY(text.contains("共 12 种商品"));
    // The editor's print uses the same template over the page shown and is turned off once editing
    // starts.
    auto e = openEditor(0);
    QVERIFY(e->btnPrint->isEnabled());
    e->btnPrint->menu()->actions().first()->trigger();
    QVERIFY(e->mpPrint->lastPreview());
    QVERIFY(printedText(e->mpPrint->lastPreview()).contains("H0040"));
    delete e->mpPrint->lastPreview();
    e->btnEditClick();
    QVERIFY(!e->btnPrint->isEnabled());

    // Without S03B01B06 both print buttons start off in a newly shown list and editor.
    loginWith(kGoodsCodes.filter(QRegularExpression("^(?!S03B01B06)")));
    showList();
    QVERIFY(!list->btnPrint->isEnabled());
    QVERIFY(!openEditor(0)->btnPrint->isEnabled());
  }

  // The import of grid 4: the shipped mapping takes the captions as the
  // sheet's headers, so a sheet titled like the list imports at once; rows
  // the table refuses are skipped.
  void importThroughGrid4() {
    QTemporaryDir tmp;
    const QString csv = tmp.filePath("goods.csv");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The header row is sheet row 1. A quoted field keeps its comma ("1,234.5"), and doubled
    // quotes inside quotes give a literal quote. G0001 in row 4 duplicates a stored code, and 十元
    // in row 5 is not a number.
    f.write("商品编号,商品名称,类别编号,默认报价,商品规格,备用\n"
            "I001,导入商品一,0101,\"1,234.5\",M6,x\n"
            "I002,\"导入'商品\"\"二\"\"\",02,,M8,y\n"
            "G0001,重复的编号,01,1,M9,z\n"
            "I003,价格错误,01,十元,M10,w\n");
    f.close();
    // The import for grid 4; its mapping ties table columns to captions used as sheet headers.
    TfrmImport frm(4);
    QVERIFY(frm.loadMapping());
    QVERIFY(frm.openWorkbook(csv));
    QCOMPARE(frm.tableName(), QStringLiteral("TGoods"));
    QCOMPARE(frm.headerFor("GoodsCode"), QStringLiteral("商品编号"));
    QCOMPARE(frm.headerFor("GoodsType"), QStringLiteral("类别编号"));
    QCOMPARE(frm.headerFor("TypeName"), QString()); // a joined name is not imported
    frm.btnImportClick();
    // The refused rows by their row in the sheet, with the reason.
    QCOMPARE(dlg->lastText(), QStringLiteral("导入数据：2条\n未导入：2条，行号和原因见下表。\n行号\t原因\n"
                                             "4\t“商品编号”列的“G0001”已经存在\n"
                                             "5\t“默认报价”列的“十元”不是数字"));
    // Two rows imported plus the two stored articles give 4 in the list.
    QCOMPARE(frm.importedCount(), 2);
    showList();
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：4条(1页)"));
    QVERIFY(list->cds->locate("GoodsCode", "I001"));
    // TypeName is not imported but is joined in from the type code 0101.
    QCOMPARE(list->cds->text("TypeName"), QStringLiteral("金属材料"));
    QCOMPARE(list->cds->value("GoodsQDPrice").toDouble(), 1234.5);
    QVERIFY(list->cds->locate("GoodsCode", "I002"));
    QCOMPARE(list->cds->text("GoodsName"), QStringLiteral("导入'商品\"二\""));
  }

  // The type tree with real mouse and key events: a click into the box
  // opens it, as wide as the box at least and showing whole names; one
  // click on a type chooses it, and so does Enter.
  void typePickerByMouseAndKey() {
    // A type whose name is long enough to test the width of the drop-down tree.
    QVERIFY(ExecSql("insert into DicType (TypeGroup, TypeCode, TypeName) values ('商品', '0303', ?)",
                    {QStringLiteral("特别长的类别名称用来检查下拉树的宽度是否足够宽")}));
    showList();
    auto e = openEditor(0);
    e->resize(900, 600);
    e->show();
    // Real events need a shown, active window; QTRY_VERIFY then polls while the event loop opens
    // the panel.
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    e->btnNewClick();
    QTest::mouseClick(e->edtType, Qt::LeftButton);
    QTRY_VERIFY(e->typePanel() && e->typePanel()->isVisible());
    QTreeWidget *tree = e->typeTree();
    QVERIFY(e->typePanel()->width() >= e->edtType->width());
    QTreeWidgetItem *longest = TqyTV::findNode(tree, "0303-特别长的类别名称用来检查下拉树的宽度是否足够宽");
    QVERIFY(longest);
    // The name is not cut if its left edge plus its text width fits inside the viewport.
    QVERIFY2(tree->visualItemRect(longest).left() + tree->fontMetrics().horizontalAdvance(longest->text(0)) <=
                 tree->viewport()->width(),
             "the longest name is cut");
    QTreeWidgetItem *item = TqyTV::findNode(tree, "0302-机械设备");
    // One click on the item's centre chooses it, closes the panel and writes 0302 into the list's
    // row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QTRY_VERIFY(!e->typePanel()->isVisible());
    QCOMPARE(e->edtType->text(), QStringLiteral("机械设备"));
    QCOMPARE(list->cds->text("GoodsType"), QStringLiteral("0302"));

    QTest::mouseClick(e->edtType, Qt::LeftButton);
    QTRY_VERIFY(e->typePanel()->isVisible());
    tree->setCurrentItem(TqyTV::findNode(tree, "01-原材料"));
    // Enter on the current item chooses it just as the click does.
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_VERIFY(!e->typePanel()->isVisible());
    QCOMPARE(e->edtType->text(), QStringLiteral("原材料"));
    e->btnCancelClick();
  }

  // Tab goes through the editor's 基本信息 in reading order (real Tab
  // presses), the type box included.
  void editorTabOrder() {
    showList();
    auto e = openEditor(0);
    e->resize(900, 600);
    e->show();
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    e->btnNewClick();
    const QStringList order{"GoodsCode",      "GoodsName",     "TypeName",     "GoodsSpec",       "GoodsModel",
                            "GoodsUnits",     "GoodsBarcode",  "GoodsSafety",  "DefaultDepot",    "GoodsWeight",
                            "GoodsPacking",   "GoodsProperty", "GoodsQLPrice", "GoodsQDPrice",    "GoodsQHPrice",
                            "GoodsInPrice",   "GoodsOutPrice", "GoodsAvePrice", "GoodsUpLimit",   "GoodsLowLimit",
                            "GoodsTax",       "GoodsClientCode", "GoodsSupplier", "GoodsProduct", "GoodsMemo"};
    // Starting at the code box, walk presses Tab and returns the field names reached, which must
    // match the reading order.
    QCOMPARE(tab_walk::walk(e->box("GoodsCode"), order), order);
    e->btnCancelClick();
  }

  // The list still prints after an editor over it was opened and closed:
  // the editor's registration of the list's rows goes with the editor only.
  void listPrintsAfterEditor() {
    showList();
    // The editor is built and destroyed at once; the list must still print its own rows
    // afterwards.
    openEditor(0).reset();
    list->btnPrint->menu()->actions().first()->trigger();
    QPointer<TfrmPreview> preview = list->mpPrint->lastPreview();
    QVERIFY2(preview, qPrintable(dlg->lastText()));
    QVERIFY(printedText(preview).contains("G0002"));
    delete preview;
  }

  // A preview opened from the modal editor answers real mouse and key
  // events while the editor runs: its close button and Esc close it, and
  // the editor is usable again afterwards.
  void previewFromModalEditorIsUsable() {
    showList();
    list->cds->first();
    bool closedByMouse = false, closedByKey = false, editorUsable = false;
    // Runs inside the modal editor's event loop started by btnViewClick below. Any early return
    // leaves the flags false, so the checks fail.
    QTimer::singleShot(0, [&] {
      auto *w = qobject_cast<TfrmGoodsEdit *>(QApplication::activeModalWidget());
      if (!w)
        return;
      auto openPreview = [&]() -> QPointer<TfrmPreview> {
        w->btnPrint->menu()->actions().first()->trigger();
        QPointer<TfrmPreview> p = w->mpPrint->lastPreview();
        if (p && QTest::qWaitForWindowExposed(p))
          p->activateWindow();
        return p;
      };
      QPointer<TfrmPreview> p = openPreview();
      if (p) {
        QToolButton *close = nullptr;
        for (QToolButton *b : p->findChildren<QToolButton *>())
          if (b->text() == QStringLiteral("关闭"))
            close = b;
        if (!close)
          return;
        // The button centre in preview coordinates, clicked through the window handle as a real
        // mouse event.
        const QPoint at = close->mapTo(p, close->rect().center());
        QTest::mouseClick(p->windowHandle(), Qt::LeftButton, {}, at);
        closedByMouse = QTest::qWaitFor([&] { return !p || !p->isVisible(); }, 2000);
      }
      p = openPreview();
      if (p) {
        // Esc is sent only once the preview is the active window, so it does not reach the editor.
        QTest::qWaitFor([&] { return QApplication::activeWindow() == p; }, 2000);
        QTest::keyClick(p->windowHandle(), Qt::Key_Escape);
        closedByKey = QTest::qWaitFor([&] { return !p || !p->isVisible(); }, 2000);
      }
      QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 2000);
      // Closing the editor with a real click shows the editor still takes input once the previews
      // are gone.
      const QPoint at = w->btnClose->mapTo(w, w->btnClose->rect().center());
      QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
      editorUsable = QTest::qWaitFor([&] { return !w->isVisible(); }, 2000);
    });
    // Closes up to three stuck modal windows after 15 s, so a failure ends the run instead of
    // hanging it.
    QTimer::singleShot(15000, [] {
      for (int i = 0; i < 3; ++i)
        if (QWidget *w = QApplication::activeModalWidget())
          w->close();
    });
    list->btnViewClick();
    QVERIFY(closedByMouse);
    QVERIFY(closedByKey);
    QVERIFY(editorUsable);
  }

  // "新建" of the list opens the editor modally in new mode; closing it
  // drops the unsaved row.
  void listOpensEditorModally() {
    showList();
    QString caption;
    bool modal = false;
    // Runs inside the modal loop: records title and modality, types a name and closes without
    // saving.
    QTimer::singleShot(0, [&] {
      auto *w = qobject_cast<TfrmGoodsEdit *>(QApplication::activeModalWidget());
      if (w) {
        caption = w->windowTitle();
        modal = w->isModal();
        type(w->edtName, "未保存");
        w->btnCloseClick();
      }
    });
    // Closes the editor after 5 s if the first timer found no modal editor, so btnNewClick
    // returns.
    QTimer::singleShot(5000, [] {
      if (QWidget *w = QApplication::activeModalWidget())
        w->close();
    });
    list->btnNewClick();
    QVERIFY(modal);
    QCOMPARE(caption, QStringLiteral("新建商品资料"));
    // Closing dropped the unsaved row: still 2 rows, no pending changes, nothing written.
    QCOMPARE(list->cds->recordCount(), 2);
    QCOMPARE(list->cds->changeCount(), 0);
    QCOMPARE(goodsCount(), 2);
  }
};

// QTEST_MAIN supplies main() with the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
