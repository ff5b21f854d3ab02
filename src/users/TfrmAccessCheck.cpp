/*
 * A modal dialog compares the typed code with Cipher/AccessCode of the program's settings. On a
 * match it runs the callback passed to the constructor, shows a notice and accepts. A wrong code
 * shows a warning and empties the field for another try.
 */
#include "TfrmAccessCheck.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "qyFormDialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <openssl/crypto.h>

TfrmAccessCheck::TfrmAccessCheck(std::function<void()> reveal, QWidget *parent)
    : QDialog(parent), m_reveal(std::move(reveal)) {
  setObjectName(QStringLiteral("TfrmAccessCheck"));
  setWindowTitle(QStringLiteral("权限检验"));
  setModal(true);
  edtAccessCode = qyPasswordEdit(this);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("授权凭证："), edtAccessCode);
  qyFormDialog(this, form, &btnOK, &btnCancel);
  connect(edtAccessCode, &QLineEdit::returnPressed, this, &TfrmAccessCheck::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAccessCheck::btnOKClick);
}

void TfrmAccessCheck::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  edtAccessCode->setFocus();
}

void TfrmAccessCheck::btnOKClick() {
  // Without a data module the wanted code is empty, so no input can unlock.
  const QByteArray want = TfrmDM::instance() ? TfrmDM::instance()->ini().text(QStringLiteral("Cipher/AccessCode")).toUtf8()
                                             : QByteArray();
  const QByteArray got = edtAccessCode->text().toUtf8();
  // An empty setting unlocks nothing.
  const bool ok = !want.isEmpty() && want.size() == got.size() &&
                  CRYPTO_memcmp(want.constData(), got.constData(), size_t(got.size())) == 0;
  if (!ok) {
    qyWarning(QStringLiteral("授权无效！"));
    edtAccessCode->clear();
    return;
  }
  if (m_reveal)
    m_reveal();
  qyWarning(QStringLiteral("程序设置已经开启！"));
  accept();
}
