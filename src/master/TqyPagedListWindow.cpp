#include "TqyPagedListWindow.h"

#include "TDicGrid.h"
#include "TMPonChick.h"
#include "TqyDataSetRegistry.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "TqyTips.h"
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
#include <QtMath>

namespace {
QToolButton *pageButton(QHBoxLayout *bar, const QString &name, const QString &tip, QStyle::StandardPixmap pic) {
  auto *b = new QToolButton;
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setIcon(QApplication::style()->standardIcon(pic));
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

QLineEdit *numberBox(int width) {
  auto *e = new QLineEdit;
  e->setFixedWidth(width);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// A whole number typed into a box: grouping is accepted and a fraction is
// rounded up; false for anything that is not a number.
bool wholeUp(const QString &text, int *n) {
  QVariant v;
  if (text.trimmed().isEmpty() || !TqyImporter::convert(text, TqyFieldType::Real, &v))
    return false;
  const double d = qCeil(v.toDouble());
  if (d > 1e9 || d < -1e9)
    return false;
  *n = int(d);
  return true;
}
} // namespace

TqyPagedListWindow::TqyPagedListWindow(const TqyPagedSource &source, QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  cds = new TqyDataSet(this);
  cds->setTableName(source.table);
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
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 0);
  split->setSizes({170, 800, 110});
  main->addWidget(split, 1);

  // Status bar: count, tips, page controls, the two boxes.
  auto *status = new QFrame;
  status->setObjectName(QStringLiteral("pnlStatus"));
  status->setStyleSheet(QStringLiteral("#pnlStatus { border-top: 1px solid #C9D7E8; }"));
  auto *sb = new QHBoxLayout(status);
  sb->setContentsMargins(6, 2, 6, 2);
  lblCount = new QLabel(TqyPagedList::initialCountText());
  lblCount->setMinimumWidth(160);
  sb->addWidget(lblCount);
  lblTips = new QLabel;
  lblTips->setStyleSheet(QStringLiteral("color: #1F4E79;"));
  lblTips->setMinimumWidth(80);
  sb->addWidget(lblTips, 1);
  imgFirst = pageButton(sb, QStringLiteral("imgFirst"), QStringLiteral("首页"), QStyle::SP_MediaSkipBackward);
  imgPrior = pageButton(sb, QStringLiteral("imgPrior"), QStringLiteral("上一页"), QStyle::SP_ArrowLeft);
  imgNext = pageButton(sb, QStringLiteral("imgNext"), QStringLiteral("下一页"), QStyle::SP_ArrowRight);
  imgLast = pageButton(sb, QStringLiteral("imgLast"), QStringLiteral("末页"), QStyle::SP_MediaSkipForward);
  sb->addSpacing(8);
  sb->addWidget(new QLabel(QStringLiteral("当前页：")));
  edtPage = numberBox(56);
  sb->addWidget(edtPage);
  imgGo = pageButton(sb, QStringLiteral("imgGo"), QStringLiteral("转到指定页"), QStyle::SP_DialogOkButton);
  sb->addSpacing(8);
  sb->addWidget(new QLabel(QStringLiteral("每页：")));
  edtPageSize = numberBox(56);
  sb->addWidget(edtPageSize);
  imgSavePacket = pageButton(sb, QStringLiteral("imgSavePacket"), QStringLiteral("保存“每页记录数量”参数"),
                             QStyle::SP_DialogSaveButton);
  main->addWidget(status);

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
  for (QToolButton *b : {imgFirst, imgPrior, imgNext, imgLast, imgGo})
    connect(b, &QToolButton::clicked, this, [this, b] { TurnPage(b->objectName()); });
  connect(edtPage, &QLineEdit::returnPressed, this, [this] { TurnPage(QStringLiteral("imgGo")); });
  connect(imgSavePacket, &QToolButton::clicked, this, &TqyPagedListWindow::imgSavePacketClick);
  connect(grid, &QAbstractItemView::doubleClicked, this, &TqyPagedListWindow::btnViewClick);
  connect(tvType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { tvTypeClick(i); });
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
}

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
  lay->insertWidget(lay->count() - 1, b);
  sideLinks << b;
  const TqySideLink l = link;
  connect(b, &QToolButton::clicked, this, [this, l] {
    if (!l.code.isEmpty() && !granted(l.code))
      return;
    l.open(this);
  });
}

