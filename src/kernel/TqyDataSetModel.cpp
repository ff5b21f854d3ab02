/*
 * Presents a TqyDataSet as a flat Qt table model. Each data set row is a row, and each field is a
 * column. The field count is cached in m_fieldCount and refreshed only during a model reset, so
 * any change in field count reaches views as a full reset. The constructor turns the data set's
 * signals into model notifications. Reads convert values per role. Writes go through writeCell,
 * which moves the data set's current row before storing the value. Column captions set with
 * setHeaderData take precedence over field names.
 */
#include "TqyDataSetModel.h"

#include "TqyDataSet.h"
#include "qyNumber.h"

#include <QDate>
#include <QDateTime>

TqyDataSetModel::TqyDataSetModel(TqyDataSet *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds) {
  m_fieldCount = ds->fieldCount();
  // The cached count changes only between beginResetModel and endResetModel, so columnCount never
  // reports a new width to a view that has not been told of a reset.
  auto reset = [this] {
    beginResetModel();
    m_fieldCount = m_ds ? m_ds->fieldCount() : 0;
    endResetModel();
  };
  connect(ds, &TqyDataSet::rowsReset, this, reset);
  connect(ds, &TqyDataSet::afterOpen, this, reset);
  connect(ds, &TqyDataSet::rowInserted, this, [this](int row) {
    // A row insert cannot announce new columns, so a row that arrives with a different field count
    // forces a full reset instead.
    if (m_fieldCount != m_ds->fieldCount()) {
      beginResetModel();
      m_fieldCount = m_ds->fieldCount();
      endResetModel();
      return;
    }
    beginInsertRows({}, row, row);
    endInsertRows();
  });
  connect(ds, &TqyDataSet::rowRemoved, this, [this](int row) {
    beginRemoveRows({}, row, row);
    endRemoveRows();
  });
  connect(ds, &TqyDataSet::rowChanged, this, [this](int row) {
    // The guard skips negative rows and field-less data sets, where index(row, -1) would be
    // invalid.
    if (row >= 0 && m_fieldCount > 0)
      Q_EMIT dataChanged(index(row, 0), index(row, m_fieldCount - 1));
  });
}

int TqyDataSetModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

int TqyDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_fieldCount; }

QString TqyDataSetModel::displayText(const QVariant &v) {
  if (v.isNull())
    return {};
  switch (v.typeId()) {
  case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  case QMetaType::QDateTime: {
    QDateTime dt = v.toDateTime();
    // Midnight values show as a date only: 00:00:00 gives "yyyy-MM-dd", while 13:05:00 adds "
    // HH:mm:ss".
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  // Booleans show no text because the CheckStateRole branch of data() draws them as a check box.
  case QMetaType::Bool: return {};
  case QMetaType::Double: return qyNumberText(v.toDouble());
  case QMetaType::QByteArray: return QStringLiteral("(二进制数据)");
  default: return v.toString();
  }
}

QVariant TqyDataSetModel::data(const QModelIndex &index, int role) const {
  if (!m_ds || !index.isValid())
    return {};
  QVariant v = m_ds->value(index.row(), index.column());
  switch (role) {
  case Qt::DisplayRole: return displayText(v);
  case Qt::EditRole: return v;
  case Qt::CheckStateRole:
    if (v.typeId() == QMetaType::Bool)
      return v.toBool() ? Qt::Checked : Qt::Unchecked;
    return {};
  case Qt::TextAlignmentRole:
    // Double, Int and LongLong values align right; every other type, including an empty cell,
    // aligns left.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  default: return {};
  }
}

bool TqyDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!m_ds || !index.isValid() || m_readOnly)
    return false;
  return writeCell(m_ds, index.row(), index.column(), value, role);
}

bool TqyDataSetModel::writeCell(TqyDataSet *ds, int row, int field, const QVariant &value, int role) {
  QVariant v = value;
  // Only Qt::Checked (2) becomes true; Unchecked (0) and PartiallyChecked (1) both store false.
  if (role == Qt::CheckStateRole)
    v = value.toInt() == Qt::Checked;
  else if (role != Qt::EditRole)
    return false;
  // The current row moves only when it differs; if setRecNo refuses, nothing is written.
  if (ds->recNo() != row && !ds->setRecNo(row))
    return false;
  return ds->setValue(field, v);
}

Qt::ItemFlags TqyDataSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!m_ds || !index.isValid())
    return f;
  if (!m_readOnly) {
    f |= Qt::ItemIsEditable;
    // The checkable flag is added only together with the editable flag, so a read-only model shows
    // check states without letting them be toggled.
    if (m_ds->fieldType(index.column()) == TqyFieldType::Bool)
      f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant TqyDataSetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || !m_ds)
    return QAbstractTableModel::headerData(section, o, role);
  if (o == Qt::Vertical)
    return section + 1;
  auto it = m_captions.constFind(section);
  return it != m_captions.constEnd() ? *it : m_ds->fieldName(section);
}

bool TqyDataSetModel::setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role) {
  if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
    return false;
  // The section is not checked against the column count; a caption for a missing column is simply
  // never read.
  m_captions.insert(section, value.toString());
  Q_EMIT headerDataChanged(o, section, section);
  return true;
}
