/*
 * Converts colour texts and number displays for grid layouts, and reads and writes layouts in the
 * DicGrid and DicGrids tables. A query row is first turned into a name-to-value map by rowOf.
 * field() then looks each name up, exactly or else without regard to case, so
 * TDicGridColumn::fromRecord and TDicGrid::assign work whatever case the driver reports. A missing
 * or null field reads as an invalid value, which converts to 0, false or an empty string.
 * loadColumns reads the GridID that AssDicGrid copies in through assign.
 */
#include "TDicGrid.h"

#include "TqyDataSet.h"
#include "qyCellValue.h"
#include "TqyQuery.h"
#include "qyNumber.h"

#include <QRegularExpression>

// Worked example: "\"#1a2b3c\"" loses its quotes and "#", giving "1a2b3c", which becomes (26, 43,
// 60). "#FF80" gives (255, 128, 0) because the third pair is empty.
QColor qyTextToColor(const QString &text) {
  QString t = text;
  t.remove(QLatin1Char('#'));
  t.remove(QLatin1Char('"'));
  t.remove(QStringLiteral("   "));
  auto pair = [&](int i) {
    bool ok = false;
    int v = t.mid(i, 2).toInt(&ok, 16);
    // The size check rejects a single trailing digit, so "#abc" becomes (171, 0, 0) and not (171,
    // 12, 0).
    return ok && t.mid(i, 2).size() == 2 ? v : 0;
  };
  return QColor(pair(0), pair(2), pair(4));
}

QString qyColorToText(const QColor &c) {
  // %.2x pads to two lower-case hex digits, so (255, 8, 0) becomes "#ff0800". This is the form
  // qyIsColorText accepts.
  return QString::asprintf("#%.2x%.2x%.2x", c.red(), c.green(), c.blue());
}

bool qyIsColorText(const QString &text) {
  static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  // The text is trimmed first, so " #AbC123 " passes. "#abc" and "abc123" fail because the "#" and
  // exactly six digits are required.
  return re.match(text.trimmed()).hasMatch();
}

QString qyFormatNumber(const QVariant &value, int dotSize) {
  // Null gives an empty text whatever dotSize is, so an empty cell never shows as 0.
  if (value.isNull())
    return {};
  if (dotSize <= 0)
    return qyDisplayText(value);
  bool ok = false;
  double d = value.toDouble(&ok);
  // Text that is not numeric, such as "abc" with dotSize 2, falls back to its plain display text
  // and is not shown as 0.00.
  if (!ok)
    return qyDisplayText(value);
  return qyDecimalText(d, dotSize);
}

QStringList TDicGridColumn::splitFields(const QString &text) {
  static const QRegularExpression sep(QStringLiteral("[;,]"));
  QStringList r;
  // Example: "A; B,,C; " splits into "A", " B", "C" and " ". The blank piece is dropped, and the
  // rest are trimmed to "A", "B", "C".
  for (const QString &f : text.split(sep, Qt::SkipEmptyParts))
    if (!f.trimmed().isEmpty())
      r << f.trimmed();
  return r;
}

namespace {
// Looks a field up in a row read with "select *" (PostgreSQL folds names).
QVariant field(const QVariantMap &row, const char *name) {
  // An exact match is tried first. The case-blind scan then returns the first key in the map's
  // sorted order that matches.
  auto it = row.constFind(QString::fromLatin1(name));
  if (it != row.constEnd())
    return *it;
  const QString lower = QString::fromLatin1(name).toLower();
  for (auto i = row.constBegin(); i != row.constEnd(); ++i)
    if (i.key().toLower() == lower)
      return *i;
  return {};
}
// Only the value 1 counts as on; 2, -1, null or a missing field are all off.
bool flag(const QVariantMap &row, const char *name) { return field(row, name).toInt() == 1; }

QVariantMap rowOf(const TqyQuery &q) {
  QVariantMap m;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i)
    m.insert(rec.fieldName(i), q.value(i));
  return m;
}
} // namespace

