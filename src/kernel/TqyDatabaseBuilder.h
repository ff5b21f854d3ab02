#pragma once
// Creating databases: the tables of a schema, the rows of the seed files, a
// whole database copied into another (local file to server and back).

#include "TqySchema.h"

#include <QMap>
#include <QSqlDatabase>
#include <functional>

class TqyDatabaseBuilder {
public:
  // Creates every table and index of `schema` on `db`.
  static bool createSchema(QSqlDatabase &db, const TqySchema &schema, QString *error);

  // Loads the seed files of `seedDir` (<Table>.csv or <Table>.<part>.csv; a
  // header row of column names). `@file:path` in a blob column reads the file
  // relative to `baseDir`. Returns the number of rows per table.
  static bool loadSeeds(QSqlDatabase &db, const TqySchema &schema, const QString &seedDir, const QString &baseDir,
                        QMap<QString, int> *counts, QString *error);

  // Copies every table of `schema` from `src` to `dst` in one transaction on
  // `dst`, reading `src` in one read-only snapshot: the rows already in
  // `dst` are replaced. Automatic keys keep their
  // values and continue after the highest one.
  using Progress = std::function<void(const QString &table, int rows)>;
  static bool copyDatabase(QSqlDatabase &src, QSqlDatabase &dst, const TqySchema &schema, QMap<QString, int> *counts,
                           QString *error, const Progress &progress = {});

  // Number of rows of every table of `schema`.
  // (-1 for a table that cannot be read.)
  static QMap<QString, int> rowCounts(QSqlDatabase &db, const TqySchema &schema, QString *error = nullptr);

  // Creates the database `name` on the server of `maintenance` (a connection
  // to another database there) unless it exists.
  static bool createServerDatabase(QSqlDatabase &maintenance, const QString &name, bool *created, QString *error);
};
