#pragma once
// The permission check of the current operator.

#include <QString>

// True when the current operator is DENIED `code`. The code is held when the
// operator's own grant row or the grant row of the operator's role is granted
// (Authoritied > 1). An interactive check that grants writes one SysLog row;
// one that refuses shows "您没有该操作权限，请联系管理员！". Silent checks
// neither show nor log. A database error throws TqyDbError.
bool qyCheckAuthority(const QString &code, bool interactive);
