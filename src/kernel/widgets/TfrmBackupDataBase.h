#pragma once
// "备份与恢复数据库": a volume chooser, the folders of the chosen volume, the
// database files and backups of the chosen folder, the backup time
// (yyyyMMddHHmmss, preset to now), "备份 (&B)", "恢复 (&F)" and "退出 (&Q)".
//
// A local database is backed up online and every copy is checked (see
// qyMaintenance.h); a restore keeps the replaced file and then ends the
// program, which the user starts again. On a server database the page says
// so and uses pg_dump / pg_restore where they are installed.

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

class TfrmBackupDataBase : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBackupDataBase(QWidget *parent = nullptr);

  QComboBox *cbbDrive;
  QTreeView *tvFolders;
  QListWidget *lstFiles;
  QDateTimeEdit *dtpTime;
  QLabel *lblNote;
  QLabel *lblFolder; // the folder whose files are listed
  QPushButton *btnBackup, *btnRestore, *btnExit;

  // The folder whose files are listed and where backups go.
  QString folder() const { return m_folder; }
  void setFolder(const QString &path);
  // Lists the database files and backups of the folder again.
  void refreshFiles();
  // Selects a listed file by name; false when it is not listed.
  bool selectFile(const QString &fileName);
  QString selectedFile() const; // full path, or empty
  // Whether this page works with the open database (false: it only explains).
  bool isServer() const { return m_server; }

public Q_SLOTS:
  void FormShow();
  bool btnBackupClick();
  bool btnRestoreClick();

protected:
  void showEvent(QShowEvent *e) override;

private:
  void cbbDriveChange();
  void showFolderInTree();
  QStringList patterns() const;
  QFileSystemModel *m_fs;
  QString m_folder;
  bool m_server = false;
  bool m_shown = false;
};
