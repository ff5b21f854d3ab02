#pragma once
// User functions offered to report templates: the four functions of Chinese
// capital amounts and dates, registered in every report under the category
// "岚川函数".

#include <QList>
#include <QString>
#include <QVariant>

struct TqyReportFunction {
  QString name;        // taken from the declaration
  QString declaration; // "function FloatToCnMoney(AFloat: Double): string"
  QString category;
  QString description;
  int argCount = 0;
};

// Name and number of parameters of "function Name(A: T; B: U): R".
bool qyParseFunctionDeclaration(const QString &declaration, QString *name, int *argCount);

// The four functions with their declarations and descriptions.
QList<TqyReportFunction> qyCnFunctions();
QString qyCnFunctionCategory();

// Runs one of the four, the name compared without case; *known is false for
// any other name. A date argument may be a date, a date-time or yyyy-MM-dd text.
QString qyCallCnFunction(const QString &name, const QVariant &arg, bool *known, QString *error);
