/*
 * Registers the maintenance commands with the module registry and carries out database compaction.
 * TqyProgramControl hands out replaceable quit and restart functions. CompactDatabase calls them
 * after a successful compaction, restart first, then quit. Compaction runs only on a local
 * database and only after the user confirms.
 */
#include "qyMaintenanceWindows.h"

#include "TfrmBackupDataBase.h"
#include "TfrmClearData.h"
#include "TfrmDM.h"
#include "TfrmSqlMng.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "qyMaintenance.h"

#include <QApplication>
#include <QProcess>

std::function<void()> &TqyProgramControl::quit() {
  // Returned by reference so a test can assign its own function; the default ends the Qt event
  // loop.
  static std::function<void()> f = [] { QCoreApplication::quit(); };
  return f;
}

std::function<bool()> &TqyProgramControl::restart() {
  // The running executable by its full path.
  static std::function<bool()> f = [] { return QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
  return f;
}

bool CompactDatabase(QWidget *parent) {
  Q_UNUSED(parent);
  TfrmDM *dm = TfrmDM::instance();
  // Only DBKind 1 is compacted; with no data module or any other kind the user is only told, and
  // false is returned.
  if (!dm || dm->DBKind != 1) {
    qyInfo(
        QStringLiteral("注意：压缩和修复数据库只适用于本地数据库。\r\n服务器数据库（PostgreSQL）由服务器自行整理空间，"
                       "无需在这里压缩。"));
    return false;
  }
  if (!qyAsk(QStringLiteral("注意：\r\n1、本功能只对本地数据库有效；\r\n2、压缩数据库可以节省硬盘空间；"
                            "\r\n3、没有提示前，请耐心等待完成。\r\n\r\n  确实要压缩数据库吗？"),
             QStringLiteral("提示")))
    return false;
  QString error;
  // The wait cursor is restored before any message appears, whether compaction succeeded or not.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = qyCompactLocal(dm, &error);
  QApplication::restoreOverrideCursor();
  if (!ok) {
    qyError(QStringLiteral("压缩数据库出错！\n") + error);
    return false;
  }
  qyInfo(QStringLiteral("数据库压缩成功！系统即将关闭并重启。"));
  // The new process is started before this one quits; if it cannot be started, the program still
  // quits after saying so.
  if (!TqyProgramControl::restart()())
    qyInfo(QStringLiteral("无法自动重启程序，请自行启动。"));
  TqyProgramControl::quit()();
  return true;
}

void registerMaintenanceWindows() {
  // Dialogs are built on the stack and run modally, so each one lives only while it is open; the
  // tab is created on the heap with `parent`.
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmBackupDataBase"), [](QWidget *parent) {
    TfrmBackupDataBase w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmClearData"), [](QWidget *parent) {
    TfrmClearData w(parent);
    w.exec();
  });
  TqyModuleRegistry::registerCommand(QStringLiteral("CompactDatabase"),
                                     [](QWidget *parent, const QVariantList &) { CompactDatabase(parent); });
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmSqlMng"),
                                 [](QWidget *parent) -> QWidget * { return new TfrmSqlMng(parent); });
}
