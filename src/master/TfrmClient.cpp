/*
 * One class serves both clients and suppliers. The kind string given to the constructor selects
 * the paged list source. build() derives the object name, titles, authority code prefix, side
 * links and print menu from whether that kind is 客户. openEditor opens the matching editor modally
 * over the list's own data set. Each rows-changed notice from the editor refreshes the row count
 * shown here.
 */
#include "TfrmClient.h"

#include "TfrmClientEdit.h"
#include "TfrmOther.h"
#include "TfrmType.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "qyDictionary.h"

#include <QLineEdit>

TfrmClient::TfrmClient(QWidget *parent) : TfrmClient(QStringLiteral("客户"), parent) {}

TfrmSupplier::TfrmSupplier(QWidget *parent) : TfrmClient(QStringLiteral("供应商"), parent) {}

// Both public constructors delegate here. TfrmSupplier passes 供应商, and the kind is then read back
// through the list source.
TfrmClient::TfrmClient(const QString &kind, QWidget *parent)
    : TqyPagedListWindow(TqyPagedList::partners(kind), parent) {
  build();
}

void TfrmClient::build() {
  // Any kind other than 客户 is treated as a supplier.
  const bool sup = kind() != QStringLiteral("客户");
  setObjectName(sup ? QStringLiteral("TfrmSupplier") : QStringLiteral("TfrmClient"));
  setWindowTitle(sup ? QStringLiteral("供应商管理") : QStringLiteral("客户管理"));
  setTitle(sup ? QStringLiteral("【供应商明细】") : QStringLiteral("【客户明细表】"));
  const QString b = sup ? QStringLiteral("S03B03") : QStringLiteral("S03B02");
  // The codes are the prefix plus a suffix. For a supplier the first is "S03B03B01". The suffixes
  // go in the order B01, B02, B03, B06, B05, B07.
  setCodes({b + QStringLiteral("B01"), b + QStringLiteral("B02"), b + QStringLiteral("B03"), b + QStringLiteral("B06"),
            b + QStringLiteral("B05"), b + QStringLiteral("B07")});
  setTipsType(QStringLiteral("Client"));
  setExportTitle(sup ? QStringLiteral("供应明细表") : QStringLiteral("客户明细表"));
  cds->setName(sup ? QStringLiteral("供应商明细表") : QStringLiteral("客户明细表"));
  edtFind->setPlaceholderText(QStringLiteral("输入名称中的文字后按回车查找"));

  // The kind is copied so each link's lambda holds its own value. After the type window closes,
  // the type tree is rebuilt for that kind.
  const QString group = kind();
  addSideLink({sup ? QStringLiteral("供应类别") : QStringLiteral("客户类别"),
               sup ? QStringLiteral("S02M03A01") : QStringLiteral("S02M02A01"), [this, group](QWidget *p) {
                 ShowTypeWindow(group, 0, p);
                 qyRunAction([this, group] { tv->TvCreate(tvType, group); });
               }});
  struct Dict {
    QString name, code, title;
  };
  // Only the first dictionary depends on the kind. The department, employee and currency links are
  // the same for both.
  const QList<Dict> dicts{
      sup ? Dict{QStringLiteral("供应等级"), QStringLiteral("S02M03A02"), QStringLiteral("供应资料管理")}
          : Dict{QStringLiteral("客户等级"), QStringLiteral("S02M02A02"), QStringLiteral("客户资料管理")},
      {QStringLiteral("部门资料"), QStringLiteral("S02M05A01"), QStringLiteral("企业资料管理")},
      {QStringLiteral("雇员资料"), QStringLiteral("S02M05A02"), QStringLiteral("企业资料管理")},
      {QStringLiteral("交易货币"), QStringLiteral("S02M01A03"), QStringLiteral("商品资料管理")}};
  for (const Dict &d : dicts)
    addSideLink({d.name, d.code, [d](QWidget *p) { ShowDictionary(d.name, qyDictionaryCaption(d.title, d.name), p); }});
  setPrintMenu(sup ? 4 : 3);
  createContents();
}

void TfrmClient::openEditor(int editMode) {
  // The editor is owned here and destroyed as soon as exec() returns.
  std::unique_ptr<TfrmClientEdit> w;
  if (kind() == QStringLiteral("客户"))
    w = std::make_unique<TfrmClientEdit>(cds, editMode, this);
  else
    w = std::make_unique<TfrmSupplierEdit>(cds, editMode, this);
  connect(w.get(), &TfrmClientEdit::listRowsChanged, this, &TfrmClient::showRowCount);
  w->exec();
}
