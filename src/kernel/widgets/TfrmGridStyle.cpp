/*
 * An editor for the stored layout of one grid. The options in its DicGrid row fill the controls.
 * Its DicGrids rows fill the column grid. A preview grid shows that layout applied to up to 200
 * rows of the grid's table. A grid is picked through the popup chooser over m_list, and chooseGrid
 * then loads and renumbers it. Editing unlocks the column grid, and saving writes the options and
 * the columns in one transaction. The batch menu items and 统一 rewrite colours across many grids,
 * then reload the current one. When m_gridID is below zero, the actions that need a grid stop or
 * ask for a choice first.
 */
#include "TfrmGridStyle.h"

#include "qySql.h"
#include "TfrmImport.h"

#include "TfrmChooseGridID.h"
#include "TfrmSetGridField.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTips.h"
#include "TqyTransaction.h"
#include "qyGrid.h"
#include "qyGridWindows.h"
#include "qyToolButtons.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Appended to the window title while editing. setEditState removes it before adding it again, so
// it appears at most once.
const QString kEditing = QStringLiteral("[编辑中...]");
// Put into the title after a save or width store runs into a conflict. chooseGrid resets the title
// to caption(), which drops it.
const QString kProtected = QStringLiteral("[数据被保护，请关闭本窗体并重新加载后再试！]");
const QString kChooseFirst = QStringLiteral("请先选择目标表。");
// The row cap for the preview query, applied through the database dialect's limit clause.
constexpr int kPreviewRows = 200;

// The button's background is the colour as qyColorToText writes it. The label next to the button
// shows that same text.
QString colorStyle(const QColor &c) {
  return QStringLiteral("background-color: %1; border: 1px solid #8a9bb4; min-width: 36px;").arg(qyColorToText(c));
}
} // namespace

