#include "TqyReportExpr.h"

#include "qyNumber.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <vector>

// ---------------------------------------------------------------------------
// Syntax tree

struct TqyExpr::Node {
  enum Kind { Literal, Field, Variable, Unary, Binary, Call, Aggregate };
  Kind kind = Literal;
  QVariant value;                      // Literal
  QString a, b;                        // Field: data set, field; Variable/Call/Aggregate: name; Unary/Binary: operator
  std::vector<std::unique_ptr<Node>> kids;
  std::shared_ptr<TqyExpr> sub;        // Aggregate: its argument
};

namespace {

using Node = TqyExpr::Node;

enum class Tok { End, Number, String, Ident, Op };

struct Token {
  Tok type = Tok::End;
  QString text;
  double number = 0;
  int pos = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

class Lexer {
public:
  explicit Lexer(const QString &s) : m_s(s) {}
  bool next(Token *t, QString *error) {
    while (m_i < m_s.size() && m_s[m_i].isSpace())
      ++m_i;
    t->pos = m_i;
    t->text.clear();
    if (m_i >= m_s.size()) {
      t->type = Tok::End;
      return true;
    }
    const QChar c = m_s[m_i];
    if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
      int j = m_i;
      while (j < m_s.size() && m_s[j].isDigit())
        ++j;
      if (j < m_s.size() && m_s[j] == QLatin1Char('.'))
        for (++j; j < m_s.size() && m_s[j].isDigit();)
          ++j;
      if (j < m_s.size() && (m_s[j] == QLatin1Char('e') || m_s[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < m_s.size() && (m_s[k] == QLatin1Char('+') || m_s[k] == QLatin1Char('-')))
          ++k;
        if (k < m_s.size() && m_s[k].isDigit()) {
          while (k < m_s.size() && m_s[k].isDigit())
            ++k;
          j = k;
        }
      }
      t->type = Tok::Number;
      t->text = m_s.mid(m_i, j - m_i);
      t->number = t->text.toDouble();
      m_i = j;
      return true;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      QString v;
      int j = m_i + 1;
      for (;;) {
        if (j >= m_s.size()) {
          *error = QStringLiteral("第 %1 个字符开始的文字缺少结束的引号").arg(m_i + 1);
          return false;
        }
        if (m_s[j] == c) {
          if (j + 1 < m_s.size() && m_s[j + 1] == c) { // doubled quote
            v += c;
            j += 2;
            continue;
          }
          break;
        }
        v += m_s[j++];
      }
      t->type = Tok::String;
      t->text = v;
      m_i = j + 1;
      return true;
    }
    if (isIdentStart(c)) {
      int j = m_i;
      while (j < m_s.size() && isIdentChar(m_s[j]))
        ++j;
      t->type = Tok::Ident;
      t->text = m_s.mid(m_i, j - m_i);
      m_i = j;
      return true;
    }
    static const char *two[] = {"<>", "<=", ">=", "!=", "==", "&&", "||"};
    for (const char *op : two)
      if (m_s.mid(m_i, 2) == QLatin1String(op)) {
        t->type = Tok::Op;
        t->text = QLatin1String(op);
        m_i += 2;
        return true;
      }
    if (QStringLiteral("+-*/&()[],.=<>%").contains(c)) {
      t->type = Tok::Op;
      t->text = c;
      ++m_i;
      return true;
    }
    *error = QStringLiteral("第 %1 个字符“%2”不能出现在表达式中").arg(m_i + 1).arg(c);
    return false;
  }

private:
  const QString &m_s;
  int m_i = 0;
};

bool isAggregateName(const QString &n) {
  static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                    QStringLiteral("MIN"), QStringLiteral("MAX")};
  return names.contains(n.toUpper());
}

} // namespace

class TqyExprParser {
public:
  TqyExprParser(const QString &s, QString *error) : m_src(s), m_lex(s), m_error(error) {}

