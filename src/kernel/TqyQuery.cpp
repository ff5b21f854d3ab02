#include "TqyQuery.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"

#include <QRegularExpression>
#include <QSqlError>

TqyQuery::TqyQuery() : TqyQuery(TfrmDM::connection()) {}

TqyQuery::TqyQuery(const QSqlDatabase &db)
    : m_db(db), m_q(db), m_dialect(&TqyDialect::forDatabase(db)) {}

bool TqyQuery::exec(const QString &sql, const QVariantList &params) {
  m_types.clear();
  m_error.clear();
  m_errorCode.clear();
  m_q.setForwardOnly(true);
  bool ok;
  if (params.isEmpty()) {
    ok = m_q.exec(sql);
  } else {
    ok = m_q.prepare(sql);
    if (ok) {
      for (const QVariant &p : params)
        m_q.addBindValue(m_dialect->toDb(p));
      ok = m_q.exec();
    }
  }
  if (!ok) {
    m_error = m_q.lastError().text();
    m_errorCode = m_q.lastError().nativeErrorCode();
    if (m_error.trimmed().isEmpty())
      m_error = QStringLiteral("数据库错误");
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

bool qyRunAction(const std::function<void()> &action) {
  try {
    action();
    return true;
  } catch (const TqyDbError &e) {
    TqyDialogs::instance().showError(e.text());
  }
  return false;
}

bool qyIsIdentifier(const QString &name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(name).hasMatch();
}