TfrmGridStyle::TfrmGridStyle(QWidget *parent) : QWidget(parent) {
  setWindowTitle(caption());
  m_list = new TqyDataSet(QStringLiteral("表格列表"), this);
  m_columns = new TqyDataSet(QStringLiteral("字段列表"), this);
  // The column rows are tied to table DicGrids, which is where applyUpdates writes their edits
  // back.
  m_columns->setTableName(QStringLiteral("DicGrids"));
  m_preview = new TqyDataSet(QStringLiteral("预览"), this);
  // Starting colours before any grid is loaded. Choosing a grid replaces the footer colour with
  // the grid's own, while colours one and two keep whatever was last picked.
  m_color1 = QColor(0xFE, 0xF1, 0xED);
  m_color2 = QColor(0xE1, 0xFF, 0xD7);
  m_footerColor = QColor(0xFF, 0xF2, 0xCC);

  // Tool bar.
  auto *bar = new QHBoxLayout;
  btnChoose = new QPushButton(QStringLiteral("选择表格 ▾"), this);
  btnEdit = new QPushButton(QStringLiteral("编辑 &E"), this);
  btnSave = new QPushButton(QStringLiteral("保存 &S"), this);
  btnShow = new QPushButton(QStringLiteral("显隐 &F"), this);
  btnSum = new QPushButton(QStringLiteral("合计 &U"), this);
  btnPreview = new QPushButton(QStringLiteral("预览 &V"), this);
  btnUnify = new QPushButton(QStringLiteral("统一"), this);
  btnBatch = new QToolButton(this);
  btnBatch->setText(QStringLiteral("配色批处理"));
  btnBatch->setPopupMode(QToolButton::InstantPopup);
  btnBatch->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnAdmin = new QPushButton(QStringLiteral("后台 &A"), this);
  // Hidden until F12 toggles it through toggleAdmin.
  btnAdmin->setVisible(false);
  btnClose = new QPushButton(QStringLiteral("关闭 &C"), this);
  for (QWidget *w : std::initializer_list<QWidget *>{btnChoose, btnEdit, btnSave, btnShow, btnSum, btnPreview,
                                                     btnUnify, btnBatch, btnAdmin})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(btnClose);

  // Each item rewrites colours through runBatch, so its statements share one transaction.
  mnuBatch = new QMenu(QStringLiteral("对表格字段的配色进行策略性的批处理"), this);
  mnuBatch->setToolTipsVisible(true);
  mnuBatch->addSection(QStringLiteral("对表格字段的配色进行策略性的批处理"));
  mnuBatch->addAction(QStringLiteral("把一号颜色设置为只读字段颜色"), this, &TfrmGridStyle::mniColor1ReadOnlyClick);
  mnuBatch->addAction(QStringLiteral("把一号颜色设置为可写字段颜色"), this, &TfrmGridStyle::mniColor1WritableClick);
  mnuBatch->addAction(QStringLiteral("把所有一号颜色替换为二号颜色"), this, &TfrmGridStyle::mniReplace1With2Click);
  mnuBatch->addAction(QStringLiteral("清除所有字段一号颜色配色方案"), this, &TfrmGridStyle::mniClear1Click);
  mnuBatch->addAction(QStringLiteral("清除所有字段颜色默认配色方案"), this, &TfrmGridStyle::mniClearAllClick);
  mnuBatch->addAction(QStringLiteral("恢复所有单据字段默认配色方案"), this, &TfrmGridStyle::mniRestoreBillClick);
  btnBatch->setMenu(mnuBatch);

  // Options of the chosen grid.
  auto *opts = new QGroupBox(QStringLiteral("表格属性"), this);
  auto *og = new QGridLayout(opts);
  auto info = [&](const QString &cap, int row, int col) {
    auto *l = new QLabel(this);
    l->setStyleSheet(QStringLiteral("color: #1f4e79"));
    og->addWidget(new QLabel(cap, this), row, col);
    og->addWidget(l, row, col + 1);
    return l;
  };
  lblShowText = info(QStringLiteral("表名[中文]："), 0, 0);
  lblTableName = info(QStringLiteral("表名[英文]："), 0, 2);
  lblFormName = info(QStringLiteral("所属窗体："), 0, 4);
  lblGridName = info(QStringLiteral("网格名称："), 0, 6);
  auto check = [&](const QString &cap, int row, int col) {
    auto *c = new QCheckBox(cap, this);
    og->addWidget(c, row, col, 1, 2);
    return c;
  };
  chkFlat = check(QStringLiteral("Flat风格"), 1, 0);
  chkEditing = check(QStringLiteral("编辑状态"), 1, 2);
  chkRowSelect = check(QStringLiteral("整行选择"), 1, 4);
  chkAutoFit = check(QStringLiteral("自动填充列宽"), 1, 6);
  chkAutoSort = check(QStringLiteral("分类功能"), 2, 0);
  chkMultiSort = check(QStringLiteral("标题排序"), 2, 2);
  chkShowRecNo = check(QStringLiteral("记录序号列"), 2, 4);
  chkSortLocal = check(QStringLiteral("本地分类"), 2, 6);
  chkMemo = check(QStringLiteral("富文本显示"), 3, 0);
  chkRowHighlight = check(QStringLiteral("被选行高亮"), 3, 2);
  chkFind = check(QStringLiteral("查询窗口"), 3, 4);
  chkColumnMove = check(QStringLiteral("列可移动"), 3, 6);
  chkFilter = check(QStringLiteral("过滤功能"), 4, 0);
  chkFixed3D = check(QStringLiteral("3D效果"), 4, 2);
  chkMultiTitle = check(QStringLiteral("多行标题"), 4, 4);
  chkOneStyle = check(QStringLiteral("唯一用户，当前风格属于："), 4, 6);
  chkFooter = check(QStringLiteral("合计行"), 5, 0);
  og->addWidget(new QLabel(QStringLiteral("合计文本列号："), this), 5, 2);
  spnSumList = new QSpinBox(this);
  // -1 is allowed so the box can show a grid that has no footer. loadOptions ticks 合计行 only for
  // values of 0 or more.
  spnSumList->setRange(-1, 999);
  og->addWidget(spnSumList, 5, 3);
  og->addWidget(new QLabel(QStringLiteral("合计文本："), this), 5, 4);
  edtFootText = new QLineEdit(this);
  og->addWidget(edtFootText, 5, 5);
  og->addWidget(new QLabel(QStringLiteral("冻结列号："), this), 5, 6);
  spnFrozen = new QSpinBox(this);
  spnFrozen->setRange(0, 99);
  og->addWidget(spnFrozen, 5, 7);
  og->addWidget(new QLabel(QStringLiteral("合计行颜色："), this), 6, 0);
  btnFooterColor = new QPushButton(this);
  lblFooterColor = new QLabel(this);
  auto *fc = new QHBoxLayout;
  fc->addWidget(btnFooterColor);
  fc->addWidget(lblFooterColor);
  fc->addStretch();
  og->addLayout(fc, 6, 1);
  og->addWidget(new QLabel(QStringLiteral("一号颜色："), this), 6, 2);
  btnColor1 = new QPushButton(this);
  lblColor1 = new QLabel(this);
  auto *c1 = new QHBoxLayout;
  c1->addWidget(btnColor1);
  c1->addWidget(lblColor1);
  c1->addStretch();
  og->addLayout(c1, 6, 3);
  og->addWidget(new QLabel(QStringLiteral("二号颜色："), this), 6, 4);
  btnColor2 = new QPushButton(this);
  lblColor2 = new QLabel(this);
  auto *c2 = new QHBoxLayout;
  c2->addWidget(btnColor2);
  c2->addWidget(lblColor2);
  c2->addStretch();
  og->addLayout(c2, 6, 5);
  og->addWidget(new QLabel(QStringLiteral("计算公式："), this), 7, 0);
  edtFormula = new QPlainTextEdit(this);
  edtFormula->setFixedHeight(44);
  og->addWidget(edtFormula, 7, 1, 1, 7);
  // Even columns hold captions and stay narrow; odd columns hold values and take the extra width.
  for (int c = 0; c < 8; ++c)
    og->setColumnStretch(c, c % 2 ? 1 : 0);

  // The column grid (grid 1, all columns) above the preview.
  dbgColumns = new TqyDBGrid(this);
  dbgColumns->setDataSet(m_columns);
  // The column grid uses the stored layout of grid 1 with all its columns, and it stays read-only
  // until editing begins.
  qyDrawDBGridEh(dbgColumns, 1, TDicGrid::ModeAll);
  dbgColumns->setEditable(false);
  dbgPreview = new TqyDBGrid(this);
  dbgPreview->setDataSet(m_preview);
  // The preview's real layout comes later from applyLayout in btnPreviewClick, built from the
  // controls and the column rows.
  qyDrawDBGridEh(dbgPreview, -1);
  dbgPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  // Right-clicking the preview offers to store its current column widths into the column rows.
  connect(dbgPreview, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QMenu m(this);
    m.addAction(QStringLiteral("保存列宽 &S"), this, &TfrmGridStyle::mniSaveWidthsClick);
    m.exec(dbgPreview->viewport()->mapToGlobal(pos));
  });
  auto *split = new QSplitter(Qt::Vertical, this);
  split->addWidget(dbgColumns);
  split->addWidget(dbgPreview);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  lblTips = qyTipsLabel(this);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(bar);
  lay->addWidget(opts);
  lay->addWidget(split, 1);
  lay->addWidget(lblTips);

  frmChoose = new TfrmChooseGridID(m_list, this);
  connect(frmChoose, &TfrmChooseGridID::chosen, this, &TfrmGridStyle::chooseGrid);
  connect(btnChoose, &QPushButton::clicked, this, &TfrmGridStyle::btnChooseClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmGridStyle::btnEditClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmGridStyle::btnSaveClick);
  connect(btnShow, &QPushButton::clicked, this, &TfrmGridStyle::btnShowClick);
  connect(btnSum, &QPushButton::clicked, this, &TfrmGridStyle::btnSumClick);
  connect(btnPreview, &QPushButton::clicked, this, &TfrmGridStyle::btnPreviewClick);
  connect(btnUnify, &QPushButton::clicked, this, &TfrmGridStyle::btnUnifyClick);
  connect(btnAdmin, &QPushButton::clicked, this, &TfrmGridStyle::btnAdminClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmGridStyle::btnCloseClick);
  // pick opens the colour dialog at the target's current colour. A cancelled dialog returns an
  // invalid colour, and then nothing changes.
  auto pick = [this](QColor *target, const std::function<void(const QColor &)> &set) {
    const QColor c = QColorDialog::getColor(*target, this, QStringLiteral("选择颜色"));
    if (c.isValid())
      set(c);
  };
  connect(btnFooterColor, &QPushButton::clicked, this,
          [this, pick] { pick(&m_footerColor, [this](const QColor &c) { setFooterColor(c); }); });
  connect(btnColor1, &QPushButton::clicked, this, [this, pick] { pick(&m_color1, [this](const QColor &c) { setColor1(c); }); });
  connect(btnColor2, &QPushButton::clicked, this, [this, pick] { pick(&m_color2, [this](const QColor &c) { setColor2(c); }); });
  // Run once so the buttons and labels show the starting colours.
  setColor1(m_color1);
  setColor2(m_color2);
  setFooterColor(m_footerColor);

  m_tips = new TqyTips(this);
  connect(m_tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);

  // Only rows with ShowFlag=1 are offered until the admin list is loaded. The window starts out of
  // editing.
  loadList(false);
  setEditState(false);
}

