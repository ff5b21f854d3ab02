#include "qyDictionaryWindows.h"

#include "TfrmBillSet.h"
#include "TfrmOther.h"
#include "TfrmType.h"
#include "TqyModuleRegistry.h"
#include "qyDictionary.h"

#include <QWidget>

void registerDictionaryWindows() {
  TqyModuleRegistry::registerDialog(QStringLiteral("TfrmBillSet"), [](QWidget *parent) {
    TfrmBillSet w(parent);
    w.exec();
  });
  for (const char *g : {"商品", "客户", "供应商", "壳体"}) {
    const QString group = QString::fromUtf8(g);
    TqyModuleRegistry::registerDialog(QStringLiteral("TfrmType:") + group,
                                      [group](QWidget *parent) { ShowTypeWindow(group, 0, parent); });
  }
  const QList<QPair<const char *, const char *>> menu = {
      {"部门资料", "企业资料管理"}, {"雇员资料", "企业资料管理"}, {"仓库资料", "企业资料管理"},
      {"商品单位", "商品资料管理"}, {"交易货币", "商品资料管理"}, {"安全规范", "商品资料管理"},
      {"商品属性", "商品资料管理"}, {"客户等级", "客户资料管理"}, {"供应等级", "供应资料管理"}};
  for (const auto &m : menu) {
    const QString type = QString::fromUtf8(m.first);
    const QString caption = qyDictionaryCaption(QString::fromUtf8(m.second), type);
    TqyModuleRegistry::registerDialog(QStringLiteral("TfrmOther:") + type,
                                      [type, caption](QWidget *parent) { ShowDictionary(type, caption, parent); });
  }
}
