#include "TDicGrid.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyGridFixture.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

using namespace gridfixture;

namespace {
// A drop-down picker that remembers what it was given.
class Picker : public TqyDropDownPicker {
public:
  QVariantList passed;
  QString text;
  void setPassValues(const QVariantList &values, const QString &cellText) override {
    passed = values;
    text = cellText;
  }
};

QColor pixelOf(TqyDBGrid &g, int row, int col) {
  const QRect r = g.visualRect(g.gridModel()->index(row, col));
  const QImage img = g.viewport()->grab().toImage();
  return img.pixelColor(r.left() + 2, r.center().y());
}
} // namespace

// The grid widget and the layout tables on the engine of this run.
class TestGrid : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // A data set of the fixture rows and a grid laid out by grid 901.
  void makeGrid(TqyDataSet &ds, TqyDBGrid &g, int rows = 10, int loadMode = TDicGrid::ModeShown) {
    writeLayout();
    writeRows(rows);
    ds.setTableName("TSend");
    QVERIFY(ds.open("select * from TSend order by SendID"));
    g.setDataSet(&ds);
    QVERIFY(qyDrawDBGridEh(&g, kGrid, loadMode));
    g.resize(900, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
  }
  int col(TqyDBGrid &g, const char *field) { return g.columnOfField(QString::fromLatin1(field)); }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  void colourText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("written");
    QTest::newRow("upper case") << "#C0504D" << QColor(0xC0, 0x50, 0x4D) << "#c0504d";
    QTest::newRow("no hash") << "fde9d9" << QColor(0xFD, 0xE9, 0xD9) << "#fde9d9";
    QTest::newRow("quotes and blanks") << "\"#F7   FBFF\"" << QColor(0xF7, 0xFB, 0xFF) << "#f7fbff";
    QTest::newRow("unreadable pair is 0") << "#C0ZZ4D" << QColor(0xC0, 0, 0x4D) << "#c0004d";
    QTest::newRow("too short") << "#C0" << QColor(0xC0, 0, 0) << "#c00000";
    QTest::newRow("empty") << "" << QColor(0, 0, 0) << "#000000";
    QTest::newRow("words") << "red" << QColor(0, 0, 0) << "#000000";
  }
  void colourText() {
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(QString, written);
    QCOMPARE(qyTextToColor(text), colour);
    QCOMPARE(qyColorToText(qyTextToColor(text)), written);
    QVERIFY(qyIsColorText(written));
  }

  void numberFormat_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no format") << QVariant(12.5) << 0 << "12.5";
    QTest::newRow("two places") << QVariant(12.5) << 2 << "12.50";
    QTest::newRow("rounded") << QVariant(2.345678) << 3 << "2.346";
    QTest::newRow("integer with places") << QVariant(7) << 2 << "7.00";
    QTest::newRow("no thousands separator") << QVariant(1234567.0) << 1 << "1234567.0";
    QTest::newRow("negative zero") << QVariant(-0.001) << 2 << "0.00";
    QTest::newRow("text untouched") << QVariant(QStringLiteral("abc")) << 2 << "abc";
    QTest::newRow("null") << QVariant() << 2 << "";
  }
  void numberFormat() {
    QFETCH(QVariant, value);
    QFETCH(int, dots);
    QFETCH(QString, shown);
    QCOMPARE(qyFormatNumber(value, dots), shown);
  }

  void layoutObjectAndRoutines() {
    writeLayout();
    TDicGrid g;
    g.GridID = 77;
    QVERIFY(!g.AssDicGrid(-1));
    QVERIFY(!g.AssDicGrid(4242)); // no row: nothing changes
    QCOMPARE(g.GridID, 77);
    QVERIFY(!g.exists());
    QVERIFY(g.AssDicGrid(kGrid));
    QCOMPARE(g.GridIDStr(), QString::number(kGrid));
    QCOMPARE(g.TableName, QStringLiteral("TSend"));
    QVERIFY(g.FlatFlag && g.Editing && g.RowSelect && !g.AutoFitColWidths && g.STFilter && !g.EhRowHighlight);
    QCOMPARE(g.EhSumList, 2);
    QCOMPARE(g.EhFootText, QStringLiteral("合计"));
    QCOMPARE(g.EhSumListCol, QColor(0xFF, 0xF2, 0xCC));
    QCOMPARE(g.FrozenCols, 1);
    QCOMPARE(g.loadColumns().size(), 7);
    g.LoadMode = TDicGrid::ModeAll;
    const QList<TDicGridColumn> all = g.loadColumns();
    QCOMPARE(all.size(), 8);
    QCOMPARE(all[5].FieldName, QStringLiteral("SendMaker"));
    QVERIFY(!all[5].Show);
    QCOMPARE(all[2].displayWidth(), 130); // title button adds 10
    QVERIFY(all[4].isReadOnly() && all[7].isReadOnly() && !all[2].isReadOnly());

    QCOMPARE(qyGridFormula(kGrid), QStringLiteral("x=1"));
    QCOMPARE(qyGridFormula(4242), QString());
    QCOMPARE(GetPacketRec(kGrid), 25);
    QVERIFY(SetPacketRec(kGrid, 0));
    QCOMPARE(GetPacketRec(kGrid), 60); // 0 means 60
    QCOMPARE(GetPacketRec(4242), 60);
    QCOMPARE(TDicGridColumn::splitFields(" GoodsCode; GoodsName,GoodsSpec ;"),
             QStringList({"GoodsCode", "GoodsName", "GoodsSpec"}));
  }

  void layoutApplied() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g);
    // Visibility and order: the hidden column is not even loaded.
    QCOMPARE(g.gridModel()->columnCount(), 7);
    QStringList captions;
    for (int c : g.visibleColumnsInOrder())
      captions << g.gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(captions, QStringList({"单据编号", "单据日期", "包裹货物", "包裹数量", "单价", "寄送单位", "运费"}));
    QCOMPARE(col(g, "SendMaker"), -1);
    QCOMPARE(g.gridModel()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Widths (a title button adds 10 pixels).
    QCOMPARE(g.shownWidth(col(g, "SendCode")), 100);
    QCOMPARE(g.shownWidth(col(g, "SendGoods")), 130);
    // Formats: none, and "0.00".
    QCOMPARE(g.cellText(0, col(g, "SendNumber")), QStringLiteral("1"));
    QCOMPARE(g.cellText(0, col(g, "SendPrice")), QStringLiteral("1.50"));
    QCOMPARE(g.cellText(0, col(g, "SendDate")), QStringLiteral("2024-03-02"));
    // Read-only: ReadOnly 1 and TrueField 0; the others editable.
    auto editable = [&](const char *f) {
      return bool(g.gridModel()->flags(g.gridModel()->index(0, col(g, f))) & Qt::ItemIsEditable);
    };
    QVERIFY(editable("SendGoods"));
    QVERIFY(!editable("SendPrice"));
    QVERIFY(!editable("SendShipping"));
    // Sums in the column's format and the footer text in column 2.
    QVERIFY(g.hasFooter());
    QVERIFY(g.footerWidget()->isVisible());
    QCOMPARE(g.footerText(2), QStringLiteral("合计"));
    QCOMPARE(g.footerText(col(g, "SendNumber")), QStringLiteral("55"));
    QCOMPARE(g.footerText(col(g, "SendPrice")), QStringLiteral("82.50"));
    QCOMPARE(g.footerText(col(g, "SendShipping")), QStringLiteral("100.00"));
    QCOMPARE(g.footerText(col(g, "SendCode")), QString());
    QCOMPARE(g.footerColor(), QColor(0xFF, 0xF2, 0xCC));
    // Options.
    QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(g.verticalHeader()->isVisible());
    QVERIFY(g.horizontalHeader()->sectionsMovable());
    QVERIFY(g.frozenView() && g.frozenView()->isVisible());
    QVERIFY(!g.frozenView()->isColumnHidden(0) && g.frozenView()->isColumnHidden(1));
    QVERIFY(g.isFilterRowVisible());
    QVERIFY(g.editTriggers() != QAbstractItemView::NoEditTriggers);

    // Row colours as drawn: odd rows white, even rows #FDE9D9, a column of
    // its own colour, the selected row #C0504D.
    ds.setRecNo(5);
    QCOMPARE(g.cellBackground(0, 1, false), QColor(Qt::white));
    QCOMPARE(g.cellBackground(1, 1, false), QColor(0xFD, 0xE9, 0xD9));
    QCOMPARE(g.cellBackground(1, col(g, "SendGoods"), false), QColor(0xE1, 0xFF, 0xD7));
    QCOMPARE(pixelOf(g, 2, 1), QColor(Qt::white));
    QCOMPARE(pixelOf(g, 3, 1), QColor(0xFD, 0xE9, 0xD9));
    QCOMPARE(pixelOf(g, 3, col(g, "SendGoods")), QColor(0xE1, 0xFF, 0xD7));
    QCOMPARE(pixelOf(g, 5, 3), QColor(0xC0, 0x50, 0x4D));
    QCOMPARE(g.palette().color(QPalette::Base), QColor(0xF7, 0xFB, 0xFF));
    shot(&g, QStringLiteral("grid-layout.png"));

    // All columns (the style editor's mode): the hidden one is there, hidden.
    TqyDBGrid all;
    all.setDataSet(&ds);
    QVERIFY(qyDrawDBGridEh(&all, kGrid, TDicGrid::ModeAll));
    QCOMPARE(all.gridModel()->columnCount(), 8);
    QVERIFY(all.isColumnHidden(all.columnOfField("SendMaker")));
  }

  void footerVariants_data() {
    QTest::addColumn<int>("sumList");
    QTest::addColumn<QString>("footText");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<QString>("third");
    QTest::newRow("text in the third column") << 2 << "合计" << true << "合计";
    QTest::newRow("no footer row") << -1 << "合计" << false << "";
    QTest::newRow("number beyond the columns") << 40 << "合计" << true << "";
    QTest::newRow("no text") << 2 << "" << true << "";
  }
  void footerVariants() {
    QFETCH(int, sumList);
    QFETCH(QString, footText);
    QFETCH(bool, footer);
    QFETCH(QString, third);
    writeLayout(kGrid, sumList, footText);
    writeRows(3);
    TqyDataSet ds;
    QVERIFY(ds.open("select * from TSend"));
    TqyDBGrid g;
    g.setDataSet(&ds);
    qyDrawDBGridEh(&g, kGrid);
    g.resize(600, 300);
    g.show();
    QCOMPARE(g.hasFooter(), footer);
    QCOMPARE(g.footerWidget()->isVisible(), footer);
    QCOMPARE(g.footerText(2), third);
    QCOMPARE(g.footerText(g.columnOfField("SendNumber")), footer ? QStringLiteral("6") : QString());
  }

  void missingLayoutAndLookOnly() {
    writeRows(2);
    TqyDataSet ds;
    QVERIFY(ds.open("select SendCode, SendGoods from TSend"));
    TqyDBGrid g;
    g.setDataSet(&ds);
    QVERIFY(!qyDrawDBGridEh(&g, 4242)); // no DicGrid row: no layout, no crash
    QCOMPARE(g.gridModel()->columnCount(), 2);
    QCOMPARE(g.fieldOfColumn(1), QStringLiteral("SendGoods"));
    QVERIFY(!g.hasFooter());
    QVERIFY(!qyDrawDBGridEh(&g, -1)); // look only
    QCOMPARE(g.palette().color(QPalette::Base), QColor(0xF7, 0xFB, 0xFF));
    QCOMPARE(g.cellBackground(1, 0, false), QColor(0xFD, 0xE9, 0xD9));
  }

  // Enter on an editable grid moves on to the next editable cell, skipping
  // read-only columns and wrapping to the next row; the last cell stays.
  void enterMovesOn() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 2);
    QVERIFY(g.isEditable());
    auto at = [&](int row, const char *f) { return g.gridModel()->index(row, col(g, f)); };
    g.setFocus();
    g.setCurrentIndex(at(0, "SendNumber"));
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.currentIndex(), at(0, "SendComp")); // past 单价 (read-only)
    QTest::keyClick(&g, Qt::Key_Enter);
    QCOMPARE(g.currentIndex(), at(1, "SendCode")); // past 运费, on to the next row
    QCOMPARE(ds.recNo(), 1);
    g.setCurrentIndex(at(1, "SendComp"));
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.currentIndex(), at(1, "SendComp"));
  }

  void filterAndSortOnLoadedRows() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 12);
    const int goods = col(g, "SendGoods"), number = col(g, "SendNumber"), comp = col(g, "SendComp");
    QCOMPARE(g.distinctValues(goods), QStringList({"电缆", "阀门, \"大号\"", "开关"}));
    // A value filter: odd rows not divisible by 3 carry 电缆 (1,5,7,11).
    g.setColumnFilter(goods, {"电缆"});
    QCOMPARE(ds.recordCount(), 4);
    QVERIFY(g.isColumnFiltered(goods));
    QCOMPARE(g.filterSummary(goods), QStringLiteral("电缆"));
    QCOMPARE(g.footerText(number), QStringLiteral("24")); // sums follow the filter
    // A text filter on another column narrows further (电缆 rows are all 顺丰).
    g.setColumnFilterText(comp, QStringLiteral("邮"));
    QCOMPARE(ds.recordCount(), 0);
    g.setColumnFilterText(comp, QStringLiteral("顺"));
    QCOMPARE(ds.recordCount(), 4);
    shot(&g, QStringLiteral("grid-filtered.png"));
    // The data set's own filter and the grid's are both kept.
    ds.setFilter([](const TqyDataSet &d, int src) { return d.sourceValue(src, d.fieldIndex("SendNumber")).toInt() > 5; });
    QCOMPARE(ds.recordCount(), 2);
    g.clearFilters();
    QCOMPARE(ds.recordCount(), 7);
    ds.clearFilter();
    QCOMPARE(ds.recordCount(), 12);

    // Sorting by a title: ascending, then descending.
    g.sortByColumn(number, false);
    QCOMPARE(ds.value(0, "SendNumber").toInt(), 1);
    QCOMPARE(g.sortPosition(number), 1);
    g.sortByColumn(number, false);
    QCOMPARE(ds.value(0, "SendNumber").toInt(), 12);
    bool desc = false;
    QCOMPARE(g.sortPosition(number, &desc), 1);
    QVERIFY(desc);
    // Several columns: goods, then number descending within equal goods.
    g.sortByColumn(goods, false);
    g.sortByColumn(number, true);
    g.sortByColumn(number, true); // second click on an added key turns it round
    QCOMPARE(g.sortPosition(goods), 1);
    QCOMPARE(g.sortPosition(number, &desc), 2);
    QVERIFY(desc);
    QStringList firstRows;
    for (int r = 0; r < 4; ++r)
      firstRows << ds.value(r, "SendCode").toString();
    QCOMPARE(firstRows, QStringList({"S0011", "S0007", "S0005", "S0001"}));
    // A title click sorts too (the options allow it).
    QHeaderView *h = g.horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(col(g, "SendCode")) + 10, 8));
    QCOMPARE(g.sortPosition(col(g, "SendCode")), 1);
    QCOMPARE(ds.sortKeys().size(), 1);
    g.clearSort();
    QCOMPARE(g.sortPosition(col(g, "SendCode")), 0);
    shot(&g, QStringLiteral("grid-sorted.png"));
  }

  void currentRowFollowsTheDataSetBothWays() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 30);
    ds.setRecNo(25);
    QCOMPARE(g.currentIndex().row(), 25);
    QVERIFY(g.visualRect(g.currentIndex()).intersects(g.viewport()->rect())); // scrolled into view
    g.setCurrentIndex(g.gridModel()->index(7, 2));
    QCOMPARE(ds.recNo(), 7);
    QVERIFY(g.findNext(QStringLiteral("S0012")));
    QCOMPARE(ds.recNo(), 11);
    QVERIFY(!g.findNext(QStringLiteral("不存在")));
    QCOMPARE(ds.recNo(), 11);
    // Typing into a cell edits the current row; the footer follows.
    QVERIFY(g.gridModel()->setData(g.gridModel()->index(2, col(g, "SendNumber")), QStringLiteral("100"), Qt::EditRole));
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.value("SendNumber"), QVariant(100.0));
    QCOMPARE(g.footerText(col(g, "SendNumber")), QString::number(465 - 3 + 100));
    QVERIFY(!g.gridModel()->setData(g.gridModel()->index(2, col(g, "SendPrice")), QStringLiteral("1"), Qt::EditRole));
  }

  // A footer sum is measured in the bold font it is drawn in: in a cell just
  // wide enough for the plain text it is cut with "…", never at its right end.
  void footerTextFitsItsCell() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 30);
    const int c = col(g, "SendShipping");
    const QString full = g.footerText(c);
    QVERIFY(!full.isEmpty());
    const QFontMetrics bold(g.footerFont()), plain(g.font());
    QVERIFY(bold.horizontalAdvance(full) > plain.horizontalAdvance(full));
    for (int width : {plain.horizontalAdvance(full) + 7, bold.horizontalAdvance(full) + 9, 40}) {
      const QString shown = g.footerShownText(c, width);
      QVERIFY2(bold.horizontalAdvance(shown) <= width - 7, qPrintable(shown));
    }
    QCOMPARE(g.footerShownText(c, bold.horizontalAdvance(full) + 9), full);
    QVERIFY(g.footerShownText(c, plain.horizontalAdvance(full) + 7) != full); // cut with "…", not at its end
  }

  // Editing in a cell of a grid with frozen columns commits to the view the
  // editor belongs to, and neither view complains about the other's editor.
  void cellEditWithFrozenColumnsWarnsNothing() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 3);
    g.setEditable(true);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData|closeEditor")));
    g.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    auto editIn = [&](int row, const QString &text) -> QLineEdit * {
      const QModelIndex idx = g.gridModel()->index(row, col(g, "SendGoods"));
      g.setCurrentIndex(idx);
      g.edit(idx);
      QLineEdit *ed = nullptr;
      for (QLineEdit *e : g.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
          ed = e;
      if (ed) {
        ed->setFocus();
        ed->selectAll();
        QTest::keyClicks(ed, text);
      }
      return ed;
    };
    QLineEdit *ed = editIn(1, QStringLiteral("Box A-1"));
    QVERIFY(ed);
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(ds.value(1, "SendGoods").toString(), QStringLiteral("Box A-1"));
    // And once more, committed by the grid itself (as a save does).
    QVERIFY(editIn(2, QStringLiteral("Box B-2")));
    g.commitEdit();
    QApplication::processEvents();
    QCOMPARE(ds.value(2, "SendGoods").toString(), QStringLiteral("Box B-2"));
  }

  void cellButtons() {
    TqyDataSet ds;
    TqyDBGrid g;
    makeGrid(ds, g, 3);
    // Style 1: the window answers the signal with its picker.
    QSignalSpy spy(&g, &TqyDBGrid::editButtonClick);
    ds.setRecNo(1);
    g.pressCellButton(col(g, "SendGoods"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("SendGoods"));
    // A click on the drawn button does the same.
    const QRect cell = g.visualRect(g.gridModel()->index(1, col(g, "SendGoods")));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    QCOMPARE(spy.count(), 2);
    // Style 2: a drop-down list from the pick list.
    g.setPickList("SendComp", {"顺丰", "邮政", "中通"});
    QStyleOptionViewItem opt;
    std::unique_ptr<QWidget> ed(g.itemDelegate()->createEditor(g.viewport(), opt, g.gridModel()->index(1, col(g, "SendComp"))));
    auto *cb = qobject_cast<QComboBox *>(ed.get());
    QVERIFY(cb);
    QCOMPARE(cb->count(), 3);
    cb->setCurrentText("中通");
    g.itemDelegate()->setModelData(cb, g.gridModel(), g.gridModel()->index(1, col(g, "SendComp")));
    QCOMPARE(ds.value(1, "SendComp").toString(), QStringLiteral("中通"));

    // Style 18: a drop-down panel gets the pass fields and assigns back.
    QList<TDicGridColumn> cols = g.columns();
    const int goods = col(g, "SendGoods");
    cols[goods].ButtonStyle = 18;
    cols[goods].DDPassFieldNames = "SendCode;SendComp";
    cols[goods].DDAssignBackFieldNames = "SendGoods;SendPrice";
    g.setColumns(cols);
    Picker *made = nullptr;
    g.setDropDownForm("SendGoods", [&made] { return made = new Picker; });
    ds.setRecNo(2);
    auto *p = static_cast<Picker *>(g.openDropDown(goods));
    QVERIFY(p && p == made);
    QCOMPARE(p->passed, QVariantList({QStringLiteral("S0003"), QStringLiteral("顺丰")}));
    QCOMPARE(p->text, ds.value("SendGoods").toString());
    Q_EMIT p->chosen({QStringLiteral("新货"), 9.5});
    QCOMPARE(ds.value(2, "SendGoods").toString(), QStringLiteral("新货"));
    QCOMPARE(ds.value(2, "SendPrice"), QVariant(9.5));
    QCOMPARE(g.openDropDown(goods), p); // the same panel again
  }

  void largeRowSetStaysVirtual() {
    // 100,000 rows without a database: the view asks only for the rows on
    // screen, and the footer sums once per change.
    TqyDataSet ds;
    ds.createFields({"SendCode", "SendNumber"}, {TqyFieldType::Text, TqyFieldType::Real});
    for (int i = 0; i < 100000; ++i)
      ds.appendStored({QStringLiteral("R%1").arg(i), double(i % 10)});
    ds.first();
    TqyDBGrid g;
    g.setDataSet(&ds);
    TDicGrid opt;
    opt.EhSumList = 0;
    TDicGridColumn a, b;
    a.FieldName = "SendCode";
    b.FieldName = "SendNumber";
    b.SumField = true;
    b.DotSize = 1;
    g.applyLayout(opt, {a, b});
    g.resize(500, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.gridModel()->rowCount(), 100000);
    QCOMPARE(g.footerText(1), QStringLiteral("450000.0"));
    ds.setRecNo(99999);
    QCOMPARE(g.currentIndex().row(), 99999);
    QVERIFY(g.rowAt(g.viewport()->height() / 2) > 99000);
    ds.setValue("SendNumber", 19.0);
    QCOMPARE(g.footerText(1), QStringLiteral("450010.0"));
  }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