  std::unique_ptr<Node> parseAll() {
    if (!advance())
      return nullptr;
    auto n = parseOr();
    if (!n)
      return nullptr;
    if (m_t.type != Tok::End)
      return fail(QStringLiteral("第 %1 个字符处多出了“%2”").arg(m_t.pos + 1).arg(m_t.text));
    return n;
  }

private:
  std::unique_ptr<Node> fail(const QString &msg) {
    if (m_error->isEmpty())
      *m_error = msg;
    return nullptr;
  }
  bool advance() { return m_lex.next(&m_t, m_error); }
  bool isOp(const char *op) const { return m_t.type == Tok::Op && m_t.text == QLatin1String(op); }
  bool isWord(const char *w) const {
    return m_t.type == Tok::Ident && m_t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  std::unique_ptr<Node> binary(const QString &op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Binary;
    n->a = op;
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return n;
  }

  // Nesting deeper than any real expression is refused before it exhausts the stack.
  struct Depth {
    explicit Depth(int &d) : d(d) { ++d; }
    ~Depth() { --d; }
    int &d;
  };
  bool tooDeep() {
    if (m_depth <= 200)
      return false;
    fail(QStringLiteral("表达式嵌套太深"));
    return true;
  }

  // A prefix operator and its operand.
  std::unique_ptr<Node> unary(const QString &op, std::unique_ptr<Node> (TqyExprParser::*operand)()) {
    Depth depth(m_depth);
    if (tooDeep() || !advance())
      return nullptr;
    auto k = (this->*operand)();
    if (!k)
      return nullptr;
    auto n = std::make_unique<Node>();
    n->kind = Node::Unary;
    n->a = op;
    n->kids.push_back(std::move(k));
    return n;
  }

  // A left-associative chain: operand (operator operand)*. `op` names the
  // operator at the current token, or returns an empty string.
  template <typename Op>
  std::unique_ptr<Node> chain(std::unique_ptr<Node> (TqyExprParser::*operand)(), Op op) {
    auto l = (this->*operand)();
    for (QString o; l && !(o = op()).isEmpty();) {
      if (!advance())
        return nullptr;
      auto r = (this->*operand)();
      if (!r)
        return nullptr;
      l = binary(o, std::move(l), std::move(r));
    }
    return l;
  }

  std::unique_ptr<Node> parseOr() {
    return chain(&TqyExprParser::parseAnd,
                 [this] { return isWord("or") || isOp("||") ? QStringLiteral("or") : QString(); });
  }
  std::unique_ptr<Node> parseAnd() {
    return chain(&TqyExprParser::parseNot,
                 [this] { return isWord("and") || isOp("&&") ? QStringLiteral("and") : QString(); });
  }
  std::unique_ptr<Node> parseNot() {
    if (isWord("not"))
      return unary(QStringLiteral("not"), &TqyExprParser::parseNot);
    return parseCompare();
  }
  std::unique_ptr<Node> parseCompare() {
    auto l = parseConcat();
    if (!l)
      return nullptr;
    for (const char *op : {"=", "==", "<>", "!=", "<", "<=", ">", ">="})
      if (isOp(op)) {
        QString o = QLatin1String(op);
        if (o == QLatin1String("=="))
          o = QStringLiteral("=");
        if (o == QLatin1String("!="))
          o = QStringLiteral("<>");
        if (!advance())
          return nullptr;
        auto r = parseConcat();
        if (!r)
          return nullptr;
        return binary(o, std::move(l), std::move(r));
      }
    return l;
  }
  std::unique_ptr<Node> parseConcat() {
    return chain(&TqyExprParser::parseAdd, [this] { return isOp("&") ? QStringLiteral("&") : QString(); });
  }
  std::unique_ptr<Node> parseAdd() {
    return chain(&TqyExprParser::parseMul, [this] { return isOp("+") || isOp("-") ? m_t.text : QString(); });
  }
  std::unique_ptr<Node> parseMul() {
    return chain(&TqyExprParser::parseUnary, [this] {
      if (isOp("*") || isOp("/"))
        return m_t.text;
      if (isWord("div"))
        return QStringLiteral("div");
      if (isWord("mod") || isOp("%"))
        return QStringLiteral("mod");
      return QString();
    });
  }
  std::unique_ptr<Node> parseUnary() {
    if (isOp("-"))
      return unary(QStringLiteral("-"), &TqyExprParser::parseUnary);
    if (isOp("+")) // a plus sign changes nothing
      return advance() ? parseUnary() : nullptr;
    return parsePrimary();
  }
  std::unique_ptr<Node> parsePrimary() {
    const Token t = m_t;
    switch (t.type) {
    case Tok::End: return fail(QStringLiteral("表达式不完整"));
    case Tok::Number: {
      if (!advance())
        return nullptr;
      auto n = std::make_unique<Node>();
      n->value = t.number;
      return n;
    }
    case Tok::String: {
      if (!advance())
        return nullptr;
      auto n = std::make_unique<Node>();
      n->value = t.text;
      return n;
    }
    case Tok::Op:
      if (isOp("(") || isOp("[")) {
        const char *close = isOp("(") ? ")" : "]";
        Depth depth(m_depth);
        if (tooDeep() || !advance())
          return nullptr;
        auto n = parseOr();
        if (!n)
          return nullptr;
        if (!isOp(close))
          return fail(QStringLiteral("第 %1 个字符处缺少“%2”").arg(m_t.pos + 1).arg(QLatin1String(close)));
        if (!advance())
          return nullptr;
        return n;
      }
      return fail(QStringLiteral("第 %1 个字符处不应出现“%2”").arg(t.pos + 1).arg(t.text));
    case Tok::Ident: break;
    }
    if (!advance())
      return nullptr;
    const QString lower = t.text.toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("false")) {
      auto n = std::make_unique<Node>();
      n->value = lower == QLatin1String("true");
      return n;
    }
    if (lower == QLatin1String("null")) {
      auto n = std::make_unique<Node>();
      n->value = QVariant();
      return n;
    }
    if (isOp(".")) { // data set . field
      if (!advance())
        return nullptr;
      if (m_t.type != Tok::Ident && m_t.type != Tok::String && m_t.type != Tok::Number)
        return fail(QStringLiteral("第 %1 个字符处缺少字段名").arg(m_t.pos + 1));
      auto n = std::make_unique<Node>();
      n->kind = Node::Field;
      n->a = t.text;
      n->b = m_t.text;
      if (!advance())
        return nullptr;
      return n;
    }
    if (isOp("(")) { // call
      Depth depth(m_depth);
      if (tooDeep() || !advance())
        return nullptr;
      auto n = std::make_unique<Node>();
      const int argStart = m_t.pos;
      n->kind = isAggregateName(t.text) ? Node::Aggregate : Node::Call;
      n->a = n->kind == Node::Aggregate ? t.text.toUpper() : t.text;
      if (!isOp(")")) {
        for (;;) {
          auto arg = parseOr();
          if (!arg)
            return nullptr;
          n->kids.push_back(std::move(arg));
          if (isOp(",")) {
            if (!advance())
              return nullptr;
            continue;
          }
          break;
        }
      }
      if (!isOp(")"))
        return fail(QStringLiteral("第 %1 个字符处缺少“)”").arg(m_t.pos + 1));
      const int closePos = m_t.pos;
      if (!advance())
        return nullptr;
      if (n->kind == Node::Aggregate) {
        if (n->kids.size() > 1)
          return fail(QStringLiteral("%1 只有一个参数").arg(n->a));
        if (n->kids.empty() && n->a != QLatin1String("COUNT"))
          return fail(QStringLiteral("%1 需要一个参数").arg(n->a));
        if (!n->kids.empty()) {
          // The argument becomes an expression of its own, evaluated per row.
          n->sub = std::shared_ptr<TqyExpr>(new TqyExpr);
          n->sub->m_root = std::move(n->kids.front());
          n->sub->m_text = m_src.mid(argStart, closePos - argStart).trimmed();
          n->kids.clear();
        }
      }
      return n;
    }
    auto n = std::make_unique<Node>();
    n->kind = Node::Variable;
    n->a = t.text;
    return n;
  }

