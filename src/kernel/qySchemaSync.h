#pragma once
// Bringing a business database in line with this build: the tables, columns
// and indexes of the one schema definition, and the reference rows of the
// template database Database/Brevio.db (settings, grid layouts, tips, the
// permission template).

#include "TqySchema.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>

// What `db` lacks of `schema`: whole tables ("TStatement") and columns of
// tables that exist ("SysLog.LogODept"), spelled as the schema spells them.
QStringList qySchemaMissing(QSqlDatabase &db, const TqySchema &schema);

// Adds every missing table, column and index of `schema` to `db` in one
// transaction: all of it or, on an error, nothing. Nothing is ever dropped
// or changed. *added lists what was added (as qySchemaMissing names it).
bool qySyncSchema(QSqlDatabase &db, const TqySchema &schema, QStringList *added, QString *error);

// Brings the database on the shared connection up to this build in one
// transaction: qySyncSchema, and every table it adds gets the template's
// rows (reference statements, clearing actions …). *added as qySyncSchema.
// Throws TqyDbError; nothing is added on an error.
void qyUpgradeDatabase(QStringList *added = nullptr);

// Runs `fn` on a read-only connection to the template database
// (Database/Brevio.db of the data root). Throws TqyDbError when the template
// cannot be opened, and passes on what `fn` throws.
void qyWithTemplate(const std::function<void(QSqlDatabase &)> &fn);

// The rows of `table` in the template database (every column of the
// schema's table, in the program's types), ordered by its key. Throws.
QList<QVariantList> qyTemplateRows(const QString &table);

// On the shared connection, in one transaction (throws TqyDbError, nothing
// written on an error):
// Replaces every row of `table` by the template's rows, keys included.
void qyReplaceFromTemplate(const QString &table);
// Adds the template rows of `table` whose values in `keyColumns` no row of
// the table has yet; an automatic key is assigned anew. Returns the count.
int qyAddMissingFromTemplate(const QString &table, const QStringList &keyColumns);
