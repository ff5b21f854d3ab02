/*
 * Asks for a profile's protection password and checks it against the stored hash. On a match the
 * dialog either deletes the profile or opens it in TfrmLinks in edit mode. A wrong password keeps
 * the dialog open. TfrmLogin creates the dialog with the stored hash and deletes it after exec
 * returns.
 */
#include "TfrmLoginSetPassWord.h"

#include "TfrmLinks.h"
#include "TqyDialogs.h"
#include "TqyPassword.h"
#include "qyFormDialog.h"
#include "qyProfiles.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

bool qyCheckProfilePassword(const QString &typed, const QString &stored) {
  // Verification is left entirely to TqyPassword::verify against the stored hash.
  return TqyPassword::verify(typed, stored);
}

TfrmLoginSetPassWord::TfrmLoginSetPassWord(Mode mode, const QString &code, const QString &storedHash, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_code(code), m_hash(storedHash) {
  setObjectName(QStringLiteral("TfrmLoginSetPassWord"));
  setWindowTitle(QStringLiteral("验证链接密码"));
  setModal(true);
  edtPassWord = qyPasswordEdit(this);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("链接密码："), edtPassWord);
  // Enter in the field is handled below, not by a default button.
  qyFormDialog(this, form, &btnOK, &btnCancel);
  connect(edtPassWord, &QLineEdit::returnPressed, this, &TfrmLoginSetPassWord::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmLoginSetPassWord::btnOKClick);
}

void TfrmLoginSetPassWord::btnOKClick() {
  // On a wrong password the dialog stays open and the typed text is kept.
  if (!qyCheckProfilePassword(edtPassWord->text(), m_hash)) {
    TqyDialogs::instance().message(TqyDialogs::Information, QString(), QStringLiteral("密码错误！"), TqyDialogs::Ok,
                                   TqyDialogs::AnswerOk);
    return;
  }
  if (m_mode == Delete) {
    QString error;
    // A failed delete shows the error, and the dialog stays open.
    if (!qyDeleteProfile(m_code, &error)) {
      qyError(error);
      return;
    }
    accept();
    return;
  }
  // The dialog hides itself so only the profile window is visible. That window gets this dialog's
  // parent, not the hidden dialog. This dialog accepts once the profile window closes, whatever
  // its result.
  hide();
  TfrmLinks links(TfrmLinks::Edit, m_code, parentWidget());
  links.exec();
  accept();
}
