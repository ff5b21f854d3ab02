#include "TqyTransaction.h"

#include "TfrmDM.h"
#include "TqyDialect.h"
#include "TqyQuery.h"

#include <QHash>

namespace {
struct TxState {
  int depth = 0;
  bool failed = false;
};
// A connection belongs to the thread that opened it, so each thread keeps
// the transaction state of its own connections.
QHash<QString, TxState> &states() {
  static thread_local QHash<QString, TxState> s;
  return s;
}
} // namespace

TqyTransaction::TqyTransaction(const QSqlDatabase &db) : m_db(db) {}
TqyTransaction::TqyTransaction() : m_db(TfrmDM::connection()) {}

TqyTransaction::~TqyTransaction() {
  if (m_active)
    rollback();
}

bool TqyTransaction::inTransaction(const QSqlDatabase &db) {
  return states().value(db.connectionName()).depth > 0;
}

bool TqyTransaction::begin(QString *error) {
  if (m_active)
    return true;
  TxState &st = states()[m_db.connectionName()];
  if (st.depth > 0) {
    ++st.depth;
    m_active = m_nested = true;
    return true;
  }
  if (!TqyDialect::forDatabase(m_db).begin(m_db, error))
    return false;
  st.depth = 1;
  st.failed = false;
  m_active = true;
  m_nested = false;
  return true;
}

bool TqyTransaction::commit(QString *error) {
  if (!m_active)
    return false;
  TxState &st = states()[m_db.connectionName()];
  m_active = false;
  if (m_nested) {
    --st.depth;
    return true;
  }
  st.depth = 0;
  const TqyDialect &d = TqyDialect::forDatabase(m_db);
  if (st.failed) {
    d.rollback(m_db);
    st.failed = false;
    if (error)
      *error = QStringLiteral("操作未完成，所做的修改已撤销。");
    return false;
  }
  if (d.commit(m_db, error))
    return true;
  d.rollback(m_db);
  return false;
}

void TqyTransaction::rollback() {
  if (!m_active)
    return;
  TxState &st = states()[m_db.connectionName()];
  m_active = false;
  if (m_nested) {
    --st.depth;
    st.failed = true;
    return;
  }
  st.depth = 0;
  st.failed = false;
  TqyDialect::forDatabase(m_db).rollback(m_db);
}

bool qyRunTransaction(const std::function<void()> &action) {
  return qyRunAction([&] {
    TqyTransaction tx;
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    action();
    if (!tx.commit(&err))
      throw TqyDbError(err);
  });
}
