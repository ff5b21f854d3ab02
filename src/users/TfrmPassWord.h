#pragma once
// "修改登录密码": the logged-in operator changes his own password.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmPassWord : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPassWord(QWidget *parent = nullptr);

  QLineEdit *edtOldPassWord;
  QLineEdit *edtNewPassWord;
  QLineEdit *edtCheckPassWord;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public Q_SLOTS:
  // Refuses a new password that differs from its check or equals the old
  // one, and an old password that does not verify; otherwise stores the new
  // password and closes.
  void btnOKClick();

protected:
  void showEvent(QShowEvent *e) override;

private:
  void refuse(const QString &text);
};
