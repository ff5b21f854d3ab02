#include "TfrmLoginSetPassWord.h"

#include "TfrmLinks.h"
#include "TqyDialogs.h"
#include "TqyPassword.h"
#include "qyProfiles.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool qyCheckProfilePassword(const QString &typed, const QString &stored) {
  return TqyPassword::verify(typed, stored);
}

TfrmLoginSetPassWord::TfrmLoginSetPassWord(Mode mode, const QString &code, const QString &storedHash, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_code(code), m_hash(storedHash) {
  setObjectName(QStringLiteral("TfrmLoginSetPassWord"));
  setWindowTitle(QStringLiteral("验证链接密码"));
  setModal(true);
  edtPassWord = new QLineEdit(this);
  edtPassWord->setEchoMode(QLineEdit::Password);
  edtPassWord->setMinimumWidth(200);
  btnOK = new QPushButton(QStringLiteral("确定 &O"), this);
  btnCancel = new QPushButton(QStringLiteral("取消 &C"), this);
  for (QPushButton *b : {btnOK, btnCancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("链接密码："), edtPassWord);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addLayout(buttons);
  connect(edtPassWord, &QLineEdit::returnPressed, this, &TfrmLoginSetPassWord::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmLoginSetPassWord::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLoginSetPassWord::btnOKClick() {
  if (!qyCheckProfilePassword(edtPassWord->text(), m_hash)) {
    TqyDialogs::instance().message(TqyDialogs::Information, QString(), QStringLiteral("密码错误！"), TqyDialogs::Ok,
                                   TqyDialogs::AnswerOk);
    return;
  }
  if (m_mode == Delete) {
    QString error;
    if (!qyDeleteProfile(m_code, &error)) {
      qyError(error);
      return;
    }
    accept();
    return;
  }
  hide();
  TfrmLinks links(TfrmLinks::Edit, m_code, parentWidget());
  links.exec();
  accept();
}
