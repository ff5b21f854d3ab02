// Fuzz target: the expression parser of report templates, and the
// evaluation of what parses against a report that answers every field with
// a number, a text, a date or null (chosen by the field's name).
#include "TqyReportExpr.h"

#include <QDateTime>

namespace {
class Context : public TqyExprContext {
public:
  int depth = 0;
  bool fieldValue(const QString &, const QString &field, QVariant *v, QString *) override {
    switch (qHash(field) % 5) {
    case 0: *v = 1.005; break;
    case 1: *v = QStringLiteral("文本"); break;
    case 2: *v = QDate(2024, 3, 5); break;
    case 3: *v = -2147483647 - 1; break;
    default: *v = QVariant(); break;
    }
    return true;
  }
  bool variable(const QString &name, QVariant *v) override {
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
      *v = 1;
      return true;
    }
    return false;
  }
  bool aggregate(const QString &, const TqyExpr &arg, QVariant *v, QString *error) override {
    if (depth > 8)
      return false;
    ++depth;
    const bool ok = arg.eval(*this, v, error);
    --depth;
    return ok;
  }
  bool userFunction(const QString &, const QVariantList &, QVariant *, QString *, bool *known) override {
    *known = false;
    return false;
  }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  Context ctx;
  QString error;
  TqyExprText parts;
  if (TqyExprText::parse(text, &parts, &error)) {
    QString out;
    parts.eval(ctx, QStringLiteral("#,##0.00"), &out, &error);
    parts.dataSets();
  }
  error.clear();
  if (const auto e = TqyExpr::parse(text, &error)) {
    QVariant v;
    if (e->eval(ctx, &v, &error))
      qyReportText(v);
  }
  return 0;
}
