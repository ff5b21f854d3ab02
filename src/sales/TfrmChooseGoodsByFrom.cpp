/*
 * Implements the goods picker: a type tree and a paged goods grid over cdsGoods driven by
 * TqyPagedList and the page bar, and eleven search boxes whose text builds a parameterised query.
 * Paging and tree clicks reload by the tree's type code, while a search replaces the data set with
 * one unpaged query. Choosing a row hands its record to the TqyGoodsLineTarget and records its
 * code in m_excluded. A named filter on cdsGoods hides those codes; it is reapplied on first show
 * and after every choice. The first showEvent calls FormShow once, which loads the first page.
 */
#include "TfrmChooseGoodsByFrom.h"

#include "TDicGrid.h"
#include "TfrmGoodsEdit.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyPageBar.h"
#include "TqyPagedList.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "qyAuthority.h"
#include "qyGrid.h"
#include "qyQuoModel.h"
#include "qyToolButtons.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// kRootNode is the caption of the type tree's root; kExclusion is the filter name passed on every
// call of applyExclusion.
const char *const kRootNode = "商品类别(全部)";
const char *const kExclusion = "已选存货";
} // namespace

TfrmChooseGoodsByFrom::TfrmChooseGoodsByFrom(TqyGoodsLineTarget *target, const QString &mode, QWidget *parent)
    : QDialog(parent), ChooseGoodsByFromMode(mode), m_target(target) {
  setObjectName(QStringLiteral("TfrmChooseGoodsByFrom"));
  setWindowTitle(QStringLiteral("选择存货"));
  setModal(true);
  resize(1100, 680);
  cdsGoods = new TqyDataSet(this);
  cdsGoods->setTableName(QStringLiteral("TGoods"));
  cdsGoods->setName(QStringLiteral("选择存货"));
  TqyPagedSource source = TqyPagedList::goods();
  // Grid 81 chooses both the columns qyDrawDBGridEh draws and the page size GetPacketRec returns
  // below.
  source.gridID = 81;
  // `pages` is deleted explicitly in the destructor.
  pages = new TqyPagedList(cdsGoods, source);
  tv = new TqyTV(this);

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &Q"), QStyle::SP_DialogCloseButton);
  btnChoose = qyToolButton(bar, QStringLiteral("选择 F4"), QStyle::SP_DialogApplyButton);
  btnSearch = qyToolButton(bar, QStringLiteral("查询 F5"), QStyle::SP_FileDialogContentsView);
  btnFirst = qyToolButton(bar, QStringLiteral("首项 &F"), QStyle::SP_MediaSkipBackward);
  btnPrior = qyToolButton(bar, QStringLiteral("前项 &P"), QStyle::SP_MediaSeekBackward);
  btnNext = qyToolButton(bar, QStringLiteral("后项 &X"), QStyle::SP_MediaSeekForward);
  btnLast = qyToolButton(bar, QStringLiteral("末项 &L"), QStyle::SP_MediaSkipForward);
  btnClear = qyToolButton(bar, QStringLiteral("清空 &C"), QStyle::SP_DialogResetButton);
  btnNew = qyToolButton(bar, QStringLiteral("新建 F2"), QStyle::SP_FileIcon);
  btnEdit = qyToolButton(bar, QStringLiteral("编辑 F3"), QStyle::SP_FileDialogDetailedView);
  bar->addStretch();

  // The search fields, four to a row; the type box among them.
  auto *search = new QFrame;
  search->setObjectName(QStringLiteral("pnlSearch"));
  search->setStyleSheet(QStringLiteral("#pnlSearch { border-bottom: 1px solid #C9D7E8; }"));
  auto *g = new QGridLayout(search);
  g->setContentsMargins(8, 6, 8, 6);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(4);
  struct Box {
    const char *caption, *field;
  };
  // Each entry is a label and a box placed four to a row at row i/4, columns (i%4)*2 and +1; for
  // example the eighth entry (i=7), the type box, lands in row 1, columns 6 and 7.
  const Box layout[] = {{"存货编号：", "GoodsCode"},     {"存货名称：", "GoodsName"},     {"存货型号：", "GoodsModel"},
                        {"存货规格：", "GoodsSpec"},     {"条形码：", "GoodsBarcode"},    {"供应商：", "GoodsSupplier"},
                        {"生产厂家：", "GoodsProduct"},  {"存货类别⊕", nullptr},          {"客方编号：", "GoodsClientCode"},
                        {"商品备注：", "GoodsMemo"},     {"详细说明：", "GRichView"}};
  QHash<QString, QLineEdit *> boxes;
  int i = 0;
  for (const Box &b : layout) {
    auto *cap = new QLabel(QString::fromUtf8(b.caption));
    cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *e = new QLineEdit;
    e->setClearButtonEnabled(true);
    g->addWidget(cap, i / 4, (i % 4) * 2);
    g->addWidget(e, i / 4, (i % 4) * 2 + 1);
    // Only entries with a field become search boxes; the entry without one becomes the read-only
    // type box.
    if (b.field) {
      e->setObjectName(QLatin1String(b.field));
      boxes.insert(QLatin1String(b.field), e);
      connect(e, &QLineEdit::returnPressed, this, &TfrmChooseGoodsByFrom::btnSearchClick);
    } else {
      edtType = e;
      edtType->setObjectName(QStringLiteral("edtType"));
      edtType->setReadOnly(true);
      edtType->setClearButtonEnabled(false);
      edtType->setPlaceholderText(QStringLiteral("（全部类别）"));
      // The type can only be set through this drop-down action and the clear action beside it,
      // since the box itself is read only.
      QAction *drop = edtType->addAction(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
      drop->setToolTip(QStringLiteral("选择存货类别"));
      connect(drop, &QAction::triggered, this, &TfrmChooseGoodsByFrom::showTypePanel);
      QAction *clear = edtType->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
      clear->setToolTip(QStringLiteral("清除存货类别"));
      connect(clear, &QAction::triggered, this, [this] { setTypeCode(QString(), QString()); });
    }
    ++i;
  }
  // Only the box columns 1, 3, 5 and 7 stretch, so the labels keep their natural width.
  for (int c = 1; c < 8; c += 2)
    g->setColumnStretch(c, 1);
  // The order in which the conditions are written.
  for (const char *f : {"GoodsCode", "GoodsName", "GoodsSpec", "GoodsModel", "GoodsBarcode", "GoodsSupplier", "GoodsProduct",
                        "GoodsClientCode", "GoodsMemo", "GRichView"})
    m_fields << qMakePair(QString::fromLatin1(f), boxes.value(QLatin1String(f)));
  main->addWidget(search);

  auto *split = new QSplitter(Qt::Horizontal);
  tvType = new QTreeWidget;
  tvType->setObjectName(QStringLiteral("tvType"));
  tvType->setHeaderHidden(true);
  tvType->setMinimumWidth(160);
  split->addWidget(tvType);
  pgcGoods = new QTabWidget;
  grdGoods = new TqyDBGrid;
  grdGoods->setObjectName(QStringLiteral("grdGoods"));
  grdGoods->setDataSet(cdsGoods);
  pgcGoods->addTab(grdGoods, QStringLiteral("存货列表"));
  split->addWidget(pgcGoods);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({190, 900});
  main->addWidget(split, 1);

  pageBar = new TqyPageBar(pages);
  // These alias the page bar's own labels, so a search writes to the same labels that paging
  // writes to.
  lblCount = pageBar->lblCount;
  lblTime = pageBar->lblInfo;
  main->addWidget(pageBar);

  connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
  connect(btnChoose, &QToolButton::clicked, this, &TfrmChooseGoodsByFrom::btnChooseClick);
  connect(btnSearch, &QToolButton::clicked, this, &TfrmChooseGoodsByFrom::btnSearchClick);
  connect(btnFirst, &QToolButton::clicked, cdsGoods, &TqyDataSet::first);
  connect(btnPrior, &QToolButton::clicked, cdsGoods, &TqyDataSet::prior);
  connect(btnNext, &QToolButton::clicked, cdsGoods, &TqyDataSet::next);
  connect(btnLast, &QToolButton::clicked, cdsGoods, &TqyDataSet::last);
  connect(btnClear, &QToolButton::clicked, this, &TfrmChooseGoodsByFrom::btnClearClick);
  connect(btnNew, &QToolButton::clicked, this, &TfrmChooseGoodsByFrom::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TfrmChooseGoodsByFrom::btnEditClick);
  connect(grdGoods, &QAbstractItemView::doubleClicked, this, &TfrmChooseGoodsByFrom::btnChooseClick);
  connect(tvType, &QTreeWidget::itemClicked, this, &TfrmChooseGoodsByFrom::tvTypeClick);
  connect(pageBar, &TqyPageBar::pageRequested, this, &TfrmChooseGoodsByFrom::TurnPage);
  // The function keys, wherever the focus is.
  const std::pair<Qt::Key, void (TfrmChooseGoodsByFrom::*)()> keys[] = {
      {Qt::Key_F2, &TfrmChooseGoodsByFrom::btnNewClick},
      {Qt::Key_F3, &TfrmChooseGoodsByFrom::btnEditClick},
      {Qt::Key_F5, &TfrmChooseGoodsByFrom::btnSearchClick}};
  // F4 is connected apart from the others because btnChooseClick returns bool, and the table holds
  // only void member functions.
  for (const auto &[key, fn] : keys) {
    auto *s = new QShortcut(QKeySequence(key), this);
    connect(s, &QShortcut::activated, this, fn);
  }
  auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
  connect(f4, &QShortcut::activated, this, [this] { btnChooseClick(); });

  // Create: the type tree, the grid's layout, the page size, the count.
  qyRunAction([&] {
    tv->TvCreate(tvType, source.typeGroup, QString::fromUtf8(kRootNode));
    if (QTreeWidgetItem *root = tvType->topLevelItem(0))
      root->setExpanded(true);
    qyDrawDBGridEh(grdGoods, source.gridID);
    // The page size must be set before CalcTotalRec counts the records.
    pages->setPageSize(GetPacketRec(source.gridID));
    pages->CalcTotalRec();
  });
  grdGoods->setEditable(false);
  pageBar->showPaging();
}

TfrmChooseGoodsByFrom::~TfrmChooseGoodsByFrom() { delete pages; }

// The comparison ignores case, so edit("goodscode") returns the same box as edit("GoodsCode"); the
// type box and any unknown field give nullptr.
QLineEdit *TfrmChooseGoodsByFrom::edit(const QString &field) const {
  for (const auto &f : m_fields)
    if (f.first.compare(field, Qt::CaseInsensitive) == 0)
      return f.second;
  return nullptr;
}

void TfrmChooseGoodsByFrom::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow sets m_shown, so showing the window again after hiding it does not reload the first
  // page.
  if (!m_shown)
    FormShow();
}

