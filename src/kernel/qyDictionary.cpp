/*
 * Builds dictionary captions, reads tips lists, and tests whether an operator name is still
 * referenced in the places configured in DicCOperator.
 */
#include "qyDictionary.h"

#include "TqyDialogs.h"
#include "TqyQuery.h"

QString qyDictionaryCaption(const QString &title, const QString &name) {
  return title + QStringLiteral(" - [") + name + QLatin1Char(']');
}

QStringList GetTipList(const QString &tipsType) {
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select TipsMsg from DicTips where TipsType = ? order by TipsID"), {tipsType});
  QStringList tips;
  while (q.next())
    tips << q.value(0).toString();
  return tips;
}

bool qyOperatorInUse(const QString &operatorName, bool interactive, QString *message) {
  struct Place {
    QString table, field, text;
  };
  QList<Place> places;
  {
    // All places are read, and this query has ended, before any count query runs.
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select CTableName, COperatorField, CShowText from DicCOperator order by COID"));
    while (q.next())
      places.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString()});
  }
  for (const Place &p : places) {
    // The table and column are spliced into the SQL text, so each must pass as a name, while the
    // operator name is bound. A bad row throws only when no earlier place has matched.
    if (!qyIsIdentifier(p.table) || !qyIsIdentifier(p.field))
      throw TqyDbError(QStringLiteral("操作员引用设置中的“%1.%2”不是有效的名称。").arg(p.table, p.field));
    const int count =
        qyScalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(p.table, p.field), {operatorName}).toInt();
    if (count > 0) {
      QString text = p.text;
      text.replace(QStringLiteral("#RecordCount"), QString::number(count));
      if (message)
        *message = text;
      if (interactive)
        qyInfo(text);
      return true;
    }
  }
  return false;
}
