#pragma once
// A transaction held by an object: begun when asked, committed by commit(),
// rolled back by the destructor on any early return or exception.
//
// Transactions nest: an inner one (a data set's apply inside a window's save)
// joins the outer one; if an inner one ends without commit, the outer commit
// fails and rolls everything back.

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
  bool isNested() const { return m_nested; }
  // True while any transaction is open on the connection.
  static bool inTransaction(const QSqlDatabase &db);

private:
  QSqlDatabase m_db;
  bool m_active = false;
  bool m_nested = false;
};

// Runs `action` in one transaction on the shared connection and shows a
// database error as qyRunAction does: a TqyDbError thrown by the action, or
// a failed begin or commit, rolls everything back. True when committed.
bool qyRunTransaction(const std::function<void()> &action);
