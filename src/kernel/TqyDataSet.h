#pragma once
// Cached data set: the rows of a statement held in memory, a current row,
// editing (append / edit / post / cancel / delete) and one `applyUpdates`
// that writes every pending change to its table in one transaction.
//
//   TqyDataSet ds;
//   ds.setTableName("TSend");                 // table that changes go to
//   ds.open("select * from TSend where SendMaker=?", {name});
//   ds.append(); ds.setValue("SendCode", code); ds.post();
//   if (!ds.applyUpdates(&error)) ...        // nothing written on error
//
// Fields are looked up by name without regard to case, and named as the
// schema spells them whatever the engine returns. Rows can be filtered and
// sorted locally; row numbers (recNo) count the visible rows.

#include "TqySchema.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class TqyDataSet : public QObject {
  Q_OBJECT
public:
  enum State { Inactive, Browse, Edit, Insert };
  enum RowStatus { Unchanged, Modified, Inserted };

  explicit TqyDataSet(QObject *parent = nullptr);
  // `name` is the data set name offered to report templates ("报价列表" …).
  explicit TqyDataSet(const QString &name, QObject *parent = nullptr);
  ~TqyDataSet() override;

  QString name() const { return m_name; }
  void setName(const QString &n) { m_name = n; }

  // The connection; the shared one unless set.
  void setDatabase(const QSqlDatabase &db);
  QSqlDatabase database() const;

  // --- opening -------------------------------------------------------------
  void setSql(const QString &sql, const QVariantList &params = {});
  QString sql() const { return m_sql; }
  bool open();
  bool open(const QString &sql, const QVariantList &params = {});
  // Opens, throwing TqyDbError on failure.
  void openOrThrow(const QString &sql, const QVariantList &params = {});
  // Reads the statement again, keeping the current row by key when it can.
  bool refresh();
  void close();
  bool isActive() const { return m_state != Inactive; }
  QString lastError() const { return m_error; }
  QString lastErrorCode() const { return m_errorCode; } // the engine's code (TqyDbError::code)
  // Makes an empty, active data set with the given fields (no statement).
  void createFields(const QStringList &fields, const QVector<TqyFieldType> &types = {});
  // Appends a whole row to the cache as stored (not a pending change).
  void appendStored(const QVariantList &values);
  // Appends a new row (a pending insert) with the given values; the current
  // row stays (a bulk load such as an import).
  void appendInserted(const QVariantList &values);
  // Runs a statement with the same fields and adds its rows to the cache as
  // stored (a document's lines of one more parent); the current row stays.
  bool appendRows(const QString &sql, const QVariantList &params = {});
  // Drops the cached rows that `pred` accepts without recording a change
  // (their parent was deleted and they go with it by a statement of their
  // own); pending changes of other rows stay.
  void forgetRows(const std::function<bool(const TqyDataSet &, int sourceRow)> &pred);

  // --- where changes go ----------------------------------------------------
  // The table that receives the changes; its key defaults to the schema's.
  void setTableName(const QString &table, const QStringList &keyFields = {});
  QString tableName() const { return m_table; }
  QStringList keyFields() const { return m_keys; }

  // --- fields --------------------------------------------------------------
  int fieldCount() const { return m_fields.size(); }
  QString fieldName(int i) const { return m_fields.value(i); }
  QStringList fieldNames() const { return m_fields; }
  int fieldIndex(const QString &name) const; // -1 when absent
  bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
  TqyFieldType fieldType(int i) const { return m_types.value(i, TqyFieldType::Unknown); }

  // --- rows and the current row --------------------------------------------
  int recordCount() const { return m_view.size(); }
  bool isEmpty() const { return m_view.isEmpty(); }
  int recNo() const { return m_cur; } // 0-based visible row, -1 when empty
  bool setRecNo(int row);
  bool first();
  bool last();
  bool next();  // false at the end
  bool prior(); // false at the start
  bool bof() const { return m_bof; }
  bool eof() const { return m_eof; }

  // Value of the current row (the edit buffer while editing).
  QVariant value(const QString &field) const;
  QVariant value(int col) const;
  // Value of any visible row (the edit buffer for the row being edited).
  QVariant value(int row, int col) const;
  QVariant value(int row, const QString &field) const;
  QString text(const QString &field) const { return value(field).toString(); }
  // Sets a field of the current row, entering the edit state if needed.
  // Text for a number field is read as qyShownNumber reads it ("1,234.5");
  // text that is no number is refused and the field keeps its value.
  // Returns false for an unknown field, an empty data set or refused text.
  bool setValue(const QString &field, const QVariant &v);
  bool setValue(int col, const QVariant &v);

  // --- editing -------------------------------------------------------------
  State state() const { return m_state; }
  bool isEditing() const { return m_state == Edit || m_state == Insert; }
  void append();         // new row at the end, becomes current, state Insert
  bool edit();           // state Edit on the current row
  bool post();           // keeps the edit buffer as a pending change
  void cancel();         // drops the edit buffer (and a new row)
  bool deleteRecord();   // pending delete of the current row
  RowStatus rowStatus(int row) const;

  // Pending changes: count, write them in one transaction, or drop them.
  int changeCount() const;
  // Writes every pending change (posting an open edit first) to the table in
  // one transaction. An update or delete that finds no row (another desk
  // changed or removed it) fails with a conflict. On failure nothing is
  // written and the changes stay pending.
  //
  // Inside a caller's transaction the data set shows the written state at
  // once (changes merged, new automatic keys in their rows), so that later
  // steps of the save see the new keys; should that transaction, or any
  // savepoint around the apply, be rolled back, the data set returns to
  // exactly what it was before the apply (changes pending, no new keys, an
  // open edit open again). New rows whose automatic key is null or negative
  // (a placeholder that lines of a document refer to until the save) get
  // their key from the database.
  bool applyUpdates(QString *error = nullptr);
  // The same, but a new row that the database refuses (a duplicate key, an
  // empty required field) is left out instead of failing the apply: it
  // leaves the cache and is listed in *refused with the engine's text, by
  // its index among the cached rows before the apply. Refused updates and
  // deletes still fail the apply. New rows that need no key back are
  // written several to a statement; a refused statement is split until the
  // refused rows are found.
  struct Refusal {
    int sourceRow;
    QString error;
    QString code;
  };
  bool applyUpdates(QString *error, QList<Refusal> *refused);
  // The same, throwing TqyDbError with the engine's code on failure.
  void applyOrThrow();
  // Inside a transaction: returns to the state of this moment should the
  // current transaction level be rolled back (a save that changes rows
  // before it applies them, such as linking lines to a new code).
  void holdForRollback();
  // Placeholder keys of the last apply and the keys stored for them.
  QHash<qlonglong, qlonglong> lastNewKeys() const { return m_newKeys; }
  void cancelUpdates();
  // Forget pending changes as if they had been written (after the caller
  // wrote them itself).
  void mergeChangeLog();
  static QString conflictText();

  // --- local filter, sort, search, sums ------------------------------------
  using RowFilter = std::function<bool(const TqyDataSet &, int sourceRow)>;
  void setFilter(RowFilter f);
  void clearFilter() { setFilter(nullptr); }
  // A filter kept under a name, so that several parties (a grid's value
  // filters, a window's type tree) filter the same rows without replacing
  // each other: a row is visible when the plain filter and every named one
  // accept it. A null `f` removes the named filter.
  void setNamedFilter(const QString &name, RowFilter f);
  bool isFiltered() const { return bool(m_filter) || !m_namedFilters.isEmpty(); }
  struct SortKey {
    QString field;
    bool descending = false;
    bool nullsLast = false; // empty values after the others (positions not set yet)
  };
  void setSort(const QList<SortKey> &keys);
  QList<SortKey> sortKeys() const { return m_sort; }
  // Moves to the first visible row whose field equals value (text compared
  // without case when caseInsensitive). Returns false and stays when none.
  bool locate(const QString &field, const QVariant &value, bool caseInsensitive = false);
  double sum(const QString &field) const; // over visible rows
  int sourceRowCount() const { return int(m_rows.size()); }
  int sourceRow(int viewRow) const { return m_view.value(viewRow, -1); }
  // Rows of the cache, visible or not (the edit buffer for the row being edited).
  QVariant sourceValue(int sourceRow, int col) const;
  bool sourceDeleted(int sourceRow) const; // a pending delete
  RowStatus sourceStatus(int sourceRow) const;
  // Sets a field of any cached row as a pending change without moving the
  // current row (renumbering lines, linking them to a new parent key).
  bool setSourceValue(int sourceRow, int col, const QVariant &v);
  // The value a row has in the database (before its pending change).
  QVariant storedValue(int sourceRow, int col) const;
  // Sets a value that the database already holds (a statement of the
  // caller's wrote it): no pending change is recorded.
  void setStoredValue(int sourceRow, int col, const QVariant &v);
  // The row that is current, as an index of the cache (-1 when none).
  int currentSourceRow() const { return m_cur >= 0 && m_cur < m_view.size() ? m_view[m_cur] : -1; }
  // Sorts and filters the rows again (after values were set with setSourceValue).
  void resort() { rebuildView(true); }

  // Copy of the current row's values by field name.
  QVariantMap currentRecord() const;

