/*
 * Reads spreadsheet rows into one table of the business schema. mapHeaders pairs table fields with
 * sheet columns by header text, convert turns a cell's text into a column's type, and run drives
 * the import. run keeps only the columns it can write, converts each row and looks up the values
 * no two rows may share. It then inserts the row under its own savepoint, inside one transaction
 * per chunk of m_chunk rows. A chunk's counts and refusals reach the result only after its commit,
 * and the progress function, called between chunks, can stop the loop.
 */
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

// Pairs with an empty header are skipped. indexOf takes the first column with exactly that text,
// so a header repeated in the sheet resolves to its leftmost column.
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
  // Surrounding spaces never decide a value, and a blank cell is a valid null for every type, Blob
  // and AutoKey included.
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
      // A fractional value such as "1.5", or one beyond the 32-bit int range, is refused rather
      // than rounded or truncated.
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
    // Matching ignores case, so "YES" and "No" are accepted; any other text, such as "2", does not
    // fit.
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
    // NFKC folds full-width digits, colons and letters into their ASCII forms before matching.
    const QRegularExpressionMatch m = re.match(t.normalized(QString::NormalizationForm_KC));
    const bool hasDate = m.hasMatch() && !m.captured(1).isEmpty(), hasTime = m.hasMatch() && !m.captured(5).isEmpty();
    // A time alone is taken only in a date-time column; in a date column it falls through to the
    // refusal below.
    if (hasDate || (hasTime && type == TqyFieldType::DateTime)) {
      const QDate d = hasDate ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                              : QDate(1899, 12, 30);
      // QDate rejects impossible parts, such as month 13 or day 31 of a 30-day month.
      if (!d.isValid())
        return false;
      QTime tm(0, 0);
      if (hasTime) {
        int h = m.captured(5).toInt();
        // half joins the Chinese marker and the uppercased Latin one. Giving both, as in "下午 2:30
        // PM", makes it four characters long, and the row is refused.
        const QString half = m.captured(4) + m.captured(8).toUpper();
        if (!half.isEmpty()) { // 12-hour clock
          if (h < 1 || h > 12 || half.size() > 2)
            return false;
          const bool pm = half == QLatin1String("PM") || half == QStringLiteral("下午");
          // Maps the 12-hour clock onto 0–23: 12 AM gives 0, 12 PM gives 12, and 2 PM gives 14.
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
    // Text that matched the pattern but gave nothing usable for this type, such as "14:30" in a
    // date column, is refused instead of being read as a serial number.
    if (m.hasMatch())
      return false;
    bool ok = false;
    const double serial = t.toDouble(&ok); // a date cell read as its serial number
    // Only a number within these bounds is taken as a serial. Its text form then goes through the
    // pattern above again.
    if (!ok || serial < 1 || serial > 2958465)
      return false;
    return convert(TqyWorkbook::serialDateText(serial, false), type, out);
  }
  case TqyFieldType::Blob:
  case TqyFieldType::AutoKey: return false;
  // Text columns keep the cell as given, not the trimmed copy.
  default: *out = text; return true;
  }
}

