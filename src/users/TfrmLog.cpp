/*
 * A paged, filtered viewer of SysLog. The criteria widgets feed criteria(), which btnQueryClick
 * hands to m_query before showPage fetches the first page into cdsLog for dbgLog. Paging, delete
 * and clear all go back through showPage or btnQueryClick, so the count label, page label and
 * paging buttons follow m_query. Print and export use gridWithAll, which either reuses the visible
 * grid or builds a hidden one holding every match up to a limit. Each action checks its own
 * authority code before it touches data, and m_queried keeps the paging buttons idle until a query
 * has succeeded.
 */
#include "TfrmLog.h"

#include "TDicGrid.h"
#include "TfrmChooseAuthorityForLog.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyFillDataSet.h"
#include "qyGrid.h"
#include "qyPickLists.h"
#include "qyToolButtons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// The column types passed with TqyLogQuery::fields(): an integer first, then text. The second
// column is text because forDisplay replaces the time with a string.
QVector<TqyFieldType> logTypes() {
  return {TqyFieldType::Int,  TqyFieldType::Text, TqyFieldType::Text, TqyFieldType::Text,
          TqyFieldType::Text, TqyFieldType::Text, TqyFieldType::Text};
}

// The log's time as it is shown: "YYYY/MM/DD HH:nn:SS".
QList<QVariantList> forDisplay(QList<QVariantList> rows) {
  for (QVariantList &r : rows) {
    // value() gives an invalid QVariant for a row too short to have column 1. That yields an
    // invalid time and so an empty cell instead of a crash.
    const QDateTime t = r.value(1).toDateTime();
    r[1] = t.isValid() ? t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
  }
  return rows;
}
} // namespace

