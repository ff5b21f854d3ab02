/*
 * Lets the logged-in operator replace his own password. Three password boxes feed btnOKClick,
 * which compares the new entry with its repetition and with the old one before touching the
 * database. It then verifies the old password against the operator's login name and updates only
 * that operator's DicOperator row. refuse() is the single path back to input after any rejection.
 */
#include "TfrmPassWord.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyFormDialog.h"
#include "qyOperatorLogin.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmPassWord::TfrmPassWord(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmPassWord"));
  setWindowTitle(QStringLiteral("修改登录密码"));
  setModal(true);
  edtOldPassWord = qyPasswordEdit(this);
  edtNewPassWord = qyPasswordEdit(this);
  edtCheckPassWord = qyPasswordEdit(this);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("原始密码："), edtOldPassWord);
  form->addRow(QStringLiteral("新设密码："), edtNewPassWord);
  form->addRow(QStringLiteral("验证密码："), edtCheckPassWord);
  // Enter in the fields is handled below, not by a default button.
  qyFormDialog(this, form, &btnOK, &btnCancel);

  // Enter steps from old to new to check box, and on the check box submits, so the form can be
  // filled without a mouse.
  connect(edtOldPassWord, &QLineEdit::returnPressed, edtNewPassWord, qOverload<>(&QWidget::setFocus));
  connect(edtNewPassWord, &QLineEdit::returnPressed, edtCheckPassWord, qOverload<>(&QWidget::setFocus));
  connect(edtCheckPassWord, &QLineEdit::returnPressed, this, &TfrmPassWord::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPassWord::btnOKClick);
}

void TfrmPassWord::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  edtOldPassWord->setFocus();
}

// Keeps the old password but empties both new boxes, so a retry must type the new password twice
// again.
void TfrmPassWord::refuse(const QString &text) {
  qyInfo(text);
  edtNewPassWord->clear();
  edtCheckPassWord->clear();
  edtOldPassWord->setFocus();
}

void TfrmPassWord::btnOKClick() {
  const QString oldText = edtOldPassWord->text();
  const QString newText = edtNewPassWord->text();
  // Both text checks run before any database access; the mismatch check comes first, so
  // equal-to-old is only reported for a consistent new entry.
  if (newText != edtCheckPassWord->text()) {
    refuse(QStringLiteral("新设密码与验证密码不一致，请重新输入！"));
    return;
  }
  if (newText == oldText) {
    refuse(QStringLiteral("新设密码与原始密码一致，请重新输入！"));
    return;
  }
  TfrmDM *dm = TfrmDM::instance();
  bool done = false;
  // done stays false unless the update ran, which covers both a failed authentication and a code
  // belonging to another operator.
  const bool ran = qyRunAction([&] {
    // An empty code means the name and old password did not verify.
    const QString code = qyAuthenticateOperator(dm->op.OperatorName, oldText);
    // Only the row of the logged-in operator changes.
    if (code.isEmpty() || code != dm->op.OperatorCode)
      return;
    TqyQuery q;
    // The column receives the result of qyOperatorPasswordText, not the typed text.
    q.execOrThrow(QStringLiteral("update DicOperator set OperatorPassWord=? where OperatorCode=?"),
                  {qyOperatorPasswordText(newText), code});
    done = true;
  });
  if (!ran)
    return; // the database error has been shown
  // The action completed but nothing was written, so the old password is treated as wrong.
  if (!done) {
    refuse(QStringLiteral("用户密码错误，请重新输入！"));
    return;
  }
  accept();
}
