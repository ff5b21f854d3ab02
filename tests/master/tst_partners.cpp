/*
 * Drives the client and supplier windows against a fresh test database: the list (TfrmClient or
 * its supplier form), the editor opened on the list's dataset, the pop-up chooser, the merge
 * window, printing and import. init builds the database and installs scripted dialogs that record
 * each message and answer it. It then logs in holding kClientCodes and stores two clients and one
 * supplier; cleanup tears everything down in reverse order. Editors share list->cds, so the list's
 * current row is the row they view, edit or delete, and their listRowsChanged signal refreshes the
 * list's count label. Most checks read the dialogs' last text or query TClient directly.
 */
#include "TfrmChooseClientOrSupplier.h"
#include "TfrmClient.h"
#include "TfrmClientEdit.h"
#include "TfrmImport.h"
#include "TfrmMergeClientOrSupplier.h"
#include "TfrmPreview.h"
#include "TMPonChick.h"
#include "TqyDataSet.h"
#include "TqyReportDocument.h"
#include "TqyMasterFixture.h"
#include "TqyScriptedDialogs.h"
#include "TqyTV.h"
#include "TqyTestDb.h"
#include "qyMasterWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include "TDicGrid.h"
#include "TqyDBGrid.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace master_fixture;

namespace {
// These rights are granted at login by init and printMenus: S03B02B01 to 07 and S03B03B01 to 07,
// but not the 08 codes that chooserRestriction grants to narrow the chooser.
const QStringList kClientCodes{"S03B02B01", "S03B02B02", "S03B02B03", "S03B02B04", "S03B02B05", "S03B02B06", "S03B02B07",
                               "S03B03B01", "S03B03B02", "S03B03B03", "S03B03B04", "S03B03B05", "S03B03B06", "S03B03B07"};



// Counts partners of both kinds, so the count is 3 after init, and any refused save must leave it
// there.
int partnerCount() { return qyScalar("select count(*) from TClient").toInt(); }
} // namespace

