/*
 * Loads a picture from a file under the data root, or else from the first Imgs row of the profile
 * store.
 */
#include "qyPictures.h"

#include "TfrmDM.h"
#include "TqyQuery.h"

#include <QDir>
#include <QSqlQuery>

QImage qyLoadPicture(const QString &relPath, const QString &imgsColumn) {
  TfrmDM *dm = TfrmDM::instance();
  if (!dm)
    return {};
  QImage img(QDir(dm->dataRoot()).filePath(relPath));
  // The column name is spliced into the statement text, so only an identifier reaches the query.
  if (!img.isNull() || !qyIsIdentifier(imgsColumn))
    return img;
  dm->withProfileStore([&](QSqlDatabase &db) {
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select %1 from Imgs order by ImgsID").arg(imgsColumn)) && q.next())
      img.loadFromData(q.value(0).toByteArray());
    return true;
  });
  return img;
}
