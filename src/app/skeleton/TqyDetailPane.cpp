/*
 * Builds a page that edits the rows of one named detail of the owner window's document, apart from
 * the header. It has a tool bar, a read-only grid of the rows, and a holder for the owner's fields
 * of the current row, all working on the data set that rows() looks up in the document. setEditing
 * is the one switch of the page's state: it tells the document, sets the binder's read-only state
 * and the grid, and recomputes the buttons. The buttons are also recomputed after scrolls, loaded
 * lines and the owner's state changes. New and edit change the current row in memory, while save,
 * delete and audit write the detail. When a write fails, the pane hands the rows back to the
 * document's cancelDetail.
 */
#include "TqyDetailPane.h"

#include "TMPonChick.h"
#include "TfrmDM.h"
#include "TfrmModule.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyDocument.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTransaction.h"
#include "qyGrid.h"
#include "qySql.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The tool bar, grid, fields holder and binder are all made before the signal connections and the
// closing setEditing(false), because that call and those handlers use m_binder and m_grid.
TqyDetailPane::TqyDetailPane(TfrmModule *owner, const TqyDetailPaneDef &def, QWidget *parent)
    : QWidget(parent), m_owner(owner), m_def(def) {
  setObjectName(QStringLiteral("pnl") + def.detail);
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  m_bar = new QToolBar(this);
  m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each button is registered in m_buttons under its object name. updateButtons and the print
  // handler find buttons only through that map, so the name given here is the key they use.
  auto add = [&](const char *name, const char *caption, std::function<void()> fn) {
    auto *b = new QToolButton(m_bar);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(caption));
    b->setAutoRaise(true);
    m_bar->addWidget(b);
    connect(b, &QToolButton::clicked, this, qyGuarded(std::move(fn))); // under the one error policy
    m_buttons.insert(QLatin1String(name), b);
  };
  // Mnemonics only where the header's tool bar is locked (the page's own
  // edit state), so that Alt keys are never ambiguous.
  add("btnNew", "新建", [this] { btnNewClick(); });
  add("btnEdit", "编辑", [this] { btnEditClick(); });
  add("btnDelete", "删除", [this] { btnDeleteClick(); });
  add("btnCancel", "取消 &C", [this] { btnCancelClick(); });
  add("btnSave", "保存 &S", [this] { btnSaveClick(); });
  m_bar->addSeparator();
  add("btnExport", "导出", [this] { btnExportClick(); });
  // The print button only pops its menu just below itself. With no menu (printIndex 0) a click
  // does nothing, and updateButtons keeps the button disabled anyway.
  add("btnPrint", "打印", [this] {
    QToolButton *b = m_buttons.value(QStringLiteral("btnPrint"));
    if (m_printMenu)
      m_printMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
  });
  m_bar->addSeparator();
  add("btnPrior", "前项", [this] { btnPriorClick(); });
  add("btnNext", "后项", [this] { btnNextClick(); });
  // btnAudit exists only when the definition names an auditor field, so m_buttons may lack it and
  // updateButtons checks for it before use.
  if (!def.auditorField.isEmpty()) {
    m_bar->addSeparator();
    add("btnAudit", "审核", [this] { btnAuditClick(); });
  }
  v->addWidget(m_bar);

  auto *split = new QSplitter(Qt::Horizontal, this);
  m_grid = new TqyDBGrid(split);
  m_grid->setObjectName(QStringLiteral("dbgrd") + def.detail);
  m_grid->setDataSet(rows());
  qyDrawDBGridEh(m_grid, def.gridID);
  // The grid only browses. Values are typed in the fields beside it, and setEditing also disables
  // the grid while editing, so the user cannot click to another row mid-edit.
  m_grid->setEditable(false);
  // The holder starts empty; setFields later adds the owner's widget into its horizontal layout.
  m_fieldsHolder = new QWidget(split);
  auto *h = new QHBoxLayout(m_fieldsHolder);
  h->setContentsMargins(0, 0, 0, 0);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  v->addWidget(split, 1);
  m_binder = new TqyBinder(rows(), this);

  // A print menu is made only for a positive printIndex. The menu is filled under qyRunAction, so
  // an error there is handled by it rather than leaving the constructor.
  if (def.printIndex > 0) {
    m_print = new TMPonChick(owner, def.printIndex);
    m_printMenu = new QMenu(this);
    qyRunAction([&] { m_print->qyPMCreate(m_printMenu, owner); });
  }
  // Moving to another row and reloading the document's lines both refill the fields from the
  // current row and refresh the audit caption, which depends on that row.
  connect(rows(), &TqyDataSet::afterScroll, this, [this] {
    m_binder->load();
    updateButtons();
  });
  connect(owner->document(), &TqyDocument::linesLoaded, this, [this] {
    m_binder->load();
    updateButtons();
  });
  connect(owner, &TfrmModule::stateChanged, this, [this] { updateButtons(); });
  setEditing(false);
}

