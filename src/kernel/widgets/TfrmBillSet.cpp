#include "TfrmBillSet.h"

#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "qyPlainGrid.h"
#include "qySql.h"
#include "qyToolButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QStringList &billFields() {
  static const QStringList f = {"BillID",       "BillCaption",    "BillTableName", "BillRecNoField", "BillPrefix1",
                                "BillPrefix2",  "BillDateLenght", "BillNumLenght", "BillDigital"};
  return f;
}
const QStringList &billCaptions() {
  static const QStringList c = {"序号", "单据名称", "表格名", "编号字段", "前缀1", "前缀2", "日期长度", "序列长度", "小数位数"};
  return c;
}
} // namespace

TfrmBillSet::TfrmBillSet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmBillSet"));
  setWindowTitle(QStringLiteral("单据设置"));
  resize(900, 580);
  cdsBill = new TqyDataSet(this);
  cdsBill->setTableName(QStringLiteral("DicBill"));

  QHBoxLayout *bar;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnEdit = qyToolButton(bar, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  btnSave = qyToolButton(bar, QStringLiteral("保存 &S"), QStyle::SP_DialogSaveButton);
  btnExport = qyToolButton(bar, QStringLiteral("导出 &E"), QStyle::SP_DriveFDIcon);
  btnPrint = qyToolButton(bar, QStringLiteral("打印 &P"), QStyle::SP_FileDialogContentsView);
  btnGoodsMode = qyToolButton(bar, QStringLiteral("修改选货模式"), QStyle::SP_BrowserReload);
  btnGoodsMode->setPopupMode(QToolButton::InstantPopup);
  auto *menu = new QMenu(btnGoodsMode);
  mniDropDownMode = menu->addAction(QStringLiteral("修改为下拉选货模式"));
  mniPopupMode = menu->addAction(QStringLiteral("修改为弹窗选货模式"));
  btnGoodsMode->setMenu(menu);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();
  // Export and print belong to the configurable grid, which this list does
  // not use yet: the buttons stay visible but disabled until it does.
  btnExport->setEnabled(false);
  btnPrint->setEnabled(false);

  pgcBill = new QTabWidget(this);
  auto *page = new QWidget(pgcBill);
  auto *pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(4, 4, 4, 4);
  grdBill = qyCreatePlainGrid(cdsBill, page);
  pageLayout->addWidget(grdBill, 1);
  lblWarning = new QLabel(QStringLiteral("警告：请谨慎修改上述内容，轻微的不当修改也可能直接导致系统瘫痪！"), page);
  lblWarning->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; padding: 4px; }"));
  pageLayout->addWidget(lblWarning);
  pgcBill->addTab(page, QStringLiteral("单据列表"));
  auto *body = new QVBoxLayout;
  body->setContentsMargins(6, 6, 6, 6);
  body->addWidget(pgcBill);
  main->addLayout(body, 1);

  connect(btnEdit, &QToolButton::clicked, this, &TfrmBillSet::btnEditClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmBillSet::btnSaveClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmBillSet::btnCloseClick);
  connect(mniDropDownMode, &QAction::triggered, this, &TfrmBillSet::mniDropDownModeClick);
  connect(mniPopupMode, &QAction::triggered, this, &TfrmBillSet::mniPopupModeClick);
  setEditing(false);
}

void TfrmBillSet::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TfrmBillSet::FormShow() {
  m_shown = true;
  if (!cdsBill->open(QStringLiteral("select * from DicBill order by BillID")))
    qyError(cdsBill->lastError());
  qySetPlainColumns(grdBill, billFields(), billCaptions());
  qyApplyPlainLayout(grdBill, BillSetGridID);
  setEditing(false);
}

void TfrmBillSet::setEditing(bool on) {
  m_editing = on;
  qySetPlainGridEditable(grdBill, on);
  btnEdit->setEnabled(!on);
  btnSave->setEnabled(on);
}

void TfrmBillSet::btnEditClick() {
  if (!cdsBill->isActive())
    return;
  setEditing(true);
  grdBill->setFocus();
}

// Table and code column are written into the numbering's statements: each
// must be a table of the database and one of its columns.
bool TfrmBillSet::checkRules() {
  const TqySchema &schema = TqySchema::business();
  for (int r = 0; r < cdsBill->recordCount(); ++r) {
    const QString id = cdsBill->value(r, QStringLiteral("BillID")).toString();
    if (id.isEmpty()) {
      qyInfo(QStringLiteral("第 %1 行的序号不能为空。").arg(r + 1));
      return false;
    }
    const QString table = cdsBill->value(r, QStringLiteral("BillTableName")).toString().trimmed();
    const QString field = cdsBill->value(r, QStringLiteral("BillRecNoField")).toString().trimmed();
    if (table.isEmpty() && field.isEmpty())
      continue;
    const TqyTable *t = qyIsIdentifier(table) ? schema.table(table) : nullptr;
    if (!t) {
      qyInfo(QStringLiteral("序号 %1 的表格名“%2”不是数据库中的表。").arg(id, table));
      return false;
    }
    if (!qyIsIdentifier(field) || !t->column(field)) {
      qyInfo(QStringLiteral("序号 %1 的编号字段“%2”不是表格 %3 的字段。").arg(id, field, t->name));
      return false;
    }
  }
  return true;
}

void TfrmBillSet::btnSaveClick() {
  if (!m_editing)
    return;
  qyPlainGridCommitEdit(grdBill);
  cdsBill->post();
  if (!checkRules())
    return;
  QString error;
  if (!cdsBill->applyUpdates(&error)) {
    qyError(error); // the typed rules stay in the list, still editable
    return;
  }
  setEditing(false);
}

void TfrmBillSet::btnCloseClick() { close(); }

void TfrmBillSet::setGoodsMode(int style, const QString &caption, const QString &message) {
  if (!ExecSql(QStringLiteral("update DicGrids set ButtonStyle=? where ButtonStyle>10"), {style})) {
    qyError(QStringLiteral("选货模式没有修改成功。"));
    return;
  }
  btnGoodsMode->setText(caption);
  qyInfo(message);
}

void TfrmBillSet::mniDropDownModeClick() {
  setGoodsMode(18, QStringLiteral("当前为“下拉”选货模式"), QStringLiteral("已经转换为“下拉”选货模式"));
}

void TfrmBillSet::mniPopupModeClick() {
  setGoodsMode(23, QStringLiteral("当前为“弹窗”选货模式"), QStringLiteral("已经转换为“弹窗”选货模式"));
}
