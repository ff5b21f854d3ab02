#pragma once
// Table model over a cached data set: one column per field, one row per
// visible row. Edits go to the data set's current row.

#include <QAbstractTableModel>
#include <QPointer>

class TqyDataSet;

class TqyDataSetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TqyDataSetModel(TqyDataSet *ds, QObject *parent = nullptr);
  TqyDataSet *dataSet() const { return m_ds; }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  bool setHeaderData(int section, Qt::Orientation o, const QVariant &value, int role = Qt::EditRole) override;

  void setReadOnly(bool ro) { m_readOnly = ro; }
  bool isReadOnly() const { return m_readOnly; }
  // Text shown for a value: dates as yyyy-MM-dd, booleans empty (a check box).
  static QString displayText(const QVariant &v);
  // Writes an edited cell (EditRole, or CheckStateRole for a check box) into
  // field `field` of row `row`, which becomes the current row. False when the
  // role is neither or the data set refuses.
  static bool writeCell(TqyDataSet *ds, int row, int field, const QVariant &value, int role);

private:
  QPointer<TqyDataSet> m_ds;
  bool m_readOnly = false;
  QHash<int, QString> m_captions;
  int m_fieldCount = 0;
};
