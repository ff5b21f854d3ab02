/*
 * Keeps, per thread and per connection name, a stack of open transaction levels together with the
 * undo and done hooks registered at each level. The first begin() on a connection starts a real
 * transaction through the connection's dialect, and each later begin() pushes a level and sets a
 * savepoint named after its depth. commit() must end the innermost level. A nested commit releases
 * its savepoint and hands its hooks to the level below, while the outermost commit runs the done
 * hooks. Any rollback discards the levels above its own and runs their undo hooks, latest first.
 */
#include "TqyTransaction.h"

#include "TfrmDM.h"
#include "TqyDialect.h"
#include "TqyQuery.h"

#include <QHash>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace {
// The owner is watched through a QPointer, so a hook whose owner was destroyed is skipped instead
// of called.
struct Hook {
  QPointer<QObject> owner;
  std::function<void()> fn;
};
struct Level {
  std::vector<Hook> undo;
  std::vector<Hook> done;
  // Used so that only the first undo of each owner is kept per level.
  bool hasUndo(const QObject *o) const {
    for (const Hook &h : undo)
      if (h.owner == o)
        return true;
    return false;
  }
};
struct TxState {
  std::vector<Level> levels; // [0] outermost
};
// A connection belongs to the thread that opened it, so each thread keeps
// the transaction state of its own connections.
QHash<QString, TxState> &states() {
  static thread_local QHash<QString, TxState> s;
  return s;
}

// Level 2 gives "qytx_2". The name depends only on depth, so a later savepoint at the same depth
// reuses it once the first has been released.
QString savepointName(int level) { return QStringLiteral("qytx_%1").arg(level); }

bool exec(QSqlDatabase &db, const QString &sql, QString *error) {
  QSqlQuery q(db);
  if (q.exec(sql))
    return true;
  if (error)
    *error = q.lastError().text();
  return false;
}

// Runs the undos of a level, the latest first.
void runUndo(Level &lv) {
  std::vector<Hook> undo;
  // Swapping empties the level before any undo runs, so the loop walks a list that no undo can
  // change.
  undo.swap(lv.undo);
  for (auto it = undo.rbegin(); it != undo.rend(); ++it)
    if (it->owner)
      it->fn();
}
} // namespace

TqyTransaction::TqyTransaction(const QSqlDatabase &db) : m_db(db) {}
TqyTransaction::TqyTransaction() : m_db(TfrmDM::connection()) {}

TqyTransaction::~TqyTransaction() {
  // A transaction still active at destruction, left by an early return or an exception, is rolled
  // back.
  if (m_active)
    rollback();
}

bool TqyTransaction::inTransaction(const QSqlDatabase &db) { return depth(db) > 0; }

int TqyTransaction::depth(const QSqlDatabase &db) {
  auto it = states().constFind(db.connectionName());
  return it == states().constEnd() ? 0 : int(it->levels.size());
}

bool TqyTransaction::onRollback(const QSqlDatabase &db, QObject *owner, std::function<void()> undo) {
  auto it = states().find(db.connectionName());
  // With no open level there is nothing to undo later, so the hook is not kept.
  if (it == states().end() || it->levels.empty())
    return false;
  Level &lv = it->levels.back();
  if (lv.hasUndo(owner))
    return false;
  lv.undo.push_back({owner, std::move(undo)});
  return true;
}

void TqyTransaction::onCommit(const QSqlDatabase &db, QObject *owner, std::function<void()> done) {
  auto it = states().find(db.connectionName());
  if (it == states().end() || it->levels.empty()) {
    // Outside a transaction the callback runs at once, without looking at its owner.
    done();
    return;
  }
  it->levels.back().done.push_back({owner, std::move(done)});
}

