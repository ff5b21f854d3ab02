/*
 * Keeps the housing records (table TKeTi) in a list-edit dialog with a tree of housing types
 * beside the boxes and grid. openList builds the tree and loads every housing, left-joined to the
 * housing entries of DicType so each row carries its TypeName. A click on a tree node filters the
 * grid on KtType. While editing, the type is set only through the TfrmKeTiType popup, which
 * answers a code and name that setType writes into the record. In choose mode, a menu entry turns
 * the current housing into a text through choiceText and keeps its price, then accepts the dialog.
 */
#include "TfrmKeTi.h"

#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "qyAuthority.h"
#include "qyGrid.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Group of DicType used by the tree, the popup and the join in openList.
const QString kGroup = QStringLiteral("壳体");

bool granted(const QString &code) {
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}
} // namespace

// The order here must match the case numbers of choiceText, because menu entry i calls choose(i).
const QStringList &TfrmKeTi::choiceCaptions() {
  static const QStringList c{"只选择规格", "只选择编号", "只选择名称", "只选择型号",
                             "名称及规格", "名称及编号", "名称及型号", "全部都填写"};
  return c;
}

QString TfrmKeTi::choiceText(int entry, const QVariantMap &h) {
  // Looks up a field by name without regard to case. A missing field gives an empty string, so
  // entry 4 with no KtSpec yields the name followed by "/".
  auto f = [&](const char *name) {
    for (auto it = h.constBegin(); it != h.constEnd(); ++it)
      if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
        return it.value().toString();
    return QString();
  };
  const QString slash = QStringLiteral("/");
  switch (entry) {
  case 0: return f("KtSpec");
  case 1: return f("KtCode");
  case 2: return f("KtName");
  case 3: return f("KtModel");
  case 4: return f("KtName") + slash + f("KtSpec");
  case 5: return f("KtName") + slash + f("KtCode");
  case 6: return f("KtName") + slash + f("KtModel");
  // Example: with KtName "A", KtSpec "B" and KtModel "C", entry 7 gives "A/B/C".
  case 7: return f("KtName") + slash + f("KtSpec") + slash + f("KtModel");
  default: return {};
  }
}

