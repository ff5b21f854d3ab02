/*
 * Runs the login window. It lists the connection profiles held by the data module and lets the
 * user add, edit and delete them; protected profiles go through TfrmLoginSetPassWord first. It can
 * also refresh a profile's operator names from that profile's database. Logging in opens the
 * chosen profile, brings the database structure and old passwords up to date, authenticates the
 * operator, fills dm->op from the operator's row, hides this window and shows the main window.
 * m_check points to an open password dialog so closeCheckWindow can reject it before another
 * action or a reshow. Closing the window emits cancelled.
 */
#include "TfrmLogin.h"

#include "TfrmDM.h"
#include "TfrmLinks.h"
#include "TfrmLoginSetPassWord.h"
#include "TfrmMain.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyOperatorLogin.h"
#include "qyPictures.h"
#include "qyPickLists.h"
#include "qyProfiles.h"
#include "qySchemaSync.h"
#include "qySkins.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The window width and the width the login picture is scaled to are the same, so the picture spans
// the whole top of the window.
const int kWidth = 440;
}

TfrmLogin::TfrmLogin(TfrmMain *main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main) {
  setObjectName(QStringLiteral("TfrmLogin"));
  setWindowTitle(QStringLiteral("系统登录"));
  TfrmDM *dm = TfrmDM::instance();
  // This is read only once. FormShow presets the user box with it on every show, not with the name
  // used at the last login.
  m_startUser = dm->LastUser;

  imgLogin = new QLabel(this);
  imgLogin->setAlignment(Qt::AlignCenter);
  imgLogin->setCursor(Qt::PointingHandCursor);
  imgLogin->setToolTip(QStringLiteral("点击填入 Admin"));
  const QImage pic = qyLoadPicture(QStringLiteral("Images/Login.png"), QStringLiteral("ImgsLogin"));
  // When no picture is found the image is null and the label stays empty.
  if (!pic.isNull())
    imgLogin->setPixmap(QPixmap::fromImage(pic.scaledToWidth(kWidth, Qt::SmoothTransformation)));
  // Mouse presses on the picture reach eventFilter, which turns them into imgLoginClick.
  imgLogin->installEventFilter(this);

  lvLinks = new QTreeWidget(this);
  lvLinks->setColumnCount(2);
  lvLinks->setHeaderHidden(true);
  lvLinks->setRootIsDecorated(false);
  // Column 0 holds the profile code and column 1 its name. selectedCode reads column 0.
  lvLinks->setColumnWidth(0, 57);
  lvLinks->setColumnWidth(1, 302);
  lvLinks->setFixedHeight(100);
  lvLinks->setAllColumnsShowFocus(true);

  dtpLoginDate = new QDateTimeEdit(this);
  dtpLoginDate->setCalendarPopup(true);
  dtpLoginDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  cboUser = new QComboBox(this);
  cboUser->setEditable(true);
  // Typed names are never added to the list. The list is rebuilt from the profile's operators by
  // cboUserEnter.
  cboUser->setInsertPolicy(QComboBox::NoInsert);
  // Its operators are read again on every entry (not when its own list closes).
  RefillOnEntry(cboUser, [this] { cboUserEnter(); });
  edtPassWord = new QLineEdit(this);
  edtPassWord->setEchoMode(QLineEdit::Password);

  btnNewLink = new QPushButton(QStringLiteral("新建链接 &N"), this);
  btnLinkProperty = new QPushButton(QStringLiteral("链接属性 &S"), this);
  btnDeleteLink = new QPushButton(QStringLiteral("删除链接 &D"), this);
  btnRefreshUser = new QPushButton(QStringLiteral("刷新用户 &U"), this);
  btnLogin = new QPushButton(QStringLiteral("确定登录 &O"), this);
  btnCancel = new QPushButton(QStringLiteral("取消登录 &C"), this);
  btnSkins = new QPushButton(QStringLiteral("选择登陆链接"), this);
  btnSkins->setToolTip(QStringLiteral("选择界面风格"));
  // The menu stays empty until it is about to show; mnuSkinsPopup fills it then.
  m_skinMenu = new QMenu(btnSkins);
  btnSkins->setMenu(m_skinMenu);
  lblHint = new QLabel(QStringLiteral("提示：首次试用本软件，系统默认用户为：Admin，密码为空。"), this);
  lblHint->setWordWrap(true);

  auto *fields = new QGridLayout;
  fields->setVerticalSpacing(6);
  fields->addWidget(new QLabel(QStringLiteral("选择登录日期："), this), 0, 0);
  fields->addWidget(dtpLoginDate, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("选择登录用户："), this), 1, 0);
  fields->addWidget(cboUser, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("输入登录密码："), this), 2, 0);
  fields->addWidget(edtPassWord, 2, 1);
  fields->setColumnStretch(1, 1);

  auto *linkButtons = new QHBoxLayout;
  for (QPushButton *b : {btnNewLink, btnLinkProperty, btnDeleteLink, btnRefreshUser})
    linkButtons->addWidget(b);
  auto *loginButtons = new QHBoxLayout;
  loginButtons->addWidget(btnSkins);
  loginButtons->addStretch();
  loginButtons->addWidget(btnLogin);
  loginButtons->addWidget(btnCancel);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(14, 10, 14, 12);
  body->setSpacing(8);
  body->addWidget(lvLinks);
  body->addLayout(fields);
  body->addLayout(linkButtons);
  body->addLayout(loginButtons);
  body->addWidget(lblHint);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(imgLogin);
  lay->addLayout(body);
  setFixedWidth(kWidth);

  connect(btnNewLink, &QPushButton::clicked, this, &TfrmLogin::btnNewLinkClick);
  connect(btnLinkProperty, &QPushButton::clicked, this, &TfrmLogin::btnLinkPropertyClick);
  connect(btnDeleteLink, &QPushButton::clicked, this, &TfrmLogin::btnDeleteLinkClick);
  connect(btnRefreshUser, &QPushButton::clicked, this, &TfrmLogin::btnRefreshUserClick);
  connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
  // Enter in the password field logs in, just like the login button.
  connect(edtPassWord, &QLineEdit::returnPressed, this, &TfrmLogin::btnLoginClick);
  connect(m_skinMenu, &QMenu::aboutToShow, this, &TfrmLogin::mnuSkinsPopup);
  // Without a main window there is nothing to reconnect to, and a login only emits loggedIn.
  if (m_main)
    connect(m_main, &TfrmMain::changeOperator, this, [this] {
      show();
      raise();
      activateWindow();
    });

  adjustSize();
  // adjustSize runs first so that rect() has the final size when the window is centred on the
  // primary screen.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The chosen visual style applies to the whole program; an unknown name is ignored.
  qyApplySkin(qySelectedSkinName());
  loadLinks();
}

