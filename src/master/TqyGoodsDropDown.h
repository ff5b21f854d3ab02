#pragma once
// What the two goods drop-downs share (the line drop-down of the document
// grids and the goods drop-down of a goods box): the goods with their types
// in grid 4 (with its find, Ctrl+F), "确定 &O" and "取消 &C"; a double-click,
// Enter or "确定" accepts the current goods, Esc or "取消" cancels. On an
// empty list acceptance says "候选内容为空，请通过查询或新建商品后再试。".
//
// A drop-down hosted by a grid column (button style 18) answers through
// chosenFields; one dropped down under a box (popup) hands its values to
// the function given.

#include "TqyDBGrid.h"

#include <QVariantMap>
#include <functional>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

class TqyGoodsDropDown : public TqyDropDownPicker {
  Q_OBJECT
public:
  explicit TqyGoodsDropDown(QWidget *parent = nullptr);

  TqyDataSet *cdsGoods;
  TqyDBGrid *grdGoods;
  QPushButton *btnOk, *btnCancel;

  // Drops the drop-down down under `anchor` (reloading as on show); `done`
  // receives the values of an accepted goods.
  void popup(QWidget *anchor, std::function<void(const QVariantMap &)> done);
  QFrame *panel() const { return ownPanel(); }

  // The values handed back for the current goods (empty when none).
  virtual QVariantMap result() const = 0;

public Q_SLOTS:
  // Accepts the current goods; false (with the message) on an empty list or
  // when the window's own boxes are not valid.
  bool btnOkClick();
  void btnCancelClick();

protected:
  // The goods matching `where` (conditions after the type join, with their
  // values; empty: all goods), in the order of their keys.
  void loadGoods(const QString &where, const QVariantList &params);
  // What the window checks before it accepts (boxes holding numbers …).
  virtual bool validate() { return true; }
  // The layout: the window's own rows go above (top) and below (bottom) the grid.
  QVBoxLayout *top() const { return m_top; }
  QHBoxLayout *buttons() const { return m_buttons; }
  // Reloads the goods when the drop-down is shown.
  virtual void reload() = 0;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  QVBoxLayout *m_top;
  QHBoxLayout *m_buttons;
  std::function<void(const QVariantMap &)> m_done;
};
