#pragma once
// A document made of a header and lines: the master data set (one row per
// document, the window's list) and declared details, each a data set of its
// own. A detail's rows refer to a row of their parent (the master or another
// detail) through a link field: the document code (TStockLists.SlCode), or
// the parent row's automatic key (a quotation component's ItemID is its
// project item's QuosItemID).
//
//   TqyDocumentDef d;
//   d.table = "TStockList"; d.codeField = "SlCode";
//   TqyDetailDef lines;
//   lines.name = "物料申购明细表"; lines.table = "TStockLists";
//   lines.linkField = "SlCode"; lines.parentField = "SlCode"; lines.orderBy = "SlsID";
//   d.details << lines;
//   auto *doc = new TqyDocument(d, cdsList, this);
//
// The model
// - reads the lines of the master's current row when that row changes, and
//   the lines of a deeper detail for its parent's current row, once per
//   parent (rows of other parents stay cached with their pending changes and
//   are hidden by a filter);
// - gives a new parent row a negative placeholder key, so that lines can
//   refer to it before it is stored;
// - saves the whole tree in one transaction (or a savepoint of the caller's):
//   lines of deleted parents first, then the header with its final code,
//   then each detail after its parent, with the final code and each new
//   parent key passed down and the order field renumbered 1..n per parent;
//   a rollback returns every data set and the model to their state before
//   the save (see TqyTransaction);
// - copies and deletes whole stored documents, each in one transaction.
//
// Routines that write throw TqyDbError; the window's action shows it.

#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantMap>

struct TqyDetailDef {
  QString name;        // data set name offered to report templates ("物料申购明细表")
  QString table;       // table written ("TStockLists")
  QString parent;      // name of the parent detail; empty: the header
  QString linkField;   // column of this detail that refers to the parent ("SlCode", "ItemID")
  QString parentField; // column of the parent it refers to (code or automatic key)
  QString codeField;   // column that also carries the document code when the link is a key ("QuosACode")
  // The rows read: `select` (default "select * from <table>", may join
  // display columns that are never written) followed by
  // " where <linkField>=?", `where` and " order by <orderBy>".
  QString select;
  QString where;      // fixed condition of this detail's rows ("ItemID=0"), without "and"
  QVariantMap fixed;  // values every new row takes ({"ItemID", 0})
  QString orderField; // renumbered 1..n among the rows of one parent; empty: none
  QString orderBy;    // e.g. "QuosShowID, QuosItemID"; default orderField, else the key
  bool cascade = true;    // deleted with its parent row
  QStringList copyResets; // fields a copy leaves empty
};

struct TqyDocumentDef {
  QString table;     // the header's table ("TStockList")
  QString codeField; // the document code ("SlCode")
  QStringList copyResets;
  QList<TqyDetailDef> details; // parents before their children
};

// What copyDocument writes besides the copied values.
struct TqyCopyOptions {
  QVariantMap masterValues; // header fields set in the copy (kind, date, maker …)
  QStringList details;      // the details copied (with those below them); empty: all
};

class TqyDocument : public QObject {
  Q_OBJECT
public:
  TqyDocument(const TqyDocumentDef &def, TqyDataSet *master, QObject *parent = nullptr);
  ~TqyDocument() override;

  const TqyDocumentDef &def() const { return m_def; }
  TqyDataSet *master() const { return m_master; }
  int detailCount() const { return int(m_details.size()); }
  TqyDataSet *detail(int i) const;
  TqyDataSet *detail(const QString &name) const;
  const TqyDetailDef *detailDef(const QString &name) const;
  QStringList detailNames() const;

  // --- reading ---------------------------------------------------------------
  // Reads the lines of the master's current row again (pending line changes
  // are dropped). False with *error when a statement fails.
  bool reload(QString *error = nullptr);
  // Fills `into` with the rows of detail `name` under the parent value
  // `parentValue`, as stored (report templates print any document).
  bool loadLines(const QString &name, const QVariant &parentValue, TqyDataSet *into, QString *error) const;
  TqyDataSetRegistry::DetailLoader loader(const QString &name) const;
  // Publishes every detail for report templates of `owner`'s window.
  void publish(QObject *owner) const;

