/*
 * Statement helpers on the shared connection. ExecSql and the setting writers report a failure as
 * false with its text, while the readers go through execOrThrow or qyScalar. Table and field names
 * are checked as identifiers before they are spliced into the statement text, and every value is
 * bound.
 */
#include "qySql.h"

#include "TqyQuery.h"

namespace {
void checkIdentifier(const QString &name) { qyCheckIdentifier(name); }

// Returns each row's first column as text, in the order the statement returns the rows.
QStringList column(const QString &sql, const QVariantList &params) {
  TqyQuery q;
  q.execOrThrow(sql, params);
  QStringList r;
  while (q.next())
    r << q.value(0).toString();
  return r;
}
} // namespace

// The error text comes from the query's lastError and is written only when the statement fails and
// error is given.
bool ExecSql(const QString &sql, const QVariantList &params, QString *error) {
  TqyQuery q;
  if (q.exec(sql, params))
    return true;
  if (error)
    *error = q.lastError();
  return false;
}

QString qySqlFragmentProblem(const QString &fragment) {
  QChar quote; // the quote that is open, or null
  for (int i = 0; i < fragment.size(); ++i) {
    const QChar c = fragment.at(i);
    if (!quote.isNull()) {
      if (c == quote) {
        if (i + 1 < fragment.size() && fragment.at(i + 1) == quote)
          ++i; // a doubled quote stays inside
        else
          quote = QChar();
      }
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      continue;
    }
    if (c == QLatin1Char(';'))
      return QStringLiteral("含有分号“;”");
    const QChar next = i + 1 < fragment.size() ? fragment.at(i + 1) : QChar();
    if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('/') && next == QLatin1Char('*')))
      return QStringLiteral("含有注释“%1%2”").arg(c, next);
  }
  if (!quote.isNull())
    return QStringLiteral("引号 %1 没有闭合").arg(quote);
  return {};
}

void qyCheckSqlFragment(const QString &fragment, const QString &what) {
  const QString why = qySqlFragmentProblem(fragment);
  if (!why.isEmpty())
    throw TqyDbError(QStringLiteral("%1不是有效的表达式（%2），请在设置中修改后再试。").arg(what, why));
}

bool RecordExists(const QString &table, const QString &field, const QVariant &value) {
  checkIdentifier(table);
  checkIdentifier(field);
  TqyQuery q;
  // The dialect's one-row limit is appended because only existence matters.
  q.execOrThrow(QStringLiteral("select 1 from %1 where %2 = ?").arg(table, field) + q.dialect().limit(1), {value});
  return q.next();
}

QString GetGridCaption(int gridID, const QString &fieldName) {
  // Only the row of the user 系统默认 is read.
  return qyScalar(QStringLiteral("select Caption from DicGrids where GridID=? and FieldName=? and GridUser=?"),
                  {gridID, fieldName, QStringLiteral("系统默认")})
      .toString();
}

QString GetConfigText(const QString &code) {
  return qyScalar(QStringLiteral("select ConfigText from SysConfig where ConfigCode=?"), {code}).toString();
}

bool SetConfigText(const QString &code, const QString &text, QString *error) {
  // An update of a missing code affects no rows and still succeeds, so true is returned.
  return ExecSql(QStringLiteral("update SysConfig set ConfigText=? where ConfigCode=?"), {text, code}, error);
}

int GetConfigInt(const QString &code) {
  return qyScalar(QStringLiteral("select ConfigInt from SysConfig where ConfigCode=?"), {code}).toInt();
}

bool SetConfigInt(const QString &code, int n, QString *error) {
  return ExecSql(QStringLiteral("update SysConfig set ConfigInt=? where ConfigCode=?"), {n, code}, error);
}

bool GetConfigBool(const QString &code) {
  return qyScalar(QStringLiteral("select ConfigValue from SysConfig where ConfigCode=?"), {code}).toBool();
}

bool SetConfigBool(const QString &code, bool state, QString *error) {
  return ExecSql(QStringLiteral("update SysConfig set ConfigValue=? where ConfigCode=?"), {state, code}, error);
}

QStringList DictionaryNames(const QString &otherType) {
  return column(QStringLiteral("select OtherName from DicOther where OtherType=? order by OtherID"), {otherType});
}

QStringList EnabledOperatorNames() {
  return column(QStringLiteral("select OperatorName from DicOperator where OperatorType=? and OperatorEnabled=true "
                               "order by OperatorCode"),
                {QStringLiteral("操作员")});
}

QStringList DistinctValues(const QString &table, const QString &field) {
  checkIdentifier(table);
  checkIdentifier(field);
  // The field is used both in the select list and in the order by.
  return column(QStringLiteral("select distinct %1 from %2 order by %1").arg(field, table), {});
}
