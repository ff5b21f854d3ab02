#pragma once
// "物料申购": a department's request for materials, a header with its
// requested lines, and the search window that shows the lines of the
// request selected in its result.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class TfrmStockList : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmStockList(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  static QString linesName() { return QStringLiteral("物料申购明细表"); }
  // "增行 &U" / "删行 &I".
  bool btnAddLineClick() { return TfrmModule::btnAddLineClick(linesName()); }
  bool btnDeleteLineClick() { return TfrmModule::btnDeleteLineClick(linesName()); }
};

// "查询物料申购记录".
class TfrmSearchStockList : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchStockList(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};
