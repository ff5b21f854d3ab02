#pragma once
// "商品管理": the goods list with its type tree, paged grid (grid 4), find,
// side bar dictionaries and tips; views, adds and edits through the goods
// editor.

#include "TqyPagedListWindow.h"

class TfrmGoods : public TqyPagedListWindow {
  Q_OBJECT
public:
  explicit TfrmGoods(QWidget *parent = nullptr);

protected:
  void openEditor(int editMode) override;
};