TfrmLog::TfrmLog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmLog"));
  setWindowTitle(QStringLiteral("操作日志"));
  setModal(true);
  resize(1000, 640);
  cdsLog = new TqyDataSet(QStringLiteral("操作日志"), this);
  picker = new TfrmChooseAuthorityForLog(this);
  // As a Qt::Popup, the picker closes when the user clicks outside it.
  picker->setWindowFlags(Qt::Popup);

  QHBoxLayout *bar = nullptr;
  QVBoxLayout *main = qyToolWindow(this, &bar);
  btnQuery = qyToolButton(bar, QStringLiteral("查询 &Q"), QStyle::SP_FileDialogContentsView);
  btnDelete = qyToolButton(bar, QStringLiteral("删除 &D"), QStyle::SP_TrashIcon);
  btnClear = qyToolButton(bar, QStringLiteral("清空 &L"), QStyle::SP_DialogResetButton);
  btnPrint = qyToolButton(bar, QStringLiteral("打印 &P"), QStyle::SP_FileDialogDetailedView);
  btnExport = qyToolButton(bar, QStringLiteral("导出 &E"), QStyle::SP_DriveFDIcon);
  btnClose = qyToolButton(bar, QStringLiteral("关闭 &C"), QStyle::SP_DialogCloseButton);
  bar->addStretch();

  auto *criteria = new QWidget(this);
  auto *g = new QGridLayout(criteria);
  g->setContentsMargins(8, 8, 8, 4);
  g->setHorizontalSpacing(8);
  // Each criterion takes two grid columns: the caption at 2·col and the field at 2·col+1. For
  // example, col 2 puts 用户部门 in columns 4 and 5.
  auto place = [&](int row, int col, const QString &caption, QWidget *w) {
    g->addWidget(new QLabel(caption, criteria), row, col * 2);
    g->addWidget(w, row, col * 2 + 1);
  };
  edtOCode = new QLineEdit(criteria);
  edtOCode->setObjectName(QStringLiteral("edtOCode"));
  cbbOName = new QComboBox(criteria);
  cbbOName->setObjectName(QStringLiteral("cbbOName"));
  cbbOName->setEditable(true);
  cbbOName->setInsertPolicy(QComboBox::NoInsert);
  cbbODept = new QComboBox(criteria);
  cbbODept->setObjectName(QStringLiteral("cbbODept"));
  cbbODept->setEditable(true);
  cbbODept->setInsertPolicy(QComboBox::NoInsert);
  edtACode = new QLineEdit(criteria);
  edtACode->setObjectName(QStringLiteral("edtACode"));
  edtAName = new QLineEdit(criteria);
  edtAName->setObjectName(QStringLiteral("edtAName"));
  edtAName->setReadOnly(true);
  edtAName->setPlaceholderText(QStringLiteral("点右侧按钮选择权限"));
  btnPick = new QToolButton(criteria);
  btnPick->setText(QStringLiteral("▼"));
  btnPick->setToolTip(QStringLiteral("选择权限"));
  auto *name = new QWidget(criteria);
  auto *nh = new QHBoxLayout(name);
  nh->setContentsMargins(0, 0, 0, 0);
  nh->setSpacing(2);
  nh->addWidget(edtAName, 1);
  nh->addWidget(btnPick);
  auto dateEdit = [&](const QString &objectName) {
    auto *d = new QDateEdit(criteria);
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The minimum date doubles as "no date". At the minimum, QDateEdit shows the special value
    // text 不限 instead of a date.
    d->setMinimumDate(noDate());
    d->setSpecialValueText(QStringLiteral("（不限）"));
    d->setDate(noDate());
    auto *box = new QWidget(criteria);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(d, 1);
    auto *clear = new QToolButton(box);
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("不限日期"));
    // The × button sets the field back to noDate, which criteria() leaves out of the filter.
    connect(clear, &QToolButton::clicked, d, [d] { d->setDate(noDate()); });
    h->addWidget(clear);
    return std::make_pair(d, box);
  };
  auto [begin, beginBox] = dateEdit(QStringLiteral("dtpBegin"));
  auto [end, endBox] = dateEdit(QStringLiteral("dtpEnd"));
  dtpBegin = begin;
  dtpEnd = end;
  place(0, 0, QStringLiteral("用户编号："), edtOCode);
  place(0, 1, QStringLiteral("用户名称："), cbbOName);
  place(0, 2, QStringLiteral("用户部门："), cbbODept);
  place(1, 0, QStringLiteral("权限代码："), edtACode);
  place(1, 1, QStringLiteral("权限名称："), name);
  place(2, 0, QStringLiteral("日期始于："), beginBox);
  place(2, 1, QStringLiteral("日期止于："), endBox);
  // Only the field columns 1, 3 and 5 stretch, so the captions keep their natural width.
  for (int c = 1; c < 6; c += 2)
    g->setColumnStretch(c, 1);
  main->addWidget(criteria);

  dbgLog = new TqyDBGrid(this);
  dbgLog->setObjectName(QStringLiteral("dbgLog"));
  dbgLog->setDataSet(cdsLog);
  // The grid is set up by GridID, the same ID whose page size FormShow reads.
  qyDrawDBGridEh(dbgLog, GridID);
  dbgLog->setRowSelect(true);
  auto *body = new QVBoxLayout;
  body->setContentsMargins(8, 0, 8, 6);
  body->addWidget(dbgLog, 1);
  auto *foot = new QHBoxLayout;
  lblCount = new QLabel(QStringLiteral("记录总数："), this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblPage = new QLabel(this);
  lblPage->setObjectName(QStringLiteral("lblPage"));
  foot->addWidget(lblCount);
  foot->addSpacing(16);
  foot->addWidget(lblPage);
  foot->addStretch();
  auto pageButton = [&](const QString &caption, QStyle::StandardPixmap icon) {
    auto *b = new QToolButton(this);
    b->setText(caption);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    foot->addWidget(b);
    return b;
  };
  btnFirst = pageButton(QStringLiteral("首页"), QStyle::SP_MediaSkipBackward);
  btnPrior = pageButton(QStringLiteral("上页"), QStyle::SP_MediaSeekBackward);
  btnNext = pageButton(QStringLiteral("下页"), QStyle::SP_MediaSeekForward);
  btnLast = pageButton(QStringLiteral("末页"), QStyle::SP_MediaSkipForward);
  body->addLayout(foot);
  main->addLayout(body, 1);

  RefillOnEntry(cbbOName, [this] { fillOperators(); });
  FillFromDictionaryOnEntry(QStringLiteral("部门资料"), false, cbbODept);
  connect(btnQuery, &QToolButton::clicked, this, &TfrmLog::btnQueryClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmLog::btnDeleteClick);
  connect(btnClear, &QToolButton::clicked, this, &TfrmLog::btnClearClick);
  connect(btnPrint, &QToolButton::clicked, this, &TfrmLog::btnPrintClick);
  connect(btnExport, &QToolButton::clicked, this, &TfrmLog::btnExportClick);
  connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
  connect(btnFirst, &QToolButton::clicked, this, &TfrmLog::btnFirstClick);
  connect(btnPrior, &QToolButton::clicked, this, &TfrmLog::btnPriorClick);
  connect(btnNext, &QToolButton::clicked, this, &TfrmLog::btnNextClick);
  connect(btnLast, &QToolButton::clicked, this, &TfrmLog::btnLastClick);
  connect(btnPick, &QToolButton::clicked, this, &TfrmLog::btnPickClick);
  // A code typed by hand is no longer the picked permission.
  connect(edtACode, &QLineEdit::textEdited, edtAName, &QLineEdit::clear);
  connect(picker, &QDialog::accepted, this, &TfrmLog::pickerAccepted);
  // Paging stays off until showPage has a result to page through.
  for (QToolButton *b : {btnFirst, btnPrior, btnNext, btnLast})
    b->setEnabled(false);
}