TfrmGridStyle::~TfrmGridStyle() = default;

void TfrmGridStyle::setColor1(const QColor &c) {
  m_color1 = c;
  btnColor1->setStyleSheet(colorStyle(c));
  lblColor1->setText(qyColorToText(c));
}

void TfrmGridStyle::setColor2(const QColor &c) {
  m_color2 = c;
  btnColor2->setStyleSheet(colorStyle(c));
  lblColor2->setText(qyColorToText(c));
}

void TfrmGridStyle::setFooterColor(const QColor &c) {
  m_footerColor = c;
  btnFooterColor->setStyleSheet(colorStyle(c));
  lblFooterColor->setText(qyColorToText(c));
}

void TfrmGridStyle::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Tips start on the first show. isActive stops later shows from restarting them.
  if (!m_tips->isActive())
    m_tips->start(QStringLiteral("GridStyle"));
}

QStringList TfrmGridStyle::tips() const { return m_tips->tips(); }

void TfrmGridStyle::loadList(bool all) {
  const QString sql = all ? QStringLiteral("select * from DicGrid order by GridID")
                          : QStringLiteral("select * from DicGrid where ShowFlag=1 order by GridID");
  if (!m_list->open(sql))
    qyError(m_list->lastError());
}

// Editing unlocks the column grid and 保存, and locks 编辑 and 选择表格. This way the chosen grid cannot
// change while column edits are still pending.
void TfrmGridStyle::setEditState(bool on) {
  m_editing = on;
  dbgColumns->setEditable(on);
  btnSave->setEnabled(on);
  btnEdit->setEnabled(!on);
  btnChoose->setEnabled(!on);
  QString t = windowTitle();
  t.remove(kEditing);
  if (on)
    t += kEditing;
  setWindowTitle(t);
}

