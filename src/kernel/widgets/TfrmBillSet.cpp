/*
 * Edits the DicBill numbering rules in a grid bound to cdsBill. The grid is read-only until Edit
 * is pressed. Save checks every row against the business schema before applying the changes, and
 * closing while editing with changes pending asks whether to save. m_editing is the shared state
 * that decides the button states, whether Save does anything and whether closing asks. The
 * goods-mode menu rewrites ButtonStyle in DicGrids directly and does not go through the grid.
 */
#include "TfrmBillSet.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "qyGrid.h"
#include "qySql.h"
#include "qyToolButtons.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The columns of the rules list when the grid tables hold no layout for it.
struct BillColumn {
  const char *field, *caption;
  int width;
};
// Used only when qyDrawDBGridEh finds no stored layout for BillSetGridID.
constexpr BillColumn kBillColumns[] = {
    {"BillID", "序号", 50},         {"BillCaption", "单据名称", 120}, {"BillTableName", "表格名", 120},
    {"BillRecNoField", "编号字段", 110}, {"BillPrefix1", "前缀1", 70},   {"BillPrefix2", "前缀2", 70},
    {"BillDateLenght", "日期长度", 70}, {"BillNumLenght", "序列长度", 70}, {"BillDigital", "小数位数", 70},
};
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
  // InstantPopup makes a click open the menu at once; the button has no action of its own.
  btnGoodsMode->setPopupMode(QToolButton::InstantPopup);
  auto *menu = new QMenu(btnGoodsMode);
  mniDropDownMode = menu->addAction(QStringLiteral("修改为下拉选货模式"));
  mniPopupMode = menu->addAction(QStringLiteral("修改为弹窗选货模式"));
  btnGoodsMode->setMenu(menu);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();

  pgcBill = new QTabWidget(this);
  auto *page = new QWidget(pgcBill);
  auto *pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(4, 4, 4, 4);
  grdBill = new TqyDBGrid(page);
  grdBill->setDataSet(cdsBill);
  if (!qyDrawDBGridEh(grdBill, BillSetGridID))
    for (const BillColumn &c : kBillColumns)
      grdBill->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width);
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
  connect(btnExport, &QToolButton::clicked, this, &TfrmBillSet::btnExportClick);
  connect(btnPrint, &QToolButton::clicked, this, &TfrmBillSet::btnPrintClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmBillSet::btnCloseClick);
  connect(mniDropDownMode, &QAction::triggered, this, &TfrmBillSet::mniDropDownModeClick);
  connect(mniPopupMode, &QAction::triggered, this, &TfrmBillSet::mniPopupModeClick);
  // Starts read-only; FormShow sets this again after loading.
  setEditing(false);
}

void TfrmBillSet::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  if (!m_shown)
    FormShow();
}

void TfrmBillSet::FormShow() {
  m_shown = true;
  // On a load error the window stays open; cdsBill is then inactive, so btnEditClick does nothing.
  if (!cdsBill->open(QStringLiteral("select * from DicBill order by BillID")))
    qyError(cdsBill->lastError());
  setEditing(false);
}

void TfrmBillSet::setEditing(bool on) {
  // Edit and Save are enabled opposite each other, so exactly one of them is usable at any time.
  m_editing = on;
  grdBill->setEditable(on);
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
  // Rows are checked in order, and the first bad row shows its message and stops the check. A row
  // with both table and field blank passes; a row with only one of them filled goes on to the
  // checks and fails on the blank one.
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
    // The name must pass qyIsIdentifier before it is looked up in the schema, and the field is
    // checked the same way against that table's columns.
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
  // The open cell editor and the current record are committed first, so the value typed last is
  // part of the check.
  grdBill->commitEdit();
  cdsBill->post();
  // When the rules are refused, editing stays on and nothing is written.
  if (!checkRules())
    return;
  QString error;
  if (!cdsBill->applyUpdates(&error)) {
    qyError(error); // the typed rules stay in the list, still editable
    return;
  }
  setEditing(false);
}

void TfrmBillSet::btnExportClick() { ExportGrid(grdBill, QStringLiteral("单据配置列表"), true); }

void TfrmBillSet::btnPrintClick() { PrintGrid(grdBill, QStringLiteral("单据设置列表")); }

void TfrmBillSet::btnCloseClick() { close(); }

bool TfrmBillSet::confirmClose() {
  if (!m_editing)
    return true;
  grdBill->commitEdit();
  if (cdsBill->isEditing())
    cdsBill->post();
  // With no changes pending, closing needs no question and just leaves edit mode. Yes saves and
  // closes only if the save ended editing. No discards the changes. Cancel, the default answer,
  // keeps the window open.
  if (cdsBill->changeCount() > 0) {
    const auto a = TqyDialogs::instance().message(TqyDialogs::Question, QStringLiteral("询问"), unsavedQuestion(),
                                                  TqyDialogs::YesNoCancel, TqyDialogs::AnswerCancel);
    if (a == TqyDialogs::AnswerYes) {
      btnSaveClick();
      return !m_editing; // a refused save keeps the window and what was typed
    }
    if (a != TqyDialogs::AnswerNo)
      return false;
  }
  cdsBill->cancelUpdates();
  setEditing(false);
  return true;
}

void TfrmBillSet::closeEvent(QCloseEvent *e) {
  // Both the window's close button and reject, which Escape triggers, go through confirmClose, so
  // unsaved rules are never dropped without the question.
  if (!confirmClose()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TfrmBillSet::reject() {
  if (confirmClose())
    QDialog::reject();
}

void TfrmBillSet::setGoodsMode(int style, const QString &caption, const QString &message) {
  // Only rows whose ButtonStyle is above 10 are changed. Since both 18 and 23 are above 10,
  // switching from one mode to the other rewrites the same rows.
  if (!ExecSql(QStringLiteral("update DicGrids set ButtonStyle=? where ButtonStyle>10"), {style})) {
    qyError(QStringLiteral("选货模式没有修改成功。"));
    return;
  }
  // The caption changes only after a successful update, so on failure it still names the previous
  // mode.
  btnGoodsMode->setText(caption);
  qyInfo(message);
}

void TfrmBillSet::mniDropDownModeClick() {
  setGoodsMode(18, QStringLiteral("当前为“下拉”选货模式"), QStringLiteral("已经转换为“下拉”选货模式"));
}

void TfrmBillSet::mniPopupModeClick() {
  setGoodsMode(23, QStringLiteral("当前为“弹窗”选货模式"), QStringLiteral("已经转换为“弹窗”选货模式"));
}
