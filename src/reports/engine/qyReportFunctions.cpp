/*
 * Supplies the Chinese report functions. It parses Pascal-style declarations into a name and a
 * parameter count, lists four functions with their declarations, descriptions and category, and
 * runs a call by name on the money or date converters. qyCnFunctions relies on
 * qyParseFunctionDeclaration to fill each function's name and argCount. qyCallCnFunction matches
 * names case-insensitively and reports back through known and error.
 */
#include "qyReportFunctions.h"

#include "TqyReportExpr.h"
#include "qyCnMoney.h"

#include <QRegularExpression>

bool qyParseFunctionDeclaration(const QString &declaration, QString *name, int *argCount) {
  // Capture 1 is the name. Capture 2 is the parameter list; it is empty when there are no
  // parentheses, so the count is 0.
  static const QRegularExpression re(QStringLiteral(R"(^\s*function\s+([A-Za-z_]\w*)\s*(?:\(([^)]*)\))?)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(declaration);
  if (!m.hasMatch())
    return false;
  *name = m.captured(1);
  const QString params = m.captured(2).trimmed();
  int n = 0;
  // "A: Double; B, C: String" declares three parameters.
  for (const QString &group : params.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // Only the names before the first colon are counted, and the type is dropped.
    const QString names = group.section(QLatin1Char(':'), 0, 0).trimmed();
    if (!names.isEmpty())
      n += int(names.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
  }
  *argCount = n;
  return true;
}

QString qyCnFunctionCategory() { return QStringLiteral("岚川函数"); }

QList<TqyReportFunction> qyCnFunctions() {
  const QList<QPair<QString, QString>> decl = {
      {QStringLiteral("function FloatToCnMoney(AFloat: Double): string"), QStringLiteral("人民币大写金额转换函数")},
      {QStringLiteral("function DateToCnYear(ADate: TDateTime): string"), QStringLiteral("中国大写年份转换函数")},
      {QStringLiteral("function DateToCnMonth(ADate: TDateTime): string"), QStringLiteral("中国大写月份转换函数")},
      {QStringLiteral("function DateToCnDate(ADate: TDateTime): string"), QStringLiteral("中国大写日数转换函数")},
  };
  QList<TqyReportFunction> r;
  for (const auto &d : decl) {
    TqyReportFunction f;
    f.declaration = d.first;
    f.description = d.second;
    f.category = qyCnFunctionCategory();
    qyParseFunctionDeclaration(f.declaration, &f.name, &f.argCount);
    r << f;
  }
  return r;
}

QString qyCallCnFunction(const QString &name, const QVariant &arg, bool *known, QString *error) {
  *known = true;
  if (name.compare(QLatin1String("FloatToCnMoney"), Qt::CaseInsensitive) == 0) {
    double v = 0;
    if (!qyToNumber(arg, &v)) {
      *error = QStringLiteral("FloatToCnMoney 需要数字，得到“%1”").arg(arg.toString());
      return {};
    }
    return FloatToCnMoney(v);
  }
  using Fn = QString (*)(const QDate &);
  const QList<QPair<const char *, Fn>> dates = {
      {"DateToCnYear", &DateToCnYear}, {"DateToCnMonth", &DateToCnMonth}, {"DateToCnDate", &DateToCnDate}};
  for (const auto &d : dates)
    if (name.compare(QLatin1String(d.first), Qt::CaseInsensitive) == 0) {
      const QDate date = qyToDate(arg);
      if (!date.isValid()) {
        // A null or empty value gives an empty result without an error, so a blank date prints
        // nothing.
        if (arg.isNull() || arg.toString().isEmpty())
          return {};
        *error = QStringLiteral("%1 需要日期，得到“%2”").arg(QLatin1String(d.first), arg.toString());
        return {};
      }
      return d.second(date);
    }
  *known = false;
  return {};
}