TqyDataSet *TqyDetailPane::rows() const { return m_owner->document()->detail(m_def.detail); }

// Reapplying the current editing state gives the new fields the binder's read-only state and the
// locked fields.
void TqyDetailPane::setFields(QWidget *fields) {
  m_fieldsHolder->layout()->addWidget(fields);
  m_binder->load();
  setEditing(m_editing);
}

// A document counts as stored only when its code is not empty, the window is not making a new
// record, and a row with that code exists in the header table. If the query fails, the result
// stays false.
bool TqyDetailPane::documentStored() const {
  const QString codeField = m_owner->def().codeField;
  const QString code = m_owner->cds()->text(codeField);
  if (code.isEmpty() || m_owner->mode() == TfrmModule::NewRecord)
    return false;
  bool stored = false;
  qyRunAction([&] { stored = RecordExists(m_owner->def().table, codeField, code); });
  return stored;
}

// Falls back to today when the operator's business date is invalid. The text is ISO yyyy-MM-dd,
// which callers parse back into a QDate.
QString TqyDetailPane::businessDateText() const {
  const QDate d = frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate();
  return d.toString(Qt::ISODate);
}

// The document learns the edit state first. The binder then makes every field writable or
// read-only and re-locks each field of def.locked, so those stay read-only while editing. The
// signal goes out last, after the buttons are settled.
void TqyDetailPane::setEditing(bool on) {
  m_editing = on;
  m_owner->document()->setDetailEditing(m_def.detail, on);
  m_binder->setReadOnly(!on);
  for (const QString &f : m_def.locked)
    m_binder->setReadOnly(f, true);
  m_grid->setEnabled(!on);
  updateButtons();
  emit editingChanged(on);
}

void TqyDetailPane::updateButtons() {
  // While the header is edited the page waits (its rows belong to a stored
  // document). The header's 保存 tells its state: this runs from the state
  // change itself, before the window's mode follows.
  QToolButton *save = m_owner->button(QStringLiteral("btnSave"));
  const bool headerEditing = m_owner->isEditing() || (save && save->isEnabled());
  const bool any = rows()->recordCount() > 0;
  for (auto it = m_buttons.constBegin(); it != m_buttons.constEnd(); ++it) {
    const bool saveOrCancel = it.key() == QLatin1String("btnSave") || it.key() == QLatin1String("btnCancel");
    // While the page edits, only 保存 and 取消 are on. Otherwise all other buttons are on unless the
    // header is editing, in which case every button is off.
    bool on = m_editing ? saveOrCancel : (!saveOrCancel && !headerEditing);
    if (it.key() == QLatin1String("btnPrint"))
      on = on && m_printMenu != nullptr;
    it.value()->setEnabled(on);
  }
  // The caption reads 反审 when there is a current row with a filled auditor field, and 审核
  // otherwise; btnAuditClick toggles on the same test.
  if (QToolButton *a = m_buttons.value(QStringLiteral("btnAudit")))
    a->setText(any && !rows()->text(m_def.auditorField).isEmpty() ? QStringLiteral("反审") : QStringLiteral("审核"));
}

// Refuses while the page or the header edits, and while the header is not stored. The code is
// drawn before editing starts, so a failing number rule leaves the page browsing.
bool TqyDetailPane::btnNewClick() {
  if (m_editing || m_owner->isEditing())
    return false;
  if (!documentStored()) {
    qyInfo(QStringLiteral("当前单据尚未保存，不能添加%1。").arg(m_def.what));
    return false;
  }
  QString code;
  // With numberRule 0 no code is drawn and code stays empty; it is written only when codeField is
  // set.
  if (m_def.numberRule > 0 &&
      !qyRunAction([&] {
        TqyRecNo rec;
        // The number rule is asked for the business date at midnight, the same date the new row
        // gets in its date field.
        rec.ADate = QDateTime(QDate::fromString(businessDateText(), Qt::ISODate), QTime(0, 0));
        code = rec.GetNewBillCodeByID(m_def.numberRule);
      }))
    return false;
  setEditing(true);
  // If the document refuses the new line, editing is switched back off so the page does not stay
  // in an edit state with no row.
  if (!m_owner->document()->appendLine(m_def.detail)) {
    setEditing(false);
    return false;
  }
  if (!m_def.codeField.isEmpty())
    rows()->setValue(m_def.codeField, code);
  if (!m_def.dateField.isEmpty())
    rows()->setValue(m_def.dateField, QDate::fromString(businessDateText(), Qt::ISODate));
  if (!m_def.makerField.isEmpty())
    rows()->setValue(m_def.makerField, frmDM->op.OperatorName);
  m_binder->load();
  return true;
}

