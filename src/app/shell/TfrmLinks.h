#pragma once
// "连接属性": a connection profile in new or edit mode. Saving tests the
// settings on a private connection first and stores the row only when the
// test succeeds.

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmLinks : public QDialog {
  Q_OBJECT
public:
  enum Mode { New, Edit };
  // Edit mode shows the profile `code`.
  TfrmLinks(Mode mode, const QString &code, QWidget *parent = nullptr);

  QLineEdit *edtLinksCode;
  QLineEdit *edtLinksSetPassWord;
  QLineEdit *edtLinksName;
  QComboBox *cboLinksMode;
  QLineEdit *edtLinksServer;
  QLineEdit *edtLinksDB;
  QLineEdit *edtLinksUser;
  QLineEdit *edtLinksPassWord;
  QComboBox *cboSslMode; // server profiles: libpq sslmode
  QToolButton *btnBrowse;       // local file chooser
  QToolButton *btnFillPassWord; // fills in the local password
  QPushButton *btnOK;
  QPushButton *btnCancel;
  QLabel *lblHint;

  Mode mode() const { return m_mode; }

public Q_SLOTS:
  void btnOKClick();
  void btnBrowseClick();
  void btnFillPassWordClick();
  // Lays the window out for the chosen mode.
  void cboLinksModeChange();

private:
  Mode m_mode;
  QString m_code;        // the code being edited
  QString m_storedHash;  // the stored protection password
  QString m_operators;   // kept as stored
  bool m_protectEdited = false;
  bool m_wasServer = false;
  // A stored local profile was tested with the local password when it was
  // saved; editing it leaves that password as it is (an empty box).
  bool m_localPasswordKept = false;
  QString m_storedKey;     // keyring key of the profile as it was loaded
  bool m_prefilled = false; // the password field holds the stored password
  QString m_prefilledKey;
  QString accountKey() const; // keyring key of the account the fields name
  QFormLayout *m_form;
  QLabel *m_dbLabel;
};
