#pragma once
// What the window tests share: the operator at the desk and operators
// with some of the grants.

#include "TfrmDM.h"
#include "TqyQuery.h"
#include "TqyScriptedDialogs.h"
#include "TqyTestDb.h"
#include "qySql.h"

#include <QtTest>
#include <memory>

// The desk's operator, on the business day 2026-03-15 unless another is given.
inline void loginAs(const QString &code, const QString &name, const QString &dept,
                    const QDateTime &businessDate = QDateTime(QDate(2026, 3, 15), QTime(10, 0))) {
  frmDM->op.OperatorCode = code;
  frmDM->op.OperatorName = name;
  frmDM->op.OperatorDept = dept;
  frmDM->op.RoleCode.clear();
  frmDM->op.BusinessDate = businessDate;
}

// A fresh test database and scripted dialogs, the operator at the desk and
// the company read: where a window test starts.
inline void openDesk(std::unique_ptr<TqyTestDb> &db, std::unique_ptr<TqyScriptedDialogs> &dlg, const QString &code,
                     const QString &name, const QString &dept) {
  db = std::make_unique<TqyTestDb>();
  QVERIFY2(db->ok(), qPrintable(db->error()));
  dlg = std::make_unique<TqyScriptedDialogs>();
  loginAs(code, name, dept);
  QVERIFY(frmDM->reloadCompany());
}

// An enabled operator holding `grants`.
inline void addOperator(const QString &code, const QString &name, const QString &dept, const QStringList &grants = {}) {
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

// Log rows of a permission code (a check writes one).
inline int logRows(const QString &code) {
  return qyScalar("select count(*) from SysLog where LogACode=?", {code}).toInt();
}
