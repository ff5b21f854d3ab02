/*
 * Builds the list window shared by the master windows: tool bar, title, type tree, find box over
 * the grid, side bar and the page bar that drives TqyPagedList over the data set cds. Page loads
 * always go through the page bar together with the type code read from the tree at that moment,
 * while the record buttons only move within the rows already loaded. A subclass fills in its
 * codes, side links and print menu from its constructor and then calls createContents; printing is
 * enabled there only if setCodes and setPrintMenu came first. Rows are loaded once, by FormShow on
 * the first show.
 */
#include "TqyPagedListWindow.h"

#include "TDicGrid.h"
#include "TMPonChick.h"
#include "TqyDataSetRegistry.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "TqyTips.h"
#include "TqyPageBar.h"
#include "qyAuthority.h"
#include "qyGrid.h"
#include "qyToolButtons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


TqyPagedListWindow::TqyPagedListWindow(const TqyPagedSource &source, QWidget *parent) : QWidget(parent) {
  // Closing deletes the window, and with it the paging object through the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  cds = new TqyDataSet(this);
  cds->setTableName(source.table);
  // The paging object keeps the data set pointer, so cds must outlive it; the page bar created
  // below also takes this object.
  pages = new TqyPagedList(cds, source);
  tv = new TqyTV(this);
  tips = new TqyTips(this);

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnView = qyToolButton(bar, QStringLiteral("查看 &V"), QStyle::SP_FileDialogContentsView);
  btnNew = qyToolButton(bar, QStringLiteral("新建 &N"), QStyle::SP_FileIcon);
  btnEdit = qyToolButton(bar, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  btnAll = qyToolButton(bar, QStringLiteral("全部 &A"), QStyle::SP_DirHomeIcon);
  btnFirst = qyToolButton(bar, QStringLiteral("首项 &F"), QStyle::SP_MediaSkipBackward);
  btnPrior = qyToolButton(bar, QStringLiteral("前项 &P"), QStyle::SP_MediaSeekBackward);
  btnNext = qyToolButton(bar, QStringLiteral("后项 &X"), QStyle::SP_MediaSeekForward);
  btnLast = qyToolButton(bar, QStringLiteral("末项 &L"), QStyle::SP_MediaSkipForward);
  btnFind = qyToolButton(bar, QStringLiteral("查找 &F"), QStyle::SP_FileDialogContentsView);
  btnPrint = qyToolButton(bar, QStringLiteral("打印 &P"), QStyle::SP_DialogApplyButton);
  btnPrint->setPopupMode(QToolButton::InstantPopup);
  btnExport = qyToolButton(bar, QStringLiteral("导出 &E"), QStyle::SP_DialogSaveButton);
  btnRefresh = qyToolButton(bar, QStringLiteral("刷新 &R"), QStyle::SP_BrowserReload);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();

  lblTitle = new QLabel;
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setStyleSheet(QStringLiteral("#lblTitle { font-size: 15px; font-weight: bold; color: #1F4E79; "
                                         "padding: 4px 8px; }"));
  main->addWidget(lblTitle);

  auto *split = new QSplitter(Qt::Horizontal);
  tvType = new QTreeWidget;
  tvType->setHeaderHidden(true);
  tvType->setMinimumWidth(150);
  split->addWidget(tvType);

  auto *center = new QWidget;
  auto *cv = new QVBoxLayout(center);
  cv->setContentsMargins(4, 0, 4, 0);
  auto *findRow = new QHBoxLayout;
  findRow->addWidget(new QLabel(QStringLiteral("查找：")));
  edtFind = new QLineEdit;
  edtFind->setPlaceholderText(QStringLiteral("输入关键字后按回车查找"));
  edtFind->setClearButtonEnabled(true);
  findRow->addWidget(edtFind, 1);
  cv->addLayout(findRow);
  grid = new TqyDBGrid;
  grid->setDataSet(cds);
  cv->addWidget(grid, 1);
  split->addWidget(center);

  m_side = new QFrame;
  m_side->setObjectName(QStringLiteral("pnlSide"));
  m_side->setStyleSheet(QStringLiteral("#pnlSide { background: #EEF4FB; border-left: 1px solid #C9D7E8; }"));
  auto *sv = new QVBoxLayout(m_side);
  sv->setContentsMargins(6, 6, 6, 6);
  auto *sideTitle = new QLabel(QStringLiteral("基础资料"));
  sideTitle->setStyleSheet(QStringLiteral("font-weight: bold; color: #1F4E79; padding: 2px 0 6px 0;"));
  sv->addWidget(sideTitle);
  sv->addStretch();
  split->addWidget(m_side);
  // Only the centre column grows with the window; the tree and side bar keep their widths,
  // starting at 170 and 110 pixels.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 0);
  split->setSizes({170, 800, 110});
  main->addWidget(split, 1);

  // Status bar: count, tips, page controls, the two boxes.
  pageBar = new TqyPageBar(pages);
  // These aliases expose the page bar's own widgets under the window's names so that subclasses
  // can reach them directly.
  lblCount = pageBar->lblCount;
  lblTips = pageBar->lblInfo;
  edtPage = pageBar->edtPage;
  edtPageSize = pageBar->edtPageSize;
  imgFirst = pageBar->imgFirst;
  imgPrior = pageBar->imgPrior;
  imgNext = pageBar->imgNext;
  imgLast = pageBar->imgLast;
  imgGo = pageBar->imgGo;
  imgSavePacket = pageBar->imgSavePacket;
  main->addWidget(pageBar);

  connect(btnView, &QToolButton::clicked, this, &TqyPagedListWindow::btnViewClick);
  connect(btnNew, &QToolButton::clicked, this, &TqyPagedListWindow::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TqyPagedListWindow::btnEditClick);
  connect(btnAll, &QToolButton::clicked, this, &TqyPagedListWindow::btnAllClick);
  connect(btnFirst, &QToolButton::clicked, this, &TqyPagedListWindow::btnFirstClick);
  connect(btnPrior, &QToolButton::clicked, this, &TqyPagedListWindow::btnPriorClick);
  connect(btnNext, &QToolButton::clicked, this, &TqyPagedListWindow::btnNextClick);
  connect(btnLast, &QToolButton::clicked, this, &TqyPagedListWindow::btnLastClick);
  connect(btnFind, &QToolButton::clicked, this, &TqyPagedListWindow::btnFindClick);
  connect(edtFind, &QLineEdit::returnPressed, this, &TqyPagedListWindow::btnFindClick);
  connect(btnExport, &QToolButton::clicked, this, &TqyPagedListWindow::btnExportClick);
  connect(btnRefresh, &QToolButton::clicked, this, &TqyPagedListWindow::btnRefreshClick);
  connect(btnClose, &QToolButton::clicked, this, &TqyPagedListWindow::btnCloseClick);
  // The page bar sends only the control's name; TurnPage adds the tree's current type code.
  connect(pageBar, &TqyPageBar::pageRequested, this, &TqyPagedListWindow::TurnPage);
  connect(grid, &QAbstractItemView::doubleClicked, this, &TqyPagedListWindow::btnViewClick);
  // A lambda is used because itemClicked also passes a column, which is not needed here.
  connect(tvType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { tvTypeClick(i); });
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
}

// The paging object is not a Qt child and needs an explicit delete; this body runs before the
// children, cds among them, are destroyed, so cds is still alive here.
TqyPagedListWindow::~TqyPagedListWindow() { delete pages; }

void TqyPagedListWindow::setTitle(const QString &title) { lblTitle->setText(title); }

void TqyPagedListWindow::addSideLink(const TqySideLink &link) {
  auto *b = new QToolButton;
  b->setText(link.caption);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setIcon(TqyTV::picture(2));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; color: #1F4E79; padding: 3px; }"));
  auto *lay = static_cast<QVBoxLayout *>(m_side->layout());
  // The side layout ends with a stretch, so inserting at count() - 1 keeps the links stacked at
  // the top in the order they were added.
  lay->insertWidget(lay->count() - 1, b);
  sideLinks << b;
  // The link is copied so that the button's lambda owns its caption, code and open function after
  // the caller's argument is gone.
  const TqySideLink l = link;
  connect(b, &QToolButton::clicked, this, [this, l] {
    if (!l.code.isEmpty() && !granted(l.code))
      return;
    l.open(this);
  });
}

// The menu is parented to the button; publishing cds lets the print templates reach the rows of
// the page shown.
void TqyPagedListWindow::setPrintMenu(int index) {
  auto *menu = new QMenu(btnPrint);
  btnPrint->setMenu(menu);
  mpPrint = new TMPonChick(this, index);
  mpPrint->qyPMCreate(menu, this);
  TqyDataSetRegistry::global().publish(this, cds);
}

// An empty code is always granted. qyCheckAuthority answers true for a denial, and denied stays
// true if the check itself fails inside qyRunAction, so an error counts as a refusal.
bool TqyPagedListWindow::granted(const QString &code) {
  if (code.isEmpty())
    return true;
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}

void TqyPagedListWindow::createContents() {
  const TqyPagedSource &src = pages->source();
  // All four steps run in one action, so a failure stops the rest. The page size is set before the
  // count so that the page total is computed with the grid's size.
  qyRunAction([&] {
    tv->TvCreate(tvType, src.typeGroup);
    qyDrawDBGridEh(grid, src.gridID);
    pages->setPageSize(GetPacketRec(src.gridID));
    pages->CalcTotalRec();
  });
  pageBar->showPaging();
  // Printing needs its permission; the button stays off without it.
  bool canPrint = false;
  // Unlike the other tests, this one passes false as the second argument and runs at setup rather
  // than on a click.
  qyRunAction([&] { canPrint = m_codes.print.isEmpty() || !qyCheckAuthority(m_codes.print, false); });
  // A print button without a menu stays disabled even when the permission allows printing.
  btnPrint->setEnabled(canPrint && btnPrint->menu());
}

void TqyPagedListWindow::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // The guard keeps later shows, for example a tab brought back to the front, from reloading page
  // 1 and restarting the tips.
  if (!m_shown)
    FormShow();
}