  const QString &m_src;
  int m_depth = 0;
  Lexer m_lex;
  Token m_t;
  QString *m_error;
};

TqyExpr::TqyExpr() = default;
TqyExpr::~TqyExpr() = default;

std::shared_ptr<const TqyExpr> TqyExpr::parse(const QString &text, QString *error) {
  // Long chains would be evaluated by deep recursion; no real template needs one.
  if (text.size() > 4000) {
    *error = QStringLiteral("表达式“%1…”太长（超过 4000 个字符）").arg(text.left(20));
    return nullptr;
  }
  QString err;
  TqyExprParser p(text, &err);
  auto root = p.parseAll();
  if (!root) {
    *error = QStringLiteral("表达式“%1”有误：%2").arg(text, err);
    return nullptr;
  }
  std::shared_ptr<TqyExpr> e(new TqyExpr);
  e->m_root = std::move(root);
  e->m_text = text;
  return e;
}

// ---------------------------------------------------------------------------
// Values

bool qyToNumber(const QVariant &v, double *out) {
  if (!v.isValid() || v.isNull()) {
    *out = 0;
    return true;
  }
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: *out = v.toDouble(); return true;
  case QMetaType::Bool: *out = v.toBool() ? 1 : 0; return true;
  case QMetaType::QString: {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) {
      *out = 0;
      return true;
    }
    bool ok = false;
    *out = s.toDouble(&ok);
    return ok;
  }
  default: {
    bool ok = false;
    *out = v.toDouble(&ok);
    return ok;
  }
  }
}

