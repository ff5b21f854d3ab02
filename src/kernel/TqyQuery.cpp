/*
 * Runs SQL through QSqlQuery on the shared or a given connection. exec converts bound values with
 * the connection's dialect, keeps the error text and engine code, and looks up each result
 * column's business type so that value() converts results back. qyRunAction catches what escapes
 * an action and counts nested calls so that only the outermost call offers the installed reconnect
 * handler. The identifier helpers check names before they are spliced into statements.
 */
#include "TqyQuery.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"

#include <QRegularExpression>
#include <QSqlError>

// The connection is taken from TfrmDM when the query is constructed.
TqyQuery::TqyQuery() : TqyQuery(TfrmDM::connection()) {}

TqyQuery::TqyQuery(const QSqlDatabase &db)
    : m_db(db), m_q(db), m_dialect(&TqyDialect::forDatabase(db)) {}

bool TqyQuery::exec(const QString &sql, const QVariantList &params) {
  // Cleared on every run, so neither the column types nor the error of an earlier statement carry
  // over.
  m_types.clear();
  m_error.clear();
  m_errorCode.clear();
  // Set before exec, as QSqlQuery requires, so rows are read once and in order.
  m_q.setForwardOnly(true);
  bool ok;
  if (params.isEmpty()) {
    ok = m_q.exec(sql);
  } else {
    ok = m_q.prepare(sql);
    if (ok) {
      // Values are bound in list order, so they must follow the order of the ? marks.
      for (const QVariant &p : params)
        m_q.addBindValue(m_dialect->toDb(p));
      ok = m_q.exec();
    }
  }
  if (!ok) {
    m_error = TqyDialect::errorText(m_q.lastError());
    m_errorCode = TqyDialect::errorCode(m_q.lastError());
    return false;
  }
  if (m_q.isSelect()) {
    QSqlRecord rec = m_q.record();
    m_types.resize(rec.count());
    for (int i = 0; i < rec.count(); ++i)
      m_types[i] = TqySchema::business().typeOfColumn(rec.fieldName(i));
  }
  return true;
}

void TqyQuery::execOrThrow(const QString &sql, const QVariantList &params) {
  if (!exec(sql, params))
    throw TqyDbError(m_error, m_errorCode);
}

bool TqyQuery::next() { return m_q.next(); }

QVariant TqyQuery::value(int i) const {
  QVariant v = m_q.value(i);
  // Out-of-range indexes, such as -1 for an unknown field name, return the raw value without
  // conversion.
  if (i >= 0 && i < m_types.size())
    return m_dialect->fromDb(v, m_types[i]);
  return v;
}

QVariant TqyQuery::value(const QString &field) const {
  return value(m_q.record().indexOf(field));
}

QVariant qyScalar(const QString &sql, const QVariantList &params) {
  TqyQuery q;
  q.execOrThrow(sql, params);
  return q.next() ? q.value(0) : QVariant();
}

namespace {
std::function<bool(QString *)> &reconnectHandler() {
  static std::function<bool(QString *)> h;
  return h;
}
int g_actionDepth = 0; // nested qyRunAction calls: only the outermost offers a reconnect
} // namespace

void qySetReconnectHandler(std::function<bool(QString *error)> reconnect) {
  reconnectHandler() = std::move(reconnect);
}

bool qyRunAction(const std::function<void()> &action) {
  QString text, code;
  // Counted before the action runs, so a failing nested call sees a depth of 1 after its decrement
  // and only shows its error.
  ++g_actionDepth;
  try {
    action();
    --g_actionDepth;
    return true;
  } catch (const TqyDbError &e) {
    text = e.text();
    code = e.code();
  } catch (const std::exception &e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("未知错误，操作已终止。");
  }
  --g_actionDepth;
  // Only a TqyDbError carries a code, so other exceptions never lead to a reconnect, and none is
  // offered when no handler is installed.
  if (TqyDialect::isConnectionLost(code) && g_actionDepth == 0 && reconnectHandler()) {
    // Nothing of the action was stored; the user decides whether to reconnect.
    if (TqyDialogs::instance().message(TqyDialogs::Critical, QStringLiteral("错误"),
                                       text + QStringLiteral("\n\n是否重新连接数据库？"), TqyDialogs::YesNo,
                                       TqyDialogs::AnswerYes) == TqyDialogs::AnswerYes) {
      QString err;
      if (reconnectHandler()(&err))
        TqyDialogs::instance().showInfo(QStringLiteral("已重新连接数据库，请重新执行刚才的操作。"));
      else
        TqyDialogs::instance().showError(QStringLiteral("重新连接失败：\n%1").arg(err));
    }
    // False even after a successful reconnect, because the action is not run again.
    return false;
  }
  TqyDialogs::instance().showError(text);
  return false;
}

bool qyIsIdentifier(const QString &name) {
  // ASCII letters only: empty or non-ASCII names fail.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(name).hasMatch();
}

QString qyCheckIdentifier(const QString &name) {
  if (!qyIsIdentifier(name))
    throw TqyDbError(QStringLiteral("无效的名称：%1").arg(name));
  return name;
}