void TqyPagedListWindow::FormShow() {
  m_shown = true;
  FirstPage();
  tips->start(m_tipsType);
}

void TqyPagedListWindow::closeEvent(QCloseEvent *e) {
  // The tips stop before the close, which also deletes the window.
  tips->stop();
  QWidget::closeEvent(e);
}

// The type code is read from the tree on every call, so refresh, "全部" and a tree click all list
// the type that is current at that moment.
void TqyPagedListWindow::FirstPage() { pageBar->FirstPage(tv->GetTypeCode(tvType)); }

void TqyPagedListWindow::TurnPage(const QString &control) { pageBar->TurnPage(control, tv->GetTypeCode(tvType)); }

void TqyPagedListWindow::tvTypeClick(QTreeWidgetItem *item) {
  // Makes the clicked item current before page 1 is loaded for it.
  if (item && tvType->currentItem() != item)
    tvType->setCurrentItem(item);
  FirstPage();
}

void TqyPagedListWindow::btnAllClick() {
  // Clearing both the selection and the current item leaves no type chosen before page 1 is
  // reloaded.
  tvType->clearSelection();
  tvType->setCurrentItem(nullptr);
  tvType->collapseAll();
  FirstPage();
}

void TqyPagedListWindow::btnViewClick() {
  // The mode numbers passed to openEditor are 0 for view, 1 for new and 2 for edit.
  if (granted(m_codes.view))
    openEditor(0);
}

