#pragma once
// "权限检验": asks for the access code (Cipher/AccessCode of brevio.ini) that
// reveals the hidden administration entries of the main window.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

class TfrmAccessCheck : public QDialog {
  Q_OBJECT
public:
  // `reveal` runs when the right code is entered, before the dialog closes.
  explicit TfrmAccessCheck(std::function<void()> reveal, QWidget *parent = nullptr);

  QLineEdit *edtAccessCode;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public Q_SLOTS:
  void btnOKClick();

protected:
  void showEvent(QShowEvent *e) override;

private:
  std::function<void()> m_reveal;
};
