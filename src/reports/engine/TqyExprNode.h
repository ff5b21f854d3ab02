#pragma once
// Internal to the report expressions: the syntax tree the parser builds and
// the evaluator walks, and the value rules both evaluation and display use.

#include "TqyReportExpr.h"

#include <QDateTime>
#include <QVariant>
#include <memory>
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

namespace qyExprValues {
// A date-time from a date, a date-time or ISO text; invalid otherwise.
QDateTime toDateTime(const QVariant &v);
bool isDateType(const QVariant &v);
bool isNull(const QVariant &v);
// Null, empty text, or a picture field without a picture.
bool isEmptyValue(const QVariant &v);
// The value as a condition.
bool truth(const QVariant &v);
// Compares two values: numbers as numbers, dates as dates, else as text.
int compareValues(const QVariant &a, const QVariant &b);
} // namespace qyExprValues