void TfrmGridStyle::loadOptions(const TDicGrid &g) {
  lblShowText->setText(g.ShowText);
  lblFormName->setText(g.FormName);
  lblGridName->setText(g.GridName);
  lblTableName->setText(g.TableName);
  chkFlat->setChecked(g.FlatFlag);
  chkEditing->setChecked(g.Editing);
  chkRowSelect->setChecked(g.RowSelect);
  chkAutoFit->setChecked(g.AutoFitColWidths);
  chkAutoSort->setChecked(g.EhAutoSortMarking);
  chkMultiSort->setChecked(g.EhMultiSortMarking);
  chkShowRecNo->setChecked(g.EhShowRecNo);
  chkSortLocal->setChecked(g.EhSortLocal);
  chkMemo->setChecked(g.EhDrawMemoText);
  chkRowHighlight->setChecked(g.EhRowHighlight);
  chkFind->setChecked(g.EhDialogFind);
  chkColumnMove->setChecked(g.EhColumnMove);
  chkFilter->setChecked(g.STFilter);
  chkFixed3D->setChecked(g.EhFixed3D);
  chkMultiTitle->setChecked(g.MultiTitle);
  chkOneStyle->setChecked(g.OneStyle);
  // The footer box is ticked for EhSumList 0 or more. The footer colour comes from the grid,
  // through setFooterColor.
  chkFooter->setChecked(g.EhSumList >= 0);
  spnSumList->setValue(g.EhSumList);
  edtFootText->setText(g.EhFootText);
  spnFrozen->setValue(g.FrozenCols);
  setFooterColor(g.EhSumListCol);
  edtFormula->setPlainText(g.Formula);
}

