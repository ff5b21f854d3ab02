/*
 * Builds a read-only QTableView over a TqyDataSet and shapes its columns. qyCreatePlainGrid makes
 * the view and its TqyDataSetModel and keeps the view's current row and the data set's record
 * number in step, both ways. The other functions reach the model through qyPlainGridModel, so they
 * need a view made by qyCreatePlainGrid. Columns are chosen and ordered by qySetPlainColumns or
 * shaped by a DicGrids layout. Editing can be switched on, and an open editor can be committed.
 */
#include "qyPlainGrid.h"

#include "TqyDataSet.h"
#include "TqyDataSetModel.h"
#include "TqyQuery.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

QTableView *qyCreatePlainGrid(TqyDataSet *ds, QWidget *parent) {
  auto *view = new QTableView(parent);
  // Parented to the view, so the model is deleted with it; the data set is not given to the model
  // to own.
  auto *model = new TqyDataSetModel(ds, view);
  model->setReadOnly(true);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->setDefaultSectionSize(24);
  view->verticalHeader()->setMinimumWidth(28);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  view->horizontalHeader()->setHighlightSections(false);
  // Rows white and the even-numbered ones (second, fourth ...) #FDE9D9; the
  // selected row #C0504D with white text.
  view->setStyleSheet(QStringLiteral("QTableView { background-color: white; alternate-background-color: #FDE9D9; "
                                     "selection-background-color: #C0504D; selection-color: white; "
                                     "gridline-color: #D8D8D8; }"));

  // The view follows the data set's current row, and the other way round.
  auto select = [view, ds] {
    const int row = ds->recNo();
    QModelIndex cur = view->currentIndex();
    // With no current record (row below 0) the view is left alone. A view already on that row is
    // not moved again, which also ends the round trip through currentRowChanged.
    if (row < 0 || (cur.isValid() && cur.row() == row))
      return;
    // The current column is kept when it is visible; otherwise the first visible column is taken,
    // or column 0 when all are hidden. Example: with columns 0 and 2 hidden, column 1 visible and
    // current column 2, column 1 is chosen.
    int col = cur.isValid() && !view->isColumnHidden(cur.column()) ? cur.column() : -1;
    for (int c = 0; col < 0 && c < view->model()->columnCount(); ++c)
      if (!view->isColumnHidden(c))
        col = c;
    const QModelIndex idx = view->model()->index(row, qMax(0, col));
    view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  };
  QObject::connect(ds, &TqyDataSet::afterScroll, view, select);
  // A reset leaves the view without a current index, so it is put back on the data set's row.
  QObject::connect(model, &QAbstractItemModel::modelReset, view, select);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                   [ds](const QModelIndex &cur) {
                     // Only a row that differs from the record number moves the data set, so a
                     // move made by select does not scroll it again.
                     if (cur.isValid() && cur.row() != ds->recNo())
                       ds->setRecNo(cur.row());
                   });
  return view;
}

TqyDataSetModel *qyPlainGridModel(QTableView *view) { return qobject_cast<TqyDataSetModel *>(view->model()); }

void qySetPlainColumns(QTableView *view, const QStringList &fields, const QStringList &captions) {
  TqyDataSetModel *model = qyPlainGridModel(view);
  TqyDataSet *ds = model->dataSet();
  QHeaderView *h = view->horizontalHeader();
  for (int c = 0; c < ds->fieldCount(); ++c)
    view->setColumnHidden(c, !fields.contains(ds->fieldName(c), Qt::CaseInsensitive));
  for (int i = 0; i < fields.size(); ++i) {
    // A name the data set lacks is skipped, but its place still counts for the names after it.
    // Example: with fields {x (missing), a}, column a goes to visual position 1.
    const int c = ds->fieldIndex(fields[i]);
    if (c < 0)
      continue;
    // A missing caption falls back to the field name. Example: with captions {"名称"} and fields
    // {Name, Code}, the Code column is labelled "Code".
    model->setHeaderData(c, Qt::Horizontal, captions.value(i, fields[i]));
    // moveSection works on visual positions, so the column's current visual index is looked up
    // before the column is moved to position i.
    h->moveSection(h->visualIndex(c), i);
  }
}

void qyApplyPlainLayout(QTableView *view, int gridID) {
  TqyDataSetModel *model = qyPlainGridModel(view);
  TqyDataSet *ds = model->dataSet();
  try {
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select FieldName, Caption, Width, Show from DicGrids "
                                 "where GridID = ? and GridUser = ? order by ShowID"),
                  {gridID, QStringLiteral("系统默认")});
    // Rows come in ShowID order, but only captions, widths and visibility are applied; the column
    // order is not changed.
    while (q.next()) {
      const int c = ds->fieldIndex(q.value(0).toString());
      if (c < 0)
        continue;
      if (!q.value(1).toString().isEmpty())
        model->setHeaderData(c, Qt::Horizontal, q.value(1).toString());
      // A width of 0 or less keeps the current width.
      if (q.value(2).toInt() > 0)
        view->setColumnWidth(c, q.value(2).toInt());
      // A NULL Show keeps the current visibility; Show 0 hides the column and any other value
      // shows it.
      if (!q.value(3).isNull())
        view->setColumnHidden(c, q.value(3).toInt() == 0);
    }
  } catch (const TqyDbError &) {
    // No layout: the columns stay as they are.
  }
}

void qySetPlainGridEditable(QTableView *view, bool editable) {
  qyPlainGridModel(view)->setReadOnly(!editable);
  view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                 : QAbstractItemView::NoEditTriggers);
}

void qyPlainGridCommitEdit(QTableView *view) {
  QWidget *editor = QApplication::focusWidget();
  // Item editors are children of the viewport, so walking up from the focused widget stops at the
  // editor; when the focus is outside the view, the walk ends at null.
  while (editor && editor->parentWidget() != view->viewport())
    editor = editor->parentWidget();
  if (!editor)
    return; // no cell editor open
  // commitData and closeEditor are protected slots of QAbstractItemView, so they are called
  // through the meta-object; committing first keeps the typed value from being lost when the
  // editor closes.
  QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
  QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}
