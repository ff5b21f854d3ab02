#include "TqyImporter.h"

#include "TfrmDM.h"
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
    static const QRegularExpression thousands(QStringLiteral("^[-+]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString n = t;
    if (thousands.match(n).hasMatch())
      n.remove(QLatin1Char(','));
    bool ok = false;
    const double d = n.toDouble(&ok);
    if (!ok || !std::isfinite(d))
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
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(t);
    QString iso;
    if (m.hasMatch()) {
      const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
      if (!d.isValid())
        return false;
      QTime tm(0, 0);
      if (!m.captured(4).isEmpty()) {
        tm = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!tm.isValid())
          return false;
      }
      if (type == TqyFieldType::Date)
        *out = d;
      else
        *out = QDateTime(d, tm);
      return true;
    }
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
  const TqyDialect &d = TqyDialect::forDatabase(m_db);
  QStringList marks;
  for (int i = 0; i < names.size(); ++i)
    marks << QStringLiteral("?");
  const QString sql =
      QStringLiteral("insert into %1 (%2) values (%3)").arg(t->name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
  QSqlQuery ins(m_db);
  QSqlQuery sp(m_db);
  int r = 1;
  while (r <= total && !res.cancelled) {
    TqyTransaction tx(m_db);
    QString err;
    if (!tx.begin(&err) || !ins.prepare(sql)) {
      res.failed = true;
      res.error = err.isEmpty() ? ins.lastError().text() : err;
      return res;
    }
    int storedHere = 0;
    const int end = qMin(total, r + m_chunk - 1);
    for (; r <= end; ++r) {
      const QStringList &row = rows[r];
      QVariantList values;
      bool fits = true, any = false;
      for (int i = 0; i < used.size() && fits; ++i) {
        QVariant v;
        fits = convert(row.value(used[i].column), types[i], &v);
        any = any || !v.isNull();
        values << d.toDb(v, types[i]);
      }
      if (!fits || !any) {
        ++res.skipped;
        continue;
      }
      // A savepoint per row: a refused row is undone alone and the
      // transaction goes on (PostgreSQL would otherwise abort it).
      if (!sp.exec(QStringLiteral("savepoint qyimport"))) {
        res.failed = true;
        res.error = sp.lastError().text();
        return res;
      }
      for (int i = 0; i < values.size(); ++i)
        ins.bindValue(i, values[i]);
      if (ins.exec()) {
        sp.exec(QStringLiteral("release savepoint qyimport"));
        ++storedHere;
      } else {
        sp.exec(QStringLiteral("rollback to savepoint qyimport"));
        sp.exec(QStringLiteral("release savepoint qyimport"));
        ++res.skipped;
      }
    }
    ins.finish();
    if (!tx.commit(&err)) {
      res.failed = true;
      res.error = err;
      res.skipped += storedHere;
      return res;
    }
    res.stored += storedHere;
    if (progress && !progress(r - 1, total))
      res.cancelled = true;
  }
  return res;
}
