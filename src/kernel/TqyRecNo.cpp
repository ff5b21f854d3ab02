#include "TqyRecNo.h"

#include "TfrmDM.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString requireIdentifier(const QString &name, const QString &what) {
  if (!qyIsIdentifier(name))
    throw TqyDbError(QStringLiteral("编号规则的%1“%2”不是有效的名称，请在“单据设置”中修改。").arg(what, name));
  return name;
}
} // namespace

QString qyLikeLiteral(const QString &text) { return TqyDialect::likeLiteral(text); }

TqyRecNo::TqyRecNo() : ADate(QDateTime::currentDateTime()) {}

TqyRecNo::TqyRecNo(const QSqlDatabase &db) : ADate(QDateTime::currentDateTime()), m_connection(db.connectionName()) {}

QSqlDatabase TqyRecNo::database() const {
  return m_connection.isEmpty() ? TfrmDM::connection() : QSqlDatabase::database(m_connection, false);
}

QString TqyRecNo::composePrefix(const QString &prefix1, const QString &prefix2) {
  if (prefix1.isEmpty())
    return prefix2;
  if (prefix2.isEmpty())
    return prefix1;
  return prefix1 + QLatin1Char('-') + prefix2;
}

QString TqyRecNo::datePart(const QDate &date, int style) {
  static const char *const formats[] = {nullptr,   "yyyy-MM-dd", "yyyyMMdd", "yy-MM-dd", "yyMMdd",
                                        "yyyy-MM", "yyyyMM",     "yy-MM",    "yyMM"};
  if (style < 1 || style > 8 || !date.isValid())
    return {};
  return date.toString(QLatin1String(formats[style]));
}

QString TqyRecNo::zeroFill(qlonglong n, int width) {
  return QString::number(n).rightJustified(qMax(0, width), QLatin1Char('0'));
}

QString TqyRecNo::lastPart(const QString &code) {
  const int i = code.lastIndexOf(QLatin1Char('-'));
  return i < 0 ? code : code.mid(i + 1);
}

bool TqyRecNo::wholeNumber(QStringView text, qlonglong *n) {
  if (text.isEmpty())
    return false;
  qlonglong v = 0;
  int significant = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9')
      return false;
    if (v == 0 && u == u'0')
      continue;
    if (++significant > 18)
      return false;
    v = v * 10 + (u - u'0');
  }
  *n = v;
  return true;
}

QString TqyRecNo::composeCode(const QString &prefix, const QString &datePart, qlonglong number, int width) {
  QString code = prefix + QLatin1Char('-');
  if (!datePart.isEmpty())
    code += datePart + QLatin1Char('-');
  return code + zeroFill(number, width);
}

void TqyRecNo::readRule(const QString &where, const QVariant &key, const QString &what) {
  TqyQuery q(database());
  q.execOrThrow(QStringLiteral("select * from DicBill where ") + where + QStringLiteral(" = ?"), {key});
  if (!q.next())
    throw TqyDbError(QStringLiteral("没有找到%1的编号规则，请在“单据设置”中添加。").arg(what));
  BillCaption = q.value(QStringLiteral("BillCaption")).toString();
  TableName = q.value(QStringLiteral("BillTableName")).toString().trimmed();
  RecNoField = q.value(QStringLiteral("BillRecNoField")).toString().trimmed();
  Prefix1 = q.value(QStringLiteral("BillPrefix1")).toString();
  Prefix2 = q.value(QStringLiteral("BillPrefix2")).toString();
  DateLenght = q.value(QStringLiteral("BillDateLenght")).toInt();
  NumLenght = q.value(QStringLiteral("BillNumLenght")).toInt();
  Digital = q.value(QStringLiteral("BillDigital")).toInt();
}

QString TqyRecNo::GetNewBillCode(const QString &tableName) {
  readRule(QStringLiteral("BillTableName"), tableName, QStringLiteral("表格“%1”").arg(tableName));
  return nextCode(false);
}

QString TqyRecNo::GetNewBillCodeByID(int billID) {
  readRule(QStringLiteral("BillID"), billID, QStringLiteral("序号为 %1 的单据").arg(billID));
  return nextCode(true);
}

namespace {
// Whether the database keeps the highest numbers (SysRecNo). A database made
// before it existed numbers by full reads until it is upgraded.
bool keepsNumbers(QSqlDatabase &db) {
  const QStringList tables = TqyDialect::forDatabase(db).existingTables(db);
  return tables.contains(QStringLiteral("SysRecNo"), Qt::CaseInsensitive);
}
} // namespace

