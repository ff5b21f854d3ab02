#include "TfrmDM.h"
#include "TfrmEAD.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyModuleRegistry.h"
#include "TqyOperatorFixture.h"
#include "TqyPictureField.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The badge and label lists: rows typed in without any required field,
// deleted by their key column, imported under their own right, labels
// captioned from their grid.
class TestEadLabel : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;
  const QString denied = QStringLiteral("您没有该操作权限，请联系管理员！");

  static QString captionOf(QWidget &w, const QString &field) {
    for (QLabel *l : w.findChildren<QLabel *>())
      if (l->buddy() && l->buddy()->objectName() == field)
        return l->text();
    return {};
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
    loginAs("0001", "Admin", "");
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  // Both lists: a new row is stored with nothing filled in; 删除 of a row
  // without its key says there is nothing to delete, with it asks and deletes.
  void saveAndDeleteByKey_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("badges") << "TfrmEAD" << "TEAD" << "EadCardID";
    QTest::newRow("labels") << "TfrmLabel" << "TLabel" << "LbText01";
  }
  void saveAndDeleteByKey() {
    QFETCH(QString, window);
    QFETCH(QString, table);
    QFETCH(QString, key);
    registerPrintListWindows();
    std::unique_ptr<TfrmModule> w(qobject_cast<TfrmModule *>(TqyModuleRegistry::tab(window)(nullptr)));
    QVERIFY(w);
    QVERIFY(w->FormShow());
    // No approval and no search in these lists.
    QVERIFY(!w->button("btnAudit")->isVisibleTo(w.get()));
    QVERIFY(!w->button("btnFind"));
    w->btnNewClick();
    QCOMPARE(w->mode(), int(TfrmModule::NewRecord));
    QVERIFY(w->btnSaveClick());
    QCOMPARE(rowCount(table), 1);
    dlg->clear();
    w->btnDeleteClick();
    QCOMPARE(dlg->lastText(), QStringLiteral("没有可删除的数据！"));
    QCOMPARE(rowCount(table), 1);

    w->btnNewClick();
    w->cds()->setValue(key, "K-1");
    QVERIFY(w->btnSaveClick());
    QCOMPARE(rowCount(table), 2);
    QVERIFY(w->cds()->locate(key, "K-1"));
    dlg->answer(TqyDialogs::AnswerOk);
    w->btnDeleteClick();
    QCOMPARE(rowCount(table), 1);
    QCOMPARE(w->counterText(), QStringLiteral("记录总数：1 条"));
  }

  // Label captions come from the label grid's system-default captions,
  // the built-in ones where the grid has none.
  // The badge photo: a click while editing loads a picture file into the
  // row, a large one scaled down; it is stored with the row and read back;
  // a file that is no picture is refused and leaves the photo as it was; a
  // click while browsing does nothing.
  void badgePhoto() {
    registerPrintListWindows();
    TfrmEAD w;
    QVERIFY(w.FormShow());
    QTemporaryDir dir;
    const QString big = dir.filePath("big.png"), junk = dir.filePath("junk.jpg");
    QImage img(3000, 2000, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    QVERIFY(img.save(big));
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("not a picture");
    j.close();

    w.btnNewClick();
    w.cds()->setValue("EadCardID", "E-7");
    w.photo()->show();
    dlg->answerFile(big);
    QTest::mouseClick(w.photo(), Qt::LeftButton);
    QVERIFY(w.photo()->hasPicture());
    dlg->clear();
    QVERIFY(!w.photo()->loadFile(junk));
    QVERIFY2(dlg->lastText().contains("不是有效的图片文件"), qPrintable(dlg->lastText()));
    QVERIFY(w.photo()->hasPicture());
    QVERIFY(w.btnSaveClick());
    TqyQuery q;
    QVERIFY(q.exec("select EadPhoto from TEAD where EadCardID=?", {"E-7"}) && q.next());
    const QImage stored = QImage::fromData(q.value(0).toByteArray());
    QCOMPARE(stored.size(), QSize(1200, 800));

    // Browsing: a click opens nothing and the photo stays.
    dlg->answerFile(big);
    QTest::mouseClick(w.photo(), Qt::LeftButton);
    QCOMPARE(dlg->pendingFiles(), 1);
    w.btnEditClick();
    w.photo()->clearPicture();
    QVERIFY(!w.photo()->hasPicture());
    QVERIFY(w.btnSaveClick());
    QVERIFY(q.exec("select EadPhoto from TEAD where EadCardID=?", {"E-7"}) && q.next());
    QVERIFY(q.value(0).isNull() || q.value(0).toByteArray().isEmpty());
  }

  void labelCaptions() {
    QVERIFY(ExecSql("update DicGrids set Caption='品名' where GridID=25 and FieldName='LbText01' and GridUser='系统默认'"));
    QVERIFY(ExecSql("delete from DicGrids where GridID=25 and FieldName in ('LbDate02', 'LbMemo01')"));
    TfrmLabel w;
    QCOMPARE(captionOf(w, "LbText01"), QStringLiteral("品名："));
    QCOMPARE(captionOf(w, "LbText02"), QStringLiteral("文本0002："));
    QCOMPARE(captionOf(w, "LbDate02"), QStringLiteral("日期0002："));
    QCOMPARE(captionOf(w, "LbNumber06"), QStringLiteral("数字0006："));
    QCOMPARE(captionOf(w, "LbMemo01"), QStringLiteral("备注0001："));
    QCOMPARE(TfrmLabel::fields().size(), 20);
  }

  // The label window prints only with its print right (checked silently);
  // the badge window's print has no check. Import asks for its own right.
  void printAndImportRights() {
    addOperator("0100", "新人", "", {"O02Y02A6", "O02Y02A7"});
    loginAs("0100", "新人", "");
    TfrmLabel label;
    label.FormShow();
    QVERIFY(!label.button("btnPrint")->isEnabled());
    QCOMPARE(dlg->count(), 0);
    TfrmEAD badge;
    badge.FormShow();
    QVERIFY(badge.button("btnPrint")->isEnabled());
    QVERIFY(badge.button("btnImport"));
    badge.btnImportClick();
    QCOMPARE(dlg->lastText(), denied);
    QCOMPARE(dlg->unanswered(), 0); // no file was asked for
  }
};

QTEST_MAIN(TestEadLabel)
#include "tst_eadlabel.moc"
