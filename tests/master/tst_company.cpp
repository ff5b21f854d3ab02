/*
 * Tests the company-wide master data windows: the account settings (TfrmAccount), the company row
 * (TfrmCompany), bank accounts, postal areas, and the registration of the master windows. Each
 * test gets a fresh TqyTestDb and a TqyScriptedDialogs that records messages and supplies scripted
 * answers and file choices. Settings are checked through GetConfig* and SetConfigInt, rows through
 * qyScalar and master_fixture::column. The grant-dependent windows log in an operator with chosen
 * grants through master_fixture::loginWith.
 */
#include "TfrmAccount.h"
#include "TfrmBankAccount.h"
#include "TfrmCompany.h"
#include "TfrmPostalArea.h"
#include "TqyShots.h"
#include "TqyDBGrid.h"
#include "TqyMasterFixture.h"
#include "TqyModuleRegistry.h"
#include "qyMasterWindows.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class TestCompany : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  // Recorder of the messages shown during one test, and source of scripted answers and file
  // choices.
  std::unique_ptr<TqyScriptedDialogs> dlg;

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
  }
  // Destroys the dialogs first, then the database, the reverse of the order in init.
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // The recalculation selects are spliced into statements: a fragment that
  // could be more than an expression is refused when stored, and nothing of
  // the window is stored.
  void accountWindowRefusesUnsafeFormulas_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("fragment");
    // Each fragment tries to reach past an expression: a trailing comment, a second statement
    // after a semicolon, or an unclosed quote.
    QTest::newRow("comment") << "Y02QP005" << "coalesce(sum(QuosMoney),0) -- it's";
    QTest::newRow("second statement") << "Y01QP003" << "QuosPrice, QuosCost; delete from TQuo";
    QTest::newRow("open quote") << "Y01QP005" << "sum(QuosMoney) || 'x";
  }
  void accountWindowRefusesUnsafeFormulas() {
    QFETCH(QString, memo);
    QFETCH(QString, fragment);
    // Both values are captured so that, after the refusal, both the formula and an unrelated check
    // box can be shown unchanged: the window writes nothing at all.
    const QString before = GetConfigText(memo);
    const bool nav = GetConfigBool("S01QP002");
    TfrmAccount w;
    w.FormShow();
    // The check box is toggled so that any partial write would show.
    w.check("S01QP002")->setChecked(!nav);
    w.memo(memo)->setPlainText(fragment);
    // btnOKClick returns false when the save is refused.
    QVERIFY(!w.btnOKClick());
    QCOMPARE(dlg->last().caption, QStringLiteral("警告"));
    // The warning must name the recalculation setting; the full text is printed if it does not.
    QVERIFY2(dlg->lastText().contains("汇算"), qPrintable(dlg->lastText()));
    QCOMPARE(GetConfigText(memo), before);
    QCOMPARE(GetConfigBool("S01QP002"), nav);
  }

  void accountWindowWritesEverySetting_data() {
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("corrected");
    // Columns are the length typed, the length stored, and whether the correction message appears.
    // A length below 5 is raised to 5.
    QTest::newRow("below five") << 3 << 5 << true;
    QTest::newRow("eight") << 8 << 8 << false;
    QTest::newRow("five") << 5 << 5 << false;
  }
  void accountWindowWritesEverySetting() {
    QFETCH(int, typed);
    QFETCH(int, stored);
    QFETCH(bool, corrected);
    TfrmAccount w;
    w.FormShow();
    // The window shows the stored settings when it opens.
    QCOMPARE(w.check("S02Hl001")->isChecked(), GetConfigBool("S02Hl001"));
    QCOMPARE(w.memo("Y01QP003")->toPlainText(), GetConfigText("Y01QP003"));
    // Change one setting of every kind, including the hidden ones.
    w.check("S01QP002")->setChecked(true);
    w.check("F02QP001")->setChecked(true);
    // The quotes are balanced and doubled, so this formula is accepted and stored exactly as
    // typed.
    w.memo("Y02QP005")->setPlainText("coalesce(sum(QuosMoney),0) + 'it''s' = ''");
    // Quotes in a plain text setting are stored as typed.
    w.text("S02Hl003")->setText("每天进步一点'点'");
    w.goodsCodeLength()->setValue(typed);
    QVERIFY(w.btnOKClick());
    QCOMPARE(GetConfigInt("G01QP004"), stored);
    // texts() holds every message shown, so the correction is found wherever it came in the
    // sequence.
    QCOMPARE(dlg->texts().contains("商品编号的长度不能低于5，系统将自动设置长度为5。"), corrected);
    QCOMPARE(GetConfigBool("S01QP002"), true);
    QCOMPARE(GetConfigBool("F02QP001"), true);
    QCOMPARE(GetConfigText("Y02QP005"), QStringLiteral("coalesce(sum(QuosMoney),0) + 'it''s' = ''"));
    QCOMPARE(GetConfigText("S02Hl003"), QStringLiteral("每天进步一点'点'"));
  }

  void accountWindowEscWritesNothing() {
    TfrmAccount w;
    w.FormShow();
    const int before = GetConfigInt("G01QP004");
    // Changes two settings; rejecting the window must store neither.
    w.goodsCodeLength()->setValue(9);
    w.check("Y01QP002")->setChecked(!w.check("Y01QP002")->isChecked());
    // Read from storage, not from the box, so it is the value before the toggle.
    const bool was = GetConfigBool("Y01QP002");
    // Closing like Esc discards the window's edits.
    w.reject();
    QCOMPARE(GetConfigInt("G01QP004"), before);
    QCOMPARE(GetConfigBool("Y01QP002"), was);
  }

  // A stored goods-code length beyond the box's offered range is shown and
  // written back unchanged.
  void accountWindowKeepsALongCodeLength() {
    // 40 is beyond the box's offered range, so it must be shown as 40 and written back as 40.
    QVERIFY(SetConfigInt("G01QP004", 40));
    TfrmAccount w;
    w.FormShow();
    QCOMPARE(w.goodsCodeLength()->value(), 40);
    QVERIFY(w.btnOKClick());
    QCOMPARE(GetConfigInt("G01QP004"), 40);
  }

  // The company row is written in one go: a refused value leaves no row
  // without its texts behind, and the window stays with what was typed.
  void companySavedInOneTransaction() {
    // The table is emptied so that saving must insert the row.
    QVERIFY(ExecSql("delete from DicComp"));
    if (db->isPostgres()) {
      // PostgreSQL needs a trigger function. Either way, any insert or update that sets CoCnName
      // to 'bad' is aborted with the text "refused".
      QVERIFY(ExecSql("create function refuse_bad() returns trigger as $$ begin if new.CoCnName = 'bad' then "
                      "raise exception 'refused'; end if; return new; end $$ language plpgsql"));
      QVERIFY(ExecSql("create trigger refuse_bad before insert or update on DicComp for each row execute function "
                      "refuse_bad()"));
    } else {
      // SQLite takes the condition in the trigger itself; one trigger each for insert and update.
      QVERIFY(ExecSql("create trigger refuse_bad_i before insert on DicComp when new.CoCnName = 'bad' begin "
                      "select raise(abort, 'refused'); end"));
      QVERIFY(ExecSql("create trigger refuse_bad_u before update on DicComp when new.CoCnName = 'bad' begin "
                      "select raise(abort, 'refused'); end"));
    }
    TfrmCompany w;
    w.FormShow();
    w.field("CoCnName")->setText("bad");
    w.field("CoEnName")->setText("Bright Trading");
    // The refusal shows the database's error. No row remains, and the typed text stays in the
    // window.
    QVERIFY(!w.btnOKClick());
    QVERIFY(dlg->lastText().contains("refused"));
    QCOMPARE(qyScalar("select count(*) from DicComp").toInt(), 0);
    QCOMPARE(w.field("CoCnName")->text(), QStringLiteral("bad"));
    w.field("CoCnName")->setText("光明贸易");
    // Correcting the name makes the same window save. The single row holds the English name typed
    // earlier, and the company data read by frmDM shows the new name.
    QVERIFY(w.btnOKClick());
    QCOMPARE(qyScalar("select count(*) from DicComp").toInt(), 1);
    QCOMPARE(qyScalar("select CoEnName from DicComp where CompID=1").toString(), QStringLiteral("Bright Trading"));
    QCOMPARE(frmDM->company()->text("CoCnName"), QStringLiteral("光明贸易"));
  }

  void companyTextsAndPictures() {
    TfrmCompany w;
    w.FormShow();
    // A new company row starts with a default name that has a fixed beginning.
    QVERIFY(w.field("CoCnName")->text().startsWith("本公司名称"));
    // Quotes in texts are stored as typed, both in the table and in frmDM's company data.
    w.field("CoCnName")->setText("深圳市'光明'贸易有限公司");
    w.field("CoBankSWIFTCode")->setText("BKCHCNBJ45A");
    QVERIFY(w.btnOKClick());
    QCOMPARE(frmDM->company()->text("CoCnName"), QStringLiteral("深圳市'光明'贸易有限公司"));
    QCOMPARE(qyScalar("select CoBankSWIFTCode from DicComp").toString(), QStringLiteral("BKCHCNBJ45A"));

    // The temporary directory and its files are removed when it goes out of scope.
    QTemporaryDir tmp;
    const QString png = tmp.filePath("seal.png"), junk = tmp.filePath("junk.bmp");
    // A real 40x30 PNG and a file of plain bytes named .bmp: the picture is judged by its content,
    // not its extension.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(png));
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("not a picture");
    j.close();
    // Not a picture: refused, nothing stored.
    QVERIFY(!w.LoadPicture("CoGZ", junk));
    QVERIFY(dlg->lastText().contains("不是有效的图片文件"));
    QVERIFY(qyScalar("select CoGZ from DicComp").isNull());
    // Cancelled choice: nothing.
    QVERIFY(!w.LoadPicture("CoGZ", QString()));
    // Loading a picture stores the row as shown: the text typed meanwhile too.
    w.field("CoCnContact")->setText("张'三");
    // Loading a picture saves the whole row as shown, so the contact typed before it is stored too
    // and remains in the field.
    QVERIFY(w.LoadPicture("CoGZ", png));
    QVERIFY(!QImage::fromData(frmDM->company()->value("CoGZ").toByteArray()).isNull());
    QCOMPARE(qyScalar("select CoCnContact from DicComp").toString(), QStringLiteral("张'三"));
    QCOMPARE(w.field("CoCnContact")->text(), QStringLiteral("张'三"));
    // Delete asks first; Cancel keeps the seal.
    dlg->answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.DeletePicture("CoGZ"));
    QCOMPARE(dlg->lastText(), QStringLiteral("删除公章图片可能影响引用该图片的报表，您确定要删除吗？"));
    QVERIFY(!qyScalar("select CoGZ from DicComp").isNull());
    dlg->answer(TqyDialogs::AnswerOk);
    // With OK the seal column becomes null.
    QVERIFY(w.DeletePicture("CoGZ"));
    QVERIFY(qyScalar("select CoGZ from DicComp").isNull());

    // The same by mouse: a double click on the seal chooses a file, its
    // context menu offers the one entry that deletes it.
    QLabel *seal = w.picture("CoGZ");
    // The file the double click's file chooser will receive.
    dlg->answerFile(png);
    // The event is sent straight to the seal label, so no real mouse or visible window is needed.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), seal->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(seal, &dbl);
    QVERIFY(!qyScalar("select CoGZ from DicComp").isNull());
    QStringList entries;
    // Runs inside the context menu's own event loop. It records the entries, triggers the first
    // one and closes the menu.
    QTimer::singleShot(0, [&] {
      if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (QAction *a : menu->actions())
          entries << a->text();
        if (!menu->actions().isEmpty())
          menu->actions().first()->trigger();
        menu->close();
      }
    });
    // Closes any popup after five seconds in case the menu never appears or stays open.
    QTimer guard; // never hang the run
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QWidget *m = QApplication::activePopupWidget())
        m->close();
    });
    guard.start(5000);
    // Answers the delete question that the triggered menu entry asks.
    dlg->answer(TqyDialogs::AnswerOk);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), seal->mapToGlobal(QPoint(5, 5)));
    // Returns once the menu has closed, after the deletion it triggered.
    QApplication::sendEvent(seal, &menuEvent);
    QCOMPARE(entries, QStringList{"删除公章图片"});
    QCOMPARE(dlg->lastText(), QStringLiteral("删除公章图片可能影响引用该图片的报表，您确定要删除吗？"));
    QVERIFY(qyScalar("select CoGZ from DicComp").isNull());
  }


  // The bank account window: delete only from the edit state, without a
  // question, written at once; an empty row can be saved; Esc drops what
  // was not saved.
  void bankAccountStates() {
    // Logs in with three grants so New, Edit and Delete are allowed.
    master_fixture::loginWith({"S02M04B01", "S02M04B02", "S02M04B03"});
    TfrmBankAccount w;
    w.FormShow();
    QCOMPARE(w.windowTitle(), QStringLiteral("银行账号管理"));
    // The count label shows the data set's number of rows.
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：0 条"));
    QStringList captions;
    for (const TDicGridColumn &c : w.grid->columns())
      captions << c.Caption;
    QCOMPARE(captions, QStringList({"类别", "账户", "银行", "账号"}));
    QVERIFY(w.btnNew->isEnabled() && w.btnEdit->isEnabled());
    QVERIFY(!w.btnDelete->isEnabled() && !w.btnSave->isEnabled());
    // In browse state the boxes are read-only.
    QVERIFY(qobject_cast<QLineEdit *>(w.box("BaBankAccount"))->isReadOnly());

    // Two empty rows.
    for (int i = 0; i < 2; ++i) {
      // New followed by Save stores a row even with every field empty.
      w.btnNewClick();
      QVERIFY(w.isEditState());
      QVERIFY(w.btnSaveClick());
    }
    QCOMPARE(qyScalar("select count(*) from TBankAccount").toInt(), 2);
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：2 条"));
    // Deleting one of two identical rows leaves exactly one.
    w.btnDeleteClick(); // browse state: nothing
    QCOMPARE(qyScalar("select count(*) from TBankAccount").toInt(), 2);
    w.btnEditClick();
    // In the edit state the current row is deleted at once, without asking. Of the two identical
    // rows only one goes.
    w.btnDeleteClick();
    QCOMPARE(dlg->count(), 0); // no question
    QVERIFY(!w.isEditState());
    QCOMPARE(qyScalar("select count(*) from TBankAccount").toInt(), 1);
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：1 条"));

    w.btnEditClick();
    // Bound boxes take typed text, so textEdited is emitted as a user's typing would emit it.
    auto *acc = qobject_cast<QLineEdit *>(w.box("BaBankAccount"));
    acc->setText("基本户'一'");
    Q_EMIT acc->textEdited(acc->text());
    qobject_cast<QComboBox *>(w.box("BaType"))->setEditText("基本存款账户");
    QVERIFY(w.btnSaveClick());
    // Concatenating the two columns checks both fields of the single row at once.
    QCOMPARE(master_fixture::column("select BaBankAccount || '/' || BaType from TBankAccount"),
             QStringList{"基本户'一'/基本存款账户"});
    // The saved row stays the highlighted one.
    QVERIFY(w.grid->currentIndex().isValid());
    // The grid's highlighted row is the data set's current record.
    QCOMPARE(w.grid->currentIndex().row(), w.cds->recNo());
    // Esc after typing writes nothing.
    w.btnEditClick();
    acc->setText("不保存");
    Q_EMIT acc->textEdited(acc->text());
    // Rejecting after typing leaves the stored account text unchanged.
    w.reject();
    QCOMPARE(qyScalar("select BaBankAccount from TBankAccount").toString(), QStringLiteral("基本户'一'"));

    // "删除" right after "新建" drops the new row only; the stored rows stay.
    w.show();
    w.btnNewClick();
    acc->setText("新行");
    Q_EMIT acc->textEdited(acc->text());
    qyShot(&w, QStringLiteral("bankaccount.png"));
    // Delete right after New drops the unsaved row only, and the count falls back to 1.
    w.btnDeleteClick();
    QVERIFY(!w.isEditState());
    QCOMPARE(master_fixture::column("select BaBankAccount from TBankAccount"), QStringList{"基本户'一'"});
    QCOMPARE(w.cds->recordCount(), 1);
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：1 条"));

    // Without the permission nothing happens.
    master_fixture::loginWith({});
    // With no grants, New is refused with the permission message. The window stays in browse state
    // with the one stored row.
    TfrmBankAccount w2;
    w2.FormShow();
    w2.btnNewClick();
    QVERIFY(!w2.isEditState());
    QCOMPARE(w2.cds->recordCount(), 1);
    QCOMPARE(dlg->lastText(), QStringLiteral("您没有该操作权限，请联系管理员！"));
  }

  void postalAreaCaptions() {
    // One grant is enough to create and save a postal area.
    master_fixture::loginWith({"S02M04B01"});
    TfrmPostalArea w;
    w.FormShow();
    QCOMPARE(w.windowTitle(), QStringLiteral("邮件区域管理"));
    QStringList captions, fields;
    // Captions and field names are read in column order, so they pair up index by index.
    for (const TDicGridColumn &c : w.grid->columns()) {
      captions << c.Caption;
      fields << c.FieldName;
    }
    QCOMPARE(captions, QStringList({"省籍", "市籍", "镇区", "邮编", "区号"}));
    QCOMPARE(fields, QStringList({"PaProvince", "PaCity", "PaTown", "PaAreaCode", "PaZip"}));
    w.btnNewClick();
    // Boxes are found by field name, not by caption.
    auto *zip = qobject_cast<QLineEdit *>(w.box("PaAreaCode"));
    zip->setText("518000");
    Q_EMIT zip->textEdited(zip->text());
    QVERIFY(w.btnSaveClick());
    QCOMPARE(qyScalar("select PaAreaCode from TPostalArea").toString(), QStringLiteral("518000"));
  }

  // "编辑" on an empty list: what is typed is stored by "保存", not lost.
  void postalAreaEditOnEmptyList() {
    // Only the second grant is given, and the list is empty.
    master_fixture::loginWith({"S02M04B02"});
    TfrmPostalArea w;
    w.FormShow();
    QCOMPARE(w.cds->recordCount(), 0);
    // Edit on an empty list still enters the edit state, and Save then inserts the typed row
    // instead of losing it.
    w.btnEditClick();
    QVERIFY(w.isEditState());
    auto *city = qobject_cast<QLineEdit *>(w.box("PaCity"));
    city->setText("深圳");
    Q_EMIT city->textEdited(city->text());
    QVERIFY(w.btnSaveClick());
    QCOMPARE(master_fixture::column("select PaCity from TPostalArea"), QStringList{"深圳"});
    QCOMPARE(w.lblCount->text(), QStringLiteral("记录总数：1 条"));
  }

  // Every window and entry of master data is known to the main window.
  void registration() {
    // After registration each name must be found in its own registry: tabs, dialogs or commands.
    registerMasterWindows();
    for (const char *n : {"TfrmGoods", "TfrmClient", "TfrmSupplier", "TfrmMergeClientOrSupplier"})
      QVERIFY2(TqyModuleRegistry::tab(QLatin1String(n)), n);
    for (const char *n : {"TfrmCompany", "TfrmAccount", "TfrmBankAccount", "TfrmPostalArea"})
      QVERIFY2(TqyModuleRegistry::dialog(QLatin1String(n)), n);
    for (const char *n : {"ImportGridData", "TfrmChooseClientOrSupplier"})
      QVERIFY2(TqyModuleRegistry::command(QLatin1String(n)), n);
    QWidget host;
    // The tab factory builds the window as a child of the given host.
    QWidget *goods = TqyModuleRegistry::tab("TfrmGoods")(&host);
    QCOMPARE(goods->metaObject()->className(), "TfrmGoods");
    QCOMPARE(goods->parentWidget(), &host);
  }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
