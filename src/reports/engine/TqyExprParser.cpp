// Parsing of report expressions into their syntax tree.
#include "TqyExprNode.h"

#include <QStringList>

namespace {

using Node = TqyExpr::Node;

enum class Tok { End, Number, String, Ident, Op };

// pos is the offset where the token starts, used for 1-based positions in messages. number is set
// only for Number tokens.
struct Token {
  Tok type = Tok::End;
  QString text;
  double number = 0;
  int pos = 0;
};

// isLetter also accepts CJK characters, so Chinese data set and field names lex as identifiers.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Holds only a reference to the source, so the text must outlive the lexer.
class Lexer {
public:
  explicit Lexer(const QString &s) : m_s(s) {}
  // Skips whitespace and records the token start. At the end of the text it keeps returning End.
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
    // A number may start with a point (".5"). An exponent is taken only when digits follow it, so
    // "2e" lexes as 2 followed by the identifier e.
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
      // Either quote kind opens a string. The other kind is literal inside it, and a doubled
      // closing quote stands for one quote: 'it''s' gives it's.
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
    // Two-character operators are tried first so "<=" is not split into two tokens. A lone "!" is
    // rejected below.
    static const char *two[] = {"<>", "<=", ">=", "!=", "==", "&&", "||"};
    for (const char *op : two)
      if (m_s.mid(m_i, 2) == QLatin1String(op)) {
        t->type = Tok::Op;
        t->text = QLatin1String(op);
        m_i += 2;
        return true;
      }
    // '[' and ']' act as brackets, '.' joins data set and field, and '%' is mod.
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

// A recursive-descent parser with one token of lookahead in m_t. From loosest to tightest, the
// levels are or, and, not, one comparison, &, + -, * / div mod, a sign, and a primary. Each level
// starts with m_t on its first token and leaves m_t on the first token after it.
class TqyExprParser {
public:
  TqyExprParser(const QString &s, QString *error) : m_src(s), m_lex(s), m_error(error) {}

  std::unique_ptr<Node> parseAll() {
    // Primes the lookahead, then requires the whole input to be consumed.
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
    // Only the first message is kept, so failures reported while unwinding do not overwrite the
    // real cause. Lexer errors are written directly.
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
  // The limit is 200 levels, counted on signs, "not", brackets and calls. Operator chains loop
  // instead of recursing, so they add no depth.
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
    // Builds left-associative trees: 1-2-3 becomes (1-2)-3.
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
    // At most one comparison is taken. In "a < b < c" the second "<" is left over, and parseAll
    // reports it as extra.
    auto l = parseConcat();
    if (!l)
      return nullptr;
    for (const char *op : {"=", "==", "<>", "!=", "<", "<=", ">", ">="})
      if (isOp(op)) {
        QString o = QLatin1String(op);
        // Aliases are normalised so the evaluator sees only "=" and "<>".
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
    // & binds looser than + , so 'a' & 1+2 gives "a3".
    return chain(&TqyExprParser::parseAdd, [this] { return isOp("&") ? QStringLiteral("&") : QString(); });
  }
  std::unique_ptr<Node> parseAdd() {
    return chain(&TqyExprParser::parseMul, [this] { return isOp("+") || isOp("-") ? m_t.text : QString(); });
  }
  std::unique_ptr<Node> parseMul() {
    // Both "mod" and "%" produce "mod". "div" is a word operator.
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
    // A sign binds tighter than *, so -2*3 is (-2)*3. Because "not" sits above comparison, not a =
    // b means not (a = b).
    if (isOp("-"))
      return unary(QStringLiteral("-"), &TqyExprParser::parseUnary);
    if (isOp("+")) // a plus sign changes nothing
      return advance() ? parseUnary() : nullptr;
    return parsePrimary();
  }
  std::unique_ptr<Node> parsePrimary() {
    // The token is copied because advance() overwrites m_t.
    const Token t = m_t;
    switch (t.type) {
    case Tok::End: return fail(QStringLiteral("表达式不完整"));
    case Tok::Number: {
      if (!advance())
        return nullptr;
      auto n = std::make_unique<Node>();
      // A default node is a Literal. Numbers are always stored as doubles.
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
        // A group must close with the bracket kind that opened it.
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
    // After an identifier, the token that follows decides what it is: a keyword, a field, a call
    // or a variable.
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
      // The field name may be an identifier, quoted text (for names with spaces) or a number.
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
      // Offset of the first argument token, used to cut out the aggregate argument's text.
      const int argStart = m_t.pos;
      n->kind = isAggregateName(t.text) ? Node::Aggregate : Node::Call;
      // Aggregate names are upper-cased; other calls keep their spelling.
      n->a = n->kind == Node::Aggregate ? t.text.toUpper() : t.text;
      // An empty argument list is allowed. A trailing comma fails because parseOr then meets ")".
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
      // An aggregate takes exactly one argument, except COUNT, which may take none.
      if (n->kind == Node::Aggregate) {
        if (n->kids.size() > 1)
          return fail(QStringLiteral("%1 只有一个参数").arg(n->a));
        if (n->kids.empty() && n->a != QLatin1String("COUNT"))
          return fail(QStringLiteral("%1 需要一个参数").arg(n->a));
        if (!n->kids.empty()) {
          // The argument becomes an expression of its own, evaluated per row.
          n->sub = std::shared_ptr<TqyExpr>(new TqyExpr);
          n->sub->m_root = std::move(n->kids.front());
          // The text runs from the first argument token to the ")" and is trimmed: SUM( a.x * 2 )
          // keeps "a.x * 2".
          n->sub->m_text = m_src.mid(argStart, closePos - argStart).trimmed();
          n->kids.clear();
        }
      }
      return n;
    }
    // Any other bare identifier becomes a name that the context resolves at evaluation time.
    auto n = std::make_unique<Node>();
    n->kind = Node::Variable;
    n->a = t.text;
    return n;
  }

  const QString &m_src;
  // Raised and lowered by Depth guards around signs, brackets and calls.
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
  // A fresh, empty error string is needed because fail() writes only into an empty message.
  QString err;
  TqyExprParser p(text, &err);
  auto root = p.parseAll();
  if (!root) {
    *error = QStringLiteral("表达式“%1”有误：%2").arg(text, err);
    return nullptr;
  }
  // The tree and the source text are stored together; TqyExpr::eval uses the text to prefix its
  // error messages.
  std::shared_ptr<TqyExpr> e(new TqyExpr);
  e->m_root = std::move(root);
  e->m_text = text;
  return e;
}
