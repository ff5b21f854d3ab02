/*
 * Checks one authority code for the operator signed in through TfrmDM by looking in DicAuthoritys
 * for a granted row of the operator or of the operator's role. An interactive check that grants
 * also writes the use to SysLog.
 */
#include "qyAuthority.h"

#include "TfrmDM.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"

#include <QDateTime>

bool qyCheckAuthority(const QString &code, bool interactive) {
  TfrmDM *dm = TfrmDM::instance();
  bool granted = false;
  // Without an open connection or a signed-in operator, nothing is queried and the code counts as
  // denied.
  if (dm && dm->isOpen() && !dm->op.OperatorCode.isEmpty()) {
    TqyQuery q;
    // An empty role code adds no grants.
    if (dm->op.RoleCode.isEmpty())
      q.execOrThrow(QStringLiteral("select AuthorityName from DicAuthoritys where AuthorityCode=? and Authoritied>1 "
                                   "and UserCode=?"),
                    {code, dm->op.OperatorCode});
    else
      q.execOrThrow(QStringLiteral("select AuthorityName from DicAuthoritys where AuthorityCode=? and Authoritied>1 "
                                   "and (UserCode=? or UserCode=?)"),
                    {code, dm->op.OperatorCode, dm->op.RoleCode});
    granted = q.next();
  }
  if (granted) {
    if (interactive) {
      TqyQuery log;
      log.execOrThrow(QStringLiteral("insert into SysLog (LogDate,LogOCode,LogOName,LogODept,LogACode) values (?,?,?,?,?)"),
                      {QDateTime::currentDateTime(), dm->op.OperatorCode, dm->op.OperatorName, dm->op.OperatorDept, code});
    }
    // The answer is inverted: false means the operator may go on.
    return false;
  }
  if (interactive)
    qyInfo(QStringLiteral("您没有该操作权限，请联系管理员！"));
  return true;
}
