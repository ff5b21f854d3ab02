#pragma once
// The small table windows "银行账号管理" and "邮件区域管理": the list window
// of TqyListEditDialog over a whole table, ordered by its key. "新建",
// "编辑" and "删除" each test their permission (S02M04B01 to S02M04B03,
// shared by both windows); "编辑" on an empty table still enters the edit
// state, on a new first row that "保存" stores; "删除" returns to the browse state. No field is required. The grid
// is never edited in place.

#include "TqyListEditDialog.h"

class TqyTableDialog : public TqyListEditDialog {
  Q_OBJECT
public:
  TqyTableDialog(const QString &table, QWidget *parent = nullptr);

protected:
  bool openList() override;
  bool mayNew() override;
  bool mayEdit() override;
  bool mayDelete() override;
  void addColumn(const QString &field, const QString &caption, int width);
  // Tests the permission `code`, telling the user when it is denied.
  static bool granted(const QString &code);

private:
  QString m_table;
};
