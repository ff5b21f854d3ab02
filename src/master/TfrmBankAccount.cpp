/*
 * Builds the bank account window over the TBankAccount table. It has four bound boxes: 账户, 类别, 银行
 * and 账号. It also has four grid columns over the same fields and an extra toolbar button. The 类别
 * combo is filled from the 账户类别 dictionary. The button opens that same dictionary for editing, but
 * only for an operator granted its code. The constructor does all the wiring, so the dialog needs
 * no further setup before it is shown.
 */
#include "TfrmBankAccount.h"

#include "TfrmOther.h"
#include "qyDictionary.h"
#include "qyPickLists.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

TfrmBankAccount::TfrmBankAccount(QWidget *parent) : TqyTableDialog(QStringLiteral("TBankAccount"), parent) {
  setObjectName(QStringLiteral("TfrmBankAccount"));
  setWindowTitle(QStringLiteral("银行账号管理"));
  addText(QStringLiteral("账户："), QStringLiteral("BaBankAccount"));
  FillFromDictionaryOnEntry(QStringLiteral("账户类别"), false, addCombo(QStringLiteral("类别："), QStringLiteral("BaType")));
  addText(QStringLiteral("银行："), QStringLiteral("BaBankName"));
  addText(QStringLiteral("账号："), QStringLiteral("BaBankNo"));
  addColumn(QStringLiteral("BaType"), QStringLiteral("类别"), 100);
  addColumn(QStringLiteral("BaBankAccount"), QStringLiteral("账户"), 160);
  addColumn(QStringLiteral("BaBankName"), QStringLiteral("银行"), 160);
  addColumn(QStringLiteral("BaBankNo"), QStringLiteral("账号"), 160);
  // "类别 &T" sits before "帮助" and "关闭".
  btnType = new QToolButton;
  btnType->setText(QStringLiteral("类别 &T"));
  btnType->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  btnType->setIconSize(QSize(24, 24));
  btnType->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnType->setAutoRaise(true);
  btnType->setMinimumWidth(64);
  // The button is inserted at the help button's current position, which pushes 帮助 and everything
  // after it one place right.
  toolBar()->insertWidget(toolBar()->indexOf(btnHelp), btnType);
  connect(btnType, &QToolButton::clicked, this, &TfrmBankAccount::btnTypeClick);
}

// Without the grant this slot does nothing further, and no dictionary window is opened.
void TfrmBankAccount::btnTypeClick() {
  if (granted(QStringLiteral("S02M04B04")))
    ShowDictionary(QStringLiteral("账户类别"), qyDictionaryCaption(QStringLiteral("银行账户管理"), QStringLiteral("账户类别")),
                   this);
}
