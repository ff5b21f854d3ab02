#pragma once
// "报价查询" (TfrmSeachQuote) and "合同查询" (TfrmSeachPact): the documents
// of a kind found by header criteria on the page "表头", and every line
// (project items and components) of the documents found, also restricted by
// the goods criteria, on the page "明细". 显示 opens the editor on the
// document of the current row of the page shown.

#include "TfrmSearchRecord.h"
#include "qyQuoModel.h"

class TfrmSeachQuote : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSeachQuote(QWidget *parent = nullptr) : TfrmSeachQuote(TqyQuoKind::Quote, parent) {}
  TfrmSeachQuote(TqyQuoKind kind, QWidget *parent);
  static TqySearchDef searchDef(TqyQuoKind kind);
  // The editor's statement for one document of `kind` (one `?`: its code).
  static QString documentSql(TqyQuoKind kind);
  // The columns of a document the searches and the locate dialogs list.
  static QString headerColumns();
};

class TfrmSeachPact : public TfrmSeachQuote {
  Q_OBJECT
public:
  explicit TfrmSeachPact(QWidget *parent = nullptr) : TfrmSeachQuote(TqyQuoKind::Pact, parent) {}
};
