#pragma once
// Everything that differs between the two database engines is answered here;
// no other code asks which engine is open.

#include "TqySchema.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

class TqyDialect {
public:
  enum Kind { None = 0, SQLite = 1, PostgreSQL = 2 };
  virtual ~TqyDialect() = default;

  static const TqyDialect &forKind(int kind);
  static const TqyDialect &forDatabase(const QSqlDatabase &db);

  virtual Kind kind() const = 0;
  virtual QString driverName() const = 0;

  // Literals for statement text that the program builds itself.
  QString boolLiteral(bool b) const { return b ? QStringLiteral("true") : QStringLiteral("false"); }
  QString dateLiteral(const QDate &d) const;
  QString dateTimeLiteral(const QDateTime &d) const;
  static QString quoted(const QString &text); // 'text' with inner quotes doubled

  // " limit n" appended to a select.
  QString limit(int n) const { return QStringLiteral(" limit %1").arg(n); }
  // Case-insensitive pattern match operator.
  virtual QString likeOp() const = 0;
  // `expr` matched against one bound pattern whose "\" escapes "%", "_" and
  // itself: "expr like ? escape '\'" (ilike on the server). Every match of
  // typed text goes through this with a pattern from likeLiteral or
  // containsPattern.
  QString likeMatch(const QString &expr) const {
    return expr + QLatin1Char(' ') + likeOp() + QStringLiteral(" ? escape '\\'");
  }
  // The user's text as a literal pattern: "%", "_" and "\" match themselves.
  static QString likeLiteral(const QString &text);
  // A pattern that matches `text` anywhere, literally (use with likeMatch).
  static QString containsPattern(const QString &text) { return QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%'); }
  // Casts an expression to text (for pattern searches over number columns).
  QString castText(const QString &expr) const { return QStringLiteral("cast(%1 as text)").arg(expr); }

  // DDL.
  virtual QString columnType(TqyFieldType t) const = 0;
  QStringList createTable(const TqyTable &t) const;
  QStringList createSchema(const TqySchema &s) const;
  // Statements that make the automatic keys continue after the highest stored key.
  virtual QStringList resetAutoKeys(const TqyTable &t) const = 0;

  // Values crossing the driver: what is bound for a field of type t, and what
  // a value read from the driver becomes, so that both engines hand the same
  // types to the program.
  QVariant toDb(const QVariant &v, TqyFieldType t = TqyFieldType::Unknown) const;
  QVariant fromDb(const QVariant &v, TqyFieldType t) const;

  // What an insert that returns its new automatic key appends to its text,
  // and the key read from the executed query.
  virtual QString returning(const QString &keyField) const = 0;
  virtual QVariant insertedKey(QSqlQuery &q) const = 0;
  // Runs an insert and returns the new automatic key; on failure the error
  // text and the engine's error code.
  bool insertReturning(QSqlDatabase &db, const QString &insertSql, const QVariantList &params,
                       const QString &keyField, QVariant *key, QString *error, QString *errorCode = nullptr) const;

  // Transactions: SQLite starts write transactions at once (no lock upgrade later).
  virtual bool begin(QSqlDatabase &db, QString *error) const = 0;
  bool commit(QSqlDatabase &db, QString *error) const;
  bool rollback(QSqlDatabase &db) const;

  // Inside a transaction: waits until no other desk numbers `name` in an
  // open transaction, and keeps that right until this transaction ends, so
  // that desks saving numbered records take their numbers one after the
  // other (SQLite's write transactions already do).
  virtual bool lockNumbering(QSqlDatabase &db, const QString &name, QString *error) const = 0;

  // A text that stays the same as long as no change to the database has been
  // committed, by this connection or by another desk, so that a result (a
  // count) can be kept until the rows change. Outside a transaction only;
  // empty when the engine cannot tell (then nothing may be kept).
  virtual QString dataVersion(QSqlDatabase &db) const = 0;

  // The most values one statement should bind (multi-row inserts stay below it).
  virtual int maxBindValues() const = 0;

  // Settings applied right after a connection opens.
  virtual bool afterOpen(QSqlDatabase &db, QString *error) const = 0;

  // Lists the tables of an open database (lower-case names on PostgreSQL).
  virtual QStringList existingTables(QSqlDatabase &db) const = 0;

  // True when the engine's error code (TqyDbError::code) says that a unique
  // index or key refused the row.
  virtual bool isUniqueViolation(const QString &errorCode) const = 0;

  // A condition that holds while column `col` still has the value it had
  // when read: one "?" for `value`, none when the value is null. Used in the
  // where of updates and deletes so that a row another desk changed meanwhile
  // is not found (an optimistic conflict).
  QString unchangedCondition(const QString &col, TqyFieldType t, const QVariant &value) const;
  // Appended to a select that reads a row a write transaction is about to
  // change (the row stays locked until the transaction ends on the server).
  virtual QString forUpdate() const = 0;

  // A read-only transaction whose reads all see one snapshot of the
  // database (a copy reads every table as of one moment); ended by
  // endSnapshot.
  virtual bool beginSnapshot(QSqlDatabase &db, QString *error) const = 0;
  void endSnapshot(QSqlDatabase &db) const;

  // Waiting limits of a session: how long a statement waits for a lock held
  // by another desk (`lockMs`) and how long it may run (`statementMs`, 0 no
  // limit), in milliseconds. SQLite waits its busy timeout, set when the
  // file is opened.
  virtual bool setTimeouts(QSqlDatabase &db, int lockMs, int statementMs, QString *error) const = 0;

  // A driver error as the program shows it and its code. A lost connection to
  // the server is told plainly and gets the code connectionLostCode().
  static QString errorText(const QSqlError &e);
  static QString errorCode(const QSqlError &e);
  static bool isConnectionLost(const QString &errorCode);
  static QString connectionLostCode() { return QStringLiteral("08006"); }
};
