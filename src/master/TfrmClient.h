#pragma once
// "客户管理" (TfrmClient) and "供应商管理" (TfrmSupplier): the paged lists of
// clients (grid 9) and suppliers (grid 10), with the type tree of their
// kind, find by name, side bar dictionaries and tips; the partner editors
// open from them.

#include "TqyPagedListWindow.h"

class TfrmClient : public TqyPagedListWindow {
  Q_OBJECT
public:
  explicit TfrmClient(QWidget *parent = nullptr);
  QString kind() const { return pages->source().flagValue; }

protected:
  TfrmClient(const QString &kind, QWidget *parent);
  void openEditor(int editMode) override;

private:
  void build();
};

class TfrmSupplier : public TfrmClient {
  Q_OBJECT
public:
  explicit TfrmSupplier(QWidget *parent = nullptr);
};
