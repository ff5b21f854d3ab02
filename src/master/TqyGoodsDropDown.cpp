/*
 * Builds the shared goods picker: cdsGoods shown in a read-only grid that selects whole rows, with
 * the top and button layouts left for subclasses to add to. Subclasses fill the list by calling
 * loadGoods from their reload, which popup runs before showing. btnOkClick checks the list and
 * validate(), takes result(), hides the panel, then emits chosenFields and calls the function
 * given to popup; btnCancelClick drops that function and emits cancelled.
 */
#include "TqyGoodsDropDown.h"

#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"
#include "qyGrid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TqyGoodsDropDown::TqyGoodsDropDown(QWidget *parent) : TqyDropDownPicker(parent) {
  resize(640, 340);
  cdsGoods = new TqyDataSet(this);
  cdsGoods->setTableName(QStringLiteral("TGoods"));
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  m_top = new QVBoxLayout;
  lay->addLayout(m_top);
  grdGoods = new TqyDBGrid;
  grdGoods->setObjectName(QStringLiteral("grdGoods"));
  grdGoods->setDataSet(cdsGoods);
  qyRunAction([this] { qyDrawDBGridEh(grdGoods, 4); });
  grdGoods->setEditable(false);
  grdGoods->setRowSelect(true);
  // Filtering the grid's keys lets Enter and Esc act as "确定" and "取消" before the grid handles
  // them.
  grdGoods->installEventFilter(this);
  lay->addWidget(grdGoods, 1);
  m_buttons = new QHBoxLayout;
  m_buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("确定 &O"));
  btnCancel = new QPushButton(QStringLiteral("取消 &C"));
  m_buttons->addWidget(btnOk);
  m_buttons->addWidget(btnCancel);
  lay->addLayout(m_buttons);
  connect(btnOk, &QPushButton::clicked, this, &TqyGoodsDropDown::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TqyGoodsDropDown::btnCancelClick);
  connect(grdGoods, &QAbstractItemView::doubleClicked, this, &TqyGoodsDropDown::btnOkClick);
}

void TqyGoodsDropDown::loadGoods(const QString &where, const QVariantList &params) {
  qyRunAction([&] {
    QVariantList all;
    // qyGoodsSelect puts its own values into `all` first; `params` are appended after them, so the
    // placeholders in `where` must come after those of the select.
    QString sql = qyGoodsSelect(&all);
    if (!where.isEmpty())
      sql += QStringLiteral(" where ") + where;
    sql += QStringLiteral(" order by TGoods.GoodsID");
    all << params;
    cdsGoods->close();
    cdsGoods->openOrThrow(sql, all);
  });
}

bool TqyGoodsDropDown::btnOkClick() {
  if (!cdsGoods->isActive() || cdsGoods->isEmpty()) {
    qyInfo(QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    return false;
  }
  if (!validate())
    return false;
  const QVariantMap r = result();
  if (QFrame *p = panel())
    p->hide();
  // The function is moved out and cleared before the signal, so a slot or the function itself that
  // calls popup again installs a new one that is not wiped, and each function runs at most once.
  auto done = std::move(m_done);
  m_done = nullptr;
  Q_EMIT chosenFields(r);
  if (done)
    done(r);
  return true;
}

void TqyGoodsDropDown::btnCancelClick() {
  m_done = nullptr;
  if (QFrame *p = panel())
    p->hide();
  Q_EMIT cancelled();
}

void TqyGoodsDropDown::popup(QWidget *anchor, std::function<void(const QVariantMap &)> done) {
  m_done = std::move(done);
  reload();
  popupUnder(anchor, size());
  grdGoods->setFocus();
}

bool TqyGoodsDropDown::eventFilter(QObject *o, QEvent *e) {
  if (o == grdGoods && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOkClick();
      // Returning true consumes the key so the grid never sees it.
      return true;
    }
    if (key == Qt::Key_Escape) {
      btnCancelClick();
      return true;
    }
  }
  return TqyDropDownPicker::eventFilter(o, e);
}
