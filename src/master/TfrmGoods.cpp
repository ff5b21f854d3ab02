/*
 * Goods list window over the paged goods list. The constructor sets the title, permission codes,
 * tips, export name and side-bar links, then createContents builds the window. openEditor opens
 * the goods editor modally on the same data set, and refreshes the row count whenever the editor
 * reports that list rows changed.
 */
#include "TfrmGoods.h"

#include "TfrmGoodsEdit.h"
#include "TfrmOther.h"
#include "TfrmType.h"
#include "TqyDataSet.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "qyDictionary.h"

#include <QTreeWidget>

TfrmGoods::TfrmGoods(QWidget *parent) : TqyPagedListWindow(TqyPagedList::goods(), parent) {
  setObjectName(QStringLiteral("TfrmGoods"));
  setWindowTitle(QStringLiteral("商品管理"));
  setTitle(QStringLiteral("【商品明细表】"));
  setCodes({QStringLiteral("S03B01B01"), QStringLiteral("S03B01B02"), QStringLiteral("S03B01B03"),
            QStringLiteral("S03B01B07"), QStringLiteral("S03B01B06"), QStringLiteral("S03B01B08")});
  setTipsType(QStringLiteral("Goods"));
  setExportTitle(QStringLiteral("商品明细表"));
  cds->setName(QStringLiteral("商品明细表"));
  // The type link opens the type window and then rebuilds the type tree.
  addSideLink({QStringLiteral("商品类别"), QStringLiteral("S02M01A01"), [this](QWidget *p) {
                 ShowTypeWindow(QStringLiteral("商品"), 0, p);
                 // New or renamed types show in the tree at once.
                 qyRunAction([this] { tv->TvCreate(tvType, QStringLiteral("商品")); });
               }});
  struct Dict {
    const char *name, *code, *title;
  };
  for (const Dict &d : {Dict{"商品单位", "S02M01A02", "商品资料管理"}, Dict{"交易货币", "S02M01A03", "商品资料管理"},
                        Dict{"安全规范", "S02M01A04", "商品资料管理"}, Dict{"商品属性", "S02M01A05", "商品资料管理"},
                        Dict{"仓库资料", "S02M05A03", "企业资料管理"}}) {
    // The names are converted to QString and copied into the lambda, so each link keeps its own
    // dictionary name and caption.
    const QString name = QString::fromUtf8(d.name), title = QString::fromUtf8(d.title);
    addSideLink({name, QString::fromUtf8(d.code),
                 [name, title](QWidget *p) { ShowDictionary(name, qyDictionaryCaption(title, name), p); }});
  }
  setPrintMenu(0);
  createContents();
}

void TfrmGoods::openEditor(int editMode) {
  // The editor lives on the stack, and exec blocks until it closes, so the connection ends with
  // it.
  TfrmGoodsEdit w(cds, editMode, this);
  connect(&w, &TfrmGoodsEdit::listRowsChanged, this, &TfrmGoods::showRowCount);
  w.exec();
}
