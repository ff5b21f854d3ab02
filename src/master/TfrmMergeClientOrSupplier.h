#pragma once
// "合并往来资料": the partner search tab. Searches the clients (grid 9) or
// the suppliers (grid 10) by name and shows the full record of the current
// row beside the grid, read-only. One at a time.

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;
class TqyPagedList;

class TfrmMergeClientOrSupplier : public QWidget {
  Q_OBJECT
public:
  explicit TfrmMergeClientOrSupplier(QWidget *parent = nullptr);
  ~TfrmMergeClientOrSupplier() override;

  // The open tab, opened (or brought forward) as the main window's tab
  // "合并往来"; without a main window, a window of its own. nullptr when it
  // could not be opened.
  static TfrmMergeClientOrSupplier *open();

  QString kind() const { return m_kind; } // "客户" or "供应商"
  QLineEdit *edtSearch;
  QPushButton *btnSearch, *btnClose;
  QRadioButton *rbClient, *rbSupplier; // "合并对象"
  TqyDBGrid *grdClient;
  TqyDataSet *cdsClient;
  QTabWidget *pgcDetail;
  TqyBinder *binder;
  QLabel *lblCount;

  // The kind "客户" with `text` searched (the chooser's two menu entries).
  void searchFor(const QString &text);

public Q_SLOTS:
  void btnSearchClick();
  // "合并对象" changed: the kind, the grid's layout, an empty grid.
  void rgKindClick();
  void btnCloseClick();

private:
  QString m_kind;
  TqyPagedList *m_search = nullptr;
};