QDate qyToDate(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::QDate: return v.toDate();
  case QMetaType::QDateTime: return v.toDateTime().date();
  case QMetaType::QString: {
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
      d = QDate::fromString(s.left(10), QStringLiteral("yyyy/MM/dd"));
    return d;
  }
  default: return {};
  }
}

namespace {

QDateTime toDateTime(const QVariant &v) {
  if (v.typeId() == QMetaType::QDateTime)
    return v.toDateTime();
  if (v.typeId() == QMetaType::QDate)
    return v.toDate().startOfDay();
  if (v.typeId() == QMetaType::QString) {
    QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    if (!dt.isValid())
      dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
      const QDate d = qyToDate(v);
      if (d.isValid())
        dt = d.startOfDay();
    }
    return dt;
  }
  return {};
}

bool isNumberType(const QVariant &v) {
  switch (v.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Bool: return true;
  default: return false;
  }
}

bool isDateType(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Null, empty text, or a picture field without a picture (a picture has no
// text, so IsNull(企业资料.CoHTZ) tells whether the seal is there).
bool isEmptyValue(const QVariant &v) {
  if (isNull(v))
    return true;
  if (v.typeId() == QMetaType::QByteArray)
    return v.toByteArray().isEmpty();
  return qyReportText(v).isEmpty();
}

bool truth(const QVariant &v) {
  if (isNull(v))
    return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    return !(s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0") || s == QStringLiteral("否"));
  }
  double d = 0;
  if (qyToNumber(v, &d))
    return d != 0;
  return true;
}

QString numberText(double v) {
  if (std::isnan(v) || std::isinf(v))
    return {};
  if (std::fabs(v) < 1e15 && v == std::floor(v))
    return QString::number(qint64(v));
  QString s = QString::number(v, 'f', 10);
  while (s.endsWith(QLatin1Char('0')))
    s.chop(1);
  if (s.endsWith(QLatin1Char('.')))
    s.chop(1);
  // Binary fractions such as 0.1+0.2 print as the short decimal.
  const QString g = QString::number(v, 'g', 15);
  return g.contains(QLatin1Char('e')) ? s : g;
}

// Compares two values: numbers as numbers, dates as dates, else as text.
int compareValues(const QVariant &a, const QVariant &b) {
  if (isDateType(a) || isDateType(b)) {
    const QDateTime x = toDateTime(a), y = toDateTime(b);
    if (x.isValid() && y.isValid())
      return x < y ? -1 : (y < x ? 1 : 0);
  }
  double x = 0, y = 0;
  const bool textA = a.typeId() == QMetaType::QString, textB = b.typeId() == QMetaType::QString;
  if ((!textA || !textB) && qyToNumber(a, &x) && qyToNumber(b, &y))
    return x < y ? -1 : (x > y ? 1 : 0);
  return QString::compare(qyReportText(a), qyReportText(b));
}

} // namespace

QString qyFormatFloat(const QString &format, double v) {
  if (format.isEmpty())
    return numberText(v);
  // Split into sections (positive;negative;zero) outside quotes.
  QStringList sections;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      cur += c;
      if (c == quote)
        quote = QChar();
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
      cur += c;
    } else if (c == QLatin1Char(';')) {
      sections << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  sections << cur;
  QString sec = sections[0];
  bool negSection = false;
  if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
    sec = sections[1];
    negSection = true;
  }
  // Parse the section: literal text around one number pattern.
  QString prefix, suffix;
  int intZeros = 0, decZeros = 0, decHashes = 0;
  bool grouping = false, inDec = false, seenDigit = false, percent = false, afterNumber = false;
  for (int i = 0; i < sec.size(); ++i) {
    const QChar c = sec[i];
    QString lit;
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int j = sec.indexOf(c, i + 1);
      if (j < 0)
        j = sec.size();
      lit = sec.mid(i + 1, j - i - 1);
      i = j;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      if (afterNumber) {
        lit = c;
      } else {
        seenDigit = true;
        if (inDec)
          (c == QLatin1Char('0') && decHashes == 0) ? ++decZeros : ++decHashes;
        else if (c == QLatin1Char('0'))
          ++intZeros;
        continue;
      }
    } else if (c == QLatin1Char(',') && !inDec && !afterNumber && (seenDigit || (i + 1 < sec.size() && (sec[i + 1] == QLatin1Char('#') || sec[i + 1] == QLatin1Char('0'))))) {
      grouping = true;
      continue;
    } else if (c == QLatin1Char('.') && !inDec && !afterNumber && (seenDigit || (i + 1 < sec.size() && (sec[i + 1] == QLatin1Char('#') || sec[i + 1] == QLatin1Char('0'))))) {
      inDec = true;
      seenDigit = true;
      continue;
    } else {
      if (c == QLatin1Char('%'))
        percent = true;
      lit = c;
    }
    if (seenDigit)
      afterNumber = true;
    (seenDigit ? suffix : prefix) += lit;
  }
  if (!seenDigit)
    return prefix + suffix; // a section of text only (e.g. "-" for zero)
  double a = std::fabs(v) * (percent ? 100 : 1);
  const int decimals = qMin(decZeros + decHashes, 15);
  // Rounded on the decimal value, half away from zero, as the grid and the
  // spreadsheets show it.
  QString digits = qyDecimalText(a, decimals).remove(QLatin1Char('.'));
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
    digits.remove(0, 1);
  const bool isZero = digits == QLatin1String("0");
  if (isZero && sections.size() > 2 && !sections[2].isEmpty() && v != 0) {
    return qyFormatFloat(sections[2], 0);
  }
  if (v == 0 && sections.size() > 2 && !sections[2].isEmpty())
    return qyFormatFloat(sections[2], 0);
  if (digits.size() <= decimals)
    digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
  QString intPart = digits.left(digits.size() - decimals);
  QString decPart = digits.right(decimals);
  while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
    decPart.chop(1);
  if (intPart == QLatin1String("0") && intZeros == 0)
    intPart.clear();
  while (intPart.size() < intZeros)
    intPart.prepend(QLatin1Char('0'));
  if (grouping)
    for (int i = intPart.size() - 3; i > 0; i -= 3)
      intPart.insert(i, QLatin1Char(','));
  QString n = intPart;
  if (!decPart.isEmpty())
    n += QLatin1Char('.') + decPart;
  if (n.isEmpty())
    n = QStringLiteral("0");
  const bool minus = v < 0 && !negSection && !isZero;
  return (minus ? QStringLiteral("-") : QString()) + prefix + n + suffix;
}

