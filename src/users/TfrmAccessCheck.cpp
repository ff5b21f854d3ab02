#include "TfrmAccessCheck.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <openssl/crypto.h>

TfrmAccessCheck::TfrmAccessCheck(std::function<void()> reveal, QWidget *parent)
    : QDialog(parent), m_reveal(std::move(reveal)) {
  setObjectName(QStringLiteral("TfrmAccessCheck"));
  setWindowTitle(QStringLiteral("权限检验"));
  setModal(true);
  edtAccessCode = new QLineEdit(this);
  edtAccessCode->setEchoMode(QLineEdit::Password);
  edtAccessCode->setMinimumWidth(200);
  btnOK = new QPushButton(QStringLiteral("确定 &O"), this);
  btnCancel = new QPushButton(QStringLiteral("取消 &C"), this);
  for (QPushButton *b : {btnOK, btnCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("授权凭证："), edtAccessCode);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addLayout(buttons);
  connect(edtAccessCode, &QLineEdit::returnPressed, this, &TfrmAccessCheck::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAccessCheck::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAccessCheck::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  edtAccessCode->setFocus();
}

void TfrmAccessCheck::btnOKClick() {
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
