// Evaluation of report expressions.
#include "TqyExprNode.h"

#include <cmath>

using namespace qyExprValues;
using Node = TqyExpr::Node;

// ---------------------------------------------------------------------------
// Evaluation

namespace {

// Checks the argument count against the inclusive range min to max. On failure it writes a message
// naming the function as written (n.a) and returns false, so callers can chain it with needNumber
// in one condition.
bool argCount(const Node &n, int min, int max, QString *error) {
  const int c = int(n.kids.size());
  if (c < min || c > max) {
    *error = min == max ? QStringLiteral("函数 %1 需要 %2 个参数").arg(n.a).arg(min)
                        : QStringLiteral("函数 %1 需要 %2 到 %3 个参数").arg(n.a).arg(min).arg(max);
    return false;
  }
  return true;
}

// Null, invalid and blank-text values convert to 0 here. Only text that does not parse, or a type
// that cannot convert, fails. `what` names the operation in the message.
bool needNumber(const QVariant &v, double *d, const QString &what, QString *error) {
  if (qyToNumber(v, d))
    return true;
  *error = QStringLiteral("%1 需要数字，得到“%2”").arg(what, qyReportText(v));
  return false;
}

} // namespace

// A recursive walker over one parsed tree. Every method returns false after something has written
// *m_error, and each caller passes that false straight up without touching the message.
// m_inAggregate is the only state that changes during a walk.
class TqyExprEval {
public:
  TqyExprEval(TqyExprContext &ctx, QString *error) : m_ctx(ctx), m_error(error) {}