void TfrmLogin::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window. They are skipped so the fields are not cleared then.
  if (!e->spontaneous())
    FormShow();
}

void TfrmLogin::FormShow() {
  if (m_main)
    m_main->freePages();
  loadLinks();
  // A password dialog left open is rejected.
  closeCheckWindow();
  dtpLoginDate->setDateTime(QDateTime::currentDateTime());
  edtPassWord->clear();
  // The user box gets the start-up user, not the operator who logged in last.
  cboUser->setEditText(m_startUser);
  lvLinks->setFocus();
}

void TfrmLogin::closeCheckWindow() {
  if (m_check)
    m_check->reject();
}

void TfrmLogin::loadLinks() {
  // The current code is remembered so the reload keeps the selection. A code that no longer exists
  // falls back to the first row.
  const QString current = selectedCode();
  lvLinks->clear();
  QString error;
  const QList<TqyProfile> ps = TfrmDM::instance()->profiles(&error);
  for (const TqyProfile &p : ps)
    new QTreeWidgetItem(lvLinks, {p.code, p.name});
  // With no profile the list still shows one empty row.
  if (ps.isEmpty())
    new QTreeWidgetItem(lvLinks, {QString(), QString()});
  // With no profiles the first row is the empty placeholder, so selectedCode then returns an empty
  // code.
  if (!selectProfile(current))
    lvLinks->setCurrentItem(lvLinks->topLevelItem(0));
}

QString TfrmLogin::selectedCode() const {
  QTreeWidgetItem *it = lvLinks->currentItem();
  // With no current row the result is an empty code.
  return it ? it->text(0) : QString();
}

// This is a linear scan and the first matching row wins. When no row matches it returns false and
// leaves the current row as it was.
bool TfrmLogin::selectProfile(const QString &code) {
  for (int i = 0; i < lvLinks->topLevelItemCount(); ++i)
    if (lvLinks->topLevelItem(i)->text(0) == code) {
      lvLinks->setCurrentItem(lvLinks->topLevelItem(i));
      return true;
    }
  return false;
}

void TfrmLogin::btnNewLinkClick() {
  closeCheckWindow();
  TfrmLinks links(TfrmLinks::New, QString(), this);
  // On acceptance the list is reloaded and the new profile is selected by the code typed in the
  // dialog, after trimming.
  if (links.exec() == QDialog::Accepted) {
    loadLinks();
    selectProfile(links.edtLinksCode->text().trimmed());
    return;
  }
  // Cancelling also reloads the list, and the current selection is kept.
  loadLinks();
}