TfrmKeTi::TfrmKeTi(QWidget *parent) : TqyListEditDialog(QStringLiteral("TKeTi"), parent), m_tv(new TqyTV(this)) {
  setObjectName(QStringLiteral("TfrmKeTi"));
  setWindowTitle(QStringLiteral("壳体资料管理"));
  resize(860, 560);
  btnHelp->hide();
  // Buttons of the window after "保存": 选择, 导出, 打印 before 关闭.
  auto extra = [&](const QString &caption, QStyle::StandardPixmap picture) {
    QToolButton *b = qyToolButton(toolBar(), caption, picture);
    toolBar()->removeWidget(b);
    toolBar()->insertWidget(toolBar()->indexOf(btnClose), b);
    return b;
  };
  btnChoose = extra(QStringLiteral("选择 &C"), QStyle::SP_DialogApplyButton);
  btnChoose->setObjectName(QStringLiteral("btnChoose"));
  btnExport = extra(QStringLiteral("导出 &E"), QStyle::SP_DriveFDIcon);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnPrint = extra(QStringLiteral("打印 &P"), QStyle::SP_FileDialogListView);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  pmChoose = new QMenu(this);
  for (int i = 0; i < choiceCaptions().size(); ++i)
    pmChoose->addAction(choiceCaptions()[i], this, [this, i] { choose(i); });
  btnChoose->setMenu(pmChoose);
  // InstantPopup opens the choice menu on any click, so the button has no action of its own.
  btnChoose->setPopupMode(QToolButton::InstantPopup);
  // Hidden until setChooseMode(true).
  btnChoose->hide();
  connect(btnExport, &QToolButton::clicked, this, &TfrmKeTi::btnExportClick);
  connect(btnPrint, &QToolButton::clicked, this, &TfrmKeTi::btnPrintClick);

  addText(QStringLiteral("壳体编号："), QStringLiteral("KtCode"));
  // The type name shows; the code behind it comes from the drop-down tree.
  auto *typeBox = new QWidget(this);
  auto *th = new QHBoxLayout(typeBox);
  th->setContentsMargins(0, 0, 0, 0);
  auto *typeName = new QLineEdit(typeBox);
  typeName->setObjectName(QStringLiteral("TypeName"));
  // TypeName comes from the DicType join in openList. editStateChanged keeps this box read-only.
  binder->bind(typeName, QStringLiteral("TypeName"));
  btnTypeDrop = new QToolButton(typeBox);
  btnTypeDrop->setObjectName(QStringLiteral("btnTypeDrop"));
  btnTypeDrop->setArrowType(Qt::DownArrow);
  th->addWidget(typeName, 1);
  th->addWidget(btnTypeDrop);
  form()->addRow(QStringLiteral("壳体类别："), typeBox);
  connect(btnTypeDrop, &QToolButton::clicked, this, [this] {
    TfrmKeTiType pick(this);
    // Places the popup under the button with their right edges aligned. For example, a 24-pixel
    // button and a 240-pixel popup give an x offset of -216.
    pick.move(btnTypeDrop->mapToGlobal(QPoint(btnTypeDrop->width() - pick.width(), btnTypeDrop->height())));
    // A popup that closes without a pick (for example, by a click outside it) is not Accepted, so
    // the type stays unchanged.
    if (pick.exec() == QDialog::Accepted)
      setType(pick.typeCode(), pick.typeName());
  });
  addText(QStringLiteral("壳体规格："), QStringLiteral("KtSpec"));
  addText(QStringLiteral("壳体型号："), QStringLiteral("KtModel"));
  addText(QStringLiteral("壳体名称："), QStringLiteral("KtName"));
  QLineEdit *price = addText(QStringLiteral("壳体单价："), QStringLiteral("KtPrice"));
  price->setValidator(new QDoubleValidator(price));
  price->setAlignment(Qt::AlignRight);
  qyRunAction([&] { qyDrawDBGridEh(grid, 34); });
  grid->setEditable(false);

  // The type tree left of the boxes and the grid.
  tvType = new QTreeWidget(this);
  tvType->setObjectName(QStringLiteral("tvType"));
  tvType->setHeaderHidden(true);
  tvType->setMaximumWidth(220);
  connect(tvType, &QTreeWidget::itemClicked, this, [this] { tvTypeClick(); });
  connect(tvType, &QTreeWidget::itemExpanded, m_tv, &TqyTV::TvExpanded);
  connect(tvType, &QTreeWidget::itemCollapsed, m_tv, &TqyTV::TvCollapsed);
  // The last item of the main layout is taken out and set to the right of the tree in a new row
  // that gets the stretch.
  QLayoutItem *body = mainLayout()->takeAt(mainLayout()->count() - 1);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(8, 8, 0, 6);
  row->addWidget(tvType);
  row->addLayout(body->layout(), 1);
  mainLayout()->addLayout(row, 1);
}

void TfrmKeTi::setChooseMode(bool on) {
  m_chooseMode = on;
  btnChoose->setVisible(on);
}

bool TfrmKeTi::openList() {
  qyRunAction([&] { m_tv->TvCreate(tvType, kGroup, QStringLiteral("全部壳体")); });
  // The group condition sits inside the derived table, not in the WHERE clause. This way a housing
  // without a matching type still lists, with an empty TypeName.
  return cds->open(QStringLiteral("select * from TKeTi left join (select * from DicType where DicType.TypeGroup=?) as b "
                                  "on TKeTi.KtType=b.TypeCode order by KtID"),
                   {kGroup});
}

void TfrmKeTi::tvTypeClick() { m_tv->FilterGrid(tvType, cds, 1, QStringLiteral("KtType")); }