void TqyPagedListWindow::setPrintMenu(int index) {
  auto *menu = new QMenu(btnPrint);
  btnPrint->setMenu(menu);
  mpPrint = new TMPonChick(this, index);
  mpPrint->qyPMCreate(menu, this);
  TqyDataSetRegistry::global().publish(this, cds);
}

bool TqyPagedListWindow::granted(const QString &code) {
  if (code.isEmpty())
    return true;
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}

void TqyPagedListWindow::createContents() {
  const TqyPagedSource &src = pages->source();
  qyRunAction([&] {
    tv->TvCreate(tvType, src.typeGroup);
    qyDrawDBGridEh(grid, src.gridID);
    pages->setPageSize(GetPacketRec(src.gridID));
    pages->CalcTotalRec();
  });
  showPaging();
  // Printing needs its permission; the button stays off without it.
  bool canPrint = false;
  qyRunAction([&] { canPrint = m_codes.print.isEmpty() || !qyCheckAuthority(m_codes.print, false); });
  btnPrint->setEnabled(canPrint && btnPrint->menu());
}

void TqyPagedListWindow::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TqyPagedListWindow::FormShow() {
  m_shown = true;
  FirstPage();
  tips->start(m_tipsType);
}

void TqyPagedListWindow::closeEvent(QCloseEvent *e) {
  tips->stop();
  QWidget::closeEvent(e);
}

void TqyPagedListWindow::showPaging() {
  edtPage->setText(QString::number(pages->page()));
  edtPageSize->setText(QString::number(pages->pageSize()));
  lblCount->setText(pages->countText());
}

bool TqyPagedListWindow::readBoxes() {
  int p = 0, c = 0;
  if (!wholeUp(edtPageSize->text(), &p)) {
    qyInfo(QStringLiteral("“每页：”中请输入每页记录数（数字）。"));
    edtPageSize->setFocus();
    return false;
  }
  if (!wholeUp(edtPage->text(), &c)) {
    qyInfo(QStringLiteral("“当前页：”中请输入页码（数字）。"));
    edtPage->setFocus();
    return false;
  }
  pages->setPageSize(p);
  pages->setPage(c);
  return true;
}

void TqyPagedListWindow::FirstPage() {
  if (!readBoxes())
    return;
  pages->setTypeCode(tv->GetTypeCode(tvType));
  qyRunAction([&] { pages->FirstPage(); });
  showPaging();
}

void TqyPagedListWindow::TurnPage(const QString &control) {
  if (!readBoxes())
    return;
  pages->setTypeCode(tv->GetTypeCode(tvType));
  qyRunAction([&] { pages->TurnPage(control); });
  showPaging();
}

void TqyPagedListWindow::tvTypeClick(QTreeWidgetItem *item) {
  if (item && tvType->currentItem() != item)
    tvType->setCurrentItem(item);
  FirstPage();
}

void TqyPagedListWindow::btnAllClick() {
  tvType->clearSelection();
  tvType->setCurrentItem(nullptr);
  tvType->collapseAll();
  FirstPage();
}

void TqyPagedListWindow::btnViewClick() {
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

void TqyPagedListWindow::btnFirstClick() { cds->first(); }
void TqyPagedListWindow::btnPriorClick() { cds->prior(); }
void TqyPagedListWindow::btnNextClick() { cds->next(); }
void TqyPagedListWindow::btnLastClick() { cds->last(); }

void TqyPagedListWindow::btnFindClick() {
  if (!granted(m_codes.find))
    return;
  qyRunAction([&] { pages->Find(edtFind->text()); });
}

void TqyPagedListWindow::btnExportClick() {
  if (granted(m_codes.exportGrid))
    ExportGrid(grid, m_exportTitle, true);
}

void TqyPagedListWindow::btnRefreshClick() { FirstPage(); }

void TqyPagedListWindow::btnCloseClick() { close(); }

void TqyPagedListWindow::imgSavePacketClick() {
  if (!readBoxes())
    return;
  showPaging();
  if (SetPacketRec(pages->source().gridID, pages->pageSize()))
    qyInfo(QStringLiteral("成功保存“每页记录数量”参数。"));
  else
    qyError(QStringLiteral("保存“每页记录数量”参数失败。"));
}

void TqyPagedListWindow::showRowCount() {
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(cds->recordCount()) + QStringLiteral(" 条"));
}