void TfrmLogin::btnLinkPropertyClick() {
  const QString code = selectedCode();
  TqyProfile p;
  QString error;
  // When profile() finds no row for the code, nothing happens and no error is shown.
  if (!TfrmDM::instance()->profile(code, &p, &error))
    return;
  // An unprotected profile opens straight in the profile window. A protected one goes through the
  // password dialog, which opens the profile window itself once the password is right.
  if (p.protectHash.isEmpty()) {
    TfrmLinks links(TfrmLinks::Edit, code, this);
    links.exec();
  } else {
    // m_check is a guarded pointer, so closeCheckWindow sees null once this dialog has been
    // deleted.
    m_check = new TfrmLoginSetPassWord(TfrmLoginSetPassWord::Edit, code, p.protectHash, this);
    m_check->exec();
    delete m_check;
  }
  loadLinks();
}

void TfrmLogin::btnDeleteLinkClick() {
  const QString code = selectedCode();
  TqyProfile p;
  QString error;
  if (!TfrmDM::instance()->profile(code, &p, &error))
    return;
  if (p.protectHash.isEmpty()) {
    // An unprotected profile is deleted at once, with no confirmation. A failure shows the error
    // text.
    if (!qyDeleteProfile(code, &error))
      qyError(error);
  } else {
    m_check = new TfrmLoginSetPassWord(TfrmLoginSetPassWord::Delete, code, p.protectHash, this);
    m_check->exec();
    delete m_check;
  }
  loadLinks();
}

void TfrmLogin::cboUserEnter() {
  TqyProfile p;
  // When the profile is unknown, the list holds one blank entry.
  QStringList names{QString()};
  if (TfrmDM::instance()->profile(selectedCode(), &p))
    names = p.operators.split(QLatin1Char(','));
  const QString text = cboUser->currentText();
  // Signals are blocked while the list is cleared and refilled. The typed text is saved first
  // because clear() wipes it, and it is put back afterwards.
  const QSignalBlocker block(cboUser);
  cboUser->clear();
  cboUser->addItems(names);
  cboUser->setEditText(text);
}

void TfrmLogin::btnRefreshUserClick() {
  TqyProfile p;
  QString error, password;
  bool ok = TfrmDM::instance()->profile(selectedCode(), &p, &error);
  // When the profile is found but qyProfilePassword returns false, the refresh stops without a
  // message.
  if (ok && !qyProfilePassword(p, &password))
    return;
  QStringList names;
  // The profile's database is opened with that password and the query runs on it. A failed open,
  // or false from the lambda, makes ok false.
  ok = ok && TfrmDM::instance()->withDatabase(
                 p, password,
                 [&](QSqlDatabase &db) {
                   TqyQuery q(db);
                   // Only enabled rows of the operator type are read, so role rows are left out.
                   // They are ordered by code.
                   if (!q.exec(QStringLiteral("select OperatorName from DicOperator where OperatorType=? and "
                                              "OperatorEnabled=true order by OperatorCode"),
                               {QStringLiteral("操作员")}))
                     return false;
                   while (q.next())
                     names << q.value(0).toString();
                   return true;
                 },
                 &error);
  // A missing profile, a failed open and a failed query all give the same message; the error text
  // is not shown.
  if (!ok) {
    qyInfo(QStringLiteral("连接参数错误，或者目标数据库丢失或损坏，无法刷新用户！"));
    return;
  }
  // The names are joined with commas, which is the form cboUserEnter splits.
  if (!qySetProfileOperators(p.code, names.join(QLatin1Char(',')), &error)) {
    qyError(error);
    return;
  }
  qyInfo(QStringLiteral("刷新用户成功！"));
}

void TfrmLogin::upgradeDatabase() {
  // A database of an earlier build gets the tables and columns of this one
  // before anyone works in it (only additions, in one transaction).
  try {
    QSqlDatabase conn = TfrmDM::connection();
    // An empty result means nothing is missing, and no upgrade runs.
    if (!qySchemaMissing(conn, TqySchema::business()).isEmpty())
      qyUpgradeDatabase();
  } catch (const TqyDbError &e) {
    qyWarning(QStringLiteral("当前账套的数据结构比本程序旧，未能自动补充：\n%1\n请由管理员在“程序设置 › 一致性维护”中同步数据结构。")
                  .arg(e.text()));
  }
  // Passwords still stored in the old cipher form become hashes now, not
  // only when their owner next logs in.
  try {
    // This runs even when the structure upgrade failed above.
    qyUpgradeOldPasswords();
  } catch (const TqyDbError &e) {
    qyWarning(QStringLiteral("旧格式的操作员密码未能转换：\n%1\n这些密码仍可登录，登录时再转换。").arg(e.text()));
  }
}