// Builds a DicGrid record from the controls, keeping the names shown in the labels and m_gridID.
// Both saving and the preview use it, so the preview shows options that are not yet saved.
TDicGrid TfrmGridStyle::optionsFromControls() const {
  TDicGrid g;
  g.GridID = m_gridID;
  g.ShowText = lblShowText->text();
  g.FormName = lblFormName->text();
  g.GridName = lblGridName->text();
  g.TableName = lblTableName->text();
  g.FlatFlag = chkFlat->isChecked();
  g.Editing = chkEditing->isChecked();
  g.RowSelect = chkRowSelect->isChecked();
  g.AutoFitColWidths = chkAutoFit->isChecked();
  g.EhAutoSortMarking = chkAutoSort->isChecked();
  g.EhMultiSortMarking = chkMultiSort->isChecked();
  g.EhShowRecNo = chkShowRecNo->isChecked();
  g.EhSortLocal = chkSortLocal->isChecked();
  g.EhDrawMemoText = chkMemo->isChecked();
  g.EhRowHighlight = chkRowHighlight->isChecked();
  g.EhDialogFind = chkFind->isChecked();
  g.EhColumnMove = chkColumnMove->isChecked();
  g.STFilter = chkFilter->isChecked();
  g.EhFixed3D = chkFixed3D->isChecked();
  g.MultiTitle = chkMultiTitle->isChecked();
  g.OneStyle = chkOneStyle->isChecked();
  // The footer: on with a number of -1 or less becomes 1; off is -1.
  int sumList = spnSumList->value();
  // Examples: ticked at -1 gives 1; ticked at 2 stays 2; unticked at 3 gives -1.
  if (chkFooter->isChecked() && sumList <= -1)
    sumList = 1;
  if (!chkFooter->isChecked())
    sumList = -1;
  g.EhSumList = sumList;
  g.EhFootText = edtFootText->text();
  g.EhSumListCol = m_footerColor;
  g.FrozenCols = spnFrozen->value();
  g.Formula = edtFormula->toPlainText();
  return g;
}

// Turns each row of m_columns into a column record, by field name. When asked, only shown columns
// are kept. The result is sorted by ShowID, and the stable sort keeps row order among equal
// ShowIDs.
QList<TDicGridColumn> TfrmGridStyle::columnsFromRows(bool shownOnly) const {
  QList<TDicGridColumn> cols;
  for (int r = 0; r < m_columns->recordCount(); ++r) {
    QVariantMap row;
    for (int c = 0; c < m_columns->fieldCount(); ++c)
      row.insert(m_columns->fieldName(c), m_columns->value(r, c));
    const TDicGridColumn col = TDicGridColumn::fromRecord(row);
    if (!shownOnly || col.Show)
      cols << col;
  }
  std::stable_sort(cols.begin(), cols.end(), [](const TDicGridColumn &a, const TDicGridColumn &b) { return a.ShowID < b.ShowID; });
  return cols;
}

// The grid's record is read inside qyRunAction. A failed read or an unknown id returns false and
// keeps the previous grid. On success the title becomes caption() again, which also drops the
// editing and protection markers.
bool TfrmGridStyle::chooseGrid(int gridID) {
  TDicGrid g;
  bool found = false;
  if (!qyRunAction([&] { found = g.AssDicGrid(gridID); }) || !found)
    return false;
  m_gridID = gridID;
  QString t = caption();
  setWindowTitle(t);
  loadOptions(g);
  reloadColumns();
  // ShowID becomes 1, 2, 3 ... in the order shown, and is stored.
  if (m_columns->isActive()) {
    // The rows arrive ordered by ShowID, so for example ShowIDs 2, 5, 9 become 1, 2, 3. Rows
    // already at their own position are not posted.
    for (int r = 0; r < m_columns->recordCount(); ++r) {
      if (m_columns->value(r, QStringLiteral("ShowID")).toInt() == r + 1)
        continue;
      m_columns->setRecNo(r);
      m_columns->setValue(QStringLiteral("ShowID"), r + 1);
      m_columns->post();
    }
    QString err;
    // A failed store is shown and the renumbering is dropped, but the grid is still loaded and
    // previewed.
    if (!m_columns->applyUpdates(&err)) {
      qyError(err);
      m_columns->cancelUpdates();
    }
    m_columns->first();
  }
  setEditState(false);
  btnPreviewClick();
  return true;
}

