/*
 * A picker dialog over a read-only authority tree. FormShow builds the tree once and
 * selectAuthority moves to a node. 确定, or a double-click on a leaf, looks up the selected
 * AuthorityID in DicAuthority, stores its code and name in chosenCode and chosenName, and accepts.
 * Callers read those two fields once the accepted signal arrives.
 */
#include "TfrmChooseAuthorityForLog.h"

#include "TqyAuthorityTree.h"
#include "TqyQuery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChooseAuthorityForLog::TfrmChooseAuthorityForLog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmChooseAuthorityForLog"));
  setWindowTitle(QStringLiteral("选择权限"));
  resize(380, 460);
  tvAuthority = new TqyAuthorityTree(false, false, this);
  tvAuthority->setObjectName(QStringLiteral("tvAuthority"));
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  // Neither button becomes a default button, so Enter in the tree does not press one.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addWidget(tvAuthority, 1);
  lay->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChooseAuthorityForLog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tvAuthority, &QTreeWidget::itemDoubleClicked, this, &TfrmChooseAuthorityForLog::tvAuthorityDblClick);
}

bool TfrmChooseAuthorityForLog::FormShow() {
  if (m_built)
    return true;
  // A failed build leaves m_built false, so the next FormShow tries again.
  m_built = qyRunAction([&] { tvAuthority->build(); });
  return m_built;
}

bool TfrmChooseAuthorityForLog::selectAuthority(const QString &authorityID) {
  QTreeWidgetItem *i = tvAuthority->item(authorityID);
  if (!i)
    return false;
  tvAuthority->setCurrentItem(i);
  tvAuthority->scrollToItem(i);
  return true;
}

bool TfrmChooseAuthorityForLog::btnOKClick() {
  const QString id = TqyAuthorityTree::authorityID(tvAuthority->currentItem());
  // When the current item gives no ID, nothing is taken and the dialog stays open.
  if (id.isEmpty())
    return false;
  bool found = false;
  if (!qyRunAction([&] {
        TqyQuery q;
        q.execOrThrow(QStringLiteral("select AuthorityCode, AuthorityName from DicAuthority where AuthorityID=?"),
                      {id});
        if (q.next()) {
          found = true;
          chosenCode = q.value(0).toString();
          chosenName = q.value(1).toString();
        }
      }) ||
      !found)
    return false;
  accept();
  return true;
}

void TfrmChooseAuthorityForLog::tvAuthorityDblClick(QTreeWidgetItem *item) {
  // Only leaves accept on a double-click; a double-click on a node with children takes nothing.
  if (item && item->childCount() == 0) {
    tvAuthority->setCurrentItem(item);
    btnOKClick();
  }
}
