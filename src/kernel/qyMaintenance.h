#pragma once
// The business database as a whole: backup and restore, compaction and
// repair, and clearing selected data by the statements of `DicClearData`.
//
// A local database (SQLite) is copied online with `VACUUM INTO`, never as a
// raw copy of an open file; every copy is checked before it is trusted. A
// file is only ever replaced by renaming a checked copy over it, so a failure
// at any step leaves the database as it was. A server database (PostgreSQL)
// is backed up and restored with pg_dump and pg_restore where they are
// installed.
//
// Routines that close the shared connection open it again whenever they fail,
// so that the program stays usable.

#include <QList>
#include <QString>

class TfrmDM;

// --- local database ----------------------------------------------------------------

// Checks that `path` is a sound business database: an SQLite file that passes
// `pragma integrity_check` and holds the operator and grant tables. False
// with a short reason in *error.
bool qyVerifyDatabaseFile(const QString &path, QString *error);

// The name of a backup of the open database: its file name (or, on a server,
// the database name) + "-" + `stamp`, e.g. "BrevioData.db-20240131153000".
QString qyBackupFileName(const TfrmDM *dm, const QString &stamp);

// Online backup of the open local database into `target`: a copy made next
// to the target is checked and then renamed over it, so an older backup of
// that name is replaced only by a good copy. Refuses the live file itself and
// a folder that is missing or cannot be written.
bool qyBackupLocal(const TfrmDM *dm, const QString &target, QString *error);

// Restores the local database from `source`. The source is checked first;
// then the shared connection is closed, a checked copy of the source is put
// beside the live file, the live file is kept under a new name (*kept) and
// the copy takes its place. Refuses the live file itself. On success the
// connection stays closed (the program is to be started again); on failure
// nothing is replaced and the connection is open again.
bool qyRestoreLocal(TfrmDM *dm, const QString &source, QString *kept, QString *error);

// Compaction and repair of the local database: the shared connection is
// closed, a fresh copy is written with `VACUUM INTO` (which also rebuilds
// every index), checked and renamed over the file. On success the
// connection stays closed (the program restarts); on failure the file is
// untouched and the connection is open again.
bool qyCompactLocal(TfrmDM *dm, QString *error);

// --- server database -----------------------------------------------------------------

// The pg_dump / pg_restore programs found on PATH, or an empty text.
QString qyPgDumpProgram();
QString qyPgRestoreProgram();

// Backup of the open server database into `target` (pg_dump custom format),
// checked by listing it with pg_restore before it replaces a file of that
// name.
bool qyBackupServer(const TfrmDM *dm, const QString &target, QString *error);

// Restores the open server database from `source` (a pg_dump file): the file
// is checked, the current database is first saved as *kept beside the
// source, the shared connection is closed and pg_restore replaces every table
// in one transaction. On success the connection stays closed; on failure
// nothing changed and the connection is open again.
bool qyRestoreServer(TfrmDM *dm, const QString &source, QString *kept, QString *error);

// --- clearing ------------------------------------------------------------------------

struct TqyClearAction {
  int id = 0;
  QString caption;     // CdAction
  bool ticked = false; // CdF_Flag
  QString sql;         // CdSQL, run as configured
};

// The rows of DicClearData in their order. Throws TqyDbError.
QList<TqyClearAction> qyClearActions();
// Runs the statements of `actions` in order in one transaction: all of them
// or, when one fails, none. Throws TqyDbError with the failing action named.
void qyClearData(const QList<TqyClearAction> &actions);