bool TqyTransaction::begin(QString *error) {
  if (m_active)
    return true;
  // operator[] creates the state entry; a failed outer begin removes it again so that depth()
  // stays 0.
  TxState &st = states()[m_db.connectionName()];
  if (!st.levels.empty()) {
    // With one level open, this becomes level 2 and sets savepoint qytx_2.
    const int level = int(st.levels.size()) + 1;
    if (!exec(m_db, QStringLiteral("savepoint ") + savepointName(level), error))
      return false;
    st.levels.emplace_back();
    m_level = level;
    m_active = true;
    return true;
  }
  if (!TqyDialect::forDatabase(m_db).begin(m_db, error)) {
    states().remove(m_db.connectionName());
    return false;
  }
  st.levels.emplace_back();
  m_level = 1;
  m_active = true;
  return true;
}

bool TqyTransaction::commit(QString *error) {
  if (!m_active)
    return false;
  TxState &st = states()[m_db.connectionName()];
  // Only the innermost open level may commit. Here the commit fails and rolls this level back,
  // which also ends the nested levels.
  if (int(st.levels.size()) != m_level) {
    // An inner transaction is still open: finishing this one now would
    // leave that one without its savepoint.
    if (error)
      *error = QStringLiteral("内部事务尚未结束，无法提交。");
    rollback();
    return false;
  }
  // Cleared first because the release below runs as a plain step. The failure path sets it again
  // so that rollback(), which ignores inactive transactions, still runs.
  m_active = false;
  if (m_level > 1) {
    QString e;
    if (!exec(m_db, QStringLiteral("release savepoint ") + savepointName(m_level), &e)) {
      m_active = true;
      rollback();
      if (error)
        *error = e;
      return false;
    }
    Level inner = std::move(st.levels.back());
    st.levels.pop_back();
    Level &outer = st.levels.back();
    // Undos whose owner is gone are dropped. An owner that already has an undo on the outer level
    // keeps that earlier one.
    for (Hook &h : inner.undo)
      if (h.owner && !outer.hasUndo(h.owner))
        outer.undo.push_back(std::move(h));
    for (Hook &h : inner.done)
      outer.done.push_back(std::move(h));
    return true;
  }
  Level lv = std::move(st.levels.back());
  // The state is removed before the database commit, so depth() reads 0 while the done hooks run,
  // and onCommit called from a done hook runs at once.
  states().remove(m_db.connectionName());
  const TqyDialect &d = TqyDialect::forDatabase(m_db);
  // A failed commit is rolled back and the undos run so that memory matches the database again.
  // The done hooks are dropped.
  if (!d.commit(m_db, error)) {
    d.rollback(m_db);
    runUndo(lv);
    return false;
  }
  for (Hook &h : lv.done)
    if (h.owner)
      h.fn();
  return true;
}

void TqyTransaction::rollback() {
  if (!m_active)
    return;
  m_active = false;
  auto found = states().find(m_db.connectionName());
  // An outer rollback has already popped this level.
  if (found == states().end() || int(found->levels.size()) < m_level)
    return; // already ended with an outer level
  TxState &st = *found;
  // Levels opened inside this one and left open end with it.
  while (int(st.levels.size()) > m_level) {
    runUndo(st.levels.back());
    st.levels.pop_back();
  }
  Level lv = std::move(st.levels.back());
  st.levels.pop_back();
  if (m_level > 1) {
    const QString sp = savepointName(m_level);
    // Rolling back to the savepoint keeps the outer transaction open, and releasing it frees the
    // name for the next level at this depth. Errors from both statements are ignored.
    exec(m_db, QStringLiteral("rollback to savepoint ") + sp, nullptr);
    exec(m_db, QStringLiteral("release savepoint ") + sp, nullptr);
  } else {
    states().remove(m_db.connectionName());
    TqyDialect::forDatabase(m_db).rollback(m_db);
  }
  runUndo(lv);
}

bool qyRunTransaction(const std::function<void()> &action) {
  return qyRunAction([&] {
    // If the action throws, tx is still active and its destructor rolls back as the exception
    // leaves this lambda.
    TqyTransaction tx;
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    action();
    if (!tx.commit(&err))
      throw TqyDbError(err);
  });
}
