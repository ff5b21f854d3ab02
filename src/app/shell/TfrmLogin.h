#pragma once
// "系统登录": chooses the connection profile, opens its database on the shared
// connection, authenticates the operator and fills the current operator. It
// lives from start to end; closing it ends the program.

#include <QWidget>
#include <QPointer>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TfrmMain;
class TfrmLoginSetPassWord;

class TfrmLogin : public QWidget {
  Q_OBJECT
public:
  // `main` (may be null in tests) is shown after a successful login; its
  // "变更操作员" brings this window back.
  explicit TfrmLogin(TfrmMain *main, QWidget *parent = nullptr);

  QLabel *imgLogin;
  QTreeWidget *lvLinks;
  QDateTimeEdit *dtpLoginDate;
  QComboBox *cboUser;
  QLineEdit *edtPassWord;
  QPushButton *btnNewLink, *btnLinkProperty, *btnDeleteLink, *btnRefreshUser, *btnLogin, *btnCancel;
  QPushButton *btnSkins; // drops down the visual styles
  QLabel *lblHint;

  // The code of the chosen profile (empty when there is none).
  QString selectedCode() const;
  bool selectProfile(const QString &code);

public Q_SLOTS:
  // Showing the window: frees the main window's module tabs, reloads the
  // profiles, presets date, user and password.
  void FormShow();
  void loadLinks();
  void btnNewLinkClick();
  void btnLinkPropertyClick();
  void btnDeleteLinkClick();
  void btnRefreshUserClick();
  void btnLoginClick();
  void btnCancelClick();
  // Entering the user field: its list becomes the profile's operator names.
  void cboUserEnter();
  void imgLoginClick();
  // Rebuilds the style menu from Skins.
  void mnuSkinsPopup();
  void mniSkinClick(const QString &caption);

Q_SIGNALS:
  void loggedIn();
  // The window was closed without logging in: the program ends.
  void cancelled();

protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void closeCheckWindow();
  // Adds what this build needs to the database just opened; a failure is
  // shown and the login goes on.
  void upgradeDatabase();
  TfrmMain *m_main;
  QMenu *m_skinMenu;
  QString m_startUser; // LastUser as read at start-up
  QPointer<TfrmLoginSetPassWord> m_check;
  bool m_hiding = false;
};
