/*
 * Lets the user pick a volume and folder, lists the database files or dump files in that folder,
 * and backs up to or restores from them. setFolder is the one place that changes m_folder; it
 * keeps the drive combo, the folder tree, the folder label and the file list in step with it.
 * Folder contents arrive from QFileSystemModel in the background, so the tree is placed again each
 * time a folder on the way to m_folder finishes loading. A backup writes a file named from the
 * time field into m_folder and then selects it. A successful restore hides both windows and quits
 * the program.
 */
#include "TfrmBackupDataBase.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "qyMaintenance.h"
#include "qyMaintenanceWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Shown by qyAsk before every restore and converted with fromUtf8 there; if the user declines,
// nothing is touched.
const char *const kRestoreQuestion =
    "注意：\r\n    1、请确保源数据库及当前数据库版本一致；\r\n    2、恢复数据库前，程序自动关闭当前数据库；\r\n    "
    "3、数据库恢复后，当前数据库将被删除。\r\n\r\n        您确定要恢复数据库吗？";

// Busy cursor for the length of a file operation.
struct BusyCursor {
  // The cursor is restored when the object leaves scope, so the callers' inner blocks end the busy
  // cursor before any message box appears.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TfrmBackupDataBase::TfrmBackupDataBase(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmBackupDataBase"));
  setWindowTitle(QStringLiteral("备份与恢复数据库"));
  setModal(true);
  resize(760, 500);
  TfrmDM *dm = TfrmDM::instance();
  // Server mode only when a data module exists and its DBKind is 2; without a data module the page
  // works in local mode.
  m_server = dm && dm->DBKind == 2;

  auto *pages = new QTabWidget(this);
  auto *page = new QWidget;
  pages->addTab(page, m_server ? QStringLiteral("网络版") : QStringLiteral("单机版"));
  auto *g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("请选择存放数据库的驱动器："), page), 0, 0);
  cbbDrive = new QComboBox(page);
  cbbDrive->setObjectName(QStringLiteral("cbbDrive"));
  // Only valid and ready volumes are offered, and each item's data is the root path, which
  // setFolder looks up with findData.
  for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid() || !s.isReady())
      continue;
    // When the display name is just the root path it is shown once; otherwise as "name (root)".
    const QString name =
        s.displayName() == s.rootPath() ? s.rootPath() : QStringLiteral("%1 (%2)").arg(s.displayName(), s.rootPath());
    cbbDrive->addItem(name, s.rootPath());
  }
  g->addWidget(cbbDrive, 1, 0);
  m_fs = new QFileSystemModel(this);
  // Only folders, without "." and "..": the tree is for navigation, and files are listed in
  // lstFiles instead.
  m_fs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  m_fs->setRootPath(QDir::rootPath());
  tvFolders = new QTreeView(page);
  tvFolders->setObjectName(QStringLiteral("tvFolders"));
  tvFolders->setModel(m_fs);
  // Size, type and date columns are hidden, leaving only the name column.
  for (int c = 1; c < m_fs->columnCount(); ++c)
    tvFolders->hideColumn(c);
  tvFolders->header()->hide();
  g->addWidget(tvFolders, 2, 0, 4, 1);

  g->addWidget(new QLabel(m_server ? QStringLiteral("备份文件：") : QStringLiteral("数据库文件及备份："), page), 0, 1);
  lblFolder = new QLabel(page);
  lblFolder->setObjectName(QStringLiteral("lblFolder"));
  lblFolder->setStyleSheet(QStringLiteral("color: #1F4E79;"));
  lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  g->addWidget(lblFolder, 1, 1);
  lstFiles = new QListWidget(page);
  lstFiles->setObjectName(QStringLiteral("lstFiles"));
  g->addWidget(lstFiles, 2, 1);
  auto *time = new QHBoxLayout;
  time->addWidget(new QLabel(QStringLiteral("备份时间："), page));
  dtpTime = new QDateTimeEdit(page);
  dtpTime->setObjectName(QStringLiteral("dtpTime"));
  dtpTime->setDisplayFormat(QStringLiteral("yyyyMMddHHmmss"));
  time->addWidget(dtpTime, 1);
  g->addLayout(time, 3, 1);
  lblNote = new QLabel(page);
  lblNote->setWordWrap(true);
  lblNote->setStyleSheet(QStringLiteral("color: #9c1c1c;"));
  g->addWidget(lblNote, 4, 1);
  auto *buttons = new QHBoxLayout;
  btnBackup = new QPushButton(QStringLiteral("备份 (&B)"), page);
  btnRestore = new QPushButton(QStringLiteral("恢复 (&F)"), page);
  btnExit = new QPushButton(QStringLiteral("退出 (&Q)"), page);
  for (QPushButton *b : {btnBackup, btnRestore, btnExit}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  g->addLayout(buttons, 5, 1);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  g->setRowStretch(2, 1);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(pages);

  if (m_server) {
    // Both tools must be found; if either is missing, both backup and restore are disabled and the
    // note explains why.
    const bool tools = !qyPgDumpProgram().isEmpty() && !qyPgRestoreProgram().isEmpty();
    lblNote->setText(
        tools ? QStringLiteral("注意：当前为 PostgreSQL 服务器数据库。备份由 pg_dump 写成备份文件(*.dump)，"
                               "恢复由 pg_restore 在一个事务中完成，恢复前会先把当前数据库另存一份。")
              : QStringLiteral("注意：当前为 PostgreSQL 服务器数据库，本机没有安装 pg_dump/pg_restore。"
                               "请在服务器上用 PostgreSQL 自带的工具备份与恢复，或在本机安装 PostgreSQL 客户端。"));
    btnBackup->setEnabled(tools);
    btnRestore->setEnabled(tools);
  } else {
    lblNote->setText(QStringLiteral("注意：只适用于备份与恢复本地数据库。"));
  }

  connect(cbbDrive, &QComboBox::currentIndexChanged, this, &TfrmBackupDataBase::cbbDriveChange);
  // Folders are read in the background: show the chosen one once it is there.
  connect(m_fs, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
    // directoryLoaded fires once per folder the model finishes reading. If that folder is a string
    // prefix of m_folder (for example "/data" for "/data/db"), the path may now resolve deeper, so
    // the tree is expanded again.
    if (m_folder.startsWith(loaded))
      showFolderInTree();
  });
  connect(tvFolders, &QTreeView::clicked, this, [this](const QModelIndex &i) { setFolder(m_fs->filePath(i)); });
  connect(btnBackup, &QPushButton::clicked, this, &TfrmBackupDataBase::btnBackupClick);
  connect(btnRestore, &QPushButton::clicked, this, &TfrmBackupDataBase::btnRestoreClick);
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackupDataBase::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow runs only on the first show, so reopening the dialog keeps the chosen folder and
  // time.
  if (!m_shown)
    FormShow();
}

