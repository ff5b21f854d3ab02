#pragma once
// Expressions of report templates. A text object holds literal text with
// expressions in square brackets:  "合计：[SUM(报价项目.QuosMoney)] 元".
//
// Inside an expression:
//   报价列表.QuoACode  or  [报价列表.QuoACode]  or  报价列表."Quo Code"
//                           a field of a named data set (field without case)
//   12.5  'text'  "text"  true  false  null
//   + - * / div mod   & (joins text)   = <> != < <= > >=   and or not   ( )
//   Page TotalPages Line Date Time Now   (variables)
//   IIF(c, a, b), FormatFloat(fmt, v), … and the registered user functions
//   SUM/COUNT/AVG/MIN/MAX(expression)    totals over a data band
//
// Expressions have no side effects: they read fields and compute text.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class TqyExpr;

// What an expression asks of the report while it is evaluated.
class TqyExprContext {
public:
  virtual ~TqyExprContext() = default;
  // The value of a field; false with *error for an unknown data set or field.
  virtual bool fieldValue(const QString &dataSet, const QString &field, QVariant *v, QString *error) = 0;
  // A variable (Page, TotalPages, Line, …); false when the name is unknown.
  virtual bool variable(const QString &name, QVariant *v) = 0;
  // SUM, COUNT, AVG, MIN or MAX (upper case) of `arg` over the rows in scope.
  virtual bool aggregate(const QString &fn, const TqyExpr &arg, QVariant *v, QString *error) = 0;
  // A registered user function; *known false when no function has the name.
  virtual bool userFunction(const QString &name, const QVariantList &args, QVariant *v, QString *error,
                            bool *known) = 0;
};

class TqyExpr {
public:
  struct Node;
  ~TqyExpr();

  // Parses one expression (without the surrounding brackets).
  static std::shared_ptr<const TqyExpr> parse(const QString &text, QString *error);
  bool eval(TqyExprContext &ctx, QVariant *out, QString *error) const;
  QString text() const { return m_text; }

  // The data set names whose fields the expression reads (outside totals).
  QStringList dataSets() const;
  bool usesVariable(const QString &name) const; // without case
  bool hasAggregate() const;

  // Names of the built-in functions with their declarations, for the designer.
  struct FunctionInfo {
    QString name, declaration, description;
  };
  static QList<FunctionInfo> builtins();

private:
  friend class TqyExprParser;
  TqyExpr();
  std::unique_ptr<Node> m_root;
  QString m_text;
};

// A text with [expression] parts.
class TqyExprText {
public:
  struct Part {
    QString literal;                     // when expr is null
    std::shared_ptr<const TqyExpr> expr; // an expression part
  };
  static bool parse(const QString &text, TqyExprText *out, QString *error);
  bool isLiteral() const;
  // Evaluates the parts; expression results are shown with `format`.
  bool eval(TqyExprContext &ctx, const QString &format, QString *out, QString *error) const;
  // Evaluates a text that is a single expression to its value (pictures, conditions).
  bool evalValue(TqyExprContext &ctx, QVariant *out, QString *error) const;
  QStringList dataSets() const;
  bool usesVariable(const QString &name) const;
  bool hasAggregate() const;
  QList<Part> parts;
};

// Display of values.
// No format: numbers without needless decimals, dates yyyy-MM-dd, date-times
// with the time when it is not midnight, booleans 是/否, null empty.
QString qyReportText(const QVariant &v, const QString &format = {});
// "#,##0.00", "0.0%", "¥#,##0.00;(¥#,##0.00);-" (positive;negative;zero).
QString qyFormatFloat(const QString &format, double v);
// yyyy yy m mm d dd h hh n nn s ss zzz; "mm" right after an hour means minutes.
QString qyFormatDateTime(const QString &format, const QDateTime &dt);
// A date from a date, a date-time or ISO text; invalid otherwise.
QDate qyToDate(const QVariant &v);
bool qyToNumber(const QVariant &v, double *out);
