#pragma once
// Internal to TqyDBGrid.
// Model: one column per grid column, one row per visible row of the data set.
// Only the cells on screen are ever asked for.

#include <QAbstractTableModel>
#include <functional>

class TqyDBGrid;

class TqyGridModel : public QAbstractTableModel {
public:
  explicit TqyGridModel(TqyDBGrid *g);
  // Resets the model around `change`.
  void reset(const std::function<void()> &change);
  void rowInserted(int row);
  void rowRemoved(int row);
  void rowChanged(int row);
  int rowCount(const QModelIndex &p = {}) const override;
  int columnCount(const QModelIndex &p = {}) const override;
  // The data set's value behind a cell (none for a column without a field).
  QVariant raw(const QModelIndex &i) const;
  QVariant data(const QModelIndex &i, int role) const override;
  bool setData(const QModelIndex &i, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &i) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
  TqyDBGrid *m_g;
};