class TestPartners : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Stands in for the message boxes for the whole test: lastText and last() read what was shown,
  // and answer() sets the reply given to a question.
  std::unique_ptr<TqyScriptedDialogs> dlg;
  // The list window under test; showList replaces it and deletes the old one.
  std::unique_ptr<TfrmClient> list;

  // Creates the list for kind, using the supplier form for any kind other than 客户. Delete-on-close
  // is turned off so that closing cannot delete a window the unique_ptr still owns.
  void showList(const QString &kind) {
    list.reset(kind == "客户" ? new TfrmClient : new TfrmSupplier);
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->FormShow();
  }
  // Opens an editor of the list's kind on the list's own dataset. Mode 1 makes a new partner, 2
  // edits the current row and 0 only views it, as the window titles checked below bear out.
  std::unique_ptr<TfrmClientEdit> openEditor(int mode) {
    std::unique_ptr<TfrmClientEdit> e;
    if (list->kind() == "客户")
      e = std::make_unique<TfrmClientEdit>(list->cds, mode);
    else
      e = std::make_unique<TfrmSupplierEdit>(list->cds, mode);
    // Without this link, the list's count label would not follow saves and deletes made in the
    // editor.
    QObject::connect(e.get(), &TfrmClientEdit::listRowsChanged, list.get(), &TfrmClient::showRowCount);
    e->FormShow();
    return e;
  }
  // Fills the required boxes of a new partner.
  static void fillNew(TfrmClientEdit *e, const QString &code, const QString &name) {
    // A double click picks the first top-level node of the type tree; saveRoundTrip expects this
    // to give type 01.
    e->dropDownTypes();
    e->tvTypeDblClick(e->typeTree()->topLevelItem(0));
    type(e->edtCode, code);
    type(e->edtName, name);
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    // C002's name contains a quote, and S001 is the one supplier; the uniqueness, edit and delete
    // tests count on these three rows.
    loginWith(kClientCodes);
    storePartner("客户", "C001", "华南电子");
    storePartner("供应商", "S001", "华东钢材");
    storePartner("客户", "C002", "O'Neil 贸易");
  }
  // Windows go first, then the dialogs and the database they use.
  void cleanup() {
    list.reset();
    dlg.reset();
    db.reset();
  }

  // Codes and names must be unique across both kinds. Names are compared after the blanks around
  // them are trimmed, and a quote in a name is matched as text. The last row is refused for
  // letters in a number box, with a message naming that box.
  void uniqueAcrossKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString code = TfrmClientEdit::duplicateCodeText(), name = TfrmClientEdit::duplicateNameText();
    QTest::newRow("client with a supplier's code") << "客户" << "S001" << "新客户" << code;
    QTest::newRow("supplier with a client's code") << "供应商" << "C001" << "新供应商" << code;
    QTest::newRow("client with its own kind's code") << "客户" << "C002" << "新客户" << code;
    QTest::newRow("client with a supplier's name") << "客户" << "C003" << "华东钢材" << name;
    QTest::newRow("supplier with a client's name") << "供应商" << "S002" << "华南电子" << name;
    QTest::newRow("name with a quote") << "供应商" << "S002" << "O'Neil 贸易" << name;
    QTest::newRow("name with blanks around") << "供应商" << "S002" << " 华南电子 " << name;
    QTest::newRow("letters in a number") << "客户" << "C003" << "新客户" << "“数量03”必须是数字，请重新输入。";
  }
  // A refused save writes nothing and stays in the edit state.
  void uniqueAcrossKinds() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    showList(kind);
    auto e = openEditor(1);
    fillNew(e.get(), code, name);
    // Only the number row puts "3件" into ClientNumber03; the other rows fail on the code or the
    // name alone.
    if (message.contains("数量03"))
      e->numberBox("ClientNumber03")->setText("3件");
    // btnSaveClick returns false on a refusal, and the message carries the caption 提示.
    QVERIFY(!e->btnSaveClick());
    QCOMPARE(dlg->lastText(), message);
    QCOMPARE(dlg->last().caption, QStringLiteral("提示"));
    QCOMPARE(partnerCount(), 3);
    QVERIFY(e->isEditState());
    QCOMPARE(e->EditMode, 1);
  }

  void duplicateCodeTextIsExact() {
    // The text is compared character by character, including the \r\n pairs and the full-width
    // space (U+3000) that indents each point.
    QCOMPARE(TfrmClientEdit::duplicateCodeText(),
             QString::fromUtf8("客户编号或供应商编号不能重复：\r\n\r\n\u30001、请重新编辑客户编号或供应商编号，并重试；\r\n"
                               "\u30002、建议客户编号及供应商编号前分别增加不同的前缀。"));
  }

  void saveRoundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("client") << "客户";
    QTest::newRow("supplier") << "供应商";
  }
  void saveRoundTrip() {
    QFETCH(QString, kind);
    showList(kind);
    auto e = openEditor(1);
    QCOMPARE(e->windowTitle(), kind == "客户" ? QStringLiteral("新建客户资料") : QStringLiteral("新建供应商资料"));
    QVERIFY(e->edtType->isReadOnly());
    // Quotes of both kinds in the code and the name must come back from the database unchanged.
    fillNew(e.get(), "N'01", "新'单位\"甲\"");
    type(e->box("ClientAddress"), "深圳市'南山区'");
    type(e->box("ClientGrade"), "A级");
    // "2,500" with a thousands separator must be stored as 2500.
    e->numberBox("ClientNumber01")->setText("2,500");
    QVERIFY(e->btnSaveClick());
    TqyQuery q;
    q.execOrThrow("select ClientFlag, ClientName, ClientType, ClientAddress, ClientGrade, ClientSalesman, "
                  "ClientNumber01, ClientNumber06, ClientID from TClient where ClientCode=?",
                  {"N'01"});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), kind);
    QCOMPARE(q.value(1).toString(), QStringLiteral("新'单位\"甲\""));
    QCOMPARE(q.value(2).toString(), QStringLiteral("01"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("深圳市'南山区'"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("A级"));
    // With C01QP002 off an empty dedicated operator is stored as empty text.
    QVERIFY(!q.value(5).isNull());
    QCOMPARE(q.value(5).toString(), QString());
    QCOMPARE(q.value(6).toDouble(), 2500.0);
    // A number box left untouched is stored as 0.
    QCOMPARE(q.value(7).toDouble(), 0.0);
    // After the save, the list's current row is the new partner, and its count label shows the
    // dataset's record count.
    QCOMPARE(list->cds->value("ClientID").toInt(), q.value(8).toInt());
    QCOMPARE(list->lblCount->text(), QStringLiteral("记录总数：%1 条").arg(list->cds->recordCount()));
    // A successful save leaves new-partner mode for view mode 0.
    QCOMPARE(e->EditMode, 0);
  }

  void dedicatedOperatorRequired() {
    // With C01QP002 on, ClientSalesman is required; the refused save writes nothing until that box
    // is filled.
    QVERIFY(SetConfigBool("C01QP002", true));
    showList("客户");
    auto e = openEditor(1);
    fillNew(e.get(), "C010", "新客户");
    QVERIFY(!e->btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("系统已经启动专管检测，请为当前往来分配专管操作员！"));
    QCOMPARE(partnerCount(), 3);
    type(e->box("ClientSalesman"), "测试员");
    QVERIFY(e->btnSaveClick());
    QCOMPARE(qyScalar("select ClientSalesman from TClient where ClientCode='C010'").toString(), QStringLiteral("测试员"));
    // Required fields come first.
    e->btnNewClick();
    type(e->edtCode, "C011");
    QVERIFY(!e->btnSaveClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("编号、名称、类别为必填项目！"));
  }

  void editPartner() {
    showList("客户");
    // The editor works on the list's current row, so locating C001 first picks the partner it
    // opens on.
    QVERIFY(list->cds->locate("ClientCode", "C001"));
    auto e = openEditor(2);
    QCOMPARE(e->windowTitle(), QStringLiteral("编辑客户资料"));
    // In edit mode the code and the name stay read-only; after a save, the title turns to the view
    // form.
    QVERIFY(e->edtCode->isReadOnly());
    QVERIFY(e->edtName->isReadOnly());
    type(e->box("ClientTel"), "0755-8888");
    QVERIFY(e->btnSaveClick());
    QCOMPARE(qyScalar("select ClientTel from TClient where ClientCode='C001'").toString(), QStringLiteral("0755-8888"));
    QCOMPARE(e->windowTitle(), QStringLiteral("查看客户资料"));

    // With C01QP001 the name may change, even to another partner's name.
    QVERIFY(SetConfigBool("C01QP001", true));
    // The second editor opens on the same current row, C001, and renaming it to the supplier's
    // name is accepted, leaving two partners with one name.
    auto e2 = openEditor(2);
    QVERIFY(!e2->edtName->isReadOnly());
    type(e2->edtName, "华东钢材");
    QVERIFY(e2->btnSaveClick());
    QCOMPARE(column("select ClientCode from TClient where ClientName='华东钢材' order by ClientCode"),
             QStringList({"C001", "S001"}));
  }

  void deletePartner() {
    // A quotation that names C001 as its client blocks C001's deletion.
    QVERIFY(ExecSql("insert into TQuo (QuoACode, QuoFlag, BillClientCode) values ('BJ-1', '报价单', 'C001')"));
    showList("客户");
    QVERIFY(list->cds->locate("ClientCode", "C001"));
    auto e = openEditor(0);
    // An OK answer is set before each delete for any question the delete asks.
    dlg->answer(TqyDialogs::AnswerOk);
    e->btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。"));
    QCOMPARE(partnerCount(), 3);
    // Moving the list's current row also moves the editor, since both read list->cds; C002 has no
    // references, so it goes.
    QVERIFY(list->cds->locate("ClientCode", "C002"));
    dlg->answer(TqyDialogs::AnswerOk);
    e->btnDeleteClick();
    QCOMPARE(column("select ClientCode from TClient order by ClientCode"), QStringList({"C001", "S001"}));
    // The client list keeps only C001; S001 is a supplier and never appears in it.
    QCOMPARE(list->cds->recordCount(), 1);
    QCOMPARE(list->lblCount->text(), QStringLiteral("记录总数：1 条"));
  }

  // The client editor names some boxes as the client grid names the
  // columns; the supplier editor keeps its own captions.
  void captionsFromTheClientGrid() {
    // Renames ClientTel's column of grid 9 for the default user. The client editor must pick the
    // name up with a colon added, while the supplier editor keeps its own 企业电话.
    QVERIFY(ExecSql("update DicGrids set Caption='总机' where GridID=9 and FieldName='ClientTel' and GridUser='系统默认'"));
    showList("客户");
    auto c = openEditor(0);
    QCOMPARE(c->captionOf("ClientTel"), QStringLiteral("总机："));
    QCOMPARE(c->captionOf("ClientGrade"), QStringLiteral("客户等级："));
    QCOMPARE(c->captionOf("ClientCode"), QStringLiteral("客户编号⊕："));
    QCOMPARE(c->windowTitle(), QStringLiteral("查看客户资料"));
    showList("供应商");
    auto s = openEditor(0);
    QCOMPARE(s->captionOf("ClientTel"), QStringLiteral("企业电话："));
    QCOMPARE(s->captionOf("ClientGrade"), QStringLiteral("供应等级："));
    QCOMPARE(s->captionOf("ClientAbbr"), QStringLiteral("供应简称："));
    QCOMPARE(s->captionOf("TypeName"), QStringLiteral("供应类别⊕："));
    QCOMPARE(s->windowTitle(), QStringLiteral("查看供应商资料"));
    // The supplier's type tree is the supplier group's.
    s->btnNewClick();
    s->dropDownTypes();
    QCOMPARE(s->typePanel()->height(), 200);
    QVERIFY(s->typePanel()->width() >= 168);
    QVERIFY(TqyTV::findNode(s->typeTree(), "01-原材料供应商"));
  }

  void chooserRestriction_data() {
    QTest::addColumn<bool>("ownClients");
    QTest::addColumn<bool>("ownSuppliers");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("neither held") << false << false << QStringList{"K1", "K2", "K3", "L1", "L2"};
    // Holding the client code keeps only K1, 张三's client; K3, which has no salesman, drops out as
    // well, while both suppliers stay.
    QTest::newRow("own clients") << true << false << QStringList{"K1", "L1", "L2"};
    QTest::newRow("own suppliers") << false << true << QStringList{"K1", "K2", "K3", "L1"};
    QTest::newRow("both") << true << true << QStringList{"K1", "L1"};
  }
  // Holding S03B02B08 / S03B03B08 narrows that kind to the operator's own
  // partners; the other kind stays whole.
  void chooserRestriction() {
    QFETCH(bool, ownClients);
    QFETCH(bool, ownSuppliers);
    QFETCH(QStringList, codes);
    // The table starts empty, so the five rows below are the only candidates, and the search 方
    // matches all of them.
    QVERIFY(ExecSql("delete from TClient"));
    storePartner("客户", "K1", "甲方一", "张三");
    storePartner("客户", "K2", "甲方二", "李四");
    storePartner("客户", "K3", "甲方三");
    storePartner("供应商", "L1", "乙方一", "张三");
    storePartner("供应商", "L2", "乙方二", "李四");
    QStringList held;
    if (ownClients)
      held << "S03B02B08";
    if (ownSuppliers)
      held << "S03B03B08";
    // Logs in as 张三, holding the codes chosen by this row.
    loginWith(held, "张三");
    TfrmChooseClientOrSupplier w;
    w.edtSearch->setText("方");
    w.btnSearchClick();
    QStringList got;
    for (int i = 0; i < w.cdsClient->recordCount(); ++i)
      got << w.cdsClient->value(i, "ClientCode").toString();
    QCOMPARE(got, codes);
  }

  void chooserSearchAndAccept() {
    QVERIFY(ExecSql("update TClient set ClientLegal='王法人', ClientContactMP='139', ClientFax='0755-2' where ClientCode='S001'"));
    TfrmChooseClientOrSupplier w;
    QSignalSpy chosen(&w, &TqyDropDownPicker::chosen);
    w.edtSearch->setText("没有这个");
    w.btnSearchClick();
    // With no rows found, the double click returns false, shows the message and emits no chosen
    // signal.
    QVERIFY(!w.grdClientDblClick());
    QCOMPARE(dlg->lastText(), QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"));
    QCOMPARE(chosen.count(), 0);
    // "王法" finds S001 through its ClientLegal.
    w.edtSearch->setText("王法");
    w.btnSearchClick();
    QCOMPARE(w.cdsClient->recordCount(), 1);
    // "%" and "_" typed into the search are values.
    QVERIFY(ExecSql("update TClient set ClientLegal='100% 法人' where ClientCode='C001'"));
    w.edtSearch->setText("100%");
    w.btnSearchClick();
    QCOMPARE(w.cdsClient->recordCount(), 1);
    // "_" matches no row, where as a wildcard it would match every name.
    w.edtSearch->setText("_");
    w.btnSearchClick();
    QCOMPARE(w.cdsClient->recordCount(), 0);
    w.edtSearch->setText("华南电子联系"); // the contact
    w.btnSearchClick();
    QCOMPARE(w.cdsClient->text("ClientCode"), QStringLiteral("C001"));
    w.edtSearch->setText("华东");
    w.btnSearchClick();
    QVariantMap got;
    // The accepted map uses the quotation's field names (BillClientCode and the QuoClient fields),
    // filled from S001's row.
    QObject::connect(&w, &TfrmChooseClientOrSupplier::accepted, [&](const QVariantMap &v) { got = v; });
    QVERIFY(w.grdClientDblClick());
    QCOMPARE(got.value("ClientName").toString(), QStringLiteral("华东钢材"));
    QCOMPARE(got.value("BillClientCode").toString(), QStringLiteral("S001"));
    QCOMPARE(got.value("QuoClientContact").toString(), QStringLiteral("华东钢材联系人"));
    QCOMPARE(got.value("QuoClientTel").toString(), QStringLiteral("0755-1"));
    QCOMPARE(got.value("QuoClientContactMP").toString(), QStringLiteral("139"));
    QCOMPARE(got.value("QuoClientFax").toString(), QStringLiteral("0755-2"));
    QCOMPARE(chosen.count(), 1);
    // The chosen signal carries six values, one for each entry of resultNames.
    QCOMPARE(chosen.first().first().toList().size(), 6);
    QCOMPARE(TfrmChooseClientOrSupplier::resultNames().size(), 6);

    // Attached to a box: the chosen name goes into the box.
    QLineEdit box;
    QVariantMap assigned;
    // Attaching adds an action to the box. Triggering it shows the one shared chooser panel;
    // accepting a row hides the panel, writes the name into the box and passes the row's map to
    // the callback.
    qyAttachPartnerChooser(&box, [&](const QVariantMap &v) { assigned = v; });
    TfrmChooseClientOrSupplier *one = TfrmChooseClientOrSupplier::instance();
    // instance() returns the same chooser on every call.
    QCOMPARE(TfrmChooseClientOrSupplier::instance(), one);
    box.actions().first()->trigger();
    QVERIFY(one->panel() && one->panel()->isVisible());
    one->edtSearch->setText("O'Neil");
    one->btnSearchClick();
    QVERIFY(one->grdClientDblClick());
    QVERIFY(!one->panel()->isVisible());
    QCOMPARE(box.text(), QStringLiteral("O'Neil 贸易"));
    QCOMPARE(assigned.value("BillClientCode").toString(), QStringLiteral("C002"));
  }

  // The partner search tab: the chooser's menu opens it on the clients with
  // the search text; choosing suppliers lays grid 10 out and empties it.
  void mergeTab() {
    TfrmChooseClientOrSupplier w;
    w.edtSearch->setText("华");
    w.btnSearchClick();
    // The menu opens the merge window on clients with the chooser's search text, already searched.
    // Only C001 shows, because S001 also contains 华 but is a supplier.
    w.mniMergeKeyClick();
    QPointer<TfrmMergeClientOrSupplier> m = TfrmMergeClientOrSupplier::open();
    QVERIFY(m);
    QCOMPARE(m->kind(), QStringLiteral("客户"));
    QCOMPARE(m->edtSearch->text(), QStringLiteral("华"));
    QCOMPARE(m->cdsClient->recordCount(), 1);
    QCOMPARE(m->cdsClient->text("ClientCode"), QStringLiteral("C001"));
    QCOMPARE(m->cdsClient->text("TypeName"), QStringLiteral("重点客户"));
    // The edit box named ClientCode shows the current row's code.
    QCOMPARE(m->findChild<QLineEdit *>("ClientCode")->text(), QStringLiteral("C001"));
    QCOMPARE(m->grdClient->columns().first().Caption, QStringLiteral("客户编号"));
    // Switching to suppliers lays out grid 10's captions and empties the rows until the next
    // search, which finds S001.
    m->rbSupplier->setChecked(true);
    m->rgKindClick();
    QCOMPARE(m->kind(), QStringLiteral("供应商"));
    QCOMPARE(m->grdClient->columns().first().Caption, QStringLiteral("供应编号"));
    QVERIFY(!m->cdsClient->isActive() || m->cdsClient->isEmpty());
    m->btnSearchClick();
    QCOMPARE(m->cdsClient->text("ClientCode"), QStringLiteral("S001"));
    // Opening again brings the same one forward; the current row's name.
    w.edtSearch->setText("");
    w.btnSearchClick();
    QVERIFY(w.cdsClient->locate("ClientCode", "C002"));
    w.mniMergeCurrentClick();
    QCOMPARE(TfrmMergeClientOrSupplier::open(), m.data());
    QCOMPARE(m->kind(), QStringLiteral("客户"));
    QCOMPARE(m->cdsClient->text("ClientCode"), QStringLiteral("C002"));
    m->btnCloseClick();
    // btnCloseClick defers the deletion; delivering the DeferredDelete events carries it out, and
    // the QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m);
  }

  void listWindowOfEachKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstColumn");
    QTest::addColumn<QString>("firstType");
    QTest::addColumn<QString>("typeLink");
    QTest::addColumn<QString>("editorTitle");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("clients") << "客户" << "【客户明细表】" << "客户编号" << "01-重点客户" << "客户类别" << "查看客户资料" << 45;
    QTest::newRow("suppliers") << "供应商" << "【供应商明细】" << "供应编号" << "01-原材料供应商" << "供应类别"
                               << "查看供应商资料" << 90;
  }
  void listWindowOfEachKind() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, firstColumn);
    QFETCH(QString, firstType);
    QFETCH(QString, typeLink);
    QFETCH(QString, editorTitle);
    QFETCH(int, pageSize);
    // Grids 9 and 10 get different page sizes, so each list's page-size box shows which grid it
    // read.
    QVERIFY(SetPacketRec(9, 45));
    QVERIFY(SetPacketRec(10, 90));
    showList(kind);
    QCOMPARE(list->lblTitle->text(), title);
    QCOMPARE(list->grid->columns().first().Caption, firstColumn);
    QCOMPARE(list->tvType->topLevelItem(0)->text(0), firstType);
    QCOMPARE(list->sideLinks.first()->text(), typeLink);
    QCOMPARE(list->edtPageSize->text(), QString::number(pageSize));
    // Clients count 2 (C001 and C002) and suppliers 1 (S001), each on one page.
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：%1条(1页)").arg(kind == "客户" ? 2 : 1));
    QString caption;
    // The editor opened by btnViewClick is modal; this timer fires inside its event loop, records
    // its title and closes it, so that btnViewClick returns.
    QTimer::singleShot(0, [&] {
      if (QWidget *w = QApplication::activeModalWidget()) {
        caption = w->windowTitle();
        w->close();
      }
    });
    list->btnViewClick();
    QCOMPARE(caption, editorTitle);
  }

  // Menu 3 serves the client list and both editors, menu 4 the supplier
  // list; each prints the rows of its own list.
  void printMenus() {
    // Logs in again holding kClientCodes; the empty login at the end must disable printing.
    loginWith(kClientCodes);
    for (const QString &kind : {QStringLiteral("客户"), QStringLiteral("供应商")}) {
      showList(kind);
      QVERIFY(list->btnPrint->isEnabled());
      QCOMPARE(list->btnPrint->menu()->actions().first()->text(), kind == "客户" ? QStringLiteral("客户清单")
                                                                                 : QStringLiteral("供应商清单"));
      list->btnPrint->menu()->actions().first()->trigger();
      // A unique_ptr takes over the preview, so it is deleted at the end of each pass.
      std::unique_ptr<TfrmPreview> p(list->mpPrint->lastPreview());
      QVERIFY(p);
      QCOMPARE(printedText(p.get()).contains("华东钢材"), kind == "供应商");
      QCOMPARE(printedText(p.get()).contains("华南电子"), kind == "客户");
      auto e = openEditor(0);
      // Both editors offer the client-list entry first, yet the supplier editor's printout holds
      // the supplier's rows.
      QCOMPARE(e->btnPrint->menu()->actions().first()->text(), QStringLiteral("客户清单"));
      e->btnPrint->menu()->actions().first()->trigger();
      std::unique_ptr<TfrmPreview> ep(e->mpPrint->lastPreview());
      QVERIFY(ep);
      QCOMPARE(printedText(ep.get()).contains("华东钢材"), kind == "供应商");
    }
    // With no codes held, the list's print button is disabled.
    loginWith({});
    showList("客户");
    QVERIFY(!list->btnPrint->isEnabled());
  }

  // The import of grid 10 appends suppliers; the import entry gives rows
  // without a kind the kind of its grid. The editors' rules hold: a code or
  // a name that a partner already has (or a row above has) is refused,
  // and the refused rows are listed with their reasons.
  void importThroughGrid10() {
    QTemporaryDir tmp;
    const QString csv = tmp.filePath("s.csv");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("供应编号,供应名称,类别编号,企业电话,数量01\nS100,新供应商甲,01,0755-9,3\nC001,编号重复,01,,\n"
            "S101,华南电子,01,,\nS102,新供应商甲,01,,\n");
    f.close();
    // The highest ClientID before the import marks where the new rows start, for
    // qyMarkImportedPartners.
    const QVariant before = qyScalar("select max(ClientID) from TClient");
    TfrmImport frm(10);
    QVERIFY(frm.loadMapping());
    QVERIFY(frm.openWorkbook(csv));
    QCOMPARE(frm.tableName(), QStringLiteral("TClient"));
    frm.btnImportClick();
    QCOMPARE(frm.importedCount(), 1);
    QCOMPARE(dlg->lastText(), QStringLiteral("导入数据：1条\n未导入：3条，行号和原因见下表。\n行号\t原因\n"
                                             "3\t“供应编号”列的“C001”已经存在\n"
                                             "4\t“供应名称”列的“华南电子”已经存在\n"
                                             "5\t“供应名称”列的“新供应商甲”已经存在"));
    QCOMPARE(qyScalar("select count(*) from TClient where ClientName='新供应商甲'").toInt(), 1);
    // The one row imported above that mark takes the supplier kind.
    QCOMPARE(qyMarkImportedPartners("供应商", before), 1);
    showList("供应商");
    // The supplier list now holds S001 and S100.
    QCOMPARE(list->lblCount->text(), QStringLiteral("总记录数：2条(1页)"));
    QVERIFY(list->cds->locate("ClientCode", "S100"));
    // Type code 01 resolves to the name 原材料供应商.
    QCOMPARE(list->cds->text("TypeName"), QStringLiteral("原材料供应商"));
    QCOMPARE(list->cds->value("ClientNumber01").toDouble(), 3.0);
  }

  void importedPartnersTakeTheirKind() {
    const QVariant before = qyScalar("select max(ClientID) from TClient");
    // I1 goes in with no kind, and I2 already as a supplier.
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName) values ('I1', '导入一')"));
    QVERIFY(ExecSql("insert into TClient (ClientCode, ClientName, ClientFlag) values ('I2', '导入二', '供应商')"));
    // Of the rows past the mark, only I1 takes 客户, so the count is 1; I2 keeps 供应商, and the older
    // C001 is untouched.
    QCOMPARE(qyMarkImportedPartners("客户", before), 1);
    QCOMPARE(column("select ClientFlag from TClient where ClientCode in ('I1','I2') order by ClientCode"),
             QStringList({"客户", "供应商"}));
    QCOMPARE(qyScalar("select ClientFlag from TClient where ClientCode='C001'").toString(), QStringLiteral("客户"));
  }
};

QTEST_MAIN(TestPartners)
#include "tst_partners.moc"