QString qyFormatDateTime(const QString &format, const QDateTime &dt) {
  if (!dt.isValid())
    return {};
  if (format.isEmpty())
    return qyReportText(dt);
  QString out;
  bool lastWasHour = false;
  const QString f = format;
  int i = 0;
  auto run = [&](QChar c) {
    int j = i;
    while (j < f.size() && f[j].toLower() == c)
      ++j;
    return j - i;
  };
  while (i < f.size()) {
    const QChar c = f[i];
    const QChar l = c.toLower();
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      int j = f.indexOf(c, i + 1);
      if (j < 0)
        j = f.size();
      out += f.mid(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    int n = run(l);
    if (l == QLatin1Char('y')) {
      out += n <= 2 ? QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'))
                    : QString::number(dt.date().year());
      lastWasHour = false;
    } else if (l == QLatin1Char('m')) {
      // Capital M is always the month; "mm" right after an hour is the minute.
      const bool minute = lastWasHour && c == QLatin1Char('m');
      const int value = minute ? dt.time().minute() : dt.date().month();
      out += n >= 2 ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')) : QString::number(value);
      lastWasHour = false;
    } else if (l == QLatin1Char('d')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.date().day(), 2, 10, QLatin1Char('0')) : QString::number(dt.date().day());
      lastWasHour = false;
    } else if (l == QLatin1Char('h')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QLatin1Char('0')) : QString::number(dt.time().hour());
      lastWasHour = true;
    } else if (l == QLatin1Char('n')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'))
                    : QString::number(dt.time().minute());
      lastWasHour = false;
    } else if (l == QLatin1Char('s')) {
      out += n >= 2 ? QStringLiteral("%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'))
                    : QString::number(dt.time().second());
      lastWasHour = false;
    } else if (l == QLatin1Char('z')) {
      out += QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
    } else {
      out += c;
      n = 1;
    }
    i += n;
  }
  return out;
}