  // Dispatches on the node kind. The final return false is reached only for a kind the switch does
  // not list.
  bool eval(const Node &n, QVariant *out) {
    switch (n.kind) {
    case Node::Literal: *out = n.value; return true;
    // The context looks up the data set and field and writes its own error when it fails.
    case Node::Field: return m_ctx.fieldValue(n.a, n.b, out, m_error);
    case Node::Variable:
      if (m_ctx.variable(n.a, out))
        return true;
      *m_error = QStringLiteral("未知的名称“%1”（数据集的字段请写成 数据集.字段）").arg(n.a);
      return false;
    case Node::Unary: {
      QVariant v;
      if (!eval(*n.kids[0], &v))
        return false;
      // "not" inverts truth(). Any other unary operator is treated as minus, so a non-numeric
      // operand fails, and a null operand becomes -0.0.
      if (n.a == QLatin1String("not")) {
        *out = !truth(v);
        return true;
      }
      double d = 0;
      if (!needNumber(v, &d, QStringLiteral("负号"), m_error))
        return false;
      *out = -d;
      return true;
    }
    case Node::Binary: return binary(n, out);
    case Node::Aggregate: {
      // The flag is raised only for the duration of the context's aggregate call below.
      if (m_inAggregate) {
        *m_error = QStringLiteral("合计函数 %1 不能套在另一个合计函数里").arg(n.a);
        return false;
      }
      // An argument-less COUNT() is handed to the context with the constant expression "1". That
      // expression is parsed once into a function-local static, and the flag is not raised for it.
      if (!n.sub) { // COUNT()
        static const std::shared_ptr<const TqyExpr> one = TqyExpr::parse(QStringLiteral("1"), m_error);
        return m_ctx.aggregate(n.a, *one, out, m_error);
      }
      m_inAggregate = true;
      const bool ok = m_ctx.aggregate(n.a, *n.sub, out, m_error);
      m_inAggregate = false;
      return ok;
    }
    case Node::Call: return call(n, out);
    }
    return false;
  }

private:
  // The left operand is always evaluated first. The right one is skipped only by the short-circuit
  // of and/or.
  bool binary(const Node &n, QVariant *out) {
    const QString &op = n.a;
    QVariant l;
    if (!eval(*n.kids[0], &l))
      return false;
    if (op == QLatin1String("and") || op == QLatin1String("or")) {
      // "and" with a false left side gives false, and "or" with a true left side gives true,
      // without evaluating the right side. Otherwise the result is the truth of the right side,
      // stored as a bool.
      const bool lt = truth(l);
      if (op == QLatin1String("and") && !lt) {
        *out = false;
        return true;
      }
      if (op == QLatin1String("or") && lt) {
        *out = true;
        return true;
      }
      QVariant r;
      if (!eval(*n.kids[1], &r))
        return false;
      *out = truth(r);
      return true;
    }
    QVariant r;
    if (!eval(*n.kids[1], &r))
      return false;
    // & always joins display text, so numbers go through numberText: 1 & 2.50 gives "12.5".
    if (op == QLatin1String("&")) {
      *out = qyReportText(l) + qyReportText(r);
      return true;
    }
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
        op == QLatin1String("<=") || op == QLatin1String(">") || op == QLatin1String(">=")) {
      int c;
      // Two nulls compare equal. A null and a value whose display text is empty also compare
      // equal. Otherwise the null side sorts lower, so null = '' is true and null < 5 is true.
      if (isNull(l) || isNull(r))
        c = isNull(l) && isNull(r) ? 0 : (isNull(l) ? (qyReportText(r).isEmpty() ? 0 : -1) : (qyReportText(l).isEmpty() ? 0 : 1));
      else
        c = compareValues(l, r);
      // Maps the three-way result onto the operator; the final arm is ">=".
      bool b = op == QLatin1String("=")    ? c == 0
               : op == QLatin1String("<>") ? c != 0
               : op == QLatin1String("<")  ? c < 0
               : op == QLatin1String("<=") ? c <= 0
               : op == QLatin1String(">")  ? c > 0
                                           : c >= 0;
      *out = b;
      return true;
    }
    if (op == QLatin1String("+")) {
      // Text joins; numbers add;
      // a date plus a number of days is a date.
      const bool lText = l.typeId() == QMetaType::QString, rText = r.typeId() == QMetaType::QString;
      // If either side is text, + joins instead of adding, so "3" + 4 gives "34", not 7.
      if (lText || rText) {
        *out = qyReportText(l) + qyReportText(r);
        return true;
      }
      // Only date + number is date arithmetic. Number + date and date + date fall through to the
      // numeric path, where the date does not convert.
      if (isDateType(l) && !isDateType(r)) {
        double d = 0;
        if (!needNumber(r, &d, QStringLiteral("日期加法"), m_error))
          return false;
        *out = qyToDate(l).addDays(qint64(d));
        return true;
      }
    }
    if (op == QLatin1String("-") && isDateType(l)) {
      if (isDateType(r)) {
        *out = double(qyToDate(r).daysTo(qyToDate(l)));
        return true;
      }
      double d = 0;
      if (!needNumber(r, &d, QStringLiteral("日期减法"), m_error))
        return false;
      *out = qyToDate(l).addDays(-qint64(d));
      return true;
    }
    // All remaining operators are numeric; both sides must convert, and null counts as 0.
    double a = 0, b = 0;
    if (!needNumber(l, &a, QStringLiteral("运算“%1”").arg(op), m_error) ||
        !needNumber(r, &b, QStringLiteral("运算“%1”").arg(op), m_error))
      return false;
    if (op == QLatin1String("+"))
      *out = a + b;
    else if (op == QLatin1String("-"))
      *out = a - b;
    else if (op == QLatin1String("*"))
      *out = a * b;
    else {
      // A zero divisor is refused for /, div and mod alike. A divisor of -0.0 also compares equal
      // to 0.
      if (b == 0) {
        *m_error = QStringLiteral("除数为零");
        return false;
      }
      // div truncates toward zero (-7 div 2 is -3). mod uses fmod, so the sign follows the
      // dividend (-7 mod 2 is -1).
      if (op == QLatin1String("/"))
        *out = a / b;
      else if (op == QLatin1String("div"))
        *out = std::trunc(a / b);
      else
        *out = std::fmod(a, b);
    }
    return true;
  }

  bool call(const Node &n, QVariant *out) {
    // Built-ins are matched case-insensitively. User functions receive the name as written.
    const QString name = n.a.toLower();
    if (name == QLatin1String("iif")) { // only the chosen branch is evaluated
      if (!argCount(n, 3, 3, m_error))
        return false;
      QVariant c;
      if (!eval(*n.kids[0], &c))
        return false;
      // Only the branch chosen by truth() of the condition is evaluated, so an error in the other
      // branch never surfaces.
      return eval(*n.kids[truth(c) ? 1 : 2], out);
    }
    // Every other function has all its arguments evaluated left to right before dispatch, and the
    // first failing argument aborts the call.
    QVariantList args;
    for (const auto &k : n.kids) {
      QVariant v;
      if (!eval(*k, &v))
        return false;
      args << v;
    }
    bool known = true;
    // `known` separates two cases. A built-in that failed leaves it true, and its message is
    // already set. A name that is not a built-in leaves it false, and the name falls through to
    // user functions.
    if (builtin(n, name, args, out, &known))
      return true;
    if (known)
      return false;
    known = false;
    // The context reports through `known` whether it has the function. If it has one and that
    // function fails, the context's own message is kept.
    if (m_ctx.userFunction(n.a, args, out, m_error, &known))
      return true;
    if (!known)
      *m_error = QStringLiteral("未知的函数“%1”").arg(n.a);
    return false;
  }

  bool builtin(const Node &n, const QString &name, const QVariantList &a, QVariant *out, bool *known) {
    *known = true;
    double d = 0, e = 0;
    // a.value(i) yields an invalid QVariant past the end, which displays as empty text.
    auto text = [&](int i) { return qyReportText(a.value(i)); };
    if (name == QLatin1String("formatfloat")) {
      // The argument order is FormatFloat(format, value).
      if (!argCount(n, 2, 2, m_error) || !needNumber(a[1], &d, n.a, m_error))
        return false;
      *out = qyFormatFloat(text(0), d);
    } else if (name == QLatin1String("formatdatetime")) {
      if (!argCount(n, 2, 2, m_error))
        return false;
      const QDateTime dt = toDateTime(a[1]);
      // A null date is accepted. It leaves dt invalid, which qyFormatDateTime renders as empty
      // text.
      if (!dt.isValid() && !isNull(a[1])) {
        *m_error = QStringLiteral("%1 需要日期，得到“%2”").arg(n.a, text(1));
        return false;
      }
      *out = qyFormatDateTime(text(0), dt);
    } else if (name == QLatin1String("format")) {
      // Format(format, value) reuses the display rules: a format holding 0 or # formats numbers,
      // and any other format is applied as a date format to dates.
      if (!argCount(n, 2, 2, m_error))
        return false;
      *out = qyReportText(a[1], text(0));
    } else if (name == QLatin1String("trim")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = text(0).trimmed();
    } else if (name == QLatin1String("uppercase") || name == QLatin1String("upper")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = text(0).toUpper();
    } else if (name == QLatin1String("lowercase") || name == QLatin1String("lower")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = text(0).toLower();
    } else if (name == QLatin1String("length") || name == QLatin1String("len")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = double(text(0).size());
    } else if (name == QLatin1String("copy") || name == QLatin1String("substr")) {
      // Start is 1-based, and starts below 1 clamp to the beginning. A missing length keeps the
      // 1e9 sentinel, meaning the rest of the text, and a negative length gives nothing.
      // Copy('abcdef', 2, 3) gives "bcd".
      if (!argCount(n, 2, 3, m_error) || !needNumber(a[1], &d, n.a, m_error))
        return false;
      e = 1e9;
      if (a.size() > 2 && !needNumber(a[2], &e, n.a, m_error))
        return false;
      *out = text(0).mid(std::max(0, int(d) - 1), e >= 1e9 ? -1 : std::max(0, int(e)));
    } else if (name == QLatin1String("left") || name == QLatin1String("right")) {
      if (!argCount(n, 2, 2, m_error) || !needNumber(a[1], &d, n.a, m_error))
        return false;
      *out = name == QLatin1String("left") ? text(0).left(std::max(0, int(d))) : text(0).right(std::max(0, int(d)));
    } else if (name == QLatin1String("pos")) {
      if (!argCount(n, 2, 2, m_error))
        return false;
      *out = double(text(1).indexOf(text(0)) + 1);
    } else if (name == QLatin1String("round")) {
      if (!argCount(n, 1, 2, m_error) || !needNumber(a[0], &d, n.a, m_error))
        return false;
      // The decimals argument defaults to 0 because e starts at 0.
      if (a.size() > 1 && !needNumber(a[1], &e, n.a, m_error))
        return false;
      // Rounding is half away from zero through fabs and copysign. The small nudge, scaled for
      // large magnitudes, lifts products that land just under .5. Round(2.5) is 3 and Round(-2.5)
      // is -3. Negative decimals round to tens or hundreds: Round(1234, -2) gives 12.34 before
      // floor and 1200 after.
      const double s = std::pow(10.0, int(e));
      const double x = std::fabs(d) * s;
      *out = std::copysign(std::floor(x + 0.5 + 1e-9 * std::max(1.0, x / 1e6)) / s, d);
    } else if (name == QLatin1String("int") || name == QLatin1String("trunc")) {
      if (!argCount(n, 1, 1, m_error) || !needNumber(a[0], &d, n.a, m_error))
        return false;
      *out = std::trunc(d);
    } else if (name == QLatin1String("abs")) {
      if (!argCount(n, 1, 1, m_error) || !needNumber(a[0], &d, n.a, m_error))
        return false;
      *out = std::fabs(d);
    } else if (name == QLatin1String("tonumber") || name == QLatin1String("strtofloat") || name == QLatin1String("val")) {
      // This uses the same conversion as needNumber, so blank text gives 0 and unparsable text is
      // an error.
      if (!argCount(n, 1, 1, m_error) || !needNumber(a[0], &d, n.a, m_error))
        return false;
      *out = d;
    } else if (name == QLatin1String("totext") || name == QLatin1String("str") || name == QLatin1String("floattostr") ||
               name == QLatin1String("inttostr") || name == QLatin1String("datetostr")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = text(0);
    } else if (name == QLatin1String("todate") || name == QLatin1String("strtodate")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      // Accepts dates, date-times and text as yyyy-MM-dd or yyyy/MM/dd. Null passes through as
      // null, and any other invalid input is an error.
      const QDate dd = qyToDate(a[0]);
      if (!dd.isValid() && !isNull(a[0])) {
        *m_error = QStringLiteral("%1：“%2”不是日期（应写成 yyyy-MM-dd）").arg(n.a, text(0));
        return false;
      }
      *out = dd.isValid() ? QVariant(dd) : QVariant();
    } else if (name == QLatin1String("year") || name == QLatin1String("month") || name == QLatin1String("day")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      const QDate dd = qyToDate(a[0]);
      // Anything that is not a date yields null instead of an error.
      if (!dd.isValid()) {
        *out = QVariant();
      } else {
        *out = double(name == QLatin1String("year") ? dd.year() : name == QLatin1String("month") ? dd.month() : dd.day());
      }
    } else if (name == QLatin1String("isnull") || name == QLatin1String("isempty")) {
      if (!argCount(n, 1, 1, m_error))
        return false;
      *out = isEmptyValue(a[0]);
    } else if (name == QLatin1String("ifnull") || name == QLatin1String("nvl")) {
      if (!argCount(n, 2, 2, m_error))
        return false;
      *out = isEmptyValue(a[0]) ? a[1] : a[0];
    } else if (name == QLatin1String("date") || name == QLatin1String("time") || name == QLatin1String("now")) {
      if (!argCount(n, 0, 0, m_error))
        return false;
      // These are answered by the context as variables, under the name as written.
      return m_ctx.variable(n.a, out);
    } else {
      *known = false;
      return false;
    }
    return true;
  }

  TqyExprContext &m_ctx;
  QString *m_error;
  // Raised only around an aggregate call by this evaluator.
  bool m_inAggregate = false;
};

bool TqyExpr::eval(TqyExprContext &ctx, QVariant *out, QString *error) const {
  // Errors are gathered in a local string, then prefixed with this expression's text. The prefix
  // is skipped when the message already starts with an expression prefix, so a message that
  // already names an expression keeps its own prefix.
  QString err;
  TqyExprEval ev(ctx, &err);
  if (ev.eval(*m_root, out))
    return true;
  *error = err.startsWith(QStringLiteral("表达式“")) ? err : QStringLiteral("表达式“%1”：%2").arg(m_text, err);
  return false;
}
