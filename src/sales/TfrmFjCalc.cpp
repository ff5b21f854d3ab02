/*
 * Edits the charge rate sets kept in table DicCalc and the names and formulas of the eleven charge
 * rows. The rate page works on a TqyDataSet shown in a grid, and setEdit switches it between
 * browsing and editing and decides which tool buttons are enabled. Adding, editing, deleting,
 * printing and exporting each first pass granted() with kCode plus a one-digit suffix (1 to 5).
 * The formula page is an 11-row table that is filled from qyFjCaptions on first show and written
 * back through qySaveFjCaptions. In choose mode the current set's fields are copied into m_chosen
 * before the dialog is accepted, so a caller reads chosen() after exec.
 */
#include "TfrmFjCalc.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyGrid.h"
#include "qyQuoModel.h"
#include "qyToolButtons.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The result of qyCheckAuthority is taken as "denied". If the action does not complete, denied
// keeps its starting value of true, so the answer is a refusal.
bool granted(const QString &code) {
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}
// Base of the per-action authority codes. Each button appends its own digit, for example kCode +
// "3" for deleting.
const QString kCode = QStringLiteral("Y01Y02A3B03B");
// Columns of the formula page.
enum { ColNo, ColValue, ColName, ColFormula, ColRate, ColSource, ColCount };
} // namespace

TfrmFjCalc::TfrmFjCalc(QWidget *parent) : QDialog(parent), m_rates(new TqyDataSet(this)) {
  setObjectName(QStringLiteral("TfrmFjCalc"));
  setWindowTitle(QStringLiteral("附加费用设定"));
  resize(920, 560);
  m_rates->setTableName(QStringLiteral("DicCalc"));
  auto *v = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("pgcFjCalc"));
  m_pages->addTab(buildRates(), QStringLiteral("费率"));
  m_pages->addTab(buildFormulas(), QStringLiteral("公式及界面"));
  v->addWidget(m_pages);
  // The dialog starts in browse mode, so Delete and Save start disabled. This call needs m_grid,
  // which buildRates has already created.
  setEdit(false);
}

QWidget *TfrmFjCalc::buildRates() {
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  auto *bar = new QToolBar(w);
  bar->setIconSize(QSize(24, 24));
  // Creates a tool button, files it in m_buttons under its object name, and connects its click.
  // setEdit and setChooseMode later find the buttons by those names.
  auto add = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn) {
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    // Every picture of the strip at one size, so that the captions line up.
    b->setIcon(qyStripIcon(icon, bar->iconSize()));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // A button of a tool bar shows and hides through its action.
    b->setProperty("barAction", QVariant::fromValue(bar->addWidget(b)));
    connect(b, &QToolButton::clicked, this, std::move(fn));
    m_buttons.insert(QLatin1String(name), b);
  };
  add("btnAdd", "新增&A", QStyle::SP_FileIcon, [this] { btnAddClick(); });
  add("btnEdit", "编辑&E", QStyle::SP_FileDialogDetailedView, [this] { btnEditClick(); });
  add("btnDelete", "删除&D", QStyle::SP_TrashIcon, [this] { btnDeleteClick(); });
  add("btnSave", "保存&S", QStyle::SP_DialogSaveButton, [this] { btnSaveClick(); });
  add("btnChoose", "选择&R", QStyle::SP_DialogApplyButton, [this] { btnChooseClick(); });
  add("btnClose", "退出&C", QStyle::SP_DialogCloseButton, [this] { reject(); });
  add("btnPrint", "打印 &P", QStyle::SP_FileDialogListView, [this] { btnPrintClick(); });
  add("btnExport", "导出 &E", QStyle::SP_DriveFDIcon, [this] { btnExportClick(); });
  qyFirstMnemonicWins(w); // 编辑&E before 导出 &E
  // Choose mode is off until the opener turns it on, so 选择 stays hidden for a plain opening.
  setChooseMode(false);
  v->addWidget(bar);
  m_grid = new TqyDBGrid(w);
  m_grid->setObjectName(QStringLiteral("dbgrdCalc"));
  m_grid->setDataSet(m_rates);
  qyRunAction([&] { qyDrawDBGridEh(m_grid, 35); });
  // A double-click chooses only in choose mode and outside editing, so while editing it is left to
  // the grid's own cell editing.
  connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
    if (m_choose && !m_edit)
      btnChooseClick();
  });
  v->addWidget(m_grid, 1);
  auto *note = new QLabel(QStringLiteral("1、用户可以自建费率条目；2、费率中的“名称”可以自定义；3、第一个被选择的费率则为默认值，"
                                         "新建报价项目时，即被自动引用到报价中；4、双击某费率项目即完成选择操作。"));
  note->setWordWrap(true);
  v->addWidget(note);
  return w;
}