void TfrmGridStyle::reloadColumns() {
  // The order by ShowID is the order that chooseGrid's renumbering follows.
  if (!m_columns->open(QStringLiteral("select * from DicGrids where GridID=? order by ShowID"), {m_gridID}))
    qyError(m_columns->lastError());
}

void TfrmGridStyle::btnChooseClick() {
  frmChoose->popup(btnChoose);
}

void TfrmGridStyle::btnEditClick() {
  if (m_gridID < 0) {
    qyInfo(kChooseFirst, QString());
    return;
  }
  setEditState(true);
}

// Replaces the editing marker with the protection marker in the title. The edit state itself is
// left as it is, so the controls stay editable.
void TfrmGridStyle::showConflict() {
  qyWarning(TqyDataSet::conflictText(), QStringLiteral("警告"));
  QString t = windowTitle();
  t.remove(kEditing);
  t.remove(kProtected);
  setWindowTitle(t + kProtected);
}

// Writes every option in a single update, with booleans as 1 or 0 and the footer colour as text. A
// database error fills error. Zero affected rows sets conflict. Either case returns false. Both
// pointers must be valid.
bool TfrmGridStyle::saveOptions(QString *error, bool *conflict) {
  const TDicGrid g = optionsFromControls();
  auto b = [](bool on) { return on ? 1 : 0; };
  TqyQuery q;
  if (!q.exec(QStringLiteral("update DicGrid set FlatFlag=?, Editing=?, RowSelect=?, AutoFitColWidths=?,"
                             " EhAutoSortMarking=?, EhMultiSortMarking=?, EhShowRecNo=?, EhSortLocal=?,"
                             " EhDrawMemoText=?, EhRowHighlight=?, EhDialogFind=?, EhColumnMove=?, STFilter=?,"
                             " EhFixed3D=?, MultiTitle=?, OneStyle=?, EhSumList=?, EhSumListCol=?, FrozenCols=?,"
                             " EhFootText=?, Formula=? where GridID=?"),
              {b(g.FlatFlag), b(g.Editing), b(g.RowSelect), b(g.AutoFitColWidths), b(g.EhAutoSortMarking),
               b(g.EhMultiSortMarking), b(g.EhShowRecNo), b(g.EhSortLocal), b(g.EhDrawMemoText),
               b(g.EhRowHighlight), b(g.EhDialogFind), b(g.EhColumnMove), b(g.STFilter), b(g.EhFixed3D),
               b(g.MultiTitle), b(g.OneStyle), g.EhSumList, qyColorToText(g.EhSumListCol), g.FrozenCols,
               g.EhFootText, g.Formula, m_gridID})) {
    *error = q.lastError();
    return false;
  }
  if (q.numRowsAffected() == 0) { // another desk removed the grid
    *conflict = true;
    return false;
  }
  // Shows the footer number as stored, for example 1 after a ticked -1.
  spnSumList->setValue(g.EhSumList);
  return true;
}

bool TfrmGridStyle::btnSaveClick() {
  if (m_gridID < 0) {
    qyInfo(kChooseFirst, QString());
    return false;
  }
  // The formula is spliced into the recalculation's statement: checked
  // before it is stored (and again before it runs).
  const QString why = qySqlFragmentProblem(edtFormula->toPlainText());
  if (!why.isEmpty()) {
    qyWarning(QStringLiteral("计算公式不是有效的表达式（%1），设置未保存。").arg(why));
    edtFormula->setFocus();
    return false;
  }
  QString err;
  bool conflict = false;
  bool ok;
  {
    // The columns and the options go together or not at all.
    TqyTransaction tx;
    // options first: a failed apply keeps the column changes pending
    ok = tx.begin(&err) && saveOptions(&err, &conflict) && m_columns->applyUpdates(&err) && tx.commit(&err);
  }
  // It is a conflict when saveOptions found no row or when the column store returned the dataset's
  // conflict text. Any other error is shown as it came. The window stays in editing so the values
  // can be saved again.
  if (!ok) {
    if (conflict || err == TqyDataSet::conflictText())
      showConflict();
    else
      qyError(err);
    return false;
  }
  // After a save, the preview is rebuilt from what was just stored.
  setEditState(false);
  btnPreviewClick();
  return true;
}

