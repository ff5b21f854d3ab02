#pragma once
// Statements on the shared connection, with bound values.
//
// `TqyQuery` runs one statement and reads its rows; values read come back in
// the program's types (see TqyDialect::fromDb). Routines that let database
// errors reach the caller throw `TqyDbError`; the action that called them
// catches it and shows the text (see qyRunAction).

#include "TqyDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <stdexcept>

// A database error: the text shown to the user and the engine's own code
// (SQLSTATE on PostgreSQL, the extended result code on SQLite; empty for
// errors the program raises itself). Kinds of errors are told apart by the
// code (TqyDialect::isUniqueViolation), never by the text.
class TqyDbError : public std::runtime_error {
public:
  explicit TqyDbError(const QString &text, const QString &code = {})
      : std::runtime_error(text.toStdString()), m_text(text), m_code(code) {}
  QString text() const { return m_text; }
  QString code() const { return m_code; }

private:
  QString m_text;
  QString m_code;
};

class TqyQuery {
public:
  TqyQuery();                               // on the shared connection
  explicit TqyQuery(const QSqlDatabase &db); // on another connection

  // Runs the statement with `?` placeholders bound to `params`; false on error.
  bool exec(const QString &sql, const QVariantList &params = {});
  // Same, but throws TqyDbError on error.
  void execOrThrow(const QString &sql, const QVariantList &params = {});

  bool next();
  QVariant value(int i) const;
  QVariant value(const QString &field) const; // field name without regard to case
  QSqlRecord record() const { return m_q.record(); }
  int numRowsAffected() const { return m_q.numRowsAffected(); }
  QString lastError() const { return m_error; }
  QString lastErrorCode() const { return m_errorCode; }
  QSqlQuery &raw() { return m_q; }
  const TqyDialect &dialect() const { return *m_dialect; }

private:
  QSqlDatabase m_db;
  QSqlQuery m_q;
  const TqyDialect *m_dialect;
  QString m_error;
  QString m_errorCode;
  QVector<TqyFieldType> m_types;
};

// First column of the first row, or an invalid QVariant when there is no row.
// Throws TqyDbError on a database error.
QVariant qyScalar(const QString &sql, const QVariantList &params = {});

// Runs an action and shows a database error that escapes from it ("错误",
// with the engine's text); any other exception is shown the same way, so
// nothing reaches the event loop. A lost server connection is told plainly
// and a reconnect offered. Returns false when the action failed.
bool qyRunAction(const std::function<void()> &action);

// A handler for a signal: runs `fn` under qyRunAction. Every window handler
// is connected through this once, where it is connected:
//   connect(btn, &QToolButton::clicked, this, qyGuarded([this] { btnNewClick(); }));
template <class F>
auto qyGuarded(F fn) {
  return [fn](auto &&...) { qyRunAction([&] { fn(); }); };
}

// Asks whether to reconnect after a lost server connection and does so.
// Installed by the data module; tests may replace it.
void qySetReconnectHandler(std::function<bool(QString *error)> reconnect);

// True when `name` is a plain identifier (letters, digits, underscore).
bool qyIsIdentifier(const QString &name);
// Returns `name` when it is a plain identifier, else throws TqyDbError (in
// every build: names spliced into statements are checked, not asserted).
QString qyCheckIdentifier(const QString &name);
