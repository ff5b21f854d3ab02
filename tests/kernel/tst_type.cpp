/*
 * Tests hierarchical type codes, which are stored per group in DicType with two digits per level.
 * The proposal cases call qyNextSiblingCode and qyFirstChildCode directly on a list of codes. The
 * tree and filter cases build a QTreeWidget with TqyTV from stored rows and check nesting, icons,
 * lookups and how the selected node narrows a TqyDataSet. The window cases drive TfrmType through
 * its browse and edit states, and TqyScriptedDialogs records every message it shows. Each test
 * gets a fresh TqyTestDb whose types are emptied in init, so the only rows present are the ones
 * the test adds.
 */
#include "TfrmType.h"
#include "TqyGridFixture.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTV.h"
#include "TqyTestDb.h"
#include "TqyTips.h"
#include "qySql.h"
#include "qyTypeCode.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Hierarchical type codes: proposals, the tree, the list filter and the type
// window, on the engine of this run.
class TestType : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  // Each entry is "code-name". section splits at the first dash only, so the code is the part
  // before it and the name is everything after it. A failed insert reports the entry, and QVERIFY2
  // then leaves only this helper.
  void addTypes(const QString &group, const QStringList &codeNames) {
    for (const QString &cn : codeNames)
      QVERIFY2(ExecSql("insert into DicType (TypeGroup, TypeCode, TypeName) values (?, ?, ?)",
                       {group, cn.section('-', 0, 0), cn.section('-', 1)}),
               qPrintable(cn));
  }
  // Walks depth first, each parent before its children, and indents every line by two spaces per
  // level so a single list comparison also checks the nesting. The lambda is held in a
  // std::function because it calls itself.
  static QStringList treeTexts(QTreeWidget *tree) {
    QStringList r;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *it, int depth) {
      r << QString(depth * 2, ' ') + it->text(0);
      for (int i = 0; i < it->childCount(); ++i)
        walk(it->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      walk(tree->topLevelItem(i), 0);
    return r;
  }
  // Gives the group's stored rows in the order qyTypeRows returns them, in the same "code-name"
  // shape that addTypes takes.
  static QStringList typeRows(const QString &group) {
    QStringList r;
    for (const TqyTypeRow &row : qyTypeRows(group))
      r << row.code + '-' + row.name;
    return r;
  }
  // Renders both icons at 16x16 and compares their pixels: the icon in the given mode against the
  // TqyTV picture in normal mode.
  static bool sameImage(const QIcon &a, int picture, QIcon::Mode mode = QIcon::Normal) {
    return a.pixmap(16, 16, mode).toImage() == TqyTV::picture(picture).pixmap(16, 16).toImage();
  }

private Q_SLOTS:
  // Every test gets its own database, so rows left by one test never reach the next.
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
    // A new firm comes with some starting goods types; this is checked before they are all
    // removed.
    QVERIFY(!typeRows("商品").isEmpty()); // the starting types of a new firm
    QVERIFY(ExecSql("delete from DicType"));
  }
  void cleanup() { db.reset(); }

  // Columns are the existing codes, the selected code, whether a first child (true) or a next
  // sibling is asked for, the proposal (empty when refused) and the message (empty on success).
  void proposals_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("child");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    const QString full = QStringLiteral("每级类别不能超过99个。");
    const QString noParent = QStringLiteral("没有任何可以作为父节点的节点，不能创建下级节点。");
    QStringList nine;
    // Builds the nine codes 0101 to 0109 under the parent 01.
    for (int i = 1; i <= 9; ++i)
      nine << QStringLiteral("01%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("empty group") << QStringList{} << "" << false << "01" << "";
    QTest::newRow("empty group, child") << QStringList{} << "" << true << "" << noParent;
    QTest::newRow("next top level") << QStringList{"01", "02", "0201"} << "01" << false << "03" << "";
    QTest::newRow("nothing selected: top level") << QStringList{"01", "07", "0701"} << "" << false << "08" << "";
    QTest::newRow("nothing selected, child") << QStringList{"01"} << "" << true << "" << noParent;
    // The proposal is one above the highest sibling, not one above the selected code: 0109 + 1
    // gives 0110, carried into the tens, rather than 0106.
    QTest::newRow("0109 -> 0110") << (QStringList{"01"} + nine) << "0105" << false << "0110" << "";
    // 0102 + 1 is the number 103, and the proposal pads it back to four digits as 0103.
    QTest::newRow("leading zero restored") << QStringList{"01", "0101", "0102"} << "0101" << false << "0103" << "";
    // Only siblings under the same parent 01 count; 0207 sits under 02, so the next code after
    // 0101 is 0102.
    QTest::newRow("other parents do not count") << QStringList{"01", "0101", "02", "0207"} << "0101" << false << "0102"
                                                << "";
    QTest::newRow("level full") << QStringList{"01", "0101", "0199"} << "0101" << false << "" << full;
    QTest::newRow("top level full") << QStringList{"98", "99"} << "98" << false << "" << full;
    QTest::newRow("first child") << QStringList{"01", "02", "03"} << "03" << true << "0301" << "";
    // The children of 01 are 0101 and 0102; the grandchild 010201 is not a child of 01, so the
    // next child is 0103.
    QTest::newRow("next child") << QStringList{"01", "0101", "0102", "010201"} << "01" << true << "0103" << "";
    // A third-level sibling: the highest under 0102 is 010203, so the proposal is 010204.
    QTest::newRow("third level") << QStringList{"01", "0102", "010201", "010203"} << "010201" << false << "010204" << "";
    QTest::newRow("children full") << QStringList{"01", "0199"} << "01" << true << "" << full;
    QTest::newRow("two-digit top level") << QStringList{"10", "1005"} << "10" << true << "1006" << "";
    // The 22-digit codes are beyond what a 64-bit integer can hold, yet the expected proposal is
    // exact to the last digit.
    QTest::newRow("long codes") << QStringList{"0101010101010101010101", "0101010101010101010102"}
                                << "0101010101010101010101" << false << "0101010101010101010103" << "";
    // A code that is not a number refuses any proposal, and the message names that code.
    QTest::newRow("code that is not a number") << QStringList{"01", "0A"} << "01" << false << ""
                                               << "类别编号“0A”不是数字，无法推算新的编号。";
  }
  void proposals() {
    QFETCH(QStringList, codes);
    QFETCH(QString, selected);
    QFETCH(bool, child);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    // Preset to a non-empty text, so the comparison proves each call writes the message, clearing
    // it on success.
    QString m = "stale";
    QCOMPARE(child ? qyFirstChildCode(codes, selected, &m) : qyNextSiblingCode(codes, selected, &m), expected);
    QCOMPARE(m, message);
  }

  void treeBuild() {
    // 0301 has no stored parent 03; the expected tree shows it at the top level rather than
    // dropped. The customer group's row must not appear.
    addTypes("商品", {"01-电子", "0103-电阻", "010302-贴片电阻", "0101-电容", "02-五金", "0301-孤儿"});
    addTypes("客户", {"01-不该出现"});
    QTreeWidget tree;
    TqyTV tv;
    tv.TvCreate(&tree, "商品");
    // 0101 is listed before 0103 although it was inserted after it, so siblings are shown in code
    // order.
    QCOMPARE(treeTexts(&tree), (QStringList{"01-电子", "  0101-电容", "  0103-电阻", "    010302-贴片电阻", "02-五金",
                                            "0301-孤儿"}));
    // Nodes are found by their full "code-name" text.
    QTreeWidgetItem *n01 = TqyTV::findNode(&tree, "01-电子");
    QTreeWidgetItem *leaf = TqyTV::findNode(&tree, "0101-电容");
    // Picture 0 marks a collapsed parent, 2 a leaf, and 3 a leaf in the selected mode.
    QVERIFY(sameImage(n01->icon(0), 0));
    QVERIFY(sameImage(leaf->icon(0), 2));
    QVERIFY(sameImage(leaf->icon(0), 3, QIcon::Selected));
    // Expanding a parent switches its icon to picture 1, and collapsing it brings back picture 0.
    n01->setExpanded(true);
    QVERIFY(sameImage(n01->icon(0), 1));
    n01->setExpanded(false);
    QVERIFY(sameImage(n01->icon(0), 0));

    // selectNode reports whether the node was found. The code and name are then read back as the
    // two halves of the selected node's text.
    QVERIFY(TqyTV::selectNode(&tree, "010302-贴片电阻"));
    QCOMPARE(tv.GetTypeCode(&tree), QStringLiteral("010302"));
    QCOMPARE(tv.GetTypeName(&tree), QStringLiteral("贴片电阻"));

    // With a first node every type hangs below it; that node is no type.
    tv.TvCreate(&tree, "商品", "商品类别(全部)");
    // With a first node there is one top item. Its three children are 01, 02 and the orphan 0301.
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->childCount(), 3);
    tree.setCurrentItem(tree.topLevelItem(0));
    QCOMPARE(tv.GetTypeCode(&tree), QString());
    QCOMPARE(tv.GetTypeName(&tree), QString());
  }

  void filterByPrefix() {
    addTypes("商品", {"01-电子", "0103-电阻", "010302-贴片电阻", "02-五金"});
    // Each entry is "goods code|type". E refers to 0201, which is not a stored type, and F has no
    // type at all.
    const QStringList goods = {"A|01", "B|0103", "C|010302", "D|02", "E|0201", "F|"};
    for (const QString &g : goods)
      QVERIFY(ExecSql("insert into TGoods (GoodsCode, GoodsName, GoodsType) values (?, ?, ?)",
                      {g.section('|', 0, 0), "g" + g.section('|', 0, 0), g.section('|', 1)}));
    TqyDataSet ds;
    // The left join keeps goods without a matching type, and their TypeName is null.
    QVERIFY(ds.open("select GoodsCode, GoodsType, TypeName from TGoods left join "
                    "(select * from DicType where TypeGroup='商品') b on TGoods.GoodsType = b.TypeCode "
                    "order by GoodsCode"));
    // Lists the goods codes of the rows the data set now holds, in query order, joined by commas.
    auto shown = [&] {
      QStringList r;
      for (int i = 0; i < ds.recordCount(); ++i)
        r << ds.value(i, "GoodsCode").toString();
      return r.join(',');
    };
    QTreeWidget tree;
    TqyTV tv;
    tv.TvCreate(&tree, "商品", "商品类别(全部)");
    QVERIFY(TqyTV::selectNode(&tree, "01-电子"));
    // A code node keeps the rows whose type starts with its code: 01 matches 01, 0103 and 010302
    // (A, B, C) but not 02 (D).
    tv.FilterGrid(&tree, &ds, 1, "GoodsType");
    QCOMPARE(shown(), QStringLiteral("A,B,C"));
    QVERIFY(TqyTV::selectNode(&tree, "0103-电阻"));
    tv.FilterGrid(&tree, &ds, 1, "goodstype"); // field names without regard to case
    QCOMPARE(shown(), QStringLiteral("B,C"));
    // By name: the name's beginning.
    QVERIFY(TqyTV::selectNode(&tree, "02-五金"));
    // With mode 0 on TypeName the node's name is the prefix. E's TypeName is null, so only D
    // matches.
    tv.FilterGrid(&tree, &ds, 0, "TypeName");
    QCOMPARE(shown(), QStringLiteral("D"));
    // The "all" node shows every row again.
    tree.setCurrentItem(tree.topLevelItem(0));
    // Selecting the first node removes the filter, and rows without a type (F) return as well.
    tv.FilterGrid(&tree, &ds, 1, "GoodsType");
    QCOMPARE(shown(), QStringLiteral("A,B,C,D,E,F"));
  }

  // --- the type window ---------------------------------------------------------
  void windowOnEmptyGroup() {
    // Records the messages and captions the window shows instead of opening dialogs.
    TqyScriptedDialogs dlg;
    // This group has no rows, because init removed every type. The title is the group followed by
    // a fixed suffix.
    TfrmType w("壳体");
    QCOMPARE(w.windowTitle(), QStringLiteral("壳体类别管理"));
    w.FormShow();
    // Browse state.
    QVERIFY(w.btnNew->isEnabled() && w.btnEdit->isEnabled());
    QVERIFY(!w.btnDelete->isEnabled() && !w.btnSave->isEnabled());
    QVERIFY(w.edtCode->isReadOnly() && w.edtName->isReadOnly());
    QVERIFY(!w.lblTips->text().isEmpty());
    // The tips label starts with the first tip from the window's tip list.
    QCOMPARE(w.lblTips->text(), w.tips->tips().value(0));

    // Editing with no nodes shows a message and leaves the window in browse state.
    w.btnEditClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("没有任何节点可供编辑。"));
    QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
    QVERIFY(!w.isEditState());
    w.mniNewChildClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("没有任何可以作为父节点的节点，不能创建下级节点。"));
    QVERIFY(!w.isEditState());

    // New on an empty group proposes 01, as in the "empty group" proposal case, and unlocks both
    // fields.
    w.btnNewClick();
    QVERIFY(w.isEditState());
    QCOMPARE(w.edtCode->text(), QStringLiteral("01"));
    QVERIFY(!w.edtCode->isReadOnly() && !w.edtName->isReadOnly());
    QVERIFY(!w.btnNew->isEnabled() && !w.btnEdit->isEnabled() && w.btnSave->isEnabled());
    QVERIFY(!w.btnDelete->isEnabled()); // "新建" disables delete again
    // Delete is still refused in the edit state, because no stored node exists yet.
    w.btnDeleteClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("没有任何节点可供删除。"));

    w.edtName->setText("铝壳");
    // Saving stores the row, returns to browse state and selects the new node.
    w.btnSaveClick();
    QVERIFY(!w.isEditState());
    QCOMPARE(typeRows("壳体"), QStringList{"01-铝壳"});
    QCOMPARE(w.tvType->currentItem()->text(0), QStringLiteral("01-铝壳"));
    QCOMPARE(w.edtCode->text(), QStringLiteral("01"));
  }

  void windowSaveRules_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Each row is a save that is refused with its message.
    QTest::newRow("dash in name") << "03" << "铜-铝" << "类别名称不能包含“-”。";
    // 02 already exists in this group, so the new code clashes.
    QTest::newRow("code exists") << "02" << "新名" << "您期望新建的节点的编号或名称已经存在！";
    QTest::newRow("empty name") << "03" << "" << "类别编号和名称不能为空。";
    QTest::newRow("not the scheme") << "3" << "新名" << "类别编号必须由每级两位数字组成。";
    // A quote in the code fails the two-digits-per-level check like any other non-digit.
    QTest::newRow("quote in code") << "0'" << "新名" << "类别编号必须由每级两位数字组成。";
  }
  void windowSaveRules() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    addTypes("商品", {"01-电子", "02-五金"});
    TqyScriptedDialogs dlg;
    TfrmType w("商品");
    w.FormShow();
    // With 01 and 02 stored and 02 selected, New proposes 03 as the next top-level code. Each case
    // then overwrites it.
    QVERIFY(TqyTV::selectNode(w.tvType, "02-五金"));
    w.btnNewClick();
    QCOMPARE(w.edtCode->text(), QStringLiteral("03"));
    w.edtCode->setText(code);
    w.edtName->setText(name);
    w.btnSaveClick();
    QCOMPARE(dlg.lastText(), message);
    QCOMPARE(dlg.last().caption, QStringLiteral("提示"));
    // After a refusal the window stays in edit state, so the input can be corrected.
    QVERIFY(w.isEditState()); // the input stays for mending
    QCOMPARE(typeRows("商品"), (QStringList{"01-电子", "02-五金"}));
    // The same code in another group is no clash.
    if (code == "02") {
      QVERIFY(ExecSql("delete from DicType where TypeGroup='客户'"));
      // Codes are unique only within a group: 02 in the customer group is stored although 02
      // exists for goods.
      TfrmType c("客户");
      c.FormShow();
      c.btnNewClick();
      c.edtCode->setText("02");
      c.edtName->setText("新名");
      c.btnSaveClick();
      QCOMPARE(typeRows("客户"), QStringList{"02-新名"});
    }
  }

  void windowChildEditDelete() {
    addTypes("供应商", {"01-原料", "0101-钢材", "0102-塑料", "02-设备"});
    TqyScriptedDialogs dlg;
    TfrmType w("供应商");
    w.FormShow();
    // A child of 01: code proposed and locked.
    QVERIFY(TqyTV::selectNode(w.tvType, "01-原料"));
    // A new child of 01, whose children are 0101 and 0102, gets 0103. The code field is locked, so
    // the proposal cannot be changed.
    w.mniNewChildClick();
    QCOMPARE(w.edtCode->text(), QStringLiteral("0103"));
    QVERIFY(w.edtCode->isReadOnly());
    w.edtName->setText("橡胶");
    w.btnSaveClick();
    QCOMPARE(w.tvType->currentItem()->text(0), QStringLiteral("0103-橡胶"));
    QCOMPARE(w.tvType->currentItem()->parent()->text(0), QStringLiteral("01-原料"));

    // Renaming keeps the code and touches only the selected type, whatever
    // the code field is made to say.
    QVERIFY(TqyTV::selectNode(w.tvType, "0102-塑料"));
    // Edit locks the code and enables delete.
    w.btnEditClick();
    QVERIFY(w.isEditState());
    QVERIFY(w.edtCode->isReadOnly());
    QVERIFY(w.btnDelete->isEnabled());
    // The save must ignore this text: the row to update is the selected node, and its code stays
    // 0102.
    w.edtCode->setText("02");
    w.edtName->setText("工程塑料");
    w.btnSaveClick();
    QVERIFY(!w.isEditState());
    QCOMPARE(typeRows("供应商"), (QStringList{"01-原料", "0101-钢材", "0102-工程塑料", "0103-橡胶", "02-设备"}));
    QCOMPARE(w.tvType->currentItem()->text(0), QStringLiteral("0102-工程塑料"));

    // A parent cannot go; a leaf goes and its siblings keep their codes.
    QVERIFY(TqyTV::selectNode(w.tvType, "01-原料"));
    w.btnEditClick();
    // 01 has children, so it is refused and all five rows remain.
    w.btnDeleteClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("包含子类的节点不允许删除！"));
    QCOMPARE(typeRows("供应商").size(), 5);
    QVERIFY(TqyTV::selectNode(w.tvType, "0102-工程塑料"));
    // Deleting the leaf selects the node before it (0101), and the remaining codes are not
    // renumbered.
    w.btnDeleteClick();
    QCOMPARE(typeRows("供应商"), (QStringList{"01-原料", "0101-钢材", "0103-橡胶", "02-设备"}));
    QCOMPARE(w.tvType->currentItem()->text(0), QStringLiteral("0101-钢材")); // the node before it
    QCOMPARE(w.edtCode->text(), QStringLiteral("0101"));
    // The freed code is not reused while a higher sibling exists.
    w.btnSaveClick();
    // The siblings are 0101 and 0103, so the proposal is 0104: the freed 0102 is skipped because a
    // higher sibling exists.
    w.mniNewSiblingClick();
    QCOMPARE(w.edtCode->text(), QStringLiteral("0104"));
    w.show();
    w.tvType->expandAll();
    // Saves a picture of the shown window with every node expanded.
    gridfixture::shot(&w, QStringLiteral("type.png"));
  }

  // The entry points open the window modally for a group; Esc closes it.
  void showTypeWindow() {
    // The customer group has one type, so the window opens on code 01.
    addTypes("客户", {"01-重点客户"});
    QString caption, code;
    bool modal = false;
    // Runs once the modal loop of ShowTypeWindow is turning. It reads the window's state, then
    // presses Escape to close it.
    QTimer::singleShot(0, [&] {
      auto *w = qobject_cast<TfrmType *>(QApplication::activeModalWidget());
      if (!w)
        return;
      caption = w->windowTitle();
      modal = w->isModal();
      code = w->edtCode->text();
      QTest::keyClick(w, Qt::Key_Escape);
    });
    // If the window is not closed, this closes any modal widget after five seconds so the run
    // cannot block.
    QTimer guard; // never hang the run
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget())
        w->close();
    });
    guard.start(5000);
    // Returns only after the modal window has closed.
    ShowTypeWindow("客户");
    QCOMPARE(caption, QStringLiteral("客户类别管理"));
    QVERIFY(modal);
    QCOMPARE(code, QStringLiteral("01"));
    // Escape really closed the window; no modal widget is left.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void windowFullLevel() {
    // Stores 01 and all of its 99 children, 0101 to 0199, so the second level under 01 is full.
    QStringList rows{"01-甲"};
    for (int i = 1; i <= 99; ++i)
      rows << QStringLiteral("01%1-乙%1").arg(i, 2, 10, QLatin1Char('0'));
    addTypes("商品", rows);
    TqyScriptedDialogs dlg;
    TfrmType w("商品");
    w.FormShow();
    // A sibling of 0150 is refused because the level already holds 99 codes, and the window stays
    // in browse state.
    QVERIFY(TqyTV::selectNode(w.tvType, "0150-乙50"));
    w.btnNewClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("每级类别不能超过99个。"));
    QVERIFY(!w.isEditState());
    QVERIFY(TqyTV::selectNode(w.tvType, "01-甲"));
    // A child of 01 is refused for the same reason.
    w.mniNewChildClick();
    QCOMPARE(dlg.lastText(), QStringLiteral("每级类别不能超过99个。"));
    QVERIFY(!w.isEditState());
  }
};

QTEST_MAIN(TestType)
#include "tst_type.moc"