void TfrmChooseGoodsByFrom::FormShow() {
  m_shown = true;
  // The first page is loaded for the type selected in the tree, and the exclusion filter is then
  // laid over it.
  pageBar->FirstPage(tv->GetTypeCode(tvType));
  applyExclusion();
  if (QLineEdit *code = edit(QStringLiteral("GoodsCode")))
    code->setFocus();
}

void TfrmChooseGoodsByFrom::TurnPage(const QString &control) { pageBar->TurnPage(control, tv->GetTypeCode(tvType)); }

void TfrmChooseGoodsByFrom::tvTypeClick(QTreeWidgetItem *item) {
  // The clicked item is made current first, because GetTypeCode reads the tree's current item.
  if (item && tvType->currentItem() != item)
    tvType->setCurrentItem(item);
  pageBar->FirstPage(tv->GetTypeCode(tvType));
}

void TfrmChooseGoodsByFrom::setTypeCode(const QString &code, const QString &name) {
  m_typeCode = code;
  // An empty code clears the shown name whatever `name` holds; the tooltip always carries the
  // code.
  edtType->setText(code.isEmpty() ? QString() : name);
  edtType->setToolTip(code);
}

void TfrmChooseGoodsByFrom::showTypePanel() {
  // The popup and its tree are built once, on first use; the tree's contents are rebuilt on each
  // opening.
  if (!m_typePanel) {
    m_typePanel = new QFrame(this, Qt::Popup);
    m_typePanel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_typePanel);
    lay->setContentsMargins(1, 1, 1, 1);
    m_typeTree = new QTreeWidget(m_typePanel);
    m_typeTree->setHeaderHidden(true);
    lay->addWidget(m_typeTree);
    auto choose = [this](QTreeWidgetItem *item) {
      if (!item)
        return;
      const QString text = item->text(0);
      // For a node text such as "01-A" the name is "A"; a text without a dash sets the code but
      // leaves the box blank.
      const int dash = text.indexOf(QLatin1Char('-'));
      setTypeCode(TqyTV::nodeCode(item), dash < 0 ? QString() : text.mid(dash + 1));
      m_typePanel->hide();
    };
    connect(m_typeTree, &QTreeWidget::itemDoubleClicked, this, choose);
    connect(m_typeTree, &QTreeWidget::itemActivated, this, choose);
  }
  // When building the tree fails, the popup stays hidden.
  if (!qyRunAction([this] { tv->TvCreate(m_typeTree, pages->source().typeGroup); }))
    return;
  m_typeTree->expandAll();
  // The popup opens just below the box, at least 240 pixels wide and 300 high.
  m_typePanel->resize(qMax(edtType->width(), 240), 300);
  m_typePanel->move(edtType->mapToGlobal(QPoint(0, edtType->height())));
  m_typePanel->show();
  m_typeTree->setFocus();
}