QWidget *TfrmFjCalc::buildFormulas() {
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  auto *legend = new QLabel(QStringLiteral(
      "数值代码：(1) QuosCost（承继元件合计金额，或手工录入此金额），(2)～(11) PP2Money～PP11Money；公式中以 pc1～pc11 "
      "代表 (1)～(11) 的金额。费率代码：pp2、pp3、pp6、pp7、pp9、pp10。"));
  legend->setWordWrap(true);
  v->addWidget(legend);
  // Eleven fixed rows, one per charge row (1) to (11). Row index n-1 holds row (n).
  m_formulas = new QTableWidget(11, ColCount, w);
  m_formulas->setObjectName(QStringLiteral("tblFormula"));
  m_formulas->setHorizontalHeaderLabels({QStringLiteral("序  号"), QStringLiteral("数值代码"), QStringLiteral("名      称"),
                                         QStringLiteral("计  算  公  式"), QStringLiteral("费率代码"),
                                         QStringLiteral("部分计算公式显示")});
  m_formulas->verticalHeader()->hide();
  m_formulas->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  m_formulas->horizontalHeader()->setSectionResizeMode(ColFormula, QHeaderView::Stretch);
  m_formulas->horizontalHeader()->setSectionResizeMode(ColSource, QHeaderView::Stretch);
  // Only these rows carry a rate code. For example, n=6 shows "pp6" and n=5 leaves the rate cell
  // empty.
  const QList<int> rated{2, 3, 6, 7, 9, 10};
  for (int n = 1; n <= 11; ++n) {
    auto fixed = [&](int col, const QString &text) {
      auto *it = new QTableWidgetItem(text);
      // Fixed cells lack ItemIsEditable, so the number, value code and rate code can't be typed
      // over. For n=1 the value code is "QuosCost" and for n=5 it is "PP5Money".
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      m_formulas->setItem(n - 1, col, it);
    };
    fixed(ColNo, QStringLiteral("(%1)").arg(n));
    fixed(ColValue, n == 1 ? QStringLiteral("QuosCost") : QStringLiteral("PP%1Money").arg(n));
    fixed(ColRate, rated.contains(n) ? QStringLiteral("pp%1").arg(n) : QString());
    // The name cell is editable on every row, including rows (1) and (4).
    m_formulas->setItem(n - 1, ColName, new QTableWidgetItem);
    // Row (1) takes the component total (or a typed amount); row (4) the housing.
    if (n == 1 || n == 4) {
      fixed(ColFormula, n == 1 ? QStringLiteral("承继元件合计金额") : QString());
      fixed(ColSource, n == 1 ? QStringLiteral("手工录入此金额") : QString());
    } else {
      // For every row except (1) and (4), empty editable items are created here so that
      // loadFormulas and btnFormulaOkClick can call item() on them without a null check.
      m_formulas->setItem(n - 1, ColFormula, new QTableWidgetItem);
      m_formulas->setItem(n - 1, ColSource, new QTableWidgetItem);
    }
  }
  v->addWidget(m_formulas, 1);
  auto *note = new QLabel(QStringLiteral("1、公式必须为英文半角字符；2、“名称”及“部分计算公式显示”可以自动引用至报表中。"));
  note->setWordWrap(true);
  v->addWidget(note);
  auto *row = new QHBoxLayout;
  row->addStretch();
  auto *ok = new QPushButton(QStringLiteral("确定"));
  ok->setObjectName(QStringLiteral("btnFormulaOk"));
  auto *def = new QPushButton(QStringLiteral("默认"));
  def->setObjectName(QStringLiteral("btnFormulaDefault"));
  connect(ok, &QPushButton::clicked, this, [this] { btnFormulaOkClick(); });
  connect(def, &QPushButton::clicked, this, [this] { btnFormulaDefaultClick(); });
  row->addWidget(ok);
  row->addWidget(def);
  v->addLayout(row);
  return w;
}

void TfrmFjCalc::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // The list and the formulas load only at the first show. Showing the dialog again keeps unsaved
  // grid edits and the current row.
  if (m_shown)
    return;
  m_shown = true;
  if (!m_rates->open(QStringLiteral("select * from DicCalc order by CID")))
    qyError(m_rates->lastError());
  loadFormulas();
}

void TfrmFjCalc::loadFormulas() {
  qyRunAction([&] {
    const QList<TqyFjRow> rows = qyFjCaptions();
    for (int n = 1; n <= 11; ++n) {
      // value() returns an empty TqyFjRow when fewer rows are stored, so the missing rows show
      // blank cells.
      const TqyFjRow r = rows.value(n - 1);
      m_formulas->item(n - 1, ColName)->setText(r.name);
      // Rows (1) and (4) keep their fixed formula texts from buildFormulas. Only the name is
      // loaded for them.
      if (n != 1 && n != 4) {
        m_formulas->item(n - 1, ColFormula)->setText(r.formula);
        m_formulas->item(n - 1, ColSource)->setText(r.source);
      }
    }
  });
}

void TfrmFjCalc::setChooseMode(bool on) {
  m_choose = on;
  m_buttons.value(QStringLiteral("btnChoose"))->property("barAction").value<QAction *>()->setVisible(on);
}

