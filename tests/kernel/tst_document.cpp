#include "TfrmDM.h"
#include "TqyQuoteDoc.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTestDb.h"
#include "TqyTransaction.h"

#include <QtTest>

// The document model over a header with two levels of lines: documents in
// TQuo, project items (ItemID 0) linked by the document code, components
// linked by their item's automatic key, on the engine of this run.
class TestDocument : public QObject {
  Q_OBJECT
  std::unique_ptr<TqyTestDb> db;

  using Doc = TqyQuoteDoc;

  // Items of a stored document with their components, as the database has them:
  // "1:A[a1,a2]" per item in position order.
  static QStringList stored(const QString &code) {
    QStringList r;
    TqyDataSet items, parts;
    items.openOrThrow("select QuosItemID, QuosShowID, QuosGoodsName from TQuos where QuosACode=? and ItemID=0 "
                      "order by QuosShowID",
                      {code});
    for (int i = 0; i < items.recordCount(); ++i) {
      QStringList names;
      parts.openOrThrow("select QuosGoodsName, QuosACode from TQuos where ItemID=? order by QuosShowID",
                        {items.value(i, "QuosItemID")});
      for (int k = 0; k < parts.recordCount(); ++k) {
        const QString c = parts.value(k, "QuosACode").toString();
        names << parts.value(k, "QuosGoodsName").toString() + (c == code ? QString() : "(!" + c + ")");
      }
      r << QStringLiteral("%1:%2[%3]")
               .arg(items.value(i, "QuosShowID").toInt())
               .arg(items.value(i, "QuosGoodsName").toString(), names.join(','));
    }
    return r;
  }
  static int rows(const QString &table) { return qyScalar("select count(*) from " + table).toInt(); }

  // A document with items A (components a1, a2) and B (b1), saved.
  void makeStored(Doc &d, const QString &code) {
    d.newDoc(code);
    QVERIFY(d.item("A", 10));
    QVERIFY(d.part("a1"));
    QVERIFY(d.part("a2"));
    QVERIFY(d.item("B", 20));
    QVERIFY(d.part("b1"));
    d.doc.save();
  }

private Q_SLOTS:
  void init() {
    db = std::make_unique<TqyTestDb>();
    QVERIFY2(db->ok(), qPrintable(db->error()));
  }
  void cleanup() { db.reset(); }

  // A new document with items and components added before anything is
  // stored: one save writes the tree, components linked to their items'
  // new keys and carrying the document code, positions 1..n per parent.
  void newDocumentTreeSavedInOneGo() {
    Doc d;
    makeStored(d, "BJ-1");
    QCOMPARE(stored("BJ-1"), (QStringList{"1:A[a1,a2]", "2:B[b1]"}));
    QCOMPARE(d.list.changeCount(), 0);
    QCOMPARE(d.items()->changeCount(), 0);
    QCOMPARE(d.parts()->changeCount(), 0);
    QVERIFY(d.items()->value("QuosItemID").toInt() > 0); // stored keys in the rows
    // The component pane follows the current item.
    QVERIFY(d.items()->locate("QuosGoodsName", "A"));
    QCOMPARE(Doc::shown(d.parts()), (QStringList{"1:a1", "2:a2"}));
    QVERIFY(d.items()->locate("QuosGoodsName", "B"));
    QCOMPARE(Doc::shown(d.parts()), (QStringList{"1:b1"}));
    // Opened again from the database: the same tree.
    Doc again;
    QVERIFY(again.list.locate("QuoACode", "BJ-1"));
    QCOMPARE(Doc::shown(again.items()), (QStringList{"1:A", "2:B"}));
    QCOMPARE(Doc::shown(again.parts()), (QStringList{"1:a1", "2:a2"}));
  }

  // The final code is taken at save: lines written under the provisional
  // code carry the final one, also when another desk stored the provisional
  // one meanwhile (the unique index refuses it and the save numbers again).
  void finalCodePassedDownOnRenumbering() {
    TqyQuery q;
    q.execOrThrow("insert into TQuo (QuoACode, QuoFlag) values ('BJ-0001', '报价单')"); // taken by another desk
    Doc d;
    d.newDoc("BJ-0001");
    QVERIFY(d.item("A", 1));
    QVERIFY(d.part("a1"));
    TqyRecNo rec;
    const QString code = rec.saveWithNewCode(
        [](int attempt) { return attempt == 0 ? QStringLiteral("BJ-0001") : QStringLiteral("BJ-0002"); },
        [&](const QString &c) { d.doc.save(c); });
    QCOMPARE(code, QStringLiteral("BJ-0002"));
    QCOMPARE(rec.retries(), 1);
    QCOMPARE(stored("BJ-0002"), (QStringList{"1:A[a1]"}));
    QCOMPARE(stored("BJ-0001"), QStringList());
    QCOMPARE(d.list.text("QuoACode"), QStringLiteral("BJ-0002"));
    QCOMPARE(d.items()->text("QuosACode"), QStringLiteral("BJ-0002"));
  }