QString TfrmChooseGoodsByFrom::searchSql(QVariantList *params) const {
  // "where 1=1" lets every condition that follows begin with " and", whether or not any box is
  // filled.
  QString sql = qyGoodsSelect(params) + QStringLiteral(" where 1=1");
  for (const auto &f : m_fields) {
    const QString text = f.second->text();
    if (!text.isEmpty())
      sql += QStringLiteral(" and ") + qyContainsLiteral(QStringLiteral("TGoods.") + f.first, text, params);
  }
  // The type itself, not its sub-types.
  if (!m_typeCode.isEmpty()) {
    // The type's value is appended last, matching the position of its placeholder at the end of
    // the statement.
    sql += QStringLiteral(" and TGoods.GoodsType = ?");
    *params << m_typeCode;
  }
  return sql + QStringLiteral(" order by TGoods.GoodsID");
}

void TfrmChooseGoodsByFrom::btnSearchClick() {
  QElapsedTimer t;
  t.start();
  const bool ok = qyRunAction([this] {
    QVariantList params;
    const QString sql = searchSql(&params);
    // The data set is closed first so that it can be reopened with the new statement and values.
    cdsGoods->close();
    cdsGoods->openOrThrow(sql, params);
  });
  // On failure the count, page and time labels keep their previous text.
  if (!ok)
    return;
  const double seconds = double(t.elapsed()) / 1000.0;
  // A search is not paged, so it always reports one page: 37 rows give "查询结果：37条(1页)".
  lblCount->setText(QStringLiteral("查询结果：%1条(1页)").arg(cdsGoods->recordCount()));
  pageBar->edtPage->setText(QStringLiteral("1"));
  // The shortest form is used, so 250 ms shows as "0.25秒".
  lblTime->setText(QStringLiteral("执行时间：") + QString::number(seconds, 'g', QLocale::FloatingPointShortest) +
                   QStringLiteral("秒"));
}

