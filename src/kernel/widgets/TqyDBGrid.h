#pragma once
// The configurable grid of every list window: a table view over a cached
// data set (TqyDataSet) that shows only what is on screen, with centred
// titles, a footer row with sums and a fixed footer text, value filters per
// column (fed by the loaded rows, filter row under the titles), a find
// dialog, frozen left columns, a row-number column, local sorting on one or
// several columns, movable columns, memo text, whole-row selection,
// current-row highlight, fit-to-width and cell buttons. The current row
// follows the data set's recNo and the other way round.
//
//   auto *grid = new TqyDBGrid(this);
//   grid->setDataSet(ds);
//   qyDrawDBGridEh(grid, 23);                 // the layout of grid 23
//   connect(grid, &TqyDBGrid::editButtonClick, this, &TfrmX::pickGoods);
//   grid->setPickList("SendUnit", DictionaryNames("寄送单位"));
//   grid->setDropDownForm("GoodsCode", [] { return new TfrmChooseGoodsForBill; });
//
// Row colours: the selected cell (the whole row with whole-row selection)
// #C0504D with white text, odd rows white, even rows #FDE9D9, the empty
// area #F7FBFF. A column with a colour of its own shows it instead of the
// stripes.

#include "TDicGrid.h"
#include "TqyDataSet.h"
#include "qyExport.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>


class TqyGridModel;
class TqyGridHeader;
class TqyGridFooter;
class TqyGridDelegate;
class QFrame;
class QAbstractTableModel;
class TqyDBGrid;

// What a drop-down panel (button style 18) hosts: a picker that receives
// the values of DDPassFieldNames and answers with the values for
// DDAssignBackFieldNames, in the order the layout lists them.
class TqyDropDownPicker : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  // Values of the pass fields of the current row, and the text of the cell.
  virtual void setPassValues(const QVariantList &values, const QString &cellText) {
    Q_UNUSED(values);
    Q_UNUSED(cellText);
  }
  // Whether the panel opens from `grid` now (a panel that fills a line of a
  // document opens only while that grid is edited).
  virtual bool canOpen(const TqyDBGrid *grid) const {
    Q_UNUSED(grid);
    return true;
  }
  // Drops the picker down under `anchor` in a panel of its own (made on
  // first use), as wide as the anchor and at least `size`; a picker hosted
  // by a grid column uses the grid's panel instead. The panel is returned.
  QFrame *popupUnder(QWidget *anchor, const QSize &size);
  QFrame *ownPanel() const { return m_ownPanel; }
Q_SIGNALS:
  void chosen(const QVariantList &assignBackValues);
  // The answer by field name: the grid assigns those of the column's
  // assign-back fields that the answer names and leaves the others as they
  // are (every named field the row has when the column lists none).
  void chosenFields(const QVariantMap &values);
  void cancelled();

private:
  QPointer<QFrame> m_ownPanel;
};

class TqyDBGrid : public QTableView {
  Q_OBJECT
public:
  explicit TqyDBGrid(QWidget *parent = nullptr);
  ~TqyDBGrid() override;

  // --- data ------------------------------------------------------------------
  void setDataSet(TqyDataSet *ds);
  TqyDataSet *dataSet() const { return m_ds; }

  // --- columns ---------------------------------------------------------------
  // Without a layout every field of the data set is a column titled by its
  // name. A layout replaces the columns; clearColumns() returns to that.
  void clearColumns();
  void setColumns(const QList<TDicGridColumn> &cols);
  void addColumn(const QString &field, const QString &caption, int width = 80);
  QList<TDicGridColumn> columns() const { return m_cols; }
  int columnOfField(const QString &field) const; // -1 when not a column
  const TDicGridColumn *column(int col) const;
  QString fieldOfColumn(int col) const;
  // Column widths as shown now (after fit-to-width, user dragging).
  int shownWidth(int col) const;
  // Visible columns in the order shown (the user may have moved them).
  QList<int> visibleColumnsInOrder() const;
  // Text of a cell as shown (display format applied); with `fullText` a
  // multi-line memo comes whole even where the grid shows its first line.
  QString cellText(int row, int col, bool fullText = false) const;

  // --- options (set by the layout; windows may change them) -----------------
  // The layout's options as applied by applyLayout.
  const TDicGrid &options() const { return m_opt; }
  void applyLayout(const TDicGrid &opt, const QList<TDicGridColumn> &cols);
  // Only the common look: row colours, background.
  void applyLook();
  void setEditable(bool on);
  bool isEditable() const { return m_opt.Editing; }
  // Writes what an open cell editor holds into the data set and closes the
  // editor (a save calls it first, so that the cell being typed is kept).
  void commitEdit();
  void setRowSelect(bool on);
  void setFrozenColumns(int n);
  int frozenColumns() const { return m_frozenCount; }
  void setShowRecNo(bool on);
  void setFitToWidth(bool on);
  void setFilterRowVisible(bool on);
  bool isFilterRowVisible() const { return m_opt.STFilter; }

  // --- footer ----------------------------------------------------------------
  bool hasFooter() const { return m_opt.EhSumList >= 0; }
  // Footer text of a column: its sum in the column's format, the fixed footer
  // text, or empty. Sums are computed once after each change of the rows.
  QString footerText(int col) const;
  // The footer text as drawn in a cell of `width` pixels: in the footer's
  // bold font, cut with "…" at its start when it does not fit.
  QString footerShownText(int col, int width) const;
  QFont footerFont() const;
  QColor footerColor() const { return m_opt.EhSumListCol; }