Q_SIGNALS:
  void afterOpen();
  void afterClose();
  void afterScroll();            // the current row changed (or was reloaded)
  void stateChanged();
  void fieldChanged(int col);    // a value of the current row changed
  void rowsReset();              // rows, filter or sort changed as a whole
  void rowInserted(int viewRow);
  void rowRemoved(int viewRow);
  void rowChanged(int viewRow);
  void afterPost();

private:
  struct Row {
    QVector<QVariant> values;
    QVector<QVariant> original; // values as stored, kept from the first change
    RowStatus status = Unchanged;
  };
  // Everything an apply may change, to return to when its transaction is
  // rolled back.
  struct Snapshot {
    std::vector<Row> rows;
    QVector<int> view;
    int cur;
    bool bof, eof;
    State state;
    QVector<QVariant> buffer;
  };
  void restore(const Snapshot &s);
  void init();
  void rebuildView(bool keepCurrent);
  void setCurrent(int row, bool force = false);
  bool loadRows(const QString &sql, const QVariantList &params);
  QVariant keyValue(const QVector<QVariant> &vals, int col) const;
  bool writeChanges(QSqlDatabase &db, QHash<QString, QSqlQuery> *prepared, QString *error, QString *errorCode,
                    QList<QPair<int, QVariant>> *newKeys, QList<Refusal> *refused);
  int compareRows(int a, int b) const;

  QString m_name;
  QString m_connection; // empty = shared
  QString m_sql;
  QVariantList m_params;
  QString m_table;
  QStringList m_keys;
  QString m_error;
  QString m_errorCode;
  QHash<qlonglong, qlonglong> m_newKeys;
  QStringList m_fields;
  QVector<TqyFieldType> m_types;
  QHash<QString, int> m_fieldIndex; // lower-case
  std::vector<Row> m_rows;
  QVector<int> m_view;             // visible rows in order -> m_rows index
  int m_cur = -1;
  bool m_bof = true, m_eof = true;
  State m_state = Inactive;
  QVector<QVariant> m_buffer; // edit buffer
  RowFilter m_filter;
  QMap<QString, RowFilter> m_namedFilters;
  std::unique_ptr<QSqlQuery> m_more; // the statement of appendRows, prepared once
  QString m_moreSql, m_moreConnection;
  QList<SortKey> m_sort;
};
