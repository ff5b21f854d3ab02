/*
 * Gives parsed expressions and bracketed texts their queries and their evaluation. TqyExpr walks
 * its node tree to list the data sets it reads, the variables it uses and whether it has totals.
 * TqyExprText::parse splits a template string into literal parts and parsed expressions. eval
 * joins these parts into display text, and evalValue keeps the raw value when the text is one
 * expression. The text-level queries merge the answers of each expression part.
 */
#include "TqyExprNode.h"

#include <functional>

using Node = TqyExpr::Node;

namespace {
// Pre-order, depth-first visit of `n` and all its `kids`, with no early exit. An aggregate's `sub`
// expression is not a kid, so callers that need it descend into it themselves.
void walk(const Node &n, const std::function<void(const Node &)> &fn) {
  fn(n);
  for (const auto &k : n.kids)
    walk(*k, fn);
}
} // namespace

QStringList TqyExpr::dataSets() const {
  QStringList r;
  // Each name is kept once, compared without case, in the spelling it first appears with. Only
  // nodes reached through `kids` are searched, so fields inside a total's `sub` expression are
  // left out.
  walk(*m_root, [&](const Node &n) {
    if (n.kind == Node::Field && !r.contains(n.a, Qt::CaseInsensitive))
      r << n.a;
  });
  return r;
}

bool TqyExpr::usesVariable(const QString &name) const {
  bool found = false;
  walk(*m_root, [&](const Node &n) {
    if (n.kind == Node::Variable && n.a.compare(name, Qt::CaseInsensitive) == 0)
      found = true;
    // Variables inside a total's argument count as used, unlike data sets in dataSets().
    if (n.kind == Node::Aggregate && n.sub && n.sub->usesVariable(name))
      found = true;
  });
  return found;
}

bool TqyExpr::hasAggregate() const {
  bool found = false;
  walk(*m_root, [&](const Node &n) {
    if (n.kind == Node::Aggregate)
      found = true;
  });
  return found;
}

QList<TqyExpr::FunctionInfo> TqyExpr::builtins() {
  auto f = [](const char *n, const char *d, const char *desc) {
    return FunctionInfo{QLatin1String(n), QString::fromUtf8(d), QString::fromUtf8(desc)};
  };
  // The designer lists the functions in this order. Names are plain ASCII and the declarations and
  // descriptions are UTF-8.
  return {
      f("SUM", "SUM(表达式)", "数据带各行的合计"),
      f("COUNT", "COUNT() 或 COUNT(表达式)", "行数；有表达式时只数值不为空的行"),
      f("AVG", "AVG(表达式)", "数据带各行的平均值"),
      f("MIN", "MIN(表达式)", "数据带各行的最小值"),
      f("MAX", "MAX(表达式)", "数据带各行的最大值"),
      f("IIF", "IIF(条件, 真值, 假值)", "按条件取两个值之一"),
      f("FormatFloat", "FormatFloat(格式, 数字)", "按格式显示数字，如 FormatFloat('#,##0.00', 1234.5)"),
      f("FormatDateTime", "FormatDateTime(格式, 日期)", "按格式显示日期，如 FormatDateTime('yyyy年m月d日', Date)"),
      f("Format", "Format(格式, 值)", "按显示格式显示数字或日期"),
      f("Trim", "Trim(文字)", "去掉首尾空格"),
      f("UpperCase", "UpperCase(文字)", "转为大写字母"),
      f("LowerCase", "LowerCase(文字)", "转为小写字母"),
      f("Length", "Length(文字)", "文字的字数"),
      f("Copy", "Copy(文字, 起始位置, 字数)", "取文字的一段（位置从 1 数起）"),
      f("Left", "Left(文字, 字数)", "文字左边的几个字"),
      f("Right", "Right(文字, 字数)", "文字右边的几个字"),
      f("Pos", "Pos(要找的文字, 文字)", "位置（从 1 数起，找不到为 0）"),
      f("Round", "Round(数字, 小数位数)", "四舍五入"),
      f("Int", "Int(数字)", "取整数部分"),
      f("Abs", "Abs(数字)", "绝对值"),
      f("ToNumber", "ToNumber(文字)", "文字转为数字"),
      f("ToText", "ToText(值)", "值转为文字"),
      f("ToDate", "ToDate('yyyy-MM-dd')", "文字转为日期"),
      f("Year", "Year(日期)", "年份"),
      f("Month", "Month(日期)", "月份"),
      f("Day", "Day(日期)", "日"),
      f("IsNull", "IsNull(值)", "值为空时为真"),
      f("IfNull", "IfNull(值, 替代值)", "值为空时取替代值"),
  };
}

