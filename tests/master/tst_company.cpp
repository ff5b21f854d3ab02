#include "TfrmAccount.h"
#include "TfrmCompany.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class TestCompany : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;
  std::unique_ptr<TqyScriptedDialogs> dlg;

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    dlg = std::make_unique<TqyScriptedDialogs>();
  }
  void cleanup() {
    dlg.reset();
    db.reset();
  }

  void accountWindowWritesEverySetting_data() {
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("corrected");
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
    QCOMPARE(w.check("S02Hl001")->isChecked(), GetConfigBool("S02Hl001"));
    QCOMPARE(w.memo("Y01QP003")->toPlainText(), GetConfigText("Y01QP003"));
    // Change one setting of every kind, including the hidden ones.
    w.check("S01QP002")->setChecked(true);
    w.check("F02QP001")->setChecked(true);
    w.memo("Y02QP005")->setPlainText("coalesce(sum(QuosMoney),0) -- it's");
    w.text("S02Hl003")->setText("每天进步一点'点'");
    w.goodsCodeLength()->setValue(typed);
    QVERIFY(w.btnOKClick());
    QCOMPARE(GetConfigInt("G01QP004"), stored);
    QCOMPARE(dlg->texts().contains("商品编号的长度不能低于5，系统将自动设置长度为5。"), corrected);
    QCOMPARE(GetConfigBool("S01QP002"), true);
    QCOMPARE(GetConfigBool("F02QP001"), true);
    QCOMPARE(GetConfigText("Y02QP005"), QStringLiteral("coalesce(sum(QuosMoney),0) -- it's"));
    QCOMPARE(GetConfigText("S02Hl003"), QStringLiteral("每天进步一点'点'"));
  }

  void accountWindowEscWritesNothing() {
    TfrmAccount w;
    w.FormShow();
    const int before = GetConfigInt("G01QP004");
    w.goodsCodeLength()->setValue(9);
    w.check("Y01QP002")->setChecked(!w.check("Y01QP002")->isChecked());
    const bool was = GetConfigBool("Y01QP002");
    w.reject();
    QCOMPARE(GetConfigInt("G01QP004"), before);
    QCOMPARE(GetConfigBool("Y01QP002"), was);
  }

  void companyTextsAndPictures() {
    TfrmCompany w;
    w.FormShow();
    QVERIFY(w.field("CoCnName")->text().startsWith("本公司名称"));
    w.field("CoCnName")->setText("深圳市'光明'贸易有限公司");
    w.field("CoBankSWIFTCode")->setText("BKCHCNBJ45A");
    QVERIFY(w.btnOKClick());
    QCOMPARE(frmDM->company()->text("CoCnName"), QStringLiteral("深圳市'光明'贸易有限公司"));
    QCOMPARE(qyScalar("select CoBankSWIFTCode from DicComp").toString(), QStringLiteral("BKCHCNBJ45A"));

    QTemporaryDir tmp;
    const QString png = tmp.filePath("seal.png"), junk = tmp.filePath("junk.bmp");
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
    QVERIFY(w.LoadPicture("CoGZ", png));
    QVERIFY(!QImage::fromData(frmDM->company()->value("CoGZ").toByteArray()).isNull());
    // Delete asks first; Cancel keeps the seal.
    dlg->answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.DeletePicture("CoGZ"));
    QCOMPARE(dlg->lastText(), QStringLiteral("删除公章图片可能影响引用该图片的报表，您确定要删除吗？"));
    QVERIFY(!qyScalar("select CoGZ from DicComp").isNull());
    dlg->answer(TqyDialogs::AnswerOk);
    QVERIFY(w.DeletePicture("CoGZ"));
    QVERIFY(qyScalar("select CoGZ from DicComp").isNull());
  }
};

QTEST_MAIN(TestCompany)
#include "tst_company.moc"
