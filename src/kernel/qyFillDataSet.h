#pragma once
// Fills a data set with rows the program has read itself (a page of a large
// list, the result of a typed statement, a list made from the schema): the
// fields and rows replace what it held, and grids over it show the new
// fields at once, as after an open.

#include "TqySchema.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class TqyDataSet;

void qyFillDataSet(TqyDataSet *ds, const QStringList &fields, const QVector<TqyFieldType> &types,
                   const QList<QVariantList> &rows);
