/*
 * Shows the rows of TBankAccount in a grid and hands back the chosen account's bank, account name
 * and number. On its first call, popup builds a Qt::Popup frame around the picker. Each call keeps
 * the callback, reads the accounts again and drops the frame under the anchor. btnOKClick reads
 * the chosen row again by BaID before it emits accepted and calls the callback, and btnCancelClick
 * drops the callback. qyAttachBankChooser gives a line edit a trailing button whose chooser is
 * made on the first press and deleted with the box.
 */
#include "TfrmChooseBankForPayAndRec.h"

#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

TfrmChooseBankForPayAndRec::TfrmChooseBankForPayAndRec(QWidget *parent)
    : TqyDropDownPicker(parent), cdsBank(new TqyDataSet(this)) {
  setObjectName(QStringLiteral("TfrmChooseBankForPayAndRec"));
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  grdBank = new TqyDBGrid(this);
  grdBank->setObjectName(QStringLiteral("grdBank"));
  grdBank->setDataSet(cdsBank);
  grdBank->addColumn(QStringLiteral("BaType"), QStringLiteral("类别"), 80);
  grdBank->addColumn(QStringLiteral("BaBankAccount"), QStringLiteral("账户"), 160);
  grdBank->addColumn(QStringLiteral("BaBankName"), QStringLiteral("银行"), 160);
  grdBank->addColumn(QStringLiteral("BaBankNo"), QStringLiteral("账号"), 170);
  lay->addWidget(grdBank, 1);
  auto *bar = new QHBoxLayout;
  bar->addStretch(1);
  btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定 &O"), this);
  btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消 &C"), this);
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  lay->addLayout(bar);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChooseBankForPayAndRec::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmChooseBankForPayAndRec::btnCancelClick);
  connect(grdBank, &QAbstractItemView::doubleClicked, this, &TfrmChooseBankForPayAndRec::btnOKClick);
}

bool TfrmChooseBankForPayAndRec::FormShow() {
  // Reopens cdsBank over every account in BaID order and returns qyRunAction's result.
  return qyRunAction([&] { cdsBank->openOrThrow(QStringLiteral("select * from TBankAccount order by BaID")); });
}

bool TfrmChooseBankForPayAndRec::btnOKClick() {
  // A closed or empty list accepts nothing; the panel and the callback stay as they were.
  if (!cdsBank->isActive() || cdsBank->isEmpty())
    return false;
  QVariantMap r;
  bool exists = false;
  // The values come from a fresh read by the grid row's BaID, not from the grid, so a row deleted
  // since the list was read is caught here; a failed query returns false with the panel still
  // open.
  if (!qyRunAction([&] {
        TqyQuery q;
        q.execOrThrow(QStringLiteral("select BaBankName, BaBankAccount, BaBankNo from TBankAccount where BaID=?"),
                      {cdsBank->value(QStringLiteral("BaID"))});
        if ((exists = q.next())) {
          r.insert(QStringLiteral("BaBankName"), q.value(0));
          r.insert(QStringLiteral("BaBankAccount"), q.value(1));
          r.insert(QStringLiteral("BaBankNo"), q.value(2));
        }
      }))
    return false;
  if (!exists) {
    qyInfo(QStringLiteral("所选银行账户已经不存在，请重新选择！"));
    FormShow();
    return false;
  }
  if (m_panel)
    m_panel->hide();
  // The callback is moved out and cleared before anyone is told, so it runs once per popup even if
  // a slot or the callback itself opens the chooser again and installs a new one.
  auto done = std::move(m_done);
  m_done = nullptr;
  Q_EMIT accepted(r);
  if (done)
    done(r);
  return true;
}

void TfrmChooseBankForPayAndRec::btnCancelClick() {
  m_done = nullptr;
  if (m_panel)
    m_panel->hide();
  Q_EMIT cancelled();
}

void TfrmChooseBankForPayAndRec::popup(QWidget *anchor, std::function<void(const QVariantMap &)> done) {
  if (!m_panel) {
    m_panel = new QFrame(nullptr, Qt::Popup);
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_panel);
    lay->setContentsMargins(0, 0, 0, 0);
    setParent(m_panel);
    lay->addWidget(this);
    connect(this, &QObject::destroyed, m_panel, &QObject::deleteLater);
  }
  m_done = std::move(done);
  FormShow();
  // At least 600 wide, wider with a wider anchor: a 450-wide box gives 600, an 800-wide one gives
  // 800.
  m_panel->resize(qMax(600, anchor ? anchor->width() : 0), 260);
  if (anchor)
    m_panel->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
  m_panel->show();
  grdBank->setFocus();
}

QAction *qyAttachBankChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign) {
  QAction *drop = box->addAction(box->style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
  drop->setToolTip(QStringLiteral("选择银行账户"));
  // The box's own chooser, made on first use and gone with the box.
  auto chooser = std::make_shared<QPointer<TfrmChooseBankForPayAndRec>>();
  // Deleting the frame takes the chooser with it as its child; a chooser that never popped up has
  // no frame and is deleted alone.
  QObject::connect(box, &QObject::destroyed, [chooser] {
    if (*chooser)
      (*chooser)->panel() ? (*chooser)->panel()->deleteLater() : (*chooser)->deleteLater();
  });
  QPointer<QLineEdit> guard(box);
  QObject::connect(drop, &QAction::triggered, box, [guard, assign, chooser] {
    // A read-only or disabled box ignores the button.
    if (!guard || guard->isReadOnly() || !guard->isEnabled())
      return;
    if (!*chooser)
      *chooser = new TfrmChooseBankForPayAndRec;
    (*chooser)->popup(guard, assign);
  });
  return drop;
}