void TfrmChooseGoodsByFrom::btnClearClick() {
  for (const auto &f : m_fields)
    f.second->clear();
  setTypeCode(QString(), QString());
  // After the boxes and the type are cleared, the search has no conditions and lists all goods.
  btnSearchClick();
}

bool TfrmChooseGoodsByFrom::btnChooseClick() {
  if (!cdsGoods->isActive() || cdsGoods->isEmpty()) {
    qyInfo(QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    return false;
  }
  // The row index is kept before the filter hides the chosen row. The cursor then returns to the
  // same index, clamped to the last row; choosing the last of 5 rows leaves 4, and the cursor goes
  // to index 3.
  const int at = cdsGoods->recNo();
  const QVariantMap goods = cdsGoods->currentRecord();
  const QString code = cdsGoods->text(QStringLiteral("GoodsCode"));
  bool added = false;
  // `added` stays false when there is no target or the target does not take the line.
  qyRunAction([&] { added = m_target && m_target->addGoodsLine(goods); });
  if (!added) {
    qyInfo(QStringLiteral("当前单据不在编辑状态，不能添加商品。"));
    return false;
  }
  // The code is excluded only once the target has accepted the line.
  m_excluded << code;
  applyExclusion();
  if (cdsGoods->recordCount() > 0)
    cdsGoods->setRecNo(qMin(at, cdsGoods->recordCount() - 1));
  return true;
}

void TfrmChooseGoodsByFrom::applyExclusion() {
  if (m_excluded.isEmpty())
    return;
  // The lambda captures its own copy of the set, so later additions to m_excluded take effect only
  // when this runs again.
  const QSet<QString> gone(m_excluded.cbegin(), m_excluded.cend());
  cdsGoods->setNamedFilter(QString::fromUtf8(kExclusion), [gone](const TqyDataSet &ds, int row) {
    const int col = ds.fieldIndex(QStringLiteral("GoodsCode"));
    // Rows are looked up by their source values. When the data set has no GoodsCode field, every
    // row is kept.
    return col < 0 || !gone.contains(ds.sourceValue(row, col).toString());
  });
}

void TfrmChooseGoodsByFrom::btnNewClick() {
  bool denied = true;
  // `denied` starts true, so if the check itself fails, the editor does not open.
  qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S03B01B02"), true); });
  if (!denied)
    openEditor(1);
}

void TfrmChooseGoodsByFrom::btnEditClick() {
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S03B01B03"), true); });
  if (denied)
    return;
  if (!cdsGoods->isActive() || cdsGoods->isEmpty()) {
    qyInfo(QStringLiteral("候选内容为空，请通过查询或新建商品后再试。"));
    return;
  }
  openEditor(2);
}

void TfrmChooseGoodsByFrom::openEditor(int editMode) {
  // The goods editor works on cdsGoods, so an unopened data set first gets its first page loaded.
  if (!cdsGoods->isActive())
    pageBar->FirstPage(tv->GetTypeCode(tvType));
  // editMode is 1 when called from btnNewClick and 2 when called from btnEditClick.
  TfrmGoodsEdit w(cdsGoods, editMode, this);
  w.exec();
}
