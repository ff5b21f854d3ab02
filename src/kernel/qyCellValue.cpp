/*
 * Turns data set values into the text that grids show, and writes an edited grid cell back into
 * the data set at that row.
 */
#include "qyCellValue.h"

#include "TqyDataSet.h"
#include "qyNumber.h"

#include <QDate>
#include <QDateTime>

QString qyDisplayText(const QVariant &v) {
  if (v.isNull())
    return {};
  switch (v.typeId()) {
  case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  case QMetaType::QDateTime: {
    QDateTime dt = v.toDateTime();
    // A date-time at exactly midnight shows as a bare date.
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  case QMetaType::Bool: return {};
  case QMetaType::Double: return qyNumberText(v.toDouble());
  case QMetaType::QByteArray: return QStringLiteral("(二进制数据)");
  default: return v.toString();
  }
}

bool qyWriteCell(TqyDataSet *ds, int row, int field, const QVariant &value, int role) {
  QVariant v = value;
  // Qt::Checked becomes true; any other check state, partial included, becomes false.
  if (role == Qt::CheckStateRole)
    v = value.toInt() == Qt::Checked;
  else if (role != Qt::EditRole)
    return false;
  // The row is moved to only when it is not already current, and a refused move fails the write.
  if (ds->recNo() != row && !ds->setRecNo(row))
    return false;
  return ds->setValue(field, v);
}