// Puts the current row into edit and stamps the updater and update date when the definition names
// them, so these are set even if nothing else changes.
bool TqyDetailPane::btnEditClick() {
  if (m_editing || m_owner->isEditing())
    return false;
  if (rows()->recordCount() == 0) {
    qyInfo(QStringLiteral("当前合同没有%1，不能进行编辑操作。").arg(m_def.what));
    return false;
  }
  setEditing(true);
  rows()->edit();
  if (!m_def.updaterField.isEmpty())
    rows()->setValue(m_def.updaterField, frmDM->op.OperatorName);
  if (!m_def.updateDateField.isEmpty())
    rows()->setValue(m_def.updateDateField, QDate::fromString(businessDateText(), Qt::ISODate));
  m_binder->load();
  return true;
}

// Deletion has no edit state: the row is removed in the document and the detail is written at
// once.
bool TqyDetailPane::btnDeleteClick() {
  if (m_editing || m_owner->isEditing() || rows()->recordCount() == 0)
    return false;
  if (!qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")))
    return false;
  m_owner->document()->deleteLine(m_def.detail);
  const bool ok = qyRunAction([&] { saveRows(); });
  if (!ok)
    m_owner->document()->cancelDetail(m_def.detail); // the row comes back as stored
  updateButtons();
  return ok;
}

// Only acts while editing. cancelDetail drops the page's unsaved changes before the binder reloads
// the current row.
void TqyDetailPane::btnCancelClick() {
  if (!m_editing)
    return;
  m_owner->document()->cancelDetail(m_def.detail);
  setEditing(false);
  m_binder->load();
}

// The binder's number check and the post of a pending row both come before any write; if either
// fails, the page stays editing.
bool TqyDetailPane::btnSaveClick() {
  if (!m_editing)
    return false;
  if (m_binder && !m_binder->checkNumbers())
    return false;
  if (rows()->state() != TqyDataSet::Browse && !rows()->post())
    return false;
  // The row number is kept so that the same position can be selected again after the write, if it
  // is still below the record count.
  const int at = rows()->recNo();
  // fresh holds only for a row whose source status is Inserted, that is, a row added by 新建; only
  // such a row may get its code redrawn.
  const bool fresh = rows()->recNo() >= 0 && rows()->sourceStatus(rows()->currentSourceRow()) == TqyDataSet::Inserted;
  const bool ok = qyRunAction([&] {
    TqyRecNo rec;
    rec.ADate = QDateTime(QDate::fromString(businessDateText(), Qt::ISODate), QTime(0, 0));
    const QString shown = m_def.codeField.isEmpty() ? QString() : rows()->text(m_def.codeField);
    // Only a fresh row with both a number rule and a code field goes through saveWithNewCode,
    // whose first attempt offers the shown code and later attempts draw new ones. Every other save
    // goes through saveRows.
    if (fresh && m_def.numberRule > 0 && !m_def.codeField.isEmpty()) {
      // The code shown unless another desk stored it meanwhile.
      rec.saveWithNewCode(
          [&](int attempt) { return attempt == 0 ? shown : rec.GetNewBillCodeByID(m_def.numberRule); },
          [&](const QString &code) {
            rows()->setValue(m_def.codeField, code);
            rows()->post();
            m_owner->document()->saveDetail(m_def.detail);
          });
    } else {
      saveRows();
    }
  });
  if (!ok)
    return false; // the page stays edited with the input
  setEditing(false);
  if (at >= 0 && at < rows()->recordCount())
    rows()->setRecNo(at);
  m_binder->load();
  return true;
}

// Toggles the audit of the current row. An audited row gets an empty auditor and a null audit
// date; an unaudited one gets the operator's name and the business date. The change is written at
// once and handed back to cancelDetail if the write fails.
bool TqyDetailPane::btnAuditClick() {
  if (m_def.auditorField.isEmpty() || m_editing || m_owner->isEditing() || rows()->recordCount() == 0)
    return false;
  const bool audited = !rows()->text(m_def.auditorField).isEmpty();
  rows()->edit();
  rows()->setValue(m_def.auditorField, audited ? QVariant(QString()) : QVariant(frmDM->op.OperatorName));
  rows()->setValue(m_def.auditDateField,
                   audited ? QVariant() : QVariant(QDate::fromString(businessDateText(), Qt::ISODate)));
  rows()->post();
  const bool ok = qyRunAction([&] { saveRows(); });
  if (!ok)
    m_owner->document()->cancelDetail(m_def.detail);
  m_binder->load();
  updateButtons();
  return ok;
}

// Begin and commit failures are thrown as TqyDbError carrying the message, which the callers run
// under qyRunAction. saveDetail sits between them so the detail's rows are written together.
void TqyDetailPane::saveRows() {
  TqyTransaction tx;
  QString e;
  if (!tx.begin(&e))
    throw TqyDbError(e);
  m_owner->document()->saveDetail(m_def.detail);
  if (!tx.commit(&e))
    throw TqyDbError(e);
}

// These need no edit-state checks of their own, since updateButtons disables them while the page
// edits.
void TqyDetailPane::btnExportClick() { ExportGrid(m_grid, m_def.exportTitle); }
void TqyDetailPane::btnPriorClick() { rows()->prior(); }
void TqyDetailPane::btnNextClick() { rows()->next(); }
