/*
 * A warning dialog that lists the stored clear actions as check items and runs the ticked ones.
 * FormShow fills the list from qyClearActions on the first show and keeps each action's id in its
 * item. btnClearClick collects the ticked ids, reads the actions again and passes the matching
 * ones to qyClearData. It then reports each action that ran. A failure inside qyRunAction ends the
 * click before any report is shown.
 */
#include "TfrmClearData.h"

#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyMaintenance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

TfrmClearData::TfrmClearData(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmClearData"));
  setWindowTitle(QStringLiteral("数据初始化"));
  setModal(true);
  resize(560, 520);
  lblWarning = new QLabel(
      QStringLiteral(
          "        警告：您现在的操作可能对本软件造成严重的危害，甚至导致本软件不能正常运作！您将要删除本软件的"
          "某些重要数据，如果您并非第一次使用本软件，我们强烈建议您在进行相关操作前，对本软件的数据进行必要的"
          "备份。如需要协助，请联系我们。"),
      this);
  lblWarning->setWordWrap(true);
  lblWarning->setStyleSheet(QStringLiteral("QLabel { color: #9c1c1c; padding: 6px; background: #fff4f0; "
                                           "border: 1px solid #e6b8a8; }"));
  lstActions = new QListWidget(this);
  lstActions->setObjectName(QStringLiteral("lstActions"));
  btnClear = new QPushButton(QStringLiteral("清除(&D)"), this);
  btnExit = new QPushButton(QStringLiteral("退出(&Q)"), this);
  for (QPushButton *b : {btnClear, btnExit})
    b->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClear);
  buttons->addWidget(btnExit);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(lblWarning);
  lay->addWidget(lstActions, 1);
  lay->addLayout(buttons);
  connect(btnClear, &QPushButton::clicked, this, &TfrmClearData::btnClearClick);
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmClearData::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // m_shown stops a later show, after a hide, from rebuilding the list and resetting the user's
  // ticks to the stored defaults.
  if (!m_shown)
    FormShow();
}

void TfrmClearData::FormShow() {
  m_shown = true;
  lstActions->clear();
  qyRunAction([&] {
    for (const TqyClearAction &a : qyClearActions()) {
      auto *item = new QListWidgetItem(a.caption, lstActions);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
      item->setCheckState(a.ticked ? Qt::Checked : Qt::Unchecked);
      // btnClearClick matches on the id stored in UserRole, not on the caption, so two entries
      // with the same caption stay separate.
      item->setData(Qt::UserRole, a.id);
    }
  });
}

void TfrmClearData::setTicked(const QString &caption, bool on) {
  // Every entry with this caption changes, not only the first one found.
  for (int i = 0; i < lstActions->count(); ++i)
    if (lstActions->item(i)->text() == caption)
      lstActions->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool TfrmClearData::btnClearClick() {
  if (!qyAsk(QStringLiteral("程序将清空您选定的数据，您确定需要继续吗？")))
    return false;
  QSet<int> ticked;
  for (int i = 0; i < lstActions->count(); ++i)
    if (lstActions->item(i)->checkState() == Qt::Checked)
      ticked.insert(lstActions->item(i)->data(Qt::UserRole).toInt());
  QList<TqyClearAction> run;
  // The statements are read again: what runs is what is stored now.
  const bool ok = qyRunAction([&] {
    // A ticked id that is no longer among the stored actions is skipped. The stored order, not the
    // list order, decides the order in which actions run.
    for (const TqyClearAction &a : qyClearActions())
      if (ticked.contains(a.id))
        run << a;
    if (!run.isEmpty())
      qyClearData(run);
  });
  if (!ok)
    return false; // the error has been shown; nothing was cleared
  for (const TqyClearAction &a : run)
    qyInfo(QStringLiteral("已经") + a.caption);
  qyInfo(QStringLiteral("您选择的数据已经被清除，请重新启动系统。"));
  // With nothing ticked, no statement runs, yet the closing message is still shown and the result
  // is false.
  return !run.isEmpty();
}