QString qyReportText(const QVariant &v, const QString &format) {
  if (isNull(v))
    return {};
  const bool numericFormat = format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'));
  switch (v.typeId()) {
  case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
  case QMetaType::QDate:
    return format.isEmpty() || numericFormat ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                             : qyFormatDateTime(format, v.toDate().startOfDay());
  case QMetaType::QDateTime: {
    const QDateTime dt = v.toDateTime();
    if (!format.isEmpty() && !numericFormat)
      return qyFormatDateTime(format, dt);
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  case QMetaType::QByteArray: return {};
  default: break;
  }
  if (isNumberType(v))
    return numericFormat ? qyFormatFloat(format, v.toDouble()) : numberText(v.toDouble());
  // Text that holds a number takes a number format too.
  if (numericFormat && v.typeId() == QMetaType::QString) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
      return qyFormatFloat(format, d);
  }
  return v.toString();
}

// ---------------------------------------------------------------------------
// Evaluation

namespace {

bool argCount(const Node &n, int min, int max, QString *error) {
  const int c = int(n.kids.size());
  if (c < min || c > max) {
    *error = min == max ? QStringLiteral("函数 %1 需要 %2 个参数").arg(n.a).arg(min)
                        : QStringLiteral("函数 %1 需要 %2 到 %3 个参数").arg(n.a).arg(min).arg(max);
    return false;
  }
  return true;
}

bool needNumber(const QVariant &v, double *d, const QString &what, QString *error) {
  if (qyToNumber(v, d))
    return true;
  *error = QStringLiteral("%1 需要数字，得到“%2”").arg(what, qyReportText(v));
  return false;
}

} // namespace

class TqyExprEval {
public:
  TqyExprEval(TqyExprContext &ctx, QString *error) : m_ctx(ctx), m_error(error) {}