void TfrmFjCalc::setEdit(bool on) {
  m_edit = on;
  m_grid->setEditable(on);
  // While editing, only Delete and Save work. While browsing, only the other five do. Close stays
  // available in both modes.
  for (const char *n : {"btnDelete", "btnSave"})
    m_buttons.value(QLatin1String(n))->setEnabled(on);
  for (const char *n : {"btnAdd", "btnEdit", "btnChoose", "btnPrint", "btnExport"})
    m_buttons.value(QLatin1String(n))->setEnabled(!on);
}

void TfrmFjCalc::btnAddClick() {
  if (m_edit || !m_rates->isActive() || !granted(kCode + QStringLiteral("1")))
    return;
  m_rates->append();
  // A new set starts with every rate PP2 to PP11 at zero. IsCalc is true for every row except (4),
  // so IsCalc4 is false.
  for (int n = 2; n <= 11; ++n) {
    m_rates->setValue(QStringLiteral("PP%1").arg(n), 0.0);
    m_rates->setValue(QStringLiteral("IsCalc%1").arg(n), n != 4);
  }
  // A new set is never the default one.
  m_rates->setValue(QStringLiteral("Tdefault"), false);
  setEdit(true);
}

void TfrmFjCalc::btnEditClick() {
  if (m_edit || !m_rates->isActive() || !granted(kCode + QStringLiteral("2")))
    return;
  setEdit(true);
}

void TfrmFjCalc::btnDeleteClick() {
  if (!m_edit || !granted(kCode + QStringLiteral("3")))
    return;
  if (TqyDialogs::instance().message(TqyDialogs::Warning, QStringLiteral("警告"),
                                     QStringLiteral("此操作不可逆转。您确定要删除当前的费率设置吗？"), TqyDialogs::OkCancel,
                                     TqyDialogs::AnswerCancel) != TqyDialogs::AnswerOk)
    return;
  // Commits the open cell editor before the record is removed or written.
  m_grid->commitEdit();
  // With no current record nothing is deleted, but the pending updates are still applied.
  if (m_rates->recNo() >= 0)
    m_rates->deleteRecord();
  QString error;
  if (!m_rates->applyUpdates(&error)) {
    qyError(error);
    return;
  }
  setEdit(false);
}

bool TfrmFjCalc::btnSaveClick() {
  if (!m_edit)
    return false;
  m_grid->commitEdit();
  QString error;
  // A failed write is shown and the input stays, still editing.
  if ((m_rates->isEditing() && !m_rates->post()) || !m_rates->applyUpdates(&error)) {
    qyError(error.isEmpty() ? m_rates->lastError() : error);
    return false;
  }
  setEdit(false);
  return true;
}

bool TfrmFjCalc::btnChooseClick() {
  if (!m_choose || m_edit || !m_rates->isActive() || m_rates->recNo() < 0)
    return false;
  // Cleared first, so no key from an earlier choice survives.
  m_chosen.clear();
  // Copies only the fields named by qyChosenRateFields. Fields missing from the record are stored
  // as whatever value() returns for them.
  for (const QString &f : qyChosenRateFields())
    m_chosen.insert(f, m_rates->value(f));
  accept();
  return true;
}

void TfrmFjCalc::btnPrintClick() {
  if (granted(kCode + QStringLiteral("4")))
    PrintGrid(m_grid, QStringLiteral("附加费用列表"));
}

void TfrmFjCalc::btnExportClick() {
  if (granted(kCode + QStringLiteral("5")))
    ExportGrid(m_grid, QStringLiteral("附加费用列表"));
}

bool TfrmFjCalc::btnFormulaOkClick() {
  // Returns false when the action stops, and in that case no success message is shown.
  const bool ok = qyRunAction([&] {
    // Rows (1) and (4) keep their stored formulas.
    QList<TqyFjRow> rows = qyFjCaptions();
    for (int n = 1; n <= 11; ++n) {
      TqyFjRow &r = rows[n - 1];
      r.name = m_formulas->item(n - 1, ColName)->text();
      if (n != 1 && n != 4) {
        r.formula = m_formulas->item(n - 1, ColFormula)->text().trimmed();
        r.source = m_formulas->item(n - 1, ColSource)->text();
        // A formula that could not run is refused before it is stored.
        if (!r.formula.isEmpty())
          qyResolveChargeFormula(r.formula, n);
      }
    }
    qySaveFjCaptions(rows);
  });
  if (ok)
    qyInfo(QStringLiteral("保存设置成功！公式的引用即时有效。"));
  return ok;
}

bool TfrmFjCalc::btnFormulaDefaultClick() {
  const bool ok = qyRunAction([&] { qySaveFjCaptions(qyFjDefaults()); });
  if (!ok)
    return false;
  // Reloads the table so that it shows the defaults just stored, not the text that was typed.
  loadFormulas();
  qyInfo(QStringLiteral("恢复默认设置成功！公式的引用即时有效。"));
  return true;
}