QString TqyRecNo::nextCode(bool byID) {
  const QString table = requireIdentifier(TableName, QStringLiteral("表格名"));
  const QString field = requireIdentifier(RecNoField, QStringLiteral("编号字段"));
  QSqlDatabase db = database();
  const TqyDialect &d = TqyDialect::forDatabase(db);
  // Inside a save, numbers of a table are taken one desk after the other.
  QString lockError;
  if (TqyTransaction::inTransaction(db) && !d.lockNumbering(db, QStringLiteral("number:") + table, &lockError))
    throw TqyDbError(lockError);
  const bool fullRead = m_fullRead;
  m_fullRead = false;

  // The highest number is kept per numbering with the automatic key of a
  // row that holds it and the highest key read: only rows added since are
  // read. Kept numbers are trusted while that row still holds the number
  // (rows removed or renumbered otherwise lead to a full read).
  const TqyTable *t = TqySchema::business().table(table);
  const QString key = t && t->column(field) ? t->autoKey() : QString();
  const bool keep = !key.isEmpty() && keepsNumbers(db);
  const QString keptName = table.toLower() + QLatin1Char('.') + field.toLower() +
                           (byID ? QLatin1Char('|') + Prefix2 : QString());
  qlonglong highest = 0, mark = 0;
  QVariant holder;
  bool known = false;
  if (keep && !fullRead) {
    TqyQuery k(db);
    k.execOrThrow(QStringLiteral("select RecNoHigh, RecNoHighKey, RecNoMark, (select %1 from %2 where %3 = "
                                 "SysRecNo.RecNoHighKey) from SysRecNo where RecNoKey = ?")
                      .arg(field, table, key),
                  {keptName});
    qlonglong high = 0;
    if (k.next() && wholeNumber(k.value(0).toString(), &high) && !k.value(2).isNull()) {
      qlonglong held = -1;
      known = high == 0 || (!k.value(3).isNull() && wholeNumber(lastPart(k.value(3).toString()), &held) && held == high);
      if (known) {
        highest = high;
        holder = k.value(1);
        mark = k.value(2).toLongLong();
      }
    }
  }
  const qlonglong keptHigh = highest, keptMark = mark;

  QStringList where;
  QVariantList params;
  if (known) {
    where << key + QStringLiteral(" > ?");
    params << mark;
  }
  if (byID) {
    where << QStringLiteral("%1 %2 ? escape '\\'").arg(field, d.likeOp());
    params << QLatin1Char('%') + qyLikeLiteral(Prefix2) + QLatin1Char('%');
  }
  const QString sql = QStringLiteral("select %1%2 from %3").arg(key.isEmpty() ? QString() : key + QLatin1Char(','), field, table) +
                      (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and ")));
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok = q.prepare(sql);
  for (const QVariant &p : params)
    q.addBindValue(p);
  if (!ok || !q.exec())
    throw TqyDbError(q.lastError().text(), q.lastError().nativeErrorCode());

  const int codeCol = key.isEmpty() ? 0 : 1;
  while (q.next()) {
    if (codeCol)
      mark = qMax(mark, q.value(0).toLongLong());
    const QString code = q.value(codeCol).toString();
    if (code.isEmpty())
      continue; // a record without a code
    const int dash = code.lastIndexOf(QLatin1Char('-'));
    const QStringView part = dash < 0 ? QStringView(code) : QStringView(code).mid(dash + 1);
    qlonglong n;
    if (!wholeNumber(part, &n)) {
      if (byID)
        continue; // counts as 0
      throw TqyDbError(QStringLiteral("表格 %1 中的编号“%2”的序号部分“%3”不是整数，无法生成新编号。")
                           .arg(table, code, part.toString()));
    }
    if (n > highest) {
      highest = n;
      if (codeCol)
        holder = q.value(0);
    }
  }
  if (q.lastError().isValid())
    throw TqyDbError(q.lastError().text());
  q.finish();
  if (highest >= 999999999999999999LL)
    throw TqyDbError(QStringLiteral("表格 %1 的流水号已经用尽，无法生成新编号。").arg(table));

  // Kept for the next code: in the save's transaction when there is one.
  // A desk that read less (a lower mark) never overwrites one that read more.
  if (keep && (!known || highest != keptHigh || mark != keptMark)) {
    TqyQuery w(db);
    w.execOrThrow(QStringLiteral("insert into SysRecNo (RecNoKey, RecNoHigh, RecNoHighKey, RecNoMark) values (?, ?, ?, ?) "
                                 "on conflict (RecNoKey) do update set RecNoHigh = excluded.RecNoHigh, "
                                 "RecNoHighKey = excluded.RecNoHighKey, RecNoMark = excluded.RecNoMark "
                                 "where SysRecNo.RecNoMark <= excluded.RecNoMark"),
                  {keptName, QString::number(highest), highest == 0 ? QVariant() : holder, mark});
  }
  return composeCode(composePrefix(Prefix1, Prefix2), datePart(ADate.date(), DateLenght), highest + 1, NumLenght);
}

QString TqyRecNo::saveWithNewCode(const std::function<QString(int)> &takeCode,
                                  const std::function<void(const QString &)> &write, int maxAttempts) {
  QSqlDatabase db = database();
  const TqyDialect &d = TqyDialect::forDatabase(db);
  // Each attempt is a transaction of its own, or a savepoint inside the
  // caller's, so a refused attempt is undone alone and the next one goes on.
  QString refused;
  for (int attempt = 0;; ++attempt) {
    TqyTransaction tx(db);
    QString error;
    if (!tx.begin(&error))
      throw TqyDbError(error);
    // A code shown before the save is written under the same lock as a
    // fresh one, so that desks writing fresh codes are not overtaken again
    // and again by desks writing the codes they showed.
    if (!TableName.isEmpty() && qyIsIdentifier(TableName) &&
        !d.lockNumbering(db, QStringLiteral("number:") + TableName, &error))
      throw TqyDbError(error);
    const QString code = takeCode(attempt); // inside the transaction: sees every code stored so far
    if (!refused.isNull() && code == refused)
      throw TqyDbError(QStringLiteral("编号“%1”已经存在，无法保存。").arg(code));
    try {
      write(code);
      if (!tx.commit(&error))
        throw TqyDbError(error);
      return code;
    } catch (const TqyDbError &e) {
      tx.rollback();
      if (!d.isUniqueViolation(e.code()) || attempt + 1 >= maxAttempts)
        throw;
      refused = code;
      ++m_retries;
      m_fullRead = true; // the kept number missed a code: read them all

    }
  }
}

QString qyGetNewGoodsCode(const QString &prefix, const QString &table, const QString &codeField) {
  return qyGetNewGoodsCode(TfrmDM::connection(), prefix, table, codeField);
}

QString qyGetNewGoodsCode(const QSqlDatabase &db, const QString &prefix, const QString &table,
                          const QString &codeField) {
  if (!qyIsIdentifier(table) || !qyIsIdentifier(codeField))
    throw TqyDbError(QStringLiteral("无效的名称：%1.%2").arg(table, codeField));
  TqyQuery q(db);
  q.execOrThrow(QStringLiteral("select ConfigInt from SysConfig where ConfigCode=?"), {QStringLiteral("G01QP004")});
  int n = q.next() ? q.value(0).toInt() : 0;
  if (n < 0)
    n = 5;
  // Codes of exactly prefix + n characters that begin with the prefix.
  const QString pattern = qyLikeLiteral(prefix) + QString(n, QLatin1Char('_'));
  q.execOrThrow(QStringLiteral("select max(GoodsID) as ID from %1 where %2 %3 ? escape '\\'")
                    .arg(table, codeField, q.dialect().likeOp()),
                {pattern});
  const QVariant id = q.next() ? q.value(0) : QVariant();
  QString code;
  if (id.isNull()) {
    code = prefix + QString(qMax(0, n - 1), QLatin1Char('0')) + QLatin1Char('1');
  } else {
    q.execOrThrow(QStringLiteral("select %1 from %2 where GoodsID = ?").arg(codeField, table), {id});
    const QString last = q.next() ? q.value(0).toString() : QString();
    qlonglong v = 0;
    if (n > 0 && TqyRecNo::wholeNumber(QStringView(last).right(n), &v))
      ++v;
    else
      v = 0;
    code = prefix + TqyRecNo::zeroFill(v, n);
  }
  // A code that reads as the number 0: no type chosen yet.
  bool allZero = !code.isEmpty();
  for (QChar c : code)
    allZero = allZero && c == QLatin1Char('0');
  return allZero ? QStringLiteral("指定类别后生成") : code;
}