  // --- lines -----------------------------------------------------------------
  // True when a line can be added: the parent has a current row and, for a
  // line of the header, the document has a code or key to link to.
  bool canAppendLine(const QString &name) const;
  // Appends a line under the parent's current row: link, document code,
  // fixed values, next position, and a placeholder key when lines below it
  // refer to its key. The new row is current and in the insert state.
  bool appendLine(const QString &name);
  // Deletes the current line (taking effect at save) with the lines below it.
  bool deleteLine(const QString &name);
  // Moves the current line `delta` places among its siblings and numbers
  // them 1..n. False at either end or without an order field.
  bool moveLine(const QString &name, int delta);
  // Numbers the siblings of the current line 1..n in their shown order.
  void renumber(const QString &name);

  // --- saving ----------------------------------------------------------------
  bool hasChanges() const; // header or lines
  bool hasLineChanges() const;
  // Writes the header (with `code` as its code when given) and every detail,
  // in one transaction or a savepoint of the caller's. Throws TqyDbError.
  void save(const QString &code = QString());
  // Writes only detail `name` and the details below it (a pane with its own
  // edit state). Throws TqyDbError.
  void saveDetail(const QString &name);
  // Drops every pending change of the lines and reads them again.
  void cancelLines();
  // Drops the pending changes of detail `name` (and below) and reads them again.
  void cancelDetail(const QString &name);

  // A detail edited on its own (the window locks the rest meanwhile).
  void setDetailEditing(const QString &name, bool on);
  bool isDetailEditing(const QString &name) const { return m_editing.contains(name); }

  // --- whole documents ---------------------------------------------------------
  // Copies the stored document `sourceCode` into a new one with code
  // `newCode` (new keys, lines re-linked to the new keys, never by
  // position), in one transaction. Returns the new header's automatic key
  // (or the new code when the header has none). Throws TqyDbError.
  QVariant copyDocument(const QVariant &sourceCode, const QString &newCode, const TqyCopyOptions &options = {});
  // Deletes the master's current document with all its lines in one
  // transaction. Throws TqyDbError; nothing is deleted then.
  void deleteCurrent();
  // Deletes the stored document `code` with its lines (no data set involved).
  void deleteDocument(const QVariant &code);

Q_SIGNALS:
  void linesLoaded();                           // the lines of another document were read
  void detailEditingChanged(const QString &name);

private:
  struct Detail {
    TqyDetailDef def;
    TqyDataSet *ds = nullptr;
    int parent = -1;          // index of the parent detail; -1: the header
    QList<int> children;
    QSet<QString> loaded;     // parent values whose rows are cached (deeper details)
    QList<QVariant> cascades; // stored parent values whose rows are deleted at save
    bool keyParent = false;   // children refer to this detail's automatic key
    QString autoKey;          // this table's automatic key
  };
  struct State; // what a rollback restores

  int indexOf(const QString &name) const;
  Detail &at(const QString &name);
  const Detail &at(const QString &name) const;
  TqyDataSet *parentSet(const Detail &d) const;
  QVariant parentValue(const Detail &d) const; // the parent's current row's link value
  QString selectFor(const Detail &d) const;
  QString readSql(const Detail &d) const;
  static QString keyOf(const QVariant &v);
  void masterScrolled();
  void parentScrolled(int detail);
  void showRowsOf(int detail, const QVariant &parentValue);
  bool ensureLoaded(int detail, const QVariant &parentValue, QString *error);
  void forgetBelow(int detail, const QVariant &parentValue);
  QVariant nextPlaceholder() { return QVariant(int(--m_placeholder)); }
  void renumberAll(int detail);
  void writeDetail(int detail, const QVariant &docCode, const QHash<QString, QVariant> &parentMap);
  void deleteRowsBelow(int detail, const QString &where, const QVariantList &params);
  void registerUndo();
  QString docIdentity() const;

  TqyDocumentDef m_def;
  TqyDataSet *m_master;
  std::vector<Detail> m_details;
  QSet<QString> m_editing;
  QString m_identity; // the document whose lines are shown
  qlonglong m_placeholder = 0;
  bool m_loading = false;
};