  // A save that fails at its last step writes nothing, and every data set
  // and the model are as before it (pending rows, placeholder keys, the
  // component pane still showing the item's components); saving again after
  // the cause is gone stores the document exactly once.
  void failedSaveLeavesEverythingAsBefore() {
    Doc d;
    d.newDoc("BJ-9");
    QVERIFY(d.item("A", 1));
    QVERIFY(d.part("a1"));
    QVERIFY(d.part("a2"));
    const int placeholder = d.items()->value("QuosItemID").toInt();
    QVERIFY(placeholder < 0);
    TqyQuery().execOrThrow("create table TBlock (x integer)");
    {
      TqyTransaction outer;
      QVERIFY(outer.begin());
      d.doc.save();
      QVERIFY(d.items()->value("QuosItemID").toInt() > 0);
      // A later step of the same save fails (a statement the database refuses).
      QVERIFY_THROWS_EXCEPTION(TqyDbError, TqyQuery().execOrThrow("insert into TBlock (nothing) values (1)"));
      outer.rollback();
    }
    QCOMPARE(rows("TQuo"), 0);
    QCOMPARE(rows("TQuos"), 0);
    QCOMPARE(d.list.changeCount(), 1);
    QCOMPARE(d.items()->changeCount(), 1);
    QCOMPARE(d.parts()->changeCount(), 2);
    QCOMPARE(d.items()->value("QuosItemID").toInt(), placeholder);
    QCOMPARE(Doc::shown(d.parts()), (QStringList{"1:a1", "2:a2"}));
    QVERIFY(d.doc.hasChanges());
    d.doc.save();
    QCOMPARE(stored("BJ-9"), (QStringList{"1:A[a1,a2]"}));
    QCOMPARE(rows("TQuos"), 3);
    QVERIFY(!d.doc.hasChanges());
  }

  // Moves renumber the siblings 1..n; gaps left by deleted lines and
  // positions that were never set do not collide.
  void movesRenumberWithGaps() {
    TqyQuery q;
    q.execOrThrow("insert into TQuo (QuoACode) values ('BJ-M')");
    for (const auto &[pos, name] : {std::pair{2, "A"}, {5, "B"}, {9, "C"}, {0, "D"}})
      q.execOrThrow("insert into TQuos (QuosACode, ItemID, QuosShowID, QuosGoodsName) values ('BJ-M', 0, ?, ?)",
                    {pos == 0 ? QVariant() : QVariant(pos), QString::fromUtf8(name)});
    Doc d;
    QVERIFY(d.list.locate("QuoACode", "BJ-M"));
    QCOMPARE(d.items()->recordCount(), 4);
    QVERIFY(d.items()->locate("QuosGoodsName", "C"));
    QVERIFY(d.doc.moveLine("项目", -1));
    QCOMPARE(Doc::shown(d.items()), (QStringList{"1:A", "2:C", "3:B", "4:D"}));
    QCOMPARE(d.items()->text("QuosGoodsName"), QStringLiteral("C")); // the moved line stays current
    QVERIFY(d.items()->locate("QuosGoodsName", "A"));
    QVERIFY(!d.doc.moveLine("项目", -1)); // already first
    QVERIFY(d.doc.deleteLine("项目"));
    d.doc.save();
    QCOMPARE(stored("BJ-M"), (QStringList{"1:C[]", "2:B[]", "3:D[]"}));
  }

  // Deleting an item deletes its components, also those never loaded; deleting
  // the document deletes every line; both in one transaction.
  void cascades() {
    Doc d;
    makeStored(d, "BJ-C");
    makeStored(d, "BJ-KEEP");
    Doc w;
    QVERIFY(w.list.locate("QuoACode", "BJ-C"));
    // B's components were never shown in this window.
    QVERIFY(w.items()->locate("QuosGoodsName", "B"));
    QVERIFY(w.items()->locate("QuosGoodsName", "A"));
    QVERIFY(w.items()->locate("QuosGoodsName", "B"));
    QVERIFY(w.doc.deleteLine("项目"));
    w.doc.save();
    QCOMPARE(stored("BJ-C"), (QStringList{"1:A[a1,a2]"}));
    QCOMPARE(rows("TQuos"), 3 + 5);
    w.doc.deleteCurrent();
    QCOMPARE(stored("BJ-C"), QStringList());
    QCOMPARE(rows("TQuos"), 5);
    QCOMPARE(stored("BJ-KEEP"), (QStringList{"1:A[a1,a2]", "2:B[b1]"}));
    d.doc.deleteDocument("BJ-KEEP");
    QCOMPARE(rows("TQuos"), 0);
    QCOMPARE(rows("TQuo"), 0);
  }

