#pragma once
// What the window tests share: the operator at the desk and operators
// with some of the grants.

#include "TfrmDM.h"
#include "TqyQuery.h"
#include "qySql.h"

#include <QtTest>

// The desk's operator, on the business day 2026-03-15.
inline void loginAs(const QString &code, const QString &name, const QString &dept) {
  frmDM->op.OperatorCode = code;
  frmDM->op.OperatorName = name;
  frmDM->op.OperatorDept = dept;
  frmDM->op.RoleCode.clear();
  frmDM->op.BusinessDate = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
}

// An enabled operator holding `grants`.
inline void addOperator(const QString &code, const QString &name, const QString &dept, const QStringList &grants) {
  QVERIFY(ExecSql("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) "
                  "values (?,?,?,?,?)",
                  {code, name, "操作员", dept, true}));
  for (const QString &g : grants)
    QVERIFY(ExecSql("insert into DicAuthoritys (UserCode, AuthorityID, Authoritied, AuthorityCode) values (?,?,?,?)",
                    {code, g, 2, g}));
}

inline int rowCount(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantList &p = {}) {
  return qyScalar("select count(*) from " + table + " where " + where, p).toInt();
}