// ---------------------------------------------------------------------------
// Texts with [expression] parts

bool TqyExprText::parse(const QString &text, TqyExprText *out, QString *error) {
  // The parts are cleared first, so on failure `out` holds whatever was split before the error.
  out->parts.clear();
  QString lit;
  int i = 0;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c != QLatin1Char('[')) {
      lit += c;
      ++i;
      continue;
    }
    // Find the matching bracket, skipping quoted text inside the expression.
    int depth = 0, j = i;
    QChar quote;
    for (; j < text.size(); ++j) {
      const QChar d = text[j];
      if (!quote.isNull()) {
        if (d == quote)
          quote = QChar();
        continue;
      }
      if (d == QLatin1Char('\'') || d == QLatin1Char('"'))
        quote = d;
      else if (d == QLatin1Char('['))
        ++depth;
      else if (d == QLatin1Char(']') && --depth == 0)
        break;
    }
    // When the scan reaches the end without closing, the message gives the 1-based position of the
    // unmatched "[".
    if (j >= text.size()) {
      *error = QStringLiteral("“%1”中第 %2 个字符的“[”没有对应的“]”").arg(text).arg(i + 1);
      return false;
    }
    const QString exprText = text.mid(i + 1, j - i - 1);
    if (!lit.isEmpty()) {
      out->parts << Part{lit, nullptr};
      lit.clear();
    }
    // Empty or blank brackets "[]" add no part at all. For example, "合计：[SUM(x)] 元" gives the
    // literal "合计：", one expression, and then " 元".
    if (!exprText.trimmed().isEmpty()) {
      auto e = TqyExpr::parse(exprText, error);
      if (!e)
        return false;
      out->parts << Part{QString(), e};
    }
    i = j + 1;
  }
  if (!lit.isEmpty())
    out->parts << Part{lit, nullptr};
  return true;
}

bool TqyExprText::isLiteral() const {
  for (const Part &p : parts)
    if (p.expr)
      return false;
  return true;
}

bool TqyExprText::eval(TqyExprContext &ctx, const QString &format, QString *out, QString *error) const {
  QString s;
  for (const Part &p : parts) {
    if (!p.expr) {
      s += p.literal;
      continue;
    }
    QVariant v;
    if (!p.expr->eval(ctx, &v, error))
      return false;
    // Each expression result is shown through qyReportText with the same `format`, and literals
    // are added unchanged.
    s += qyReportText(v, format);
  }
  *out = s;
  return true;
}

bool TqyExprText::evalValue(TqyExprContext &ctx, QVariant *out, QString *error) const {
  // A text that is exactly one expression returns its value as is, so a number or picture keeps
  // its type. Every other text, including plain literals, is evaluated to a string.
  if (parts.size() == 1 && parts[0].expr)
    return parts[0].expr->eval(ctx, out, error);
  QString s;
  if (!eval(ctx, QString(), &s, error))
    return false;
  *out = s;
  return true;
}

QStringList TqyExprText::dataSets() const {
  QStringList r;
  for (const Part &p : parts)
    if (p.expr)
      for (const QString &n : p.expr->dataSets())
        if (!r.contains(n, Qt::CaseInsensitive))
          r << n;
  return r;
}

bool TqyExprText::usesVariable(const QString &name) const {
  for (const Part &p : parts)
    if (p.expr && p.expr->usesVariable(name))
      return true;
  return false;
}

bool TqyExprText::hasAggregate() const {
  for (const Part &p : parts)
    if (p.expr && p.expr->hasAggregate())
      return true;
  return false;
}
