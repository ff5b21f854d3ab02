#pragma once
// Small helpers of the sales tests: the operator of a test and a goods row
// as the pickers hand it to the editors.

#include "TfrmDM.h"
#include "TqyDataSet.h"

#include <QVariantMap>

// Logs in operator `code` / `name` on 2026-06-08 (no department, no role).
inline void qyTestLoginAs(const QString &code, const QString &name) {
  frmDM->op.OperatorCode = code;
  frmDM->op.OperatorName = name;
  frmDM->op.OperatorDept.clear();
  frmDM->op.RoleCode.clear();
  frmDM->op.BusinessDate = QDateTime(QDate(2026, 6, 8), QTime(9, 0));
}

// The goods `code` joined with its type, as a picker hands it over.
inline QVariantMap qyTestGoods(const QString &code) {
  TqyDataSet ds;
  ds.openOrThrow("select * from TGoods left join (select * from DicType where DicType.TypeGroup='商品') as b "
                 "on TGoods.GoodsType=b.TypeCode where GoodsCode=?",
                 {code});
  return ds.currentRecord();
}
