/*
 * Tests the bill rules window TfrmBillSet against a new test database made in init and dropped in
 * cleanup, so every slot starts from the same 15 rules. Each test builds the window, loads it with
 * FormShow or show, and calls its click handlers directly instead of pressing buttons. It then
 * checks the grid, which buttons are enabled, and the DicBill rows that were stored.
 * TqyScriptedDialogs answers each question the window asks and records it, so dlg.count() and
 * dlg.last() show what was asked and with which buttons.
 */
#include "TfrmBillSet.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "qyGrid.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include "TqyGridFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The rules window "单据设置", on the engine of this run.
class TestBillSet : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Walks the header in visual order and maps each position to its logical column, so the list
  // follows what the user sees even if columns were moved. Hidden columns are left out.
  static QStringList visibleCaptions(QTableView *v) {
    QStringList r;
    QHeaderView *h = v->horizontalHeader();
    for (int vis = 0; vis < h->count(); ++vis) {
      const int c = h->logicalIndex(vis);
      if (!v->isColumnHidden(c))
        r << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    return r;
  }
  // Writes through the grid's model at the column found by field name and returns setData's
  // result, so a refused edit shows up as false.
  static bool setCell(TfrmBillSet &w, int row, const QString &field, const QVariant &v) {
    QAbstractItemModel *m = w.grdBill->model();
    return m->setData(m->index(row, w.grdBill->columnOfField(field)), v, Qt::EditRole);
  }
  // The nine visible captions in screen order; three tests compare the grid or the exported HTML
  // against this list.
  static QStringList ruleCaptions() {
    return {"序号", "单据名称", "表格名", "编号字段", "前缀1", "前缀2", "日期长度", "序列长度", "小数位数"};
  }

private Q_SLOTS:
  // A fresh database per slot keeps a save in one test from changing the next. QVERIFY2 stops the
  // slot with the engine's error if setup failed.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void showsEveryRule() {
    TfrmBillSet w;
    QCOMPARE(w.windowTitle(), QStringLiteral("单据设置"));
    w.FormShow();
    QCOMPARE(w.pgcBill->tabText(0), QStringLiteral("单据列表"));
    // The seed holds 15 rules; exportAndPrint and refusedSaves rely on the same count.
    QCOMPARE(w.cdsBill->recordCount(), 15);
    QCOMPARE(visibleCaptions(w.grdBill), ruleCaptions());
    QCOMPARE(w.lblWarning->text(), QStringLiteral("警告：请谨慎修改上述内容，轻微的不当修改也可能直接导致系统瘫痪！"));
    QVERIFY(w.btnEdit->isEnabled() && !w.btnSave->isEnabled());
    QVERIFY(!setCell(w, 0, "BillPrefix2", "NEW")); // read-only until "编辑"
    QVERIFY(w.btnExport->isEnabled() && w.btnPrint->isEnabled());
    // A fixed size gives the screenshot the same dimensions on every run.
    w.resize(900, 580);
    w.show();
    gridfixture::shot(&w, QStringLiteral("billset.png"));
  }

  // A database without the layout of the rules list shows the same columns.
  void withoutLayoutSameColumns() {
    // Both layout tables lose their rows for the rules grid, so the window must fall back to its
    // own columns. The first cell still reading 1 shows the rows still load.
    QVERIFY(ExecSql("delete from DicGrids where GridID=?", {TfrmBillSet::BillSetGridID}));
    QVERIFY(ExecSql("delete from DicGrid where GridID=?", {TfrmBillSet::BillSetGridID}));
    TfrmBillSet w;
    w.FormShow();
    QCOMPARE(visibleCaptions(w.grdBill), ruleCaptions());
    QCOMPARE(w.grdBill->cellText(0, 0), QStringLiteral("1"));
  }

  void editAndSave() {
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.FormShow();
    w.btnEditClick();
    QVERIFY(w.isEditing() && w.btnSave->isEnabled() && !w.btnEdit->isEnabled());
    // The data set's current record after locate gives the grid row to edit.
    QVERIFY(w.cdsBill->locate("BillID", 8));
    const int row = w.cdsBill->recNo();
    // The apostrophe checks that a quote survives the save unchanged.
    QVERIFY(setCell(w, row, "BillPrefix2", "SZ'X"));
    QVERIFY(setCell(w, row, "BillNumLenght", 6));
    w.btnSaveClick();
    // No dialog at all means the save raised neither an error nor a question.
    QCOMPARE(dlg.count(), 0);
    QVERIFY(!w.isEditing());
    QCOMPARE(qyScalar("select BillPrefix2 from DicBill where BillID=8").toString(), QStringLiteral("SZ'X"));
    QCOMPARE(qyScalar("select BillNumLenght from DicBill where BillID=8").toInt(), 6);
  }

  // What is being typed in a cell when "保存" is pressed is stored too.
  void saveKeepsTheCellBeingTyped() {
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.show();
    w.btnEditClick();
    QVERIFY(w.cdsBill->locate("BillID", 8));
    const QModelIndex idx = w.grdBill->model()->index(w.cdsBill->recNo(), w.grdBill->columnOfField("BillPrefix2"));
    w.grdBill->setCurrentIndex(idx);
    // The editor's text is set but never committed. The stored value can only match if saving
    // first commits the open editor.
    w.grdBill->edit(idx);
    auto *editor = w.grdBill->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("TYPED"));
    w.btnSaveClick();
    QCOMPARE(dlg.count(), 0);
    QVERIFY(!w.isEditing());
    QCOMPARE(qyScalar("select BillPrefix2 from DicBill where BillID=8").toString(), QStringLiteral("TYPED"));
  }

  // Every grid column that shows a numbered code is wide enough for a full
  // code of its rule with both prefixes set (two letters each).
  void codeColumnsFitAFullCode() {
    struct Rule {
      QString field, code;
    };
    QList<Rule> rules;
    TqyQuery q;
    // For each rule with a code field, builds the code it would produce for sequence 1. Empty
    // prefixes are filled with two letters each, the date part uses the rule's date length, and
    // the number uses its number length.
    q.execOrThrow("select BillRecNoField, BillPrefix1, BillPrefix2, BillDateLenght, BillNumLenght from DicBill");
    while (q.next()) {
      // A rule with no code field has no code column to measure.
      if (q.value(0).toString().isEmpty())
        continue;
      const QString p1 = q.value(1).toString().isEmpty() ? QStringLiteral("SZ") : q.value(1).toString();
      const QString p2 = q.value(2).toString().isEmpty() ? QStringLiteral("JS") : q.value(2).toString();
      rules << Rule{q.value(0).toString(),
                    TqyRecNo::composeCode(TqyRecNo::composePrefix(p1, p2), TqyRecNo::datePart(QDate(2026, 12, 28), q.value(3).toInt()),
                                          1, q.value(4).toInt())};
    }
    // More than five rules must have a code field, so an empty or wrong query cannot pass the test
    // vacuously.
    QVERIFY(rules.size() > 5);
    QStringList narrow;
    for (const Rule &r : rules) {
      TqyQuery g;
      // Every grid whose shown layout contains the field, matched case-insensitively.
      g.execOrThrow("select distinct GridID from DicGrids where lower(FieldName)=lower(?) and Show=1", {r.field});
      while (g.next()) {
        TqyDBGrid grid;
        // Builds the grid from its stored layout. A col below zero means the field is not a column
        // of that grid.
        QVERIFY(qyDrawDBGridEh(&grid, g.value(0).toInt()));
        const int col = grid.columnOfField(r.field);
        if (col < 0)
          continue;
        const int need = grid.fontMetrics().horizontalAdvance(r.code) + 12; // the cell's margins
        // Collects every narrow column instead of stopping at the first, so one run reports grid,
        // field, width, needed width and the code.
        if (grid.columnWidth(col) < need)
          narrow << QStringLiteral("grid %1 %2: %3 < %4 (%5)")
                        .arg(g.value(0).toInt())
                        .arg(r.field)
                        .arg(grid.columnWidth(col))
                        .arg(need)
                        .arg(r.code);
      }
    }
    QVERIFY2(narrow.isEmpty(), qPrintable(narrow.join("; ")));
  }

  // Closing with an edited cell asks: 取消 stays, 否 drops the edit, 是
  // saves it. Esc asks the same. Without an edit nothing is asked.
  void closingAsksForEditedRules() {
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.show();
    // Enters edit state, opens the editor on rule 8's BillPrefix2 and types the text without
    // committing it.
    auto typeCell = [&](const QString &text) {
      w.btnEditClick();
      QVERIFY(w.cdsBill->locate("BillID", 8));
      const QModelIndex idx = w.grdBill->model()->index(w.cdsBill->recNo(), w.grdBill->columnOfField("BillPrefix2"));
      w.grdBill->setCurrentIndex(idx);
      w.grdBill->edit(idx);
      QLineEdit *editor = nullptr;
      // Takes the last visible QLineEdit, so a hidden editor left in the viewport is not the one
      // typed into.
      for (QLineEdit *e : w.grdBill->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
          editor = e;
      QVERIFY(editor);
      editor->setText(text);
    };
    const QString stored = qyScalar("select BillPrefix2 from DicBill where BillID=8").toString();
    typeCell(QStringLiteral("KEPT"));
    // With Cancel, close returns false after one Yes/No/Cancel question. The window stays editing,
    // and the typed text has reached the data set but not the database.
    dlg.answer(TqyDialogs::AnswerCancel);
    QVERIFY(!w.close());
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.last().text, TfrmBillSet::unsavedQuestion());
    QCOMPARE(dlg.last().buttons, TqyDialogs::YesNoCancel);
    QVERIFY(w.isVisible() && w.isEditing());
    QCOMPARE(w.cdsBill->value("BillPrefix2").toString(), QStringLiteral("KEPT"));

    // With No, the window closes and the stored value is unchanged.
    dlg.answer(TqyDialogs::AnswerNo);
    QVERIFY(w.close());
    QCOMPARE(qyScalar("select BillPrefix2 from DicBill where BillID=8").toString(), stored);

    w.show();
    typeCell(QStringLiteral("SAVED"));
    dlg.answer(TqyDialogs::AnswerYes);
    w.reject(); // Esc
    QVERIFY(!w.isVisible());
    // Three questions in all: the Cancel close, the No close and this Esc, which the Yes answer
    // turned into a save.
    QCOMPARE(dlg.count(), 3);
    QCOMPARE(qyScalar("select BillPrefix2 from DicBill where BillID=8").toString(), QStringLiteral("SAVED"));

    // Editing without a change, and browsing, close without a question.
    w.show();
    w.btnEditClick();
    QVERIFY(w.close());
    w.show();
    QVERIFY(w.close());
    // Still three: edit state with no change, and browsing, add no question.
    QCOMPARE(dlg.count(), 3);
  }

  // "导出" proposes 单据配置列表 and writes the rules as listed; "打印" opens
  // a preview titled 单据设置列表.
  void exportAndPrint() {
    QTemporaryDir tmp;
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.FormShow();
    // The file dialog is answered with a path without extension and the HTML filter. The window
    // appends ".htm" and reports the path with native separators.
    const QString path = tmp.filePath(QStringLiteral("rules"));
    dlg.answerFile(path);
    dlg.answerFilter(qyExportFilters().at(2)); // HTML
    w.btnExportClick();
    QCOMPARE(dlg.texts(), QStringList{QStringLiteral("已导出到 ") + QDir::toNativeSeparators(path + QStringLiteral(".htm"))});
    QFile f(path + QStringLiteral(".htm"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    QVERIFY(html.contains(QStringLiteral("<title>单据配置列表</title>")));
    for (const QString &caption : ruleCaptions())
      QVERIFY2(html.contains(caption), qPrintable(caption));
    // One header row plus one row per rule gives 16 occurrences of "<tr".
    QCOMPARE(html.count(QStringLiteral("<tr")), 1 + 15);

    QString title;
    int pages = 0;
    // The window keeps the preview open until it is closed. Every 50 ms the timer looks for a
    // visible QPrintPreviewDialog, records its title and page count, stops itself and rejects the
    // dialog so btnPrintClick can return.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
      for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintPreviewDialog *>(t); d && d->isVisible()) {
          title = d->windowTitle();
          if (auto *pv = d->findChild<QPrintPreviewWidget *>())
            pages = pv->pageCount();
          closer.stop();
          gridfixture::shot(d, QStringLiteral("billset-print.png"));
          d->reject();
        }
    });
    closer.start(50);
    w.btnPrintClick();
    QCOMPARE(title, QStringLiteral("单据设置列表"));
    QCOMPARE(pages, 1);
  }

  // A rule that could not number, or a save the database refuses, is
  // reported; the typed values stay and the list stays editable.
  void refusedSaves_data() {
    // Each row names the field to change on rule 8, the value, the dialog caption and the exact
    // message. An empty message checks only the caption.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::newRow("statement as table") << "BillTableName" << QVariant("TSend; drop table TSend") << "提示"
                                        << "序号 8 的表格名“TSend; drop table TSend”不是数据库中的表。";
    QTest::newRow("unknown table") << "BillTableName" << QVariant("TNothing") << "提示"
                                   << "序号 8 的表格名“TNothing”不是数据库中的表。";
    QTest::newRow("column of another table") << "BillRecNoField" << QVariant("SendCode") << "提示"
                                             << "序号 8 的编号字段“SendCode”不是表格 TPayAndRec 的字段。";
    // Rule number 2 already exists, so moving rule 8 to it is refused by the database.
    QTest::newRow("rule number taken") << "BillID" << QVariant(2) << "错误" << "";
  }
  void refusedSaves() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.FormShow();
    w.btnEditClick();
    QVERIFY(w.cdsBill->locate("BillID", 8));
    // BillCaption is changed as well. Its stored value staying 收支登记 shows that no part of the
    // refused save was written.
    QVERIFY(setCell(w, w.cdsBill->recNo(), "BillCaption", "改过的"));
    QVERIFY(setCell(w, w.cdsBill->recNo(), field, value));
    w.btnSaveClick();
    QCOMPARE(dlg.count(), 1);
    QCOMPARE(dlg.last().caption, caption);
    if (!message.isEmpty())
      QCOMPARE(dlg.lastText(), message);
    QVERIFY(w.isEditing());
    // The refused value is still in the data set, so the user can correct it.
    QCOMPARE(w.cdsBill->value(w.cdsBill->recNo(), field), value);
    QCOMPARE(qyScalar("select BillCaption from DicBill where BillID=8").toString(), QStringLiteral("收支登记"));
    QCOMPARE(qyScalar("select count(*) from DicBill").toInt(), 15);
  }

  void goodsPickMode() {
    // Adds four layout rows for grid 990 with ButtonStyle 1, 2, 18 and 23, one per ShowID.
    for (int style : {1, 2, 18, 23})
      QVERIFY(ExecSql("insert into DicGrids (GridID, ShowID, FieldName, GridUser, ButtonStyle) values (?, ?, ?, ?, ?)",
                      {990, style, QStringLiteral("F%1").arg(style), "系统默认", style}));
    auto styles = [] {
      QStringList r;
      TqyQuery q;
      q.execOrThrow("select ButtonStyle from DicGrids where GridID=990 order by ShowID");
      while (q.next())
        r << q.value(0).toString();
      return r.join(',');
    };
    TqyScriptedDialogs dlg;
    TfrmBillSet w;
    w.FormShow();
    w.mniDropDownModeClick();
    // Drop-down mode turns style 23 into 18 and leaves 1 and 2 alone. Popup mode then turns both
    // 18s into 23.
    QCOMPARE(styles(), QStringLiteral("1,2,18,18"));
    QCOMPARE(w.btnGoodsMode->text(), QStringLiteral("当前为“下拉”选货模式"));
    QCOMPARE(dlg.lastText(), QStringLiteral("已经转换为“下拉”选货模式"));
    QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
    w.mniPopupModeClick();
    QCOMPARE(styles(), QStringLiteral("1,2,23,23"));
    QCOMPARE(w.btnGoodsMode->text(), QStringLiteral("当前为“弹窗”选货模式"));
    QCOMPARE(dlg.lastText(), QStringLiteral("已经转换为“弹窗”选货模式"));
  }
};

QTEST_MAIN(TestBillSet)
#include "tst_recno_billset.moc"