void TfrmBackupDataBase::FormShow() {
  m_shown = true;
  dtpTime->setDateTime(QDateTime::currentDateTime());
  TfrmDM *dm = TfrmDM::instance();
  // The database's own folder first.
  QString start = dm ? dm->databaseFolder() : QDir::homePath();
  // In local mode with a DataPath set, the database file's own folder replaces databaseFolder().
  // In server mode databaseFolder() is used, and without a data module the home folder is used.
  if (dm && !m_server && !dm->DataPath.isEmpty())
    start = QFileInfo(dm->DataPath).absolutePath();
  setFolder(start);
}

void TfrmBackupDataBase::cbbDriveChange() {
  const QString root = cbbDrive->currentData().toString();
  // Choosing the drive that already holds m_folder keeps the deeper folder. For example, with
  // m_folder "D:/data", picking "D:/" changes nothing.
  if (!root.isEmpty() && !m_folder.startsWith(root))
    setFolder(root);
}

void TfrmBackupDataBase::setFolder(const QString &path) {
  // Made absolute so the prefix checks against volume roots and loaded folders compare like with
  // like.
  m_folder = QDir(path).absolutePath();
  // The volume that holds the folder.
  const QString root = QStorageInfo(m_folder).rootPath();
  const int i = cbbDrive->findData(root);
  if (i >= 0 && i != cbbDrive->currentIndex()) {
    // Blocked so that the index change does not call cbbDriveChange and re-enter setFolder with
    // the bare root.
    const QSignalBlocker block(cbbDrive);
    cbbDrive->setCurrentIndex(i);
  }
  // The tree is rooted at the volume, so only that volume's folders appear.
  tvFolders->setRootIndex(m_fs->index(root));
  // If the model has not loaded the path yet, this positions as far as it can, and the
  // directoryLoaded handler finishes the job later.
  showFolderInTree();
  lblFolder->setText(QStringLiteral("文件夹：") + QDir::toNativeSeparators(m_folder));
  lblFolder->setToolTip(m_folder);
  refreshFiles();
}

