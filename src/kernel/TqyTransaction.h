#pragma once
// A transaction held by an object: begun when asked, committed by commit(),
// rolled back by the destructor on any early return or exception.
//
// Transactions nest: an inner one (a data set's apply inside a window's save,
// one attempt of a renumbering save) is a savepoint of the outer one. Its
// rollback undoes only what was written since it began, so a step can fail
// and be tried again inside a larger save; its commit releases the savepoint
// and leaves the decision to the outer transaction. Only the commit of the
// outermost transaction stores anything.
//
// Objects that keep what they wrote in memory (a data set that merged its
// change log and took its new keys) register how to undo that: the undo runs
// when the transaction level it was registered in is rolled back, or when
// the outermost commit fails, so that nothing in memory claims to be stored
// when it is not. Per object and level only the first undo is kept (it
// restores the earliest state); at a savepoint's release an undo moves to the
// outer level unless the object already has one there.

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class TqyTransaction {
public:
  explicit TqyTransaction(const QSqlDatabase &db);
  TqyTransaction(); // on the shared connection
  ~TqyTransaction();
  TqyTransaction(const TqyTransaction &) = delete;
  TqyTransaction &operator=(const TqyTransaction &) = delete;

  bool begin(QString *error = nullptr);
  bool commit(QString *error = nullptr);
  void rollback();
  bool isActive() const { return m_active; }
  bool isNested() const { return m_level > 1; }
  // True while any transaction is open on the connection.
  static bool inTransaction(const QSqlDatabase &db);
  // Number of open levels on the connection (0: none).
  static int depth(const QSqlDatabase &db);

  // Registers how `owner` undoes in memory what it wrote at the current
  // level (see above). Does nothing outside a transaction. True when this
  // undo was kept (the owner had none at this level yet).
  static bool onRollback(const QSqlDatabase &db, QObject *owner, std::function<void()> undo);
  // Runs `done` once the outermost transaction has committed (at once
  // outside a transaction); dropped when its level is rolled back.
  static void onCommit(const QSqlDatabase &db, QObject *owner, std::function<void()> done);

private:
  QSqlDatabase m_db;
  bool m_active = false;
  int m_level = 0; // 1: outermost
};

// Runs `action` in one transaction on the shared connection and shows a
// database error as qyRunAction does: a TqyDbError thrown by the action, or
// a failed begin or commit, rolls everything back. True when committed.
bool qyRunTransaction(const std::function<void()> &action);
