// Brevio: start-up.
#include "TfrmDM.h"
#include "TqyWidgetDialogs.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brevio"));
  TqyWidgetDialogs dialogs;
  TqyDialogs::install(&dialogs);
  TfrmDM dm(TfrmDM::defaultDataRoot());
  QString error;
  if (!dm.ensureProfileStore(&error) || !dm.loadApps(&error)) {
    qyError(error);
    return 1;
  }
  QApplication::setApplicationDisplayName(dm.AppTitle);
  QList<TqyProfile> profiles = dm.profiles(&error);
  if (profiles.isEmpty() || !dm.openProfile(profiles.first().code, dm.LastUser, QString(), &error)) {
    qyError(error.isEmpty() ? QStringLiteral("没有可用的连接。") : error);
    return 1;
  }
  qyInfo(QStringLiteral("数据库已就绪：%1").arg(dm.DataPath));
  return 0;
}