TDicGridColumn TDicGridColumn::fromRecord(const QVariantMap &row) {
  TDicGridColumn c;
  c.ShowID = field(row, "ShowID").toInt();
  c.FieldName = field(row, "FieldName").toString();
  c.Caption = field(row, "Caption").toString();
  c.Show = flag(row, "Show");
  c.Width = field(row, "Width").toInt();
  c.SumField = flag(row, "SumField");
  c.DotSize = field(row, "DotSize").toInt();
  c.TitleButton = flag(row, "TitleButton");
  c.ButtonStyle = field(row, "ButtonStyle").toInt();
  c.DDPassFieldNames = field(row, "DDPassFieldNames").toString();
  c.DDAssignBackFieldNames = field(row, "DDAssignBackFieldNames").toString();
  c.ReadOnly = flag(row, "ReadOnly");
  // A null or missing TrueField counts as true, unlike the other flags. Only an explicit 0 makes
  // the column read-only through isReadOnly.
  c.TrueField = field(row, "TrueField").toInt() != 0 || field(row, "TrueField").isNull();
  c.Color = field(row, "Color").toString();
  c.GridUser = field(row, "GridUser").toString();
  c.XLSField = field(row, "XLSField").toString();
  c.Remark = field(row, "Remark").toString();
  return c;
}

void TDicGrid::assign(const QVariantMap &row) {
  // GridID comes from the row itself, not from the number passed to AssDicGrid.
  GridID = field(row, "GridID").toInt();
  ShowText = field(row, "ShowText").toString();
  FormName = field(row, "FormName").toString();
  GridName = field(row, "GridName").toString();
  TableName = field(row, "TableName").toString();
  ShowFlag = field(row, "ShowFlag").toInt();
  FlatFlag = flag(row, "FlatFlag");
  Editing = flag(row, "Editing");
  RowSelect = flag(row, "RowSelect");
  AutoFitColWidths = flag(row, "AutoFitColWidths");
  EhAutoSortMarking = flag(row, "EhAutoSortMarking");
  EhMultiSortMarking = flag(row, "EhMultiSortMarking");
  EhShowRecNo = flag(row, "EhShowRecNo");
  EhSortLocal = flag(row, "EhSortLocal");
  EhDrawMemoText = flag(row, "EhDrawMemoText");
  EhRowHighlight = flag(row, "EhRowHighlight");
  EhDialogFind = flag(row, "EhDialogFind");
  const QVariant sl = field(row, "EhSumList");
  // A null EhSumList is kept as -1, so "not set" stays distinct from 0.
  EhSumList = sl.isNull() ? -1 : sl.toInt();
  EhFootText = field(row, "EhFootText").toString();
  EhSumListCol = qyTextToColor(field(row, "EhSumListCol").toString());
  EhColumnMove = flag(row, "EhColumnMove");
  FrozenCols = field(row, "FrozenCols").toInt();
  STFilter = flag(row, "STFilter");
  EhFixed3D = flag(row, "EhFixed3D");
  MultiTitle = flag(row, "MultiTitle");
  OneStyle = flag(row, "OneStyle");
  Formula = field(row, "Formula").toString();
  PacketRec = field(row, "PacketRec").toInt();
  // Set only here, so exists() is true once any row has been assigned.
  m_loaded = true;
}

bool TDicGrid::AssDicGrid(int gridID) {
  // A negative number returns before any query runs, and all properties keep their values.
  if (gridID < 0)
    return false;
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select * from DicGrid where GridID = ?"), {gridID});
  if (!q.next())
    return false;
  // Properties change only after a row has been found, so a missing row leaves the object as it
  // was.
  assign(rowOf(q));
  return true;
}

QList<TDicGridColumn> TDicGrid::loadColumns() const {
  QList<TDicGridColumn> cols;
  // With no grid loaded (GridID still -1), the result is empty and no query is made.
  if (GridID < 0)
    return cols;
  QString sql = QStringLiteral("select * from DicGrids where GridID = ?");
  // Any LoadMode other than ModeAll, not just 0, keeps only columns with show = 1.
  if (LoadMode != ModeAll)
    sql += QStringLiteral(" and show =1");
  sql += QStringLiteral(" order by ShowID ");
  TqyQuery q;
  q.execOrThrow(sql, {GridID});
  while (q.next())
    cols << TDicGridColumn::fromRecord(rowOf(q));
  return cols;
}

QString qyGridFormula(int gridID) {
  // With no matching row, the scalar converts to an empty string.
  return qyScalar(QStringLiteral("select Formula from DicGrid where GridID = ?"), {gridID}).toString();
}

int GetPacketRec(int gridID) {
  int n = qyScalar(QStringLiteral("select PacketRec from DicGrid where GridID=?"), {gridID}).toInt();
  // Only 0 is replaced, so a missing row or a stored 0 gives 60 while a negative stored value is
  // returned as it is.
  return n == 0 ? 60 : n;
}

bool SetPacketRec(int gridID, int n) {
  TqyQuery q;
  // The result tells only whether the statement ran; the number of rows changed is not checked.
  return q.exec(QStringLiteral("update DicGrid set PacketRec=? where GridID=?"), {n, gridID});
}
