#pragma once
// Shared statement helpers and the settings store (`SysConfig`), all on the
// shared connection with bound values.
//
// Error policy: ExecSql and the setting writers return false on a database
// error and hand its text (the engine's) to `error` when given; the other
// routines throw TqyDbError so that the caller's action stops with the
// error shown.

#include <QString>
#include <QStringList>
#include <QVariant>

// Runs a statement that returns no rows; false on any database error, whose
// text goes to `error`.
bool ExecSql(const QString &sql, const QVariantList &params = {}, QString *error = nullptr);

// A piece of SQL kept in the configuration and spliced into a statement
// (a line formula, a recalculation's select list, a charge formula) may only
// be the expression it is meant to be: no ";" and no comment ("--", "/*")
// outside quoted text, and every quote closed. Empty when it passes, else
// why not (shown to the user).
QString qySqlFragmentProblem(const QString &fragment);
// The same, throwing TqyDbError naming `what` ("报价单表体计算公式").
void qyCheckSqlFragment(const QString &fragment, const QString &what);

// True when `table` has a row whose `field` equals `value`.
// `table` and `field` are the program's own names (checked as identifiers).
bool RecordExists(const QString &table, const QString &field, const QVariant &value);

// Caption of a column in the system default layout of a grid.
QString GetGridCaption(int gridID, const QString &fieldName);

// Settings by code. A missing row reads as empty text, 0 or false; writing a
// missing row changes nothing and reports success.
QString GetConfigText(const QString &code);
bool SetConfigText(const QString &code, const QString &text, QString *error = nullptr);
int GetConfigInt(const QString &code);
bool SetConfigInt(const QString &code, int n, QString *error = nullptr);
bool GetConfigBool(const QString &code);
bool SetConfigBool(const QString &code, bool state, QString *error = nullptr);

// Values behind the pick lists (the widget helpers fill combo boxes from them).
QStringList DictionaryNames(const QString &otherType);     // DicOther of one type, in row order
QStringList EnabledOperatorNames();                        // enabled operators
QStringList DistinctValues(const QString &table, const QString &field);
