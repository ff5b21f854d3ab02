/*
 * A table model that reads TqyDBGrid's state directly. Columns are the grid's m_cols, rows are the
 * active data set's records, and m_fieldIdx maps a column to a data set field, with -1 for a
 * column without one. Display text goes through the grid's valueText, Bool values appear as check
 * boxes, and edits reach qyWriteCell only where flags allows them. The grid announces changes
 * through reset, rowInserted, rowRemoved and rowChanged.
 */
#include "TqyGridModel.h"

#include "TqyDBGrid.h"
#include "qyCellValue.h"
#include "qyWidgetExtras.h"

namespace {
bool isNumberType(int typeId) {
  return typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::Double ||
         typeId == QMetaType::UInt || typeId == QMetaType::ULongLong || typeId == QMetaType::Float;
}
} // namespace

TqyGridModel::TqyGridModel(TqyDBGrid *g) : QAbstractTableModel(g), m_g(g) {}

// Runs change between beginResetModel and endResetModel, so views drop what they hold before the
// change and read everything again after it.
void TqyGridModel::reset(const std::function<void()> &change) {
  beginResetModel();
  if (change)
    change();
  endResetModel();
}

// Nothing happens between begin and end. rowCount reads the data set live, so it already reflects
// the data set at the moment this is called.
void TqyGridModel::rowInserted(int row) {
  beginInsertRows({}, row, row);
  endInsertRows();
}

void TqyGridModel::rowRemoved(int row) {
  beginRemoveRows({}, row, row);
  endRemoveRows();
}

void TqyGridModel::rowChanged(int row) {
  // Ignores a row out of range and a model with no columns.
  if (row >= 0 && row < rowCount() && columnCount() > 0)
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TqyGridModel::rowCount(const QModelIndex &p) const {
  TqyDataSet *ds = m_g->m_ds;
  // Zero rows for a child index, a missing data set or one that is not active.
  return p.isValid() || !ds || !ds->isActive() ? 0 : ds->recordCount();
}

int TqyGridModel::columnCount(const QModelIndex &p) const { return p.isValid() ? 0 : int(m_g->m_cols.size()); }

QVariant TqyGridModel::raw(const QModelIndex &i) const {
  const int fi = m_g->m_fieldIdx.value(i.column(), -1);
  return fi >= 0 && m_g->m_ds ? m_g->m_ds->value(i.row(), fi) : QVariant();
}

QVariant TqyGridModel::data(const QModelIndex &i, int role) const {
  if (!i.isValid())
    return {};
  switch (role) {
  case Qt::DisplayRole: {
    const QVariant v = raw(i);
    // A Bool gives no display text; its state goes out through CheckStateRole instead.
    return v.typeId() == QMetaType::Bool ? QVariant() : QVariant(m_g->valueText(i.column(), v));
  }
  case Qt::EditRole: return raw(i);
  case Qt::CheckStateRole: {
    const QVariant v = raw(i);
    if (v.typeId() == QMetaType::Bool)
      return v.toBool() ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  case Qt::TextAlignmentRole: {
    const QVariant v = raw(i);
    // Numbers are right-aligned, Bool values centred, and everything else left-aligned.
    if (isNumberType(v.typeId()))
      return int(Qt::AlignRight | Qt::AlignVCenter);
    if (v.typeId() == QMetaType::Bool)
      return int(Qt::AlignCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  default: return {};
  }
}

bool TqyGridModel::setData(const QModelIndex &i, const QVariant &value, int role) {
  TqyDataSet *ds = m_g->m_ds;
  const int fi = m_g->m_fieldIdx.value(i.column(), -1);
  // Refuses a cell without a field or one that flags marks as not editable, so the read-only and
  // locked-row rules hold here too.
  if (!ds || fi < 0 || !(flags(i) & Qt::ItemIsEditable))
    return false;
  return qyWriteCell(ds, i.row(), fi, value, role);
}

Qt::ItemFlags TqyGridModel::flags(const QModelIndex &i) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TDicGridColumn *c = m_g->column(i.column());
  // Editable only when the grid's Editing option is on and the column is not read-only and has a
  // field. When qyLockedRow returns a row (not negative), only that row can be edited.
  if (m_g->m_opt.Editing && c && !c->isReadOnly() && m_g->m_fieldIdx.value(i.column(), -1) >= 0 &&
      (qyLockedRow(m_g) < 0 || i.row() == qyLockedRow(m_g))) {
    f |= Qt::ItemIsEditable;
    if (m_g->m_ds && m_g->m_ds->fieldType(m_g->m_fieldIdx[i.column()]) == TqyFieldType::Bool)
      f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant TqyGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Vertical) {
    // Row headers number rows from 1.
    if (role == Qt::DisplayRole)
      return section + 1;
    if (role == Qt::TextAlignmentRole)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  const TDicGridColumn *c = m_g->column(section);
  if (!c)
    return {};
  if (role == Qt::DisplayRole) {
    // The caption falls back to the field name, and the tooltip always shows the field name.
    QString t = c->Caption.isEmpty() ? c->FieldName : c->Caption;
    if (m_g->m_opt.MultiTitle)
      t.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return t;
  }
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  if (role == Qt::ToolTipRole)
    return c->FieldName;
  return {};
}
