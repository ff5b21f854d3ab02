/*
 * Writes connection profiles into the Links table through `withProfileStore`, using prepared
 * statements with positional bindings. The LinksPassWord column is always written empty, because
 * server passwords are kept in the keyring. Deleting a server profile (kind 2) also removes its
 * keyring entry, but only when no other server profile shares the same keyring key.
 * `qyProfilePassword` reads that key, and when the keyring has nothing it prompts for the password
 * without storing it.
 */
#include "qyProfiles.h"

#include "TqyDialogs.h"
#include "TqyServerPasswords.h"

#include <QSqlError>
#include <QSqlQuery>

bool qySaveProfile(const TqyProfile &p, bool isNew, const QString &originalCode, QString *error) {
  // A code that is empty or only blanks is rejected before the store is opened.
  if (p.code.trimmed().isEmpty()) {
    if (error)
      *error = QStringLiteral("链接编号不能为空。");
    return false;
  }
  return TfrmDM::instance()->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // The bind order below follows the column list; an update adds `originalCode` as an
        // eleventh value for the where clause.
        if (isNew)
          q.prepare(QStringLiteral("insert into Links (LinksName, LinksSetPassWord, LinksMode, LinksServer, LinksDB, "
                                   "LinksUser, LinksPassWord, LinksOperator, LinksSslMode, LinksCode) "
                                   "values (?,?,?,?,?,?,?,?,?,?)"));
        else
          q.prepare(QStringLiteral("update Links set LinksName=?, LinksSetPassWord=?, LinksMode=?, LinksServer=?, "
                                   "LinksDB=?, LinksUser=?, LinksPassWord=?, LinksOperator=?, LinksSslMode=?, "
                                   "LinksCode=? where LinksCode=?"));
        // Server passwords live in the keyring, never here.
        for (const QVariant &v : QVariantList{p.name, p.protectHash, p.mode, p.server, p.database, p.user, QString(),
                                              p.operators, p.sslMode, p.code})
          q.addBindValue(v);
        // Bound last because the where placeholder comes after the ten column values.
        if (!isNew)
          q.addBindValue(originalCode);
        if (!q.exec()) {
          if (error)
            *error = q.lastError().text();
          return false;
        }
        // An update that changes no row means `originalCode` was not found; this is reported as an
        // error, not as success.
        if (!isNew && q.numRowsAffected() != 1) {
          if (error)
            *error = QStringLiteral("找不到连接“%1”。").arg(originalCode);
          return false;
        }
        return true;
      },
      error);
}

bool qyDeleteProfile(const QString &code, QString *error) {
  TqyProfile p;
  // The profile is read before its row is deleted, since its keyring key is needed afterwards.
  const bool server = TfrmDM::instance()->profile(code, &p) && p.kind() == 2;
  // Another profile on the same server account keeps the password.
  bool shared = false;
  // Scans every other server profile for the same keyring key; once `shared` is true, the or skips
  // further comparisons.
  if (server)
    for (const TqyProfile &o : TfrmDM::instance()->profiles())
      shared = shared || (o.code != code && o.kind() == 2 && o.keyringKey() == p.keyringKey());
  const bool ok = TfrmDM::instance()->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("delete from Links where LinksCode=?"));
        q.addBindValue(code);
        return q.exec();
      },
      error);
  // The password is removed only after the row delete succeeded and no other profile uses it.
  if (ok && server && !shared)
    TqyServerPasswords::remove(qyProfileKeyringKey(p));
  return ok;
}

bool qySetProfileOperators(const QString &code, const QString &names, QString *error) {
  return TfrmDM::instance()->withProfileStore(
      [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update Links set LinksOperator=? where LinksCode=?"));
        q.addBindValue(names);
        q.addBindValue(code);
        return q.exec();
      },
      error);
}

QString qyProfileKeyringKey(const TqyProfile &p) { return p.keyringKey(); }

bool qyProfilePassword(const TqyProfile &p, QString *password) {
  // Profiles that are not kind 2 need no server password: the result is empty and true.
  if (p.kind() != 2) {
    password->clear();
    return true;
  }
  if (TqyServerPasswords::read(qyProfileKeyringKey(p), password))
    return true;
  QString typed;
  // A typed password is used for this login only and is never written to the keyring. If the user
  // cancels, false is returned.
  if (!TqyDialogs::instance().getText(QStringLiteral("连接数据库"),
                                      QStringLiteral("连接“%1”的数据库用户密码：").arg(p.name.isEmpty() ? p.code : p.name),
                                      &typed, true))
    return false;
  *password = typed;
  return true;
}
