#pragma once
// The list window shared by goods, clients and suppliers: a title, the tool
// bar, the type tree on the left, a search box above the configurable grid,
// the side bar "基础资料" with the window's dictionaries, and a status bar
// with the count label, the tips line, the page controls and the two number
// boxes "当前页：" and "每页：". The rows come page by page (TqyPagedList).
//
// Each window names its source, grid, title, permission codes, tips type,
// side bar entries and editor; everything else lives here.

#include "TqyPagedList.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMPonChick;
class TqyDBGrid;
class TqyDataSet;
class TqyPageBar;
class TqyTV;
class TqyTips;

// The permission codes of a list window (empty: no test).
struct TqyListCodes {
  QString view, add, edit, find, print, exportGrid;
};

// A link of the side bar: caption, permission code (tested with message),
// and what it opens.
struct TqySideLink {
  QString caption, code;
  std::function<void(QWidget *parent)> open;
};

class TqyPagedListWindow : public QWidget {
  Q_OBJECT
public:
  TqyPagedListWindow(const TqyPagedSource &source, QWidget *parent = nullptr);
  ~TqyPagedListWindow() override;

  TqyDataSet *cds;     // the rows of the page shown
  TqyPagedList *pages; // the paging over cds
  TqyDBGrid *grid;
  TqyTV *tv;
  QTreeWidget *tvType;
  QLineEdit *edtFind;
  QLabel *lblTitle, *lblCount, *lblTips;
  QLineEdit *edtPage, *edtPageSize; // "当前页：", "每页："
  QToolButton *btnView, *btnNew, *btnEdit, *btnAll, *btnFirst, *btnPrior, *btnNext, *btnLast, *btnFind, *btnPrint,
      *btnExport, *btnRefresh, *btnClose;
  // The page pictures, named after their control: imgFirst, imgPrior, imgNext, imgLast, imgGo.
  QToolButton *imgFirst, *imgPrior, *imgNext, *imgLast, *imgGo, *imgSavePacket;
  TqyPageBar *pageBar; // the status line holding the count, the tips, the pictures and the boxes
  QList<QToolButton *> sideLinks;
  TqyTips *tips;
  TMPonChick *mpPrint = nullptr; // the print menu of "打印"

  QString tipsType() const { return m_tipsType; }

public Q_SLOTS:
  // On show (once): first page, tips.
  void FormShow();
  void FirstPage();
  // A page control by name ("imgFirst" ... "imgGo").
  void TurnPage(const QString &control);
  void btnViewClick();
  void btnNewClick();
  void btnEditClick();
  void btnAllClick();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnFindClick();
  void btnExportClick();
  void btnRefreshClick();
  void btnCloseClick();
  void imgSavePacketClick();
  void tvTypeClick(QTreeWidgetItem *item);
  // After the editor saved or deleted: "记录总数：" + rows + " 条".
  void showRowCount();

protected:
  // What each window fills in from its constructor.
  void setTitle(const QString &title);
  void setCodes(const TqyListCodes &codes) { m_codes = codes; }
  void setTipsType(const QString &t) { m_tipsType = t; }
  void setExportTitle(const QString &t) { m_exportTitle = t; }
  void addSideLink(const TqySideLink &link);
  // The print menu `index` on "打印"; the page's rows are offered to its
  // templates under the data set's name.
  void setPrintMenu(int index);
  // Lays out the grid and the tree, reads the page size and counts.
  void createContents();
  // Opens the editor on the current row in mode 0 (view), 1 (new), 2 (edit).
  virtual void openEditor(int editMode) = 0;
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  bool granted(const QString &code);

  TqyListCodes m_codes;
  QString m_tipsType, m_exportTitle;
  QWidget *m_side;
  bool m_shown = false;
};