  bool eval(const Node &n, QVariant *out) {
    switch (n.kind) {
    case Node::Literal: *out = n.value; return true;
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
      if (m_inAggregate) {
        *m_error = QStringLiteral("合计函数 %1 不能套在另一个合计函数里").arg(n.a);
        return false;
      }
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
  bool binary(const Node &n, QVariant *out) {
    const QString &op = n.a;
    QVariant l;
    if (!eval(*n.kids[0], &l))
      return false;
    if (op == QLatin1String("and") || op == QLatin1String("or")) {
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
    if (op == QLatin1String("&")) {
      *out = qyReportText(l) + qyReportText(r);
      return true;
    }
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
        op == QLatin1String("<=") || op == QLatin1String(">") || op == QLatin1String(">=")) {
      int c;
      if (isNull(l) || isNull(r))
        c = isNull(l) && isNull(r) ? 0 : (isNull(l) ? (qyReportText(r).isEmpty() ? 0 : -1) : (qyReportText(l).isEmpty() ? 0 : 1));
      else
        c = compareValues(l, r);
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
      if (lText || rText) {
        *out = qyReportText(l) + qyReportText(r);
        return true;
      }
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
      if (b == 0) {
        *m_error = QStringLiteral("除数为零");
        return false;
      }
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
    const QString name = n.a.toLower();
    if (name == QLatin1String("iif")) { // only the chosen branch is evaluated
      if (!argCount(n, 3, 3, m_error))
        return false;
      QVariant c;
      if (!eval(*n.kids[0], &c))
        return false;
      return eval(*n.kids[truth(c) ? 1 : 2], out);
    }
    QVariantList args;
    for (const auto &k : n.kids) {
      QVariant v;
      if (!eval(*k, &v))
        return false;
      args << v;
    }
    bool known = true;
    if (builtin(n, name, args, out, &known))
      return true;
    if (known)
      return false;
    known = false;
    if (m_ctx.userFunction(n.a, args, out, m_error, &known))
      return true;
    if (!known)
      *m_error = QStringLiteral("未知的函数“%1”").arg(n.a);
    return false;
  }

  bool builtin(const Node &n, const QString &name, const QVariantList &a, QVariant *out, bool *known) {
    *known = true;
    double d = 0, e = 0;
    auto text = [&](int i) { return qyReportText(a.value(i)); };
    if (name == QLatin1String("formatfloat")) {
      if (!argCount(n, 2, 2, m_error) || !needNumber(a[1], &d, n.a, m_error))
        return false;
      *out = qyFormatFloat(text(0), d);
    } else if (name == QLatin1String("formatdatetime")) {
      if (!argCount(n, 2, 2, m_error))
        return false;
      const QDateTime dt = toDateTime(a[1]);
      if (!dt.isValid() && !isNull(a[1])) {
        *m_error = QStringLiteral("%1 需要日期，得到“%2”").arg(n.a, text(1));
        return false;
      }
      *out = qyFormatDateTime(text(0), dt);
    } else if (name == QLatin1String("format")) {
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
      if (a.size() > 1 && !needNumber(a[1], &e, n.a, m_error))
        return false;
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
      return m_ctx.variable(n.a, out);
    } else {
      *known = false;
      return false;
    }
    return true;
  }

  TqyExprContext &m_ctx;
  QString *m_error;
  bool m_inAggregate = false;
};

bool TqyExpr::eval(TqyExprContext &ctx, QVariant *out, QString *error) const {
  QString err;
  TqyExprEval ev(ctx, &err);
  if (ev.eval(*m_root, out))
    return true;
  *error = err.startsWith(QStringLiteral("表达式“")) ? err : QStringLiteral("表达式“%1”：%2").arg(m_text, err);
  return false;
}

namespace {
void walk(const Node &n, const std::function<void(const Node &)> &fn) {
  fn(n);
  for (const auto &k : n.kids)
    walk(*k, fn);
}
} // namespace

QStringList TqyExpr::dataSets() const {
  QStringList r;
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
    if (j >= text.size()) {
      *error = QStringLiteral("“%1”中第 %2 个字符的“[”没有对应的“]”").arg(text).arg(i + 1);
      return false;
    }
    const QString exprText = text.mid(i + 1, j - i - 1);
    if (!lit.isEmpty()) {
      out->parts << Part{lit, nullptr};
      lit.clear();
    }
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
    s += qyReportText(v, format);
  }
  *out = s;
  return true;
}

bool TqyExprText::evalValue(TqyExprContext &ctx, QVariant *out, QString *error) const {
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