void TfrmKeTi::setType(const QString &code, const QString &name) {
  // Ignored outside editing or without a current record. Both KtType and TypeName are written
  // before the binder reloads the widgets.
  if (!isEditState() || cds->recNo() < 0)
    return;
  cds->setValue(QStringLiteral("KtType"), code);
  cds->setValue(QStringLiteral("TypeName"), name);
  binder->load();
}

bool TfrmKeTi::mayNew() { return granted(QStringLiteral("Y01Y02A3B02B1")); }

// Editing an empty list is refused before any authority check runs.
bool TfrmKeTi::mayEdit() { return !cds->isEmpty() && granted(QStringLiteral("Y01Y02A3B02B2")); }

bool TfrmKeTi::mayDelete() {
  if (cds->recNo() < 0 || cds->text(QStringLiteral("KtCode")).isEmpty()) {
    qyInfo(QStringLiteral("没有可删除的数据！"));
    return false;
  }
  // The authority check comes before the confirmation, so an operator without the right is never
  // asked.
  return granted(QStringLiteral("Y01Y02A3B02B3")) && qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
}

bool TfrmKeTi::maySave() {
  // Checked only when there is a current record. Values made only of blanks count as empty.
  if (cds->recNo() >= 0 && (cds->text(QStringLiteral("KtType")).trimmed().isEmpty() ||
                            cds->text(QStringLiteral("KtCode")).trimmed().isEmpty())) {
    qyInfo(QStringLiteral("“壳体类别”及“壳体编号”不能为空！"));
    return false;
  }
  return true;
}

void TfrmKeTi::editStateChanged(bool editing) {
  // Skips any button still set to nullptr. Export, print and choose work only outside editing.
  for (QToolButton *b : {btnExport, btnPrint, btnChoose})
    if (b)
      b->setEnabled(!editing);
  // The drop-down that sets the type is visible only while editing.
  if (btnTypeDrop)
    btnTypeDrop->setVisible(editing);
  // The type name comes from the tree only.
  binder->setReadOnly(QStringLiteral("TypeName"), true);
}

bool TfrmKeTi::choose(int entry) {
  if (!m_chooseMode || isEditState() || cds->recNo() < 0)
    return false;
  m_chosenText = choiceText(entry, cds->currentRecord());
  // A null KtPrice gives 0.0.
  m_chosenPrice = cds->value(QStringLiteral("KtPrice")).toDouble();
  accept();
  return true;
}

void TfrmKeTi::btnExportClick() {
  if (granted(QStringLiteral("Y01Y02A3B02B1")))
    ExportGrid(grid, QStringLiteral("壳体资料"));
}

void TfrmKeTi::btnPrintClick() { PrintGrid(grid, QStringLiteral("壳体资料")); }

// Qt::Popup closes the window on a click outside it, and that close counts as a reject.
TfrmKeTiType::TfrmKeTiType(QWidget *parent) : QDialog(parent, Qt::Popup), m_tree(new QTreeWidget(this)), m_tv(new TqyTV(this)) {
  setObjectName(QStringLiteral("TfrmKeTiType"));
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(1, 1, 1, 1);
  m_tree->setHeaderHidden(true);
  v->addWidget(m_tree);
  resize(240, 280);
  qyRunAction([&] { m_tv->TvCreate(m_tree, kGroup); });
  // The whole tree is expanded, so every type can be reached without opening nodes.
  m_tree->expandAll();
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { pick(); });
  connect(m_tree, &QTreeWidget::itemActivated, this, [this] { pick(); });
}

bool TfrmKeTiType::pick() {
  m_code = m_tv->GetTypeCode(m_tree);
  m_name = m_tv->GetTypeName(m_tree);
  // A node with no type code leaves the popup open and unanswered.
  if (m_code.isEmpty())
    return false;
  accept();
  return true;
}
