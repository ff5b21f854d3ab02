#pragma once
// "验证链接密码": asks for the protection password of a profile before it is
// edited or deleted.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmLoginSetPassWord : public QDialog {
  Q_OBJECT
public:
  enum Mode { Edit, Delete };
  TfrmLoginSetPassWord(Mode mode, const QString &code, const QString &storedHash, QWidget *parent = nullptr);

  QLineEdit *edtPassWord;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public Q_SLOTS:
  // A wrong password shows "密码错误！" and stays; otherwise deletes the
  // profile, or opens it in the profile window.
  void btnOKClick();

private:
  Mode m_mode;
  QString m_code, m_hash;
};

// True when `typed` is the protection password stored as `stored`.
bool qyCheckProfilePassword(const QString &typed, const QString &stored);