  // --- sorting ---------------------------------------------------------------
  // Sorts the loaded rows; `add` keeps the keys already set (several columns).
  void sortByColumn(int col, bool add);
  void clearSort();
  // 1-based position of the column among the sort keys, 0 when not sorted;
  // *descending tells the direction.
  int sortPosition(int col, bool *descending = nullptr) const;

  // --- value filters -----------------------------------------------------------
  // Distinct texts of a column over the loaded rows (as shown, sorted).
  QStringList distinctValues(int col) const;
  // Keeps the rows whose text in the column is one of `values`.
  void setColumnFilter(int col, const QStringList &values);
  // Keeps the rows whose text in the column contains `text` (no case).
  void setColumnFilterText(int col, const QString &text);
  void clearColumnFilter(int col);
  void clearFilters();
  bool isColumnFiltered(int col) const;
  // What the filter row shows for a column.
  QString filterSummary(int col) const;

  // --- find ------------------------------------------------------------------
  // Moves to the next row (after the current one, wrapping) whose text in
  // `col` (any shown column when -1) contains `text`; false when none.
  bool findNext(const QString &text, int col = -1);
  void showFindDialog();

  // --- cell buttons ------------------------------------------------------------
  void setPickList(const QString &field, const QStringList &items);
  QStringList pickList(const QString &field) const { return m_pickLists.value(field.toLower()); }
  using PickerFactory = std::function<TqyDropDownPicker *()>;
  // The picker hosted by the drop-down panel of a style-18 column.
  void setDropDownForm(const QString &field, PickerFactory f);
  // Presses the button of a cell in the current row (as a click on it does).
  void pressCellButton(int col);
  // Opens the drop-down panel of a style-18 column; the panel (or nullptr).
  TqyDropDownPicker *openDropDown(int col);
  // Assigns a picker's answer to the assign-back fields of the current row.
  void assignBack(int col, const QVariantList &values);
  // The same for an answer by field name (chosenFields).
  void assignBackFields(int col, const QVariantMap &values);

  // --- colours -----------------------------------------------------------------
  static QColor selectedColor() { return QColor(0xC0, 0x50, 0x4D); }
  static QColor oddRowColor() { return QColor(Qt::white); }
  static QColor evenRowColor() { return QColor(0xFD, 0xE9, 0xD9); }
  static QColor backgroundColor() { return QColor(0xF7, 0xFB, 0xFF); }
  static QColor highlightRowColor() { return QColor(0xF4, 0xD6, 0xD4); }
  // Background and text colour of a cell as drawn (the row colouring).
  QColor cellBackground(int row, int col, bool selected) const;

  // --- export ------------------------------------------------------------------
  // The visible columns and all rows as shown, for ExportGrid and PrintGrid;
  // an export takes memos whole (`fullText`), a printout as shown.
  TqyExportTable exportTable(const QString &title, bool fullText = false) const;

  QAbstractTableModel *gridModel() const;
  TqyGridHeader *gridHeader() const { return m_header; }
  QWidget *footerWidget() const;
  QTableView *frozenView() const { return m_frozen; }

Q_SIGNALS:
  // Button style 1 or 23: the window opens its picker for the field.
  void editButtonClick(const QString &field);
  // A title with a title button was clicked.
  void titleButtonClick(const QString &field);
  void layoutApplied();

protected:
  // Enter on an editable grid moves on to the next editable cell (the next
  // row's first one after the last), also when it ends an edit.
  void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
  void resizeEvent(QResizeEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void moveToNextEditableCell();
  void mousePressEvent(QMouseEvent *e) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
  friend class TqyGridModel;
  friend class TqyGridHeader;
  friend class TqyGridFooter;
  friend class TqyGridDelegate;
  void resolveFields();
  void rowsChanged();
  void syncFromDataSet();
  void applyColumnGeometry();
  void fitColumns();
  void updateFrozen();
  void updateFooterGeometry();
  void applyFilters();
  void headerClicked(QMouseEvent *e, TqyGridHeader *h);
  void showFilterPopup(int col, const QPoint &globalPos);
  QRect buttonRect(const QRect &cell) const;
  bool hasCellButton(int col) const;
  QString valueText(int col, const QVariant &v, bool fullText = false) const;
  void recomputeSums() const;

  QPointer<TqyDataSet> m_ds;
  TqyGridModel *m_model = nullptr;
  TqyGridHeader *m_header = nullptr;
  TqyGridFooter *m_footer = nullptr;
  TqyGridDelegate *m_delegate = nullptr;
  TqyGridDelegate *m_frozenDelegate = nullptr; // of the frozen columns' view
  QTableView *m_frozen = nullptr;
  TDicGrid m_opt;
  QList<TDicGridColumn> m_cols;
  QVector<int> m_fieldIdx; // data set field of each column (-1: none)
  QVector<QColor> m_colColor;
  bool m_autoColumns = true;
  int m_frozenCount = 0;
  bool m_syncing = false;
  QHash<QString, QStringList> m_pickLists; // lower-case field
  QHash<QString, PickerFactory> m_pickerFactories;
  QHash<QString, QPointer<TqyDropDownPicker>> m_pickers;
  QPointer<QFrame> m_dropDown;
  // Value filters per column: accepted texts or a text to contain.
  struct Filter {
    QSet<QString> values;
    bool byValues = false;
    QString contains;
  };
  QHash<int, Filter> m_filters;
  mutable QVector<QString> m_sumTexts;
  mutable bool m_sumsDirty = true;
  QPointer<QWidget> m_findDialog;
};