QDate TfrmLog::noDate() { return TqyBinder::nullDate(); }

void TfrmLog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow runs on the first show only; later shows keep the page size and print state.
  if (!m_shown)
    FormShow();
}

void TfrmLog::FormShow() {
  m_shown = true;
  bool mayPrint = false;
  qyRunAction([&] {
    // qyCheckAuthority returns true on a refusal, as every caller here treats it. If the action
    // fails, mayPrint stays false and 打印 stays disabled.
    mayPrint = !qyCheckAuthority(QStringLiteral("S01M05E05"), false);
    m_query.setPageSize(GetPacketRec(GridID));
  });
  btnPrint->setEnabled(mayPrint);
}

void TfrmLog::fillOperators() {
  // Every operator, enabled or not: the log names those who left too.
  QStringList names;
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select OperatorName from DicOperator where OperatorType=? order by OperatorCode"),
                {QStringLiteral("操作员")});
  while (q.next())
    names << q.value(0).toString();
  // The typed text survives the refill. Signals are blocked so that clearing and refilling the
  // list does not report a changed selection.
  const QString text = cbbOName->currentText();
  const QSignalBlocker block(cbbOName);
  cbbOName->clear();
  // The empty first item lets the user leave the operator name unset.
  cbbOName->addItem(QString());
  cbbOName->addItems(names);
  cbbOName->setEditText(text);
}

// Text criteria are trimmed. A date left at noDate leaves c.from or c.to unset, so that end of the
// range is open.
TqyLogCriteria TfrmLog::criteria() const {
  TqyLogCriteria c;
  c.operatorCode = edtOCode->text().trimmed();
  c.operatorName = cbbOName->currentText().trimmed();
  c.operatorDept = cbbODept->currentText().trimmed();
  c.authorityCode = edtACode->text().trimmed();
  if (dtpBegin->date() != noDate())
    c.from = dtpBegin->date();
  if (dtpEnd->date() != noDate())
    c.to = dtpEnd->date();
  return c;
}

bool TfrmLog::showPage(TqyLogQuery::Page p) {
  QList<QVariantList> rows;
  // On a failed fetch the grid, labels and buttons keep the previous page.
  if (!qyRunAction([&] { rows = m_query.fetch(p); }))
    return false;
  qyFillDataSet(cdsLog, TqyLogQuery::fields(), logTypes(), forDisplay(rows));
  lblCount->setText(QStringLiteral("记录总数：") + QString::number(m_query.total()));
  // For example, firstRow 21 with 20 rows on the page reads 第 21 - 40 条. An empty result clears
  // the label.
  lblPage->setText(rows.isEmpty() ? QString()
                                  : QStringLiteral("当前显示第 %1 - %2 条")
                                        .arg(m_query.firstRow())
                                        .arg(m_query.firstRow() + m_query.rowsOnPage() - 1));
  // On the first page 首页 and 上页 are off; at the end 下页 and 末页 are off.
  btnFirst->setEnabled(!m_query.atStart());
  btnPrior->setEnabled(!m_query.atStart());
  btnNext->setEnabled(!m_query.atEnd());
  btnLast->setEnabled(!m_query.atEnd());
  return true;
}

bool TfrmLog::btnQueryClick() {
  bool denied = true;
  // denied starts true, so a check that fails to run counts as a refusal.
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M05E01"), true); }) || denied)
    return false;
  m_query.setCriteria(criteria());
  // A failed fetch leaves m_queried false, so the paging buttons do nothing until a query works.
  m_queried = showPage(TqyLogQuery::First);
  return m_queried;
}

void TfrmLog::btnFirstClick() {
  if (m_queried)
    showPage(TqyLogQuery::First);
}
void TfrmLog::btnPriorClick() {
  if (m_queried)
    showPage(TqyLogQuery::Prior);
}
void TfrmLog::btnNextClick() {
  if (m_queried)
    showPage(TqyLogQuery::Next);
}
void TfrmLog::btnLastClick() {
  if (m_queried)
    showPage(TqyLogQuery::Last);
}

