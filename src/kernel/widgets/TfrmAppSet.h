#pragma once
// "程序设置": the installer's and maintainer's window.
//
// "程序名称": the identity of the installation in the profile store (program
// name, variant label, version, release date, database version). "一致性维护":
// bringing the current database in line with this build — the tables,
// columns and indexes of the schema, and the reference rows of the template
// database (settings, grid layouts, tips, the permission template) — and
// removing duplicated imported clients. "Logo", "Login", "AboutUs": the
// pictures of the profile store (double-click to load a file).
//
// "确定(&O)" stores the identity and accepts the window; the main window then
// hides its "程序设置" entry again and shows the new title.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TfrmAppSet : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAppSet(QWidget *parent = nullptr);

  QTabWidget *pgcAppSet;
  QLineEdit *edtSoftName, *edtVersion, *edtEmitDate, *edtDBVersion;
  QComboBox *cbbSoftSuffix;
  QPushButton *btnToday;
  QList<QPushButton *> btnPresets;
  QPushButton *btnDicGrid, *btnDicGrids, *btnDicAuthority, *btnTips, *btnSysConfig, *btnRepairClient, *btnSyncSchema;
  QPlainTextEdit *memReport; // what the last maintenance action did
  QLabel *imgLogo, *imgLogin, *imgAboutUs;

  // The four preset program names.
  static QStringList presetNames();

public Q_SLOTS:
  // Reads the identity row and the pictures; runs on the first show.
  void FormShow();
  // Stores the identity, sets the title and accepts. False when it could not
  // be stored (the error has been shown).
  bool btnOKClick();
  void btnTodayClick();
  void btnPresetClick(int index);
  bool btnSysConfigClick();
  bool btnDicAuthorityClick();
  bool btnDicGridClick();
  bool btnDicGridsClick();
  bool btnTipsClick();
  bool btnRepairClientClick();
  bool btnSyncSchemaClick();
  // Double-click on a picture: a file chooser, then the picture is stored.
  bool imgDblClick(const QString &column);
  // Stores the picture file `path` in `column` of the Imgs row.
  bool loadPicture(const QString &column, const QString &path);

protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void report(const QString &text);
  bool addMissing(const QString &table, const QStringList &keys, const QString &what);
  void showPictures();
  bool m_shown = false;
};