void TqyPagedListWindow::btnNewClick() {
  if (granted(m_codes.add))
    openEditor(1);
}

void TqyPagedListWindow::btnEditClick() {
  if (granted(m_codes.edit))
    openEditor(2);
}

// These four move the cursor only within the rows loaded for the current page; they never turn a
// page.
void TqyPagedListWindow::btnFirstClick() { cds->first(); }
void TqyPagedListWindow::btnPriorClick() { cds->prior(); }
void TqyPagedListWindow::btnNextClick() { cds->next(); }
void TqyPagedListWindow::btnLastClick() { cds->last(); }

void TqyPagedListWindow::btnFindClick() {
  if (!granted(m_codes.find))
    return;
  // A failing search is handled by qyRunAction instead of escaping from the slot.
  qyRunAction([&] { pages->Find(edtFind->text()); });
}

void TqyPagedListWindow::btnExportClick() {
  if (granted(m_codes.exportGrid))
    ExportGrid(grid, m_exportTitle, true);
}

// Refreshing reloads page 1 of the current type, which also lets the page bar count again when the
// data changed.
void TqyPagedListWindow::btnRefreshClick() { FirstPage(); }

void TqyPagedListWindow::btnCloseClick() { close(); }

void TqyPagedListWindow::imgSavePacketClick() { pageBar->SavePacket(); }

void TqyPagedListWindow::showRowCount() {
  // The count comes from the rows loaded in cds, not from the paging total, and it replaces the
  // page bar's count text.
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(cds->recordCount()) + QStringLiteral(" 条"));
}