bool TfrmLog::btnDeleteClick() {
  bool denied = true;
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M05E02"), true); }) || denied)
    return false;
  if (!cdsLog->isActive() || cdsLog->isEmpty())
    return false;
  if (!qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前操作日志吗？")))
    return false;
  // The LogID and the cursor position are read before the delete, because showPage refills cdsLog.
  const QVariant id = cdsLog->value(QStringLiteral("LogID"));
  const int row = cdsLog->recNo();
  if (!qyRunAction([&] {
        TqyQuery q;
        q.execOrThrow(QStringLiteral("delete from SysLog where LogID=?"), {id});
      }))
    return false;
  // Again reloads the current page with the same criteria, so the total drops by one.
  showPage(TqyLogQuery::Again);
  // Keeps the cursor at the same position, or on the last row when fewer rows remain. For example,
  // position 7 on a page that now holds 7 rows goes to 6.
  cdsLog->setRecNo(qMin(row, cdsLog->recordCount() - 1));
  return true;
}

bool TfrmLog::btnClearClick() {
  bool denied = true;
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M05E03"), true); }) || denied)
    return false;
  if (!qyAsk(QStringLiteral("清空操作不可恢复，您确定要清空所有操作日志吗？")))
    return false;
  if (!qyRunAction([] {
        TqyQuery q;
        q.execOrThrow(QStringLiteral("delete from SysLog"));
      }))
    return false;
  // Re-running the query refreshes the count, the page and the buttons. It goes through the
  // S01M05E01 check again.
  btnQueryClick();
  return true;
}

TqyDBGrid *TfrmLog::gridWithAll(int limit, const QString &what) {
  // Without a current query, the visible grid is passed on unchanged.
  if (!m_queried || !cdsLog->isActive())
    return dbgLog; // the export and print say what is missing
  // Every match is already on screen, so no second fetch is needed.
  if (m_query.total() <= cdsLog->recordCount())
    return dbgLog;
  // For example, 25000 matches exceed PrintLimit (20000), so printing is refused, while export
  // (limit 200000) goes ahead.
  if (m_query.total() > limit) {
    qyInfo(QStringLiteral("查询结果共 %1 条，多于可%2的 %3 条，请缩小查询范围后再%2。")
               .arg(m_query.total())
               .arg(what)
               .arg(limit));
    return nullptr;
  }
  QList<QVariantList> rows;
  if (!qyRunAction([&] { rows = m_query.all(limit); }))
    return nullptr;
  // The hidden grid and its data set are children of this dialog, and destroying the grid also
  // deletes the data set.
  auto *ds = new TqyDataSet(QStringLiteral("操作日志"), this);
  auto *grid = new TqyDBGrid(this);
  grid->hide();
  grid->setDataSet(ds);
  qyDrawDBGridEh(grid, GridID);
  qyFillDataSet(ds, TqyLogQuery::fields(), logTypes(), forDisplay(rows));
  connect(grid, &QObject::destroyed, ds, &QObject::deleteLater);
  return grid;
}

void TfrmLog::btnPrintClick() {
  bool denied = true;
  // Printing passes false as the second argument, as FormShow does for the same code, while the
  // other actions pass true.
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M05E05"), false); }) || denied)
    return;
  TqyDBGrid *grid = gridWithAll(PrintLimit, QStringLiteral("打印"));
  if (!grid)
    return;
  PrintGrid(grid, QStringLiteral("操作日志查询结果"));
  // Only a grid made by gridWithAll is deleted; dbgLog stays.
  if (grid != dbgLog)
    grid->deleteLater();
}

bool TfrmLog::btnExportClick() {
  bool denied = true;
  if (!qyRunAction([&] { denied = qyCheckAuthority(QStringLiteral("S01M05E04"), true); }) || denied)
    return false;
  TqyDBGrid *grid = gridWithAll(ExportLimit, QStringLiteral("导出"));
  if (!grid)
    return false;
  const bool ok = ExportGrid(grid, QStringLiteral("操作日志"));
  if (grid != dbgLog)
    grid->deleteLater();
  return ok;
}

void TfrmLog::btnPickClick() {
  if (!picker->FormShow())
    return;
  // The popup opens under the name field. It is as wide as the field and its button together, and
  // at least 360 pixels.
  picker->resize(qMax(edtAName->width() + btnPick->width(), 360), 420);
  picker->move(edtAName->mapToGlobal(QPoint(0, edtAName->height())));
  // open() returns at once; the choice arrives through accepted and pickerAccepted.
  picker->open();
}

void TfrmLog::pickerAccepted() {
  // setText does not emit textEdited, so filling the code here does not clear the name.
  edtACode->setText(picker->chosenCode);
  edtAName->setText(picker->chosenName);
}