void TfrmGridStyle::btnShowClick() {
  if (m_gridID < 0) {
    qyInfo(kChooseFirst, QString());
    return;
  }
  // Once the field dialog is accepted, chooseGrid reloads the grid, so its changes show and
  // ShowIDs are numbered again.
  TfrmSetGridField dlg(m_gridID, this);
  if (dlg.exec() == QDialog::Accepted)
    chooseGrid(m_gridID);
}

void TfrmGridStyle::btnSumClick() {
  if (m_gridID < 0) {
    qyInfo(kChooseFirst, QString());
    return;
  }
  TfrmSetSumField dlg(m_gridID, this);
  if (dlg.exec() == QDialog::Accepted)
    chooseGrid(m_gridID);
}

void TfrmGridStyle::btnPreviewClick() {
  if (m_gridID < 0)
    return;
  // Built from the controls and the current column rows, including edits that are not yet saved.
  const TDicGrid g = optionsFromControls();
  const QList<TDicGridColumn> cols = columnsFromRows(true);
  // Rows of the grid's table when it has one; else the columns without rows.
  const TqyTable *t = TqySchema::business().table(g.TableName);
  bool opened = false;
  // The table name is spliced into the statement, so only a table known to the business schema,
  // whose name passes qyIsIdentifier, is queried.
  if (t && qyIsIdentifier(t->name))
    opened = m_preview->open(QStringLiteral("select * from %1").arg(t->name) + TqyDialect::forDatabase(m_preview->database()).limit(kPreviewRows));
  // With no table, or when the query fails, the preview gets empty fields named after the shown
  // columns, so the layout still shows without rows.
  if (!opened) {
    QStringList fields;
    for (const TDicGridColumn &c : cols)
      fields << c.FieldName;
    m_preview->close();
    m_preview->createFields(fields);
  }
  dbgPreview->applyLayout(g, cols);
  dbgPreview->setEditable(false);
}

// For each preview column that is found in m_columns by FieldName, the width is posted. Columns
// that are not found are skipped. This stores at once, whether or not the window is in editing.
void TfrmGridStyle::mniSaveWidthsClick() {
  if (m_gridID < 0)
    return;
  for (int c = 0; c < dbgPreview->columns().size(); ++c) {
    const TDicGridColumn *col = dbgPreview->column(c);
    if (!m_columns->locate(QStringLiteral("FieldName"), col->FieldName, true))
      continue;
    // Example: a shown width of 110 is stored as 100 when TitleButton is set, and as 110
    // otherwise.
    const int w = dbgPreview->shownWidth(c) - (col->TitleButton ? 10 : 0);
    m_columns->setValue(QStringLiteral("Width"), w);
    m_columns->post();
  }
  QString err;
  if (!m_columns->applyUpdates(&err)) {
    if (err == TqyDataSet::conflictText())
      showConflict();
    else
      qyError(err);
  }
}

// Runs the statements in one transaction through qyRunTransaction. On failure it returns false
// with no message of its own. On success it reports, and when a grid is chosen it reloads that
// grid's columns and preview so the new colours show.
bool TfrmGridStyle::runBatch(const std::function<int()> &statements) {
  int rows = 0;
  const bool ok = qyRunTransaction([&] {
    rows = statements();
  });
  if (!ok)
    return false; // the database error was shown
  qyInfo(QStringLiteral("批处理完成！"));
  if (m_gridID >= 0) {
    reloadColumns();
    btnPreviewClick();
  }
  return true;
}

namespace {
// Returns the number of rows the statement changed. A failed statement is handled by execOrThrow,
// not by the return value.
int exec(const QString &sql, const QVariantList &params) {
  TqyQuery q;
  q.execOrThrow(sql, params);
  return q.numRowsAffected();
}
} // namespace

void TfrmGridStyle::mniColor1ReadOnlyClick() {
  // Every read-only column of every grid gets colour one, not only the chosen grid's columns.
  runBatch([this] { return exec(QStringLiteral("update DicGrids set Color=? where ReadOnly=1"), {qyColorToText(m_color1)}); });
}

