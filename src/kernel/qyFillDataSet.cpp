#include "qyFillDataSet.h"

#include "TqyDataSet.h"

void qyFillDataSet(TqyDataSet *ds, const QStringList &fields, const QVector<TqyFieldType> &types,
                   const QList<QVariantList> &rows) {
  ds->close();
  {
    // One reset for the grids instead of a signal per row.
    const QSignalBlocker block(ds);
    ds->createFields(fields, types);
    for (const QVariantList &r : rows)
      ds->appendStored(r);
  }
  Q_EMIT ds->afterOpen();
  Q_EMIT ds->stateChanged();
  Q_EMIT ds->afterScroll();
}