void TfrmLogin::btnLoginClick() {
  const QString user = cboUser->currentText();
  // Only the emptiness check trims the name. The text as typed is what goes to openProfile and to
  // authentication.
  if (user.trimmed().isEmpty()) {
    qyInfo(QStringLiteral("请选择登录用户！"));
    return;
  }
  closeCheckWindow();
  TfrmDM *dm = TfrmDM::instance();
  const QString code = selectedCode();
  TqyProfile p;
  QString error, serverPassword;
  // For a profile that is found, qyProfilePassword supplies the server password, and a false
  // return ends the login silently. An unknown code goes on with an empty password, and
  // openProfile decides.
  if (dm->profile(code, &p) && !qyProfilePassword(p, &serverPassword))
    return;
  if (!dm->openProfile(code, user, serverPassword, &error)) {
    qyError(error);
    return;
  }
  // The upgrade runs after the database is open and before authentication, so the queries below
  // see the current structure.
  upgradeDatabase();
  // The work is done on a copy, which is written back to dm->op only after a matching operator is
  // found and every step succeeds.
  TqyOperator op = dm->op;
  bool found = false;
  // When ran is false the action did not complete, for instance because of the TqyDbError thrown
  // below. The login then stops and dm->op is left alone.
  const bool ran = qyRunAction([&] {
    const QString opCode = qyAuthenticateOperator(user, edtPassWord->text());
    // An empty code means no operator matches that name and password.
    if (opCode.isEmpty())
      return;
    found = true;
    // The operator's own row, without the password, is what reports see.
    dm->operatorData()->openOrThrow(
        QStringLiteral("select OperatorCode,OperatorName,OperatorRole,OperatorDept,OperatorTel,OperatorFax,"
                       "OperatorMail,OperatorIM,OperatorMP,OperatorRemark from DicOperator where OperatorCode=?"),
        {opCode});
    // The name is the text as typed; the code comes from authentication.
    op.OperatorName = user;
    op.OperatorCode = opCode;
    op.OperatorDept = dm->operatorData()->text(QStringLiteral("OperatorDept"));
    const QString role = dm->operatorData()->text(QStringLiteral("OperatorRole"));
    // The role is looked up among role rows only.
    op.RoleCode = role.isEmpty()
                      ? QString()
                      : qyScalar(QStringLiteral("select OperatorCode from DicOperator where OperatorName=? and "
                                                "OperatorType=? order by OperatorCode"),
                                 {role, QStringLiteral("角色")})
                            .toString();
    // A failure to reload the company becomes an exception, so the whole action counts as failed.
    QString companyError;
    if (!dm->reloadCompany(&companyError))
      throw TqyDbError(companyError);
  });
  if (!ran)
    return;
  // On a wrong password the field is cleared and focused for another try.
  if (!found) {
    qyInfo(QStringLiteral("用户密码错误，请重新输入！"));
    edtPassWord->clear();
    edtPassWord->setFocus();
    return;
  }
  // The full date and time from the picker become the business date.
  op.BusinessDate = dtpLoginDate->dateTime();
  dm->op = op;
  edtPassWord->clear();
  // The password is cleared before hiding, so nothing typed stays in the hidden window.
  hide();
  if (m_main) {
    m_main->setBusinessDate(op.BusinessDate);
    m_main->FormShow();
    m_main->show();
  }
  // This is emitted whether or not there is a main window.
  Q_EMIT loggedIn();
}

void TfrmLogin::btnCancelClick() { close(); }

void TfrmLogin::closeEvent(QCloseEvent *e) {
  QWidget::closeEvent(e);
  // Escape, the cancel button and the title bar all go through close(). Only an accepted close
  // emits cancelled.
  if (e->isAccepted())
    Q_EMIT cancelled();
}

void TfrmLogin::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TfrmLogin::eventFilter(QObject *o, QEvent *e) {
  if (o == imgLogin && e->type() == QEvent::MouseButtonPress)
    imgLoginClick();
  // The filter never consumes the event, so the label still handles it normally.
  return QWidget::eventFilter(o, e);
}

// Only the user name is filled in; the password field is not touched.
void TfrmLogin::imgLoginClick() { cboUser->setEditText(QStringLiteral("Admin")); }

void TfrmLogin::mnuSkinsPopup() {
  // The menu is rebuilt on every popup, so its actions always match the current skin list.
  m_skinMenu->clear();
  for (const TqySkin &s : qySkins()) {
    QAction *a = m_skinMenu->addAction(s.SkinCaption);
    a->setObjectName(s.mniName);
    a->setCheckable(true);
    // The entry whose SkinSelected is 0 is the one shown checked.
    a->setChecked(s.SkinSelected == 0);
    const QString caption = s.SkinCaption;
    // The caption is captured by value because the skin list is a temporary.
    connect(a, &QAction::triggered, this, [this, caption] { mniSkinClick(caption); });
  }
}

void TfrmLogin::mniSkinClick(const QString &caption) {
  // When qyChooseSkin returns false nothing is applied. Otherwise the newly selected skin is
  // applied to the whole program.
  if (!qyChooseSkin(caption))
    return;
  qyApplySkin(qySelectedSkinName());
}
