/*
 * Dialog that creates or edits a connection profile, either a local SQLite file or a PostgreSQL
 * server. In Edit mode the constructor loads the stored profile, shows a placeholder for an
 * existing protection hash and prefills the server password from the keyring. cboLinksModeChange
 * then shows only the rows that belong to the chosen kind. btnOKClick tests the connection, hashes
 * a newly typed protection password, saves the profile and moves the server password in the
 * keyring. The flags m_protectEdited, m_prefilled and m_localPasswordKept record what the user
 * changed, so secrets left untouched are kept.
 */
#include "TfrmLinks.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyPassword.h"
#include "TqyQuery.h"
#include "TqyServerPasswords.h"
#include "qyProfiles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These combo texts are also the mode values saved in p.mode and compared in cboLinksModeChange
// and btnOKClick.
const QString kSqlite = QStringLiteral("SQLite");
const QString kPostgres = QStringLiteral("PostgreSQL");
// Shown in place of a stored protection password; the stored hash is kept
// unless the field is edited.
const QString kKeep = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022");

// The edit stretches and the button keeps its size. The returned widget has no parent until the
// form row takes it.
QWidget *withButton(QLineEdit *edit, QToolButton *button) {
  auto *w = new QWidget;
  auto *h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edit, 1);
  h->addWidget(button);
  return w;
}
} // namespace

