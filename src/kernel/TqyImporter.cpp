#include "TqyImporter.h"

#include "TfrmDM.h"
#include "TqyDataSet.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "TqyWorkbook.h"

#include <QRegularExpression>
#include <cmath>
#include <QSqlError>
#include <QSqlQuery>

TqyImporter::TqyImporter(const QString &table) : m_table(table), m_db(TfrmDM::connection()) {}

QList<TqyImporter::Mapping> TqyImporter::mapHeaders(const QList<QPair<QString, QString>> &fieldHeaders,
                                                    const QStringList &headers) {
  QList<Mapping> r;
  for (const auto &fh : fieldHeaders) {
    if (fh.second.isEmpty())
      continue;
    const int col = int(headers.indexOf(fh.second));
    if (col >= 0)
      r << Mapping{fh.first, col};
  }
  return r;
}

bool TqyImporter::convert(const QString &text, TqyFieldType type, QVariant *out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    *out = QVariant();
    return true;
  }
  switch (type) {
  case TqyFieldType::Int:
  case TqyFieldType::Real: {
    double d = 0;
    if (!qyShownNumber(t, &d))
      return false;
    if (type == TqyFieldType::Int) {
      if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return false;
      *out = int(d);
    } else {
      *out = d;
    }
    return true;
  }
  case TqyFieldType::Bool: {
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                    QStringLiteral("y"), QStringLiteral("是"), QStringLiteral("√")};
    static const QStringList no = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                                   QStringLiteral("n"), QStringLiteral("否"), QStringLiteral("×")};
    if (yes.contains(t, Qt::CaseInsensitive))
      *out = true;
    else if (no.contains(t, Qt::CaseInsensitive))
      *out = false;
    else
      return false;
    return true;
  }
  case TqyFieldType::Date:
  case TqyFieldType::DateTime: {
    // A date, with a time of day after it; in a date-time column also a
    // time of day alone, which a spreadsheet holds on its day zero.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?)?(?:(?:^|[ T]+)(上午|下午)?\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?"
        "\\s*([AaPp][Mm])?)?$"));
    const QRegularExpressionMatch m = re.match(t.normalized(QString::NormalizationForm_KC));
    const bool hasDate = m.hasMatch() && !m.captured(1).isEmpty(), hasTime = m.hasMatch() && !m.captured(5).isEmpty();
    if (hasDate || (hasTime && type == TqyFieldType::DateTime)) {
      const QDate d = hasDate ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                              : QDate(1899, 12, 30);
      if (!d.isValid())
        return false;
      QTime tm(0, 0);
      if (hasTime) {
        int h = m.captured(5).toInt();
        const QString half = m.captured(4) + m.captured(8).toUpper();
        if (!half.isEmpty()) { // 12-hour clock
          if (h < 1 || h > 12 || half.size() > 2)
            return false;
          const bool pm = half == QLatin1String("PM") || half == QStringLiteral("下午");
          h = h % 12 + (pm ? 12 : 0);
        }
        tm = QTime(h, m.captured(6).toInt(), m.captured(7).toInt());
        if (!tm.isValid())
          return false;
      }
      if (type == TqyFieldType::Date)
        *out = d;
      else
        *out = QDateTime(d, tm);
      return true;
    }
    if (m.hasMatch())
      return false;
    bool ok = false;
    const double serial = t.toDouble(&ok); // a date cell read as its serial number
    if (!ok || serial < 1 || serial > 2958465)
      return false;
    return convert(TqyWorkbook::serialDateText(serial, false), type, out);
  }
  case TqyFieldType::Blob:
  case TqyFieldType::AutoKey: return false;
  default: *out = text; return true;
  }
}

TqyImporter::Result TqyImporter::run(const QList<QStringList> &rows, const QList<Mapping> &mapping,
                                     const Progress &progress) {
  Result res;
  const TqyTable *t = TqySchema::business().table(m_table);
  if (!t || !qyIsIdentifier(m_table)) {
    res.failed = true;
    res.error = QStringLiteral("找不到目标表：%1").arg(m_table);
    return res;
  }
  QList<Mapping> used;
  QVector<TqyFieldType> types;
  QStringList names;
  for (const Mapping &m : mapping) {
    const TqyColumn *c = t->column(m.field);
    if (!c || c->type == TqyFieldType::AutoKey || c->type == TqyFieldType::Blob || !qyIsIdentifier(c->name) ||
        names.contains(c->name, Qt::CaseInsensitive))
      continue;
    used << m;
    types << c->type;
    names << c->name;
  }
  const int total = qMax(0, int(rows.size()) - 1);
  if (used.isEmpty()) {
    res.skipped = total;
    if (progress)
      progress(total, total);
    return res;
  }
  // The rows go through a data set of the mapped columns: new rows written
  // several to a statement, a refused row left out alone.
  int r = 1;
  while (r <= total && !res.cancelled) {
    TqyDataSet ds;
    ds.setDatabase(m_db);
    ds.createFields(names, types);
    ds.setTableName(t->name);
    QVector<int> sheetRow; // sheet row of each new row of the data set
    const int end = qMin(total, r + m_chunk - 1);
    for (; r <= end; ++r) {
      const QStringList &row = rows[r];
      QVariantList values;
      bool fits = true, any = false;
      for (int i = 0; i < used.size() && fits; ++i) {
        QVariant v;
        fits = convert(row.value(used[i].column), types[i], &v);
        any = any || !v.isNull();
        values << v;
      }
      if (!fits || !any) {
        ++res.skipped;
        continue;
      }
      ds.appendInserted(values);
      sheetRow << r;
    }
    QString err;
    QList<TqyDataSet::Refusal> refused;
    if (!ds.applyUpdates(&err, &refused)) {
      res.failed = true;
      res.error = err;
      res.skipped += int(sheetRow.size());
      return res;
    }
    for (const TqyDataSet::Refusal &x : refused)
      res.refused << Refused{sheetRow.value(x.sourceRow), x.error};
    res.skipped += int(refused.size());
    res.stored += int(sheetRow.size() - refused.size());
    if (progress && !progress(r - 1, total))
      res.cancelled = true;
  }
  return res;
}