void TfrmGridStyle::mniColor1WritableClick() {
  // Every writable column of every grid gets colour one.
  runBatch([this] { return exec(QStringLiteral("update DicGrids set Color=? where ReadOnly=0"), {qyColorToText(m_color1)}); });
}

void TfrmGridStyle::mniReplace1With2Click() {
  // The stored colour is lower-cased before it is compared with the text of colour one. Matching
  // columns get colour two.
  runBatch([this] {
    return exec(QStringLiteral("update DicGrids set Color=? where lower(Color)=?"),
                {qyColorToText(m_color2), qyColorToText(m_color1)});
  });
}

void TfrmGridStyle::mniClear1Click() {
  // Columns whose colour matches colour one get an empty colour.
  runBatch([this] {
    return exec(QStringLiteral("update DicGrids set Color=? where lower(Color)=?"), {QString(""), qyColorToText(m_color1)});
  });
}

void TfrmGridStyle::mniClearAllClick() {
  // Empties the colour of every column in every grid.
  runBatch([] { return exec(QStringLiteral("update DicGrids set Color=?"), {QString("")}); });
}

void TfrmGridStyle::mniRestoreBillClick() {
  // First every colour is emptied. Then, in grids whose table is TQuo, read-only and writable
  // columns get two fixed colours, the same values the constructor gives colours one and two.
  runBatch([] {
    int n = exec(QStringLiteral("update DicGrids set Color=?"), {QString("")});
    TqyQuery ids;
    ids.execOrThrow(QStringLiteral("select GridID from DicGrid where TableName =?"), {QStringLiteral("TQuo")});
    // The ids are collected before any update runs, so the ids query has finished reading first.
    QList<int> grids;
    while (ids.next())
      grids << ids.value(0).toInt();
    for (int id : grids) {
      n += exec(QStringLiteral("update DicGrids set Color=? where GridID=? and ReadOnly=1"), {QStringLiteral("#FEF1ED"), id});
      n += exec(QStringLiteral("update DicGrids set Color=? where GridID=? and ReadOnly=0"), {QStringLiteral("#E1FFD7"), id});
    }
    return n;
  });
}

void TfrmGridStyle::btnUnifyClick() {
  // Only grids in m_list are changed, so the ShowFlag=1 rows unless the admin list is loaded, and
  // each gets the footer colour.
  runBatch([this] {
    int n = 0;
    for (int r = 0; r < m_list->recordCount(); ++r)
      n += exec(QStringLiteral("update DicGrid set EhSumListCol=? where GridID=?"),
                {qyColorToText(m_footerColor), m_list->value(r, QStringLiteral("GridID"))});
    return n;
  });
}

// Loads every DicGrid row into the chooser, including rows with ShowFlag other than 1.
void TfrmGridStyle::btnAdminClick() { loadList(true); }

void TfrmGridStyle::toggleAdmin() {
  // isVisibleTo(this) reads the button's own visibility even while the window is hidden. Hiding
  // the button goes back to the ShowFlag=1 list.
  const bool show = !btnAdmin->isVisibleTo(this);
  btnAdmin->setVisible(show);
  if (!show)
    loadList(false);
}

void TfrmGridStyle::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_F12) {
    toggleAdmin();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TfrmGridStyle::btnCloseClick() {
  // As a window of its own it closes. Inside another window, as a tab, it deletes itself later
  // instead.
  if (QWidget *w = window(); w == this)
    close();
  else
    deleteLater(); // the tab goes with its window
}

void registerGridWindows() {
  // Registers a factory that builds the window as a tab.
  TqyModuleRegistry::registerTab(QStringLiteral("TfrmGridStyle"), [](QWidget *parent) -> QWidget * {
    return new TfrmGridStyle(parent);
  });
  // The import menus name the grid whose layout maps the workbook's columns.
  TqyModuleRegistry::registerCommand(QStringLiteral("ImportGridData"), [](QWidget *parent, const QVariantList &args) {
    // The first argument is the grid id. With no arguments, value(0) is an empty QVariant, so the
    // id is 0.
    ImportFromExcel(args.value(0).toInt(), parent);
  });
}
