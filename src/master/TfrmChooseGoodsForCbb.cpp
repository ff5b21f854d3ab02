/*
 * Provides the program's single goods drop-down for plain goods boxes. It adds no controls of its
 * own. reload() loads every goods with an empty condition. setPassValues reloads, then moves to
 * the goods whose name equals the cell text. result() maps five goods fields to names with the Sp
 * prefix. qyAttachGoodsChooser wires a line edit to it, in the same way as the partner chooser.
 */
#include "TfrmChooseGoodsForCbb.h"

#include "TqyDataSet.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

TfrmChooseGoodsForCbb::TfrmChooseGoodsForCbb(QWidget *parent) : TqyGoodsDropDown(parent) {
  setObjectName(QStringLiteral("TfrmChooseGoodsForCbb"));
}

// Same lifetime as the partner chooser: it is built on first use, rebuilt if deleted and deleted
// when the application quits.
TfrmChooseGoodsForCbb *TfrmChooseGoodsForCbb::instance() {
  static QPointer<TfrmChooseGoodsForCbb> one;
  if (!one) {
    one = new TfrmChooseGoodsForCbb;
    if (qApp)
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, one, &QObject::deleteLater);
  }
  return one;
}

QStringList TfrmChooseGoodsForCbb::resultNames() {
  return {QStringLiteral("SpGoodsCode"), QStringLiteral("SpGoodsName"), QStringLiteral("SpGoodsSpec"),
          QStringLiteral("SpGoodsModel"), QStringLiteral("SpGoodsUnits")};
}

// The to and from lists pair up index by index, for example SpGoodsSpec with GoodsSpec.
QVariantMap TfrmChooseGoodsForCbb::result() const {
  QVariantMap r;
  if (!cdsGoods->isActive() || cdsGoods->isEmpty())
    return r;
  const QStringList to = resultNames();
  const QStringList from{QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"),
                         QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits")};
  for (int i = 0; i < to.size(); ++i)
    r.insert(to[i], cdsGoods->value(from[i]));
  return r;
}

void TfrmChooseGoodsForCbb::reload() { loadGoods(QString(), {}); }

// An empty cell text skips locate(), leaving the current row wherever reload() left it.
void TfrmChooseGoodsForCbb::setPassValues(const QVariantList &, const QString &cellText) {
  reload();
  // The goods the cell names, when it is in the list.
  if (!cellText.isEmpty())
    cdsGoods->locate(QStringLiteral("GoodsName"), cellText);
}

// This wiring is the same as the partner chooser's, with a read-only or disabled box ignored. The
// goods name goes in the box and textEdited is emitted by hand.
void qyAttachGoodsChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign) {
  QAction *drop = box->addAction(box->style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
  drop->setToolTip(QStringLiteral("选择商品"));
  QPointer<QLineEdit> guard(box);
  QObject::connect(drop, &QAction::triggered, box, [guard, assign] {
    if (!guard || guard->isReadOnly() || !guard->isEnabled())
      return;
    TfrmChooseGoodsForCbb::instance()->popup(guard, [guard, assign](const QVariantMap &v) {
      if (!guard)
        return;
      const QString name = v.value(QStringLiteral("SpGoodsName")).toString();
      guard->setText(name);
      Q_EMIT guard->textEdited(name); // a bound box stores what was chosen
      if (assign)
        assign(v);
    });
  });
}