  // A copy gets new keys and its components hang under the copied items
  // (by the new keys, not by position); the source stays as it was; the
  // resets are applied; a copy of a document deleted meanwhile writes
  // nothing; a failure midway leaves no partial copy.
  void copyRelinksByNewKeys() {
    Doc d;
    makeStored(d, "BJ-S");
    TqyQuery().execOrThrow("update TQuos set QuosMemo='note'");
    TqyCopyOptions o;
    o.masterValues = {{"QuoFlag", QStringLiteral("合同")}};
    const QVariant key = d.doc.copyDocument("BJ-S", "HT-1", o);
    QVERIFY(key.toInt() > 0);
    QCOMPARE(stored("HT-1"), (QStringList{"1:A[a1,a2]", "2:B[b1]"}));
    QCOMPARE(stored("BJ-S"), (QStringList{"1:A[a1,a2]", "2:B[b1]"}));
    QCOMPARE(qyScalar("select QuoFlag from TQuo where QuoACode='HT-1'").toString(), QStringLiteral("合同"));
    QVERIFY(qyScalar("select QuoSCode from TQuo where QuoACode='HT-1'").isNull());
    QCOMPARE(qyScalar("select count(*) from TQuos where QuosACode='HT-1' and QuosMemo is null").toInt(), 3);
    QCOMPARE(qyScalar("select count(*) from TQuos where QuosACode='HT-1' and ItemID in "
                      "(select QuosItemID from TQuos where QuosACode='BJ-S')")
                 .toInt(),
             0);
    // Items only.
    o.details = {QStringLiteral("项目")};
    d.doc.copyDocument("BJ-S", "HT-2", o);
    QCOMPARE(stored("HT-2"), (QStringList{"1:A[]", "2:B[]"}));
    // Nothing of a failed copy stays: here the header and the items are
    // written and the first component is refused.
    const int before = rows("TQuos");
    if (db->isPostgres()) {
      TqyQuery().execOrThrow("create function refuse_parts() returns trigger language plpgsql as $$ begin "
                             "if new.QuosACode = 'HT-4' and new.ItemID > 0 then raise exception 'refused'; end if; "
                             "return new; end $$");
      TqyQuery().execOrThrow("create trigger trg_refuse before insert on TQuos for each row "
                             "execute function refuse_parts()");
    } else {
      TqyQuery().execOrThrow("create trigger trg_refuse before insert on TQuos "
                             "when new.QuosACode = 'HT-4' and new.ItemID > 0 begin select raise(abort, 'refused'); end");
    }
    QVERIFY_THROWS_EXCEPTION(TqyDbError, d.doc.copyDocument("BJ-S", "HT-4", {}));
    QCOMPARE(rows("TQuos"), before);
    QCOMPARE(qyScalar("select count(*) from TQuo where QuoACode='HT-4'").toInt(), 0);
    QVERIFY(!TqyTransaction::inTransaction(TfrmDM::connection()));
    try {
      d.doc.copyDocument("BJ-GONE", "HT-3", {});
      QFAIL("copied a document that does not exist");
    } catch (const TqyDbError &e) {
      QVERIFY2(e.text().contains("BJ-GONE"), qPrintable(e.text()));
    }
    QCOMPARE(rows("TQuo"), 3);
  }

  // Cancel drops every pending line change and shows the stored lines.
  void cancelLinesShowsStoredLines() {
    Doc d;
    makeStored(d, "BJ-X");
    QVERIFY(d.items()->locate("QuosGoodsName", "A"));
    QVERIFY(d.part("a3"));
    QVERIFY(d.doc.deleteLine("项目"));
    QVERIFY(d.doc.hasLineChanges());
    d.doc.cancelLines();
    QVERIFY(!d.doc.hasLineChanges());
    QCOMPARE(Doc::shown(d.items()), (QStringList{"1:A", "2:B"}));
    QVERIFY(d.items()->locate("QuosGoodsName", "A"));
    QCOMPARE(Doc::shown(d.parts()), (QStringList{"1:a1", "2:a2"}));
  }

  // Report templates read the lines of any document through the loader.
  void loaderReadsAnyParent() {
    Doc d;
    makeStored(d, "BJ-L");
    TqyDataSet into;
    QString err;
    QVERIFY2(d.doc.loader("项目")("BJ-L", &into, &err), qPrintable(err));
    QCOMPARE(into.recordCount(), 2);
    const QVariant itemA = into.value(0, "QuosItemID");
    QVERIFY(d.doc.loadLines("构件", itemA, &into, &err));
    QCOMPARE(into.recordCount(), 2);
  }
};

QTEST_MAIN(TestDocument)
#include "tst_document.moc"