TfrmLinks::TfrmLinks(Mode mode, const QString &code, QWidget *parent) : QDialog(parent), m_mode(mode), m_code(code) {
  setObjectName(QStringLiteral("TfrmLinks"));
  setWindowTitle(QStringLiteral("连接属性"));
  setModal(true);
  edtLinksCode = new QLineEdit(this);
  edtLinksSetPassWord = new QLineEdit(this);
  edtLinksSetPassWord->setEchoMode(QLineEdit::Password);
  edtLinksName = new QLineEdit(this);
  cboLinksMode = new QComboBox(this);
  // SQLite is index 0 and PostgreSQL index 1; the Edit load at 714 relies on this order.
  cboLinksMode->addItems({kSqlite, kPostgres});
  edtLinksServer = new QLineEdit(this);
  edtLinksServer->setPlaceholderText(QStringLiteral("主机名或 主机名:端口"));
  edtLinksDB = new QLineEdit(this);
  edtLinksUser = new QLineEdit(this);
  edtLinksPassWord = new QLineEdit(this);
  edtLinksPassWord->setEchoMode(QLineEdit::Password);
  cboSslMode = new QComboBox(this);
  cboSslMode->addItems(TfrmDM::sslModes());
  cboSslMode->setCurrentText(QStringLiteral("prefer"));
  cboSslMode->setToolTip(QStringLiteral("prefer：服务器支持时加密；verify-full：必须加密并核对服务器证书与主机名"));
  btnBrowse = new QToolButton(this);
  btnBrowse->setText(QStringLiteral("..."));
  btnBrowse->setToolTip(QStringLiteral("选择 Database 文件夹中的数据库文件"));
  btnFillPassWord = new QToolButton(this);
  btnFillPassWord->setText(QStringLiteral("默认"));
  btnFillPassWord->setToolTip(QStringLiteral("填入本地数据库的默认密码"));
  btnOK = new QPushButton(QStringLiteral("确定 &O"), this);
  btnCancel = new QPushButton(QStringLiteral("取消 &C"), this);
  btnOK->setDefault(true);

  // Kept as a member so cboLinksModeChange can hide rows by their field widget.
  m_form = new QFormLayout;
  m_form->addRow(QStringLiteral("链接编号："), edtLinksCode);
  m_form->addRow(QStringLiteral("链接密码："), edtLinksSetPassWord);
  m_form->addRow(QStringLiteral("链接名称："), edtLinksName);
  m_form->addRow(QStringLiteral("选择链接方式："), cboLinksMode);
  // The database row's label is a widget, because its text changes with the mode.
  m_dbLabel = new QLabel(this);
  m_form->addRow(QStringLiteral("数据服务器名称："), edtLinksServer);
  m_form->addRow(m_dbLabel, withButton(edtLinksDB, btnBrowse));
  m_form->addRow(QStringLiteral("数据库用户名称："), edtLinksUser);
  m_form->addRow(QStringLiteral("数据库用户密码："), withButton(edtLinksPassWord, btnFillPassWord));
  m_form->addRow(QStringLiteral("SSL 模式："), cboSslMode);

  lblHint = new QLabel(QStringLiteral("\u3000\u30001、SQLite：单机链接方式，使用SQLite数据库；PostgreSQL：联机链接方式，使用PostgreSQL"
                                      "数据服务器提供的数据库。2、设置链接密码(非必要)可保护链接被随意删除。"),
                       this);
  lblHint->setWordWrap(true);
  lblHint->setFrameShape(QFrame::StyledPanel);
  lblHint->setMargin(6);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(m_form);
  lay->addStretch();
  lay->addWidget(lblHint);
  lay->addLayout(buttons);
  setMinimumWidth(420);

  connect(cboLinksMode, &QComboBox::currentIndexChanged, this, &TfrmLinks::cboLinksModeChange);
  connect(btnBrowse, &QToolButton::clicked, this, &TfrmLinks::btnBrowseClick);
  connect(btnFillPassWord, &QToolButton::clicked, this, &TfrmLinks::btnFillPassWordClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmLinks::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // textEdited fires only on user typing, so the placeholder set at 713 does not count as an edit.
  connect(edtLinksSetPassWord, &QLineEdit::textEdited, this, [this] { m_protectEdited = true; });
  // A stored password belongs to its server account: once the account
  // changes, the field empties unless the user typed the password himself.
  for (QLineEdit *e : {edtLinksServer, edtLinksDB, edtLinksUser})
    connect(e, &QLineEdit::textChanged, this, [this] {
      // textChanged also fires on setText. During the Edit load m_prefilled is still false when
      // server, database and user are filled, so the prefilled password set afterwards at 725
      // survives.
      if (m_prefilled && accountKey() != m_prefilledKey) {
        m_prefilled = false;
        edtLinksPassWord->clear();
      }
    });
  // Once the user types the password, changing the account no longer clears it.
  connect(edtLinksPassWord, &QLineEdit::textEdited, this, [this] { m_prefilled = false; });

  if (m_mode == Edit) {
    TqyProfile p;
    QString error;
    if (TfrmDM::instance()->profile(code, &p, &error)) {
      edtLinksCode->setText(p.code);
      edtLinksName->setText(p.name);
      m_storedHash = p.protectHash;
      m_operators = p.operators;
      if (!m_storedHash.isEmpty())
        edtLinksSetPassWord->setText(kKeep);
      cboLinksMode->setCurrentIndex(p.kind() == 2 ? 1 : 0);
      m_wasServer = p.kind() == 2;
      // When a local profile is being edited, an empty password field is accepted on OK.
      m_localPasswordKept = !m_wasServer;
      edtLinksServer->setText(p.server);
      edtLinksDB->setText(p.database);
      edtLinksUser->setText(p.user);
      if (p.kind() == 2)
        cboSslMode->setCurrentText(p.sslMode.isEmpty() ? QStringLiteral("prefer") : p.sslMode);
      // The old keyring key is remembered so btnOKClick can remove that entry if the account or
      // the kind changes.
      m_storedKey = p.kind() == 2 ? p.keyringKey() : QString();
      QString pw;
      if (p.kind() == 2 && TqyServerPasswords::read(qyProfileKeyringKey(p), &pw)) {
        edtLinksPassWord->setText(pw);
        m_prefilled = true;
        m_prefilledKey = p.keyringKey();
      }
    } else {
      qyError(error);
    }
  }
  cboLinksModeChange();
}

// The key is built from the three current account fields only, for comparison with m_prefilledKey.
QString TfrmLinks::accountKey() const {
  TqyProfile p;
  p.server = edtLinksServer->text();
  p.database = edtLinksDB->text();
  p.user = edtLinksUser->text();
  return p.keyringKey();
}

void TfrmLinks::cboLinksModeChange() {
  const bool local = cboLinksMode->currentText() == kSqlite;
  // A hidden row loses its label too. The database and password rows stay visible in both modes;
  // only the label and buttons change.
  m_form->setRowVisible(edtLinksServer, !local);
  m_form->setRowVisible(edtLinksUser, !local);
  m_form->setRowVisible(cboSslMode, !local);
  m_dbLabel->setText(local ? QStringLiteral("数据库文件：") : QStringLiteral("目标数据库名称："));
  btnBrowse->setVisible(local);
  btnFillPassWord->setVisible(local);
}

void TfrmLinks::btnBrowseClick() {
  const QString chosen = TqyDialogs::instance().getOpenFileName(
      QStringLiteral("选择数据库文件"), TfrmDM::instance()->databaseFolder(), QStringLiteral("SQLite 数据库(*.db)"));
  // Only the file name is kept: the file is always looked for in Database/.
  if (!chosen.isEmpty())
    edtLinksDB->setText(QFileInfo(chosen).fileName());
}

void TfrmLinks::btnFillPassWordClick() {
  // Uses the same ini value that btnOKClick checks a local password against.
  edtLinksPassWord->setText(TfrmDM::instance()->ini().text(QStringLiteral("Database/LocalPassword")));
}

void TfrmLinks::btnOKClick() {
  TfrmDM *dm = TfrmDM::instance();
  TqyProfile p;
  p.code = edtLinksCode->text().trimmed();
  p.name = edtLinksName->text().trimmed();
  p.mode = cboLinksMode->currentText();
  p.operators = m_operators;
  // A server password is taken as typed: spaces may be part of it.
  const QString password = edtLinksPassWord->text();
  QString error;
  bool ok;
  if (p.mode == kSqlite) {
    p.database = edtLinksDB->text().trimmed();
    // The typed password must be the local database password; a stored
    // local profile keeps it when nothing is typed.
    const QString local = dm->ini().text(QStringLiteral("Database/LocalPassword"));
    // The typed password is compared trimmed, so " pw " matches a stored "pw". testSqlite runs
    // only when the password check passes.
    ok = (password.trimmed() == local || (password.isEmpty() && m_localPasswordKept)) && dm->testSqlite(p.database, &error);
  } else {
    p.server = edtLinksServer->text().trimmed();
    p.database = edtLinksDB->text().trimmed();
    p.user = edtLinksUser->text().trimmed();
    p.sslMode = cboSslMode->currentText();
    // The server password is passed untrimmed, as kept at 774.
    ok = dm->testPostgres(p.server, p.database, p.user, password, &error, p.sslMode);
  }
  // If the field was never edited, the stored hash is kept and the placeholder is never hashed. If
  // it was edited to empty, protectHash is left as constructed. If it was edited to text, that
  // text is hashed, and a failed hash ends the dialog's OK without saving.
  if (!m_protectEdited)
    p.protectHash = m_storedHash;
  else if (!edtLinksSetPassWord->text().isEmpty() &&
           !qyRunAction([&] { p.protectHash = TqyPassword::hash(edtLinksSetPassWord->text()); }))
    return; // no hash could be made: nothing is stored
  // A failed connection test skips the save through the short-circuit, and the same message covers
  // both failures.
  ok = ok && qySaveProfile(p, m_mode == New, m_code, &error);
  if (!ok) {
    qyError(QStringLiteral("您的设置有误！请重新配置。"));
    return;
  }
  // The server password goes to the keyring when one answers; otherwise it
  // is asked for at login.
  if (m_wasServer && (m_storedKey != p.keyringKey() || p.kind() != 2))
    TqyServerPasswords::remove(m_storedKey);
  // The password is written under the current key whether or not it changed.
  if (p.kind() == 2)
    TqyServerPasswords::write(qyProfileKeyringKey(p), password);
  accept();
}
