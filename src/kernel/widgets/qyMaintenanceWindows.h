#pragma once
// The maintenance entries of the main window: "备份与恢复数据库"
// (TfrmBackupDataBase), "初始化当前数据库" (TfrmClearData), "压缩和修复数据库"
// (the routine CompactDatabase) and "后台管理" (the tab TfrmSqlMng).

#include <functional>

class QWidget;

void registerMaintenanceWindows();

// How the program ends, or starts again, after a restore or a compaction.
// The program quits its event loops and starts its own executable (never a
// file found by name in the current folder); tests replace both.
struct TqyProgramControl {
  static std::function<void()> &quit();
  static std::function<bool()> &restart();
};

// "压缩和修复数据库": asks, compacts and repairs the local database, and on
// success restarts the program. On a server database it says what applies.
// True when the database was compacted.
bool CompactDatabase(QWidget *parent);