void TfrmBackupDataBase::showFolderInTree() {
  // Each folder on the way is opened; its sub-folders arrive later.
  const QModelIndex here = m_fs->index(m_folder);
  // Only the ancestors are expanded; the folder itself is selected but stays closed.
  for (QModelIndex i = here.parent(); i.isValid(); i = i.parent())
    tvFolders->expand(i);
  tvFolders->setCurrentIndex(here);
  tvFolders->scrollTo(here, QAbstractItemView::PositionAtCenter);
}

QStringList TfrmBackupDataBase::patterns() const {
  if (m_server)
    return {QStringLiteral("*.dump")};
  // Database files and the backups named after them.
  return {QStringLiteral("*.db"), QStringLiteral("*.db-*")};
}

void TfrmBackupDataBase::refreshFiles() {
  // The selected name is kept across the rebuild and reselected if it is still listed; otherwise
  // nothing is selected.
  const QString keep = lstFiles->currentItem() ? lstFiles->currentItem()->text() : QString();
  lstFiles->clear();
  const QFileInfoList files =
      QDir(m_folder).entryInfoList(patterns(), QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo &fi : files) {
    const QString n = fi.fileName();
    // Not the journals of an open database, nor copies still being written.
    if (n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm")) ||
        n.endsWith(QLatin1String("-journal")) || n.startsWith(QLatin1Char('.')))
      continue;
    lstFiles->addItem(n);
  }
  selectFile(keep);
}

bool TfrmBackupDataBase::selectFile(const QString &fileName) {
  const auto found = lstFiles->findItems(fileName, Qt::MatchExactly);
  // An empty name never selects anything, even when the list is empty.
  if (fileName.isEmpty() || found.isEmpty())
    return false;
  lstFiles->setCurrentItem(found.first());
  return true;
}

QString TfrmBackupDataBase::selectedFile() const {
  const QListWidgetItem *i = lstFiles->currentItem();
  // btnRestoreClick relies on the empty result to detect that no file is chosen.
  return i ? QDir(m_folder).filePath(i->text()) : QString();
}

bool TfrmBackupDataBase::btnBackupClick() {
  TfrmDM *dm = TfrmDM::instance();
  // The name comes from the time field, formatted the same way it is displayed, so the user
  // controls the stamp; the file goes into m_folder.
  const QString target =
      QDir(m_folder).filePath(qyBackupFileName(dm, dtpTime->dateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
  QString error;
  bool ok;
  {
    BusyCursor busy;
    ok = m_server ? qyBackupServer(dm, target, &error) : qyBackupLocal(dm, target, &error);
  }
  if (!ok) {
    qyError(error);
    return false;
  }
  // The list is read again so the new file shows up, then it is selected.
  refreshFiles();
  selectFile(QFileInfo(target).fileName());
  // The next backup gets a name of its own unless the user sets the time.
  QDateTime next = QDateTime::currentDateTime();
  // The field is set back to now. If that equals the stamp just used, one second is added: a
  // backup made at 10:00:05 with the field at 10:00:05 leaves the field at 10:00:06.
  if (next.toString(QStringLiteral("yyyyMMddHHmmss")) == dtpTime->dateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
    next = next.addSecs(1);
  dtpTime->setDateTime(next);
  qyInfo(QStringLiteral("备份成功！文件备份在") + target + QStringLiteral("\n备份文件已通过完整性检查。"));
  return true;
}

bool TfrmBackupDataBase::btnRestoreClick() {
  const QString source = selectedFile();
  if (source.isEmpty()) {
    qyInfo(QStringLiteral("请先在文件列表中选择用来恢复的数据库文件。"));
    return false;
  }
  if (!qyAsk(QString::fromUtf8(kRestoreQuestion)))
    return false;
  TfrmDM *dm = TfrmDM::instance();
  QString error, kept;
  bool ok;
  {
    BusyCursor busy;
    ok = m_server ? qyRestoreServer(dm, source, &kept, &error) : qyRestoreLocal(dm, source, &kept, &error);
  }
  if (!ok) {
    qyError(error);
    // The folder is read again after a failed restore, because its files may have changed during
    // the attempt.
    refreshFiles();
    return false;
  }
  // On success the dialog and the main window are hidden before the message, and the program then
  // ends so the user can start it again.
  hide();
  if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
    main->hide();
  qyInfo(QStringLiteral("数据库已经成功恢复，请自行重启程序。\n恢复前的数据库已另存为：") + kept);
  TqyProgramControl::quit()();
  return true;
}
