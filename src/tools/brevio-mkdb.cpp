// Builds the template database Database/Brevio.db and the profile-store
// template Database/Links.db from the schema and seed files, and beside them
// Database/Sample.db, the template with a small sample firm (db/sample):
//   brevio-mkdb <db folder of the sources> <output Brevio.db>
#include "TqyDatabaseBuilder.h"
#include "TqyDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// A table named by a file of the sample folder takes the sample's rows in
// place of the template's (the company row, for one).
static bool loadSample(QSqlDatabase &db, const TqySchema &schema, const QString &sampleDir, const QString &baseDir,
                       QMap<QString, int> *counts, QString *error) {
  // Only .csv files count. The part of the name before the first dot names the table, so "T.csv"
  // and "T.part.csv" both name table T.
  for (const QFileInfo &fi : QDir(sampleDir).entryInfoList({QStringLiteral("*.csv")}, QDir::Files)) {
    const TqyTable *t = schema.table(fi.fileName().section(QLatin1Char('.'), 0, 0));
    // A file that names no table fails the whole build. build() then removes the .tmp file, so
    // tables already emptied never reach the output.
    if (!t) {
      *error = QStringLiteral("%1: no such table").arg(fi.fileName());
      return false;
    }
    QSqlQuery q(db);
    // All rows that the template seeds put into this table are removed, so the sample's rows
    // replace them instead of adding to them. Tables without a sample file keep the template's
    // seeds.
    if (!q.exec(QStringLiteral("delete from %1").arg(t->name))) {
      *error = q.lastError().text();
      return false;
    }
  }
  // The sample folder goes through the same seed loader as the template, with the same `counts`
  // map.
  return TqyDatabaseBuilder::loadSeeds(db, schema, sampleDir, baseDir, counts, error);
}

static bool build(const QString &out, const TqySchema &schema, const QString &seedDir, const QString &baseDir,
                  const QString &sampleDir = QString()) {
  // The database is built under out + ".tmp" and renamed only at the end. A failure before the
  // rename leaves any existing output as it was.
  const QString tmp = out + QStringLiteral(".tmp");
  // A leftover from an earlier, interrupted run would otherwise be opened and built on top of.
  QFile::remove(tmp);
  bool ok = false;
  QString error;
  QMap<QString, int> counts;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkdb"));
    db.setDatabaseName(tmp);
    if (db.open()) {
      // Delete journal mode leaves no write-ahead file beside the database, so the single file is
      // all that the rename has to move.
      QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=delete"));
      ok = TqyDatabaseBuilder::createSchema(db, schema, &error) &&
           TqyDatabaseBuilder::loadSeeds(db, schema, seedDir, baseDir, &counts, &error) &&
           (sampleDir.isEmpty() || loadSample(db, schema, sampleDir, baseDir, &counts, &error));
      if (ok)
        QSqlQuery(db).exec(QStringLiteral("vacuum"));
      db.close();
    } else {
      error = QStringLiteral("cannot create %1").arg(tmp);
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("mkdb"));
  if (!ok) {
    std::fprintf(stderr, "brevio-mkdb: %s\n", qPrintable(error));
    QFile::remove(tmp);
    return false;
  }
  // QFile::rename fails when the target exists, so the old output is removed first.
  QFile::remove(out);
  if (!QFile::rename(tmp, out)) {
    std::fprintf(stderr, "brevio-mkdb: cannot write %s\n", qPrintable(out));
    return false;
  }
  int rows = 0;
  // Adds up the per-table row counts that the loaders filled in.
  for (int n : counts)
    rows += n;
  std::printf("%s: %d tables, %d seed rows\n", qPrintable(QFileInfo(out).fileName()), int(schema.tables().size()), rows);
  return true;
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: brevio-mkdb <db source folder> <output Brevio.db>\n");
    return 2;
  }
  const QDir src(args[1]);
  const QString out = QFileInfo(args[2]).absoluteFilePath();
  QString err;
  // A failed read is detected only through `err` not being empty, so the check follows each schema
  // read.
  TqySchema business = TqySchema::fromFile(src.filePath(QStringLiteral("brevio.schema")), &err);
  if (!err.isEmpty()) {
    std::fprintf(stderr, "brevio.schema: %s\n", qPrintable(err));
    return 1;
  }
  TqySchema links = TqySchema::fromFile(src.filePath(QStringLiteral("links.schema")), &err);
  if (!err.isEmpty()) {
    std::fprintf(stderr, "links.schema: %s\n", qPrintable(err));
    return 1;
  }
  // The builds run in order: the business template, then Links.db, then Sample.db. Any failure
  // stops the later builds and gives exit code 1.
  if (!build(out, business, src.filePath(QStringLiteral("seed")), src.path()))
    return 1;
  // Links.db always goes into the folder of the output Brevio.db, whatever name that output was
  // given.
  if (!build(QFileInfo(out).dir().filePath(QStringLiteral("Links.db")), links, src.filePath(QStringLiteral("seed-links")),
             src.path()))
    return 1;
  // A small sample firm on top of the template (brevio-admin init --sample).
  if (src.exists(QStringLiteral("sample")) &&
      !build(QFileInfo(out).dir().filePath(QStringLiteral("Sample.db")), business, src.filePath(QStringLiteral("seed")),
             src.path(), src.filePath(QStringLiteral("sample"))))
    return 1;
  return 0;
}
