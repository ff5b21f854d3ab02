#pragma once
// A document of two levels of lines for tests and benches of the document
// model: headers in TQuo, project items (ItemID 0) linked by the document
// code, components linked by their item's automatic key and carrying the
// document code, positions 1..n per parent.

#include "TqyDocument.h"

inline TqyDocumentDef qyQuoteDocDef() {
  TqyDocumentDef d;
  d.table = QStringLiteral("TQuo");
  d.codeField = QStringLiteral("QuoACode");
  d.copyResets = {QStringLiteral("QuoSCode")};
  TqyDetailDef items;
  items.name = QStringLiteral("项目");
  items.table = QStringLiteral("TQuos");
  items.linkField = QStringLiteral("QuosACode");
  items.parentField = QStringLiteral("QuoACode");
  items.where = QStringLiteral("ItemID=0");
  items.fixed = {{QStringLiteral("ItemID"), 0}};
  items.orderField = QStringLiteral("QuosShowID");
  items.orderBy = QStringLiteral("QuosShowID, QuosItemID");
  TqyDetailDef parts = items;
  parts.name = QStringLiteral("构件");
  parts.parent = items.name;
  parts.linkField = QStringLiteral("ItemID");
  parts.parentField = QStringLiteral("QuosItemID");
  parts.codeField = QStringLiteral("QuosACode");
  parts.where.clear();
  parts.fixed.clear();
  parts.copyResets = {QStringLiteral("QuosMemo")};
  d.details << items << parts;
  return d;
}

// The list of documents with the model over it.
struct TqyQuoteDoc {
  TqyDataSet list;
  TqyDocument doc;
  explicit TqyQuoteDoc(const QString &listSql = QStringLiteral("select * from TQuo order by QuoID"))
      : doc(qyQuoteDocDef(), &list) {
    list.setTableName(QStringLiteral("TQuo"));
    list.open(listSql);
  }
  TqyDataSet *items() { return doc.detail(QStringLiteral("项目")); }
  TqyDataSet *parts() { return doc.detail(QStringLiteral("构件")); }
  void newDoc(const QString &code) {
    list.append();
    list.setValue(QStringLiteral("QuoACode"), code);
    list.setValue(QStringLiteral("QuoFlag"), QStringLiteral("报价单"));
    list.setValue(QStringLiteral("QuoSCode"), QStringLiteral("客户自编号"));
  }
  bool item(const QString &name, double price) {
    if (!doc.appendLine(QStringLiteral("项目")))
      return false;
    items()->setValue(QStringLiteral("QuosGoodsName"), name);
    items()->setValue(QStringLiteral("QuosPrice"), price);
    items()->setValue(QStringLiteral("QuosNumber"), 1);
    return items()->post();
  }
  bool part(const QString &name) {
    if (!doc.appendLine(QStringLiteral("构件")))
      return false;
    parts()->setValue(QStringLiteral("QuosGoodsName"), name);
    return parts()->post();
  }
  // "position:name" of the visible rows.
  static QStringList shown(TqyDataSet *ds) {
    QStringList r;
    for (int i = 0; i < ds->recordCount(); ++i)
      r << QStringLiteral("%1:%2")
               .arg(ds->value(i, QStringLiteral("QuosShowID")).toInt())
               .arg(ds->value(i, QStringLiteral("QuosGoodsName")).toString());
    return r;
  }
};