namespace {
// Values a new row may not repeat although older rows may share them (so no
// unique index holds them): the editors refuse them when a row is added,
// and so does the import.
bool distinctOnInsert(const QString &table, const QString &column) {
  // Table and column names are compared without regard to case.
  static const QList<QPair<QString, QString>> rules{{QStringLiteral("TClient"), QStringLiteral("ClientName")}};
  for (const auto &r : rules)
    if (r.first.compare(table, Qt::CaseInsensitive) == 0 && r.second.compare(column, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Names the expected kind in a conversion refusal; every type not listed reads as text.
QString kindWord(TqyFieldType t) {
  switch (t) {
  case TqyFieldType::Int: return QStringLiteral("整数");
  case TqyFieldType::Real: return QStringLiteral("数字");
  case TqyFieldType::Bool: return QStringLiteral("是或否");
  case TqyFieldType::Date: return QStringLiteral("日期");
  case TqyFieldType::DateTime: return QStringLiteral("日期时间");
  default: return QStringLiteral("文本");
  }
}
} // namespace

TqyImporter::Result TqyImporter::run(const QList<QStringList> &rows, const QList<Mapping> &mapping,
                                     const Progress &progress) {
  Result res;
  // An unknown table, or a name that is not a plain identifier, fails the import before anything
  // is written, since the name is spliced into the SQL text.
  const TqyTable *t = TqySchema::business().table(m_table);
  if (!t || !qyIsIdentifier(m_table)) {
    res.failed = true;
    res.error = QStringLiteral("找不到目标表：%1").arg(m_table);
    return res;
  }
  QList<Mapping> used;
  QVector<TqyFieldType> types;
  QStringList names;
  QList<int> once; // positions in `used` of the values no two rows may share
  // Drops mappings to unknown columns, automatic keys, blobs and names unfit for SQL text. It also
  // drops a second mapping to an already used column, so each column appears once in the insert.
  for (const Mapping &m : mapping) {
    const TqyColumn *c = t->column(m.field);
    if (!c || c->type == TqyFieldType::AutoKey || c->type == TqyFieldType::Blob || !qyIsIdentifier(c->name) ||
        names.contains(c->name, Qt::CaseInsensitive))
      continue;
    // A unique column, a column listed by distinctOnInsert, or the sole primary-key column is
    // looked up row by row before the insert.
    if (c->unique || distinctOnInsert(t->name, c->name) ||
        (t->primaryKey.size() == 1 && t->primaryKey.first().compare(c->name, Qt::CaseInsensitive) == 0))
      once << int(used.size());
    used << m;
    types << c->type;
    names << c->name;
  }
  // The data rows are rows[1..total]; an empty sheet gives a total of 0, and the chunk loop never
  // runs.
  const int total = qMax(0, int(rows.size()) - 1);
  const QStringList headers = rows.value(0);
  // The column as the sheet names it.
  auto header = [&](int i) {
    const QString h = headers.value(used[i].column).trimmed();
    // Refusal messages name the sheet's own header, or the field name when that header cell is
    // blank.
    return h.isEmpty() ? names[i] : h;
  };
  // With no usable column, every data row counts as skipped and progress is reported once as
  // complete.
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
  QSqlQuery taken(m_db);
  int r = 1;
  // Each pass covers at most m_chunk rows. For example, with a chunk size of 500 and 1200 data
  // rows, the passes cover 1–500, 501–1000 and 1001–1200.
  while (r <= total && !res.cancelled) {
    TqyTransaction tx(m_db);
    QString err;
    // The insert is prepared again inside each transaction and finished at the end of the chunk.
    if (!tx.begin(&err) || !ins.prepare(sql)) {
      res.failed = true;
      res.error = err.isEmpty() ? ins.lastError().text() : err;
      return res;
    }
    int storedHere = 0;
    QList<Refusal> refusedHere;
    const int end = qMin(total, r + m_chunk - 1);
    for (; r <= end; ++r) {
      const QStringList &row = rows[r];
      QVariantList values;
      QString reason;
      bool any = false;
      // Conversion stops at the first column that does not fit; the partial values of such a row
      // are never used.
      for (int i = 0; i < used.size() && reason.isEmpty(); ++i) {
        QVariant v;
        if (!convert(row.value(used[i].column), types[i], &v))
          reason = QStringLiteral("“%1”列的“%2”不是%3").arg(header(i), row.value(used[i].column).trimmed(),
                                                            kindWord(types[i]));
        any = any || !v.isNull();
        values << d.toDb(v, types[i]);
      }
      if (reason.isEmpty() && !any) { // an empty row (a sheet's trailing rows): nothing to refuse
        ++res.skipped;
        continue;
      }
      // A value that a new row may not repeat: not in the table, nor in a
      // row imported before (the same transaction sees those).
      for (int i : once) {
        if (!reason.isEmpty())
          break;
        if (values[i].isNull())
          continue;
        // A lookup statement that fails aborts the whole import, unlike a refused row.
        if (!taken.prepare(QStringLiteral("select 1 from %1 where %2=?").arg(t->name, names[i]))) {
          res.failed = true;
          res.error = taken.lastError().text();
          return res;
        }
        taken.addBindValue(values[i]);
        if (!taken.exec()) {
          res.failed = true;
          res.error = taken.lastError().text();
          return res;
        }
        // One existing match is enough to refuse the row.
        if (taken.next())
          reason = QStringLiteral("“%1”列的“%2”已经存在").arg(header(i), row.value(used[i].column).trimmed());
        taken.finish();
      }
      if (!reason.isEmpty()) {
        ++res.skipped;
        // r + 1 is the row number the spreadsheet shows, since the headers are row 1.
        refusedHere << Refusal{r + 1, reason};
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
        const QSqlError e = ins.lastError();
        // The savepoint is released after the rollback too, so the same name can serve the next
        // row.
        sp.exec(QStringLiteral("rollback to savepoint qyimport"));
        sp.exec(QStringLiteral("release savepoint qyimport"));
        ++res.skipped;
        // The dialect decides from the native error code whether the database refused a duplicate;
        // any other refusal carries the database's own message.
        refusedHere << Refusal{r + 1, d.isUniqueViolation(e.nativeErrorCode())
                                          ? QStringLiteral("与已有的记录重复")
                                          : QStringLiteral("数据库拒绝：%1").arg(e.databaseText().trimmed())};
      }
    }
    ins.finish();
    // When the commit fails, the chunk's inserted rows are counted as skipped and its refusals are
    // dropped; rows of earlier chunks stay stored.
    if (!tx.commit(&err)) {
      res.failed = true;
      res.error = err;
      res.skipped += storedHere;
      return res;
    }
    res.stored += storedHere;
    res.refused += refusedHere;
    // r - 1 is the last data row handled, so it is also the count done; false from the callback
    // ends the loop before the next chunk.
    if (progress && !progress(r - 1, total))
      res.cancelled = true;
  }
  return res;
}
