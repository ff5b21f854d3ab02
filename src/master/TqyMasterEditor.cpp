/*
 * Base dialog for master-record editors over the list's data set cds. createToolBar, formGrid and
 * the add helpers build the form: text, combo and memo boxes are bound through binder, while
 * number boxes stay unbound and are filled by loadNumbers and read by readNumbers. FormShow enters
 * the view state through SetDefault and then, per EditMode, doNew or doEdit switch to SetEdit;
 * btnCancelClick, saveRow and deleteRow return to SetDefault. Subclasses take part through
 * typeChosen, stateSet, loadSettings, shown, newRowStarted and rowRestored, and must call
 * createToolBar before the first show, since SetDefault uses its buttons.
 */
#include "TqyMasterEditor.h"

#include "TMPonChick.h"
#include "TfrmDM.h"
#include "TqyDataSetRegistry.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "TqyTV.h"
#include "TqyTips.h"
#include "TqyTransaction.h"
#include "qyAuthority.h"
#include "qyNumber.h"
#include "qySql.h"
#include "qyToolButtons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TqyMasterEditor::TqyMasterEditor(TqyDataSet *list, int editMode, QWidget *parent)
    : QDialog(parent), EditMode(editMode), cds(list) {
  binder = new TqyBinder(cds, this);
  tips = new TqyTips(this);
  tips->setInterval(8000);
  lblTips = qyTipsLabel(this);
  connect(tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
  // The number boxes are unbound, so every scroll of cds refreshes them here.
  connect(cds, &TqyDataSet::afterScroll, this, &TqyMasterEditor::loadNumbers);
}

// qyToolWindow hands back the toolbar row through `bar`. btnCopy exists only with withCopy and
// otherwise stays null; the copy, delete and save buttons are left unconnected for the subclass.
QVBoxLayout *TqyMasterEditor::createToolBar(bool withCopy, QHBoxLayout **bar) {
  QVBoxLayout *main = qyToolWindow(this, bar);
  QHBoxLayout *b = *bar;
  btnNew = qyToolButton(b, QStringLiteral("新建 &N"), QStyle::SP_FileIcon);
  btnEdit = qyToolButton(b, QStringLiteral("编辑 &E"), QStyle::SP_FileDialogDetailedView);
  if (withCopy)
    btnCopy = qyToolButton(b, QStringLiteral("复制 &C"), QStyle::SP_FileLinkIcon);
  btnDelete = qyToolButton(b, QStringLiteral("删除 &D"), QStyle::SP_TrashIcon);
  btnSave = qyToolButton(b, QStringLiteral("保存 &S"), QStyle::SP_DialogSaveButton);
  btnCancel = qyToolButton(b, QStringLiteral("取消 &C"), QStyle::SP_DialogCancelButton);
  btnFirst = qyToolButton(b, QStringLiteral("首项 &F"), QStyle::SP_MediaSkipBackward);
  btnPrior = qyToolButton(b, QStringLiteral("前项 &P"), QStyle::SP_MediaSeekBackward);
  btnNext = qyToolButton(b, QStringLiteral("后项 &X"), QStyle::SP_MediaSeekForward);
  btnLast = qyToolButton(b, QStringLiteral("末项 &L"), QStyle::SP_MediaSkipForward);
  btnPrint = qyToolButton(b, QStringLiteral("打印 &P"), QStyle::SP_DialogApplyButton);
  // With InstantPopup a click opens the menu that setPrintMenu installs; until then there is no
  // menu and SetDefault keeps the button disabled.
  btnPrint->setPopupMode(QToolButton::InstantPopup);
  btnClose = qyToolButton(b, QStringLiteral("关闭 &Q"), QStyle::SP_DialogCloseButton);
  b->addStretch();
  connect(btnNew, &QToolButton::clicked, this, &TqyMasterEditor::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TqyMasterEditor::btnEditClick);
  connect(btnCancel, &QToolButton::clicked, this, &TqyMasterEditor::btnCancelClick);
  connect(btnFirst, &QToolButton::clicked, this, &TqyMasterEditor::btnFirstClick);
  connect(btnPrior, &QToolButton::clicked, this, &TqyMasterEditor::btnPriorClick);
  connect(btnNext, &QToolButton::clicked, this, &TqyMasterEditor::btnNextClick);
  connect(btnLast, &QToolButton::clicked, this, &TqyMasterEditor::btnLastClick);
  connect(btnClose, &QToolButton::clicked, this, &TqyMasterEditor::btnCloseClick);
  return main;
}

void TqyMasterEditor::setPrintMenu(int index, const QString &dataSetName) {
  auto *menu = new QMenu(btnPrint);
  btnPrint->setMenu(menu);
  // TMPonChick builds the print entries for report `index` into the menu, and cds is published
  // under dataSetName.
  mpPrint = new TMPonChick(this, index);
  mpPrint->qyPMCreate(menu, this);
  TqyDataSetRegistry::global().publish(this, cds, dataSetName);
}

QGridLayout *TqyMasterEditor::formGrid(QWidget *page, int pairs) {
  auto *g = new QGridLayout(page);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(7);
  g->setContentsMargins(10, 10, 10, 10);
  // Captions sit in even columns and boxes in the odd columns, which stretch: pairs = 2 stretches
  // columns 1 and 3.
  for (int c = 0; c < pairs; ++c)
    g->setColumnStretch(c * 2 + 1, 1);
  return g;
}

// Keys are stored lower-cased, so field names are looked up regardless of case.
QWidget *TqyMasterEditor::box(const QString &field) const { return m_boxes.value(field.toLower()); }

QLabel *TqyMasterEditor::caption(const QString &text) {
  auto *l = new QLabel(text);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

void TqyMasterEditor::placeBox(QGridLayout *g, int row, int col, const QString &cap, const QString &field, QWidget *box,
                               int span) {
  box->setObjectName(field);
  QLabel *l = caption(cap);
  g->addWidget(l, row, col * 2);
  // span counts caption and box pairs: the box covers span*2-1 columns, so span 2 at col 0 takes
  // columns 1 to 3, the whole second pair.
  g->addWidget(box, row, col * 2 + 1, 1, span * 2 - 1);
  m_boxes.insert(field.toLower(), box);
  m_captionLabels.insert(field.toLower(), l);
}

QLineEdit *TqyMasterEditor::addText(QGridLayout *g, int row, int col, const QString &cap, const QString &field,
                                    int span) {
  auto *e = new QLineEdit;
  placeBox(g, row, col, cap, field, e, span);
  binder->bind(e, field);
  return e;
}

QComboBox *TqyMasterEditor::addCombo(QGridLayout *g, int row, int col, const QString &cap, const QString &field) {
  auto *c = new QComboBox;
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  placeBox(g, row, col, cap, field, c);
  binder->bind(c, field);
  return c;
}

QLineEdit *TqyMasterEditor::addNumber(QGridLayout *g, int row, int col, const QString &cap, const QString &field) {
  // Not bound: the text is parsed on saving, so that letters typed into a
  // number box are refused instead of being stored as nothing.
  auto *e = new QLineEdit;
  e->setAlignment(Qt::AlignRight);
  placeBox(g, row, col, cap, field, e);
  // The lower-cased key serves lookups; m_numberOrder keeps the names as given, in adding order,
  // for loading, reading and as the keys readNumbers returns; the caption is kept for the error
  // message.
  m_numbers.insert(field.toLower(), e);
  m_numberOrder << field;
  m_numberCaptions.insert(e, cap);
  return e;
}

// A memo gets no caption and no grid place; the caller lays it out.
QPlainTextEdit *TqyMasterEditor::addMemo(const QString &field) {
  auto *m = new QPlainTextEdit;
  m->setObjectName(field);
  m->setTabChangesFocus(true);
  binder->bind(m, field);
  m_boxes.insert(field.toLower(), m);
  return m;
}

bool TqyMasterEditor::parseNumber(const QString &text, double *value) {
  QVariant v;
  if (!TqyImporter::convert(text, TqyFieldType::Real, &v))
    return false;
  *value = v.isNull() ? 0.0 : v.toDouble();
  return true;
}

QString TqyMasterEditor::formatNumber(const QVariant &v) {
  if (v.isNull() || !v.isValid())
    return {};
  // Two decimals, then trailing zeros and a trailing point are chopped only while a point remains:
  // "12.50" gives "12.5", "100.00" gives "100" (its own zeros kept), and "-0.00" gives "-0",
  // returned as "0".
  QString s = qyDecimalText(v.toDouble(), 2);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

void TqyMasterEditor::loadNumbers() {
  for (const QString &f : m_numberOrder)
    m_numbers.value(f.toLower())->setText(cds->isActive() && !cds->isEmpty() ? formatNumber(cds->value(f)) : QString());
}

bool TqyMasterEditor::readNumbers(QHash<QString, double> *values) {
  // Stops at the first box in adding order that fails: its caption without the full-width colon
  // goes into the message and the box is focused and selected; `values` may then hold only the
  // boxes before it.
  for (const QString &f : m_numberOrder) {
    QLineEdit *e = m_numbers.value(f.toLower());
    double d = 0;
    if (!parseNumber(e->text(), &d)) {
      QString cap = m_numberCaptions.value(e);
      if (cap.endsWith(QStringLiteral("：")))
        cap.chop(1);
      qyInfo(TqyBinder::numberText(cap));
      e->setFocus();
      e->selectAll();
      return false;
    }
    values->insert(f, d);
  }
  return true;
}

QString TqyMasterEditor::textOf(const QString &field) const {
  const QString s = cds->value(field).toString();
  // A null string becomes an empty but non-null one.
  return s.isNull() ? QStringLiteral("") : s;
}

// --- the type box --------------------------------------------------------------

void TqyMasterEditor::setTypeBox(QLineEdit *box, const QString &group, const QSize &size, bool onEntry) {
  m_typeBox = box;
  m_typeGroup = group;
  m_typeSize = size;
  m_typeOnEntry = onEntry;
  // The trailing button drops the tree down; the event filter adds the click and entry cases.
  QAction *drop = box->addAction(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
  drop->setToolTip(QStringLiteral("选择类别"));
  connect(drop, &QAction::triggered, this, &TqyMasterEditor::dropDownTypes);
  box->installEventFilter(this);
}

bool TqyMasterEditor::eventFilter(QObject *o, QEvent *e) {
  // A click into the type box drops the tree down, as its button does;
  // with "on entry", so does entering it by key (not the focus coming back
  // when the tree closes).
  if (o == m_typeBox) {
    // A left press drops the tree; with "on entry", a FocusIn decides instead, dropping only on
    // Tab or Shift+Tab.
    bool drop = e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
    if (m_typeOnEntry && e->type() == QEvent::FocusIn) {
      const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
      drop = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
    }
    // Queued, so the tree drops after this event is finished; skipped when the panel is already
    // up.
    if (drop && !(m_typePanel && m_typePanel->isVisible()))
      QMetaObject::invokeMethod(this, &TqyMasterEditor::dropDownTypes, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(o, e);
}

void TqyMasterEditor::dropDownTypes() {
  // The tree is offered only in the edit state and only when a type box was set.
  if (!m_editState || !m_typeBox)
    return;
  // The popup and tree are made once and reused; TvCreate refills the tree on every drop, and if
  // it fails nothing is shown.
  if (!m_typePanel) {
    m_typePanel = new QFrame(this, Qt::Popup);
    m_typePanel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_typePanel);
    lay->setContentsMargins(1, 1, 1, 1);
    m_typeTree = new QTreeWidget(m_typePanel);
    m_typeTree->setHeaderHidden(true);
    lay->addWidget(m_typeTree);
    m_tv = new TqyTV(this);
    // A click on a type or Enter on it chooses it (a double click too).
    connect(m_typeTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *i) { tvTypeDblClick(i); });
    connect(m_typeTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *i) { tvTypeDblClick(i); });
  }
  if (!qyRunAction([this] { m_tv->TvCreate(m_typeTree, m_typeGroup); }))
    return;
  m_typeTree->expandAll();
  // As wide as the box at least, and wide enough for the longest name.
  const int frame = 2 + 2 * m_typeTree->frameWidth();
  // Last-section stretch is off while the column is sized to its contents, so columnWidth reports
  // the names' width; the panel gets the largest of the set width, the box width and names plus
  // scroll bar and frame, and always the set height.
  m_typeTree->header()->setStretchLastSection(false);
  m_typeTree->resizeColumnToContents(0);
  const int names = m_typeTree->columnWidth(0) + m_typeTree->verticalScrollBar()->sizeHint().width() + frame;
  m_typeTree->header()->setStretchLastSection(true);
  m_typePanel->resize(std::max({m_typeSize.width(), m_typeBox->width(), names}), m_typeSize.height());
  // Placed just under the box in screen coordinates, since the panel is a top-level popup.
  m_typePanel->move(m_typeBox->mapToGlobal(QPoint(0, m_typeBox->height())));
  if (QTreeWidgetItem *cur = m_typeTree->currentItem())
    m_typeTree->scrollToItem(cur);
  m_typePanel->show();
  m_typeTree->setFocus();
}

void TqyMasterEditor::tvTypeDblClick(QTreeWidgetItem *item) {
  // Ignored outside the edit state or once the panel is hidden, since click and activate can both
  // arrive for one choice.
  if (!item || !m_editState || !(m_typePanel && m_typePanel->isVisible()))
    return;
  const QString text = item->text(0);
  // The name is the text after the first '-': "A1-Fruit" gives "Fruit"; without a '-' the name is
  // empty.
  const int dash = text.indexOf(QLatin1Char('-'));
  typeChosen(TqyTV::nodeCode(item), dash < 0 ? QString() : text.mid(dash + 1));
  m_typePanel->hide();
}

// --- states --------------------------------------------------------------------

void TqyMasterEditor::setCaptions(const QString &view, const QString &add, const QString &edit, const QString &tipsType) {
  m_viewCaption = view;
  m_newCaption = add;
  m_editCaption = edit;
  m_tipsType = tipsType;
}

void TqyMasterEditor::setKeyBoxes(QLineEdit *code, QLineEdit *name, const QString &nameSetting, QWidget *focusOnNew) {
  m_codeBox = code;
  m_nameBox = name;
  m_nameSetting = nameSetting;
  m_focusOnNew = focusOnNew;
}

void TqyMasterEditor::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // FormShow runs only on the first show; later shows leave the state alone.
  if (!m_shown)
    FormShow();
}

void TqyMasterEditor::FormShow() {
  m_shown = true;
  tips->start(m_tipsType);
  // The name stays editable on edit only when a setting key was given and that setting is true.
  qyRunAction([this] { m_nameEditable = !m_nameSetting.isEmpty() && GetConfigBool(m_nameSetting); });
  loadSettings();
  loadNumbers();
  SetDefault();
  // The mode given to the constructor picks the opening state: 1 new, 2 edit, anything else
  // viewing.
  if (EditMode == 1)
    doNew();
  else if (EditMode == 2)
    doEdit();
  shown();
}

void TqyMasterEditor::doNew() {
  // Without an open data set nothing is appended and the dialog stays in view mode.
  if (!cds->isActive()) {
    EditMode = 0;
    return;
  }
  // The current row is taken before append so newRowStarted can use it; it is empty on an empty
  // data set.
  const QVariantMap before = cds->isEmpty() ? QVariantMap() : cds->currentRecord();
  EditMode = 1;
  cds->append();
  newRowStarted(before);
  loadNumbers();
  SetEdit();
  setWindowTitle(m_newCaption);
  if (m_focusOnNew)
    m_focusOnNew->setFocus();
}

void TqyMasterEditor::doEdit() {
  // Editing needs a current row; otherwise the dialog stays in view mode.
  if (!cds->isActive() || cds->isEmpty()) {
    EditMode = 0;
    return;
  }
  EditMode = 2;
  cds->edit();
  SetEdit();
  setWindowTitle(m_editCaption);
}

void TqyMasterEditor::btnNewClick() {
  if (granted(m_codes.add))
    doNew();
}

void TqyMasterEditor::btnEditClick() {
  if (granted(m_codes.edit))
    doEdit();
}

void TqyMasterEditor::SetDefault() {
  m_editState = false;
  setWindowTitle(m_viewCaption);
  // Null buttons, such as btnCopy without copying, are skipped.
  for (QToolButton *b : {btnNew, btnEdit, btnCopy, btnDelete, btnFirst, btnPrior, btnNext, btnLast, btnClose})
    if (b)
      b->setEnabled(true);
  btnSave->setEnabled(false);
  btnCancel->setEnabled(false);
  // Printing also needs its (silent) permission.
  bool canPrint = false;
  // qyCheckAuthority returns true on denial, as granted() reads it; a failure inside qyRunAction
  // leaves canPrint false.
  qyRunAction([&] { canPrint = btnPrint->menu() && (m_codes.print.isEmpty() || !qyCheckAuthority(m_codes.print, false)); });
  btnPrint->setEnabled(canPrint);
  binder->setReadOnly(true);
  for (QLineEdit *e : std::as_const(m_numbers))
    e->setReadOnly(true);
  stateSet();
}

void TqyMasterEditor::SetEdit() {
  m_editState = true;
  for (QToolButton *b : {btnNew, btnEdit, btnCopy, btnDelete, btnFirst, btnPrior, btnNext, btnLast, btnPrint})
    if (b)
      b->setEnabled(false);
  btnSave->setEnabled(true);
  btnCancel->setEnabled(true);
  // Close stays usable while editing; closing cancels the row.
  btnClose->setEnabled(true);
  binder->setReadOnly(false);
  for (QLineEdit *e : std::as_const(m_numbers))
    e->setReadOnly(false);
  if (m_typeBox)
    m_typeBox->setReadOnly(true); // chosen through the tree only
  // Only on editing a stored row; a new row keeps its code and name boxes editable.
  if (EditMode == 2 && m_codeBox && m_nameBox) {
    m_codeBox->setReadOnly(true); // a stored code never changes
    m_nameBox->setReadOnly(!m_nameEditable);
  }
  stateSet();
}

void TqyMasterEditor::btnCancelClick() {
  // rowRestored lets the subclass reload what belongs to the restored row, such as pictures.
  if (cds->isEditing())
    cds->cancel();
  EditMode = 0;
  SetDefault();
  loadNumbers();
  rowRestored();
}

void TqyMasterEditor::btnFirstClick() { cds->first(); }
void TqyMasterEditor::btnPriorClick() { cds->prior(); }
void TqyMasterEditor::btnNextClick() { cds->next(); }
void TqyMasterEditor::btnLastClick() { cds->last(); }
void TqyMasterEditor::btnCloseClick() { close(); }

// --- writing -------------------------------------------------------------------

bool TqyMasterEditor::saveRow(const QString &table, const QString &keyField, const QString &codeField,
                              const QStringList &columns, const std::function<QVariant(const QString &)> &valueOf,
                              const QHash<QString, double> &numbers, const QString &duplicateText,
                              const std::function<void()> &more) {
  Q_UNUSED(keyField); // the data set takes the new automatic key itself
  bool duplicate = false;
  const bool ok = qyRunAction([&] {
    QSqlDatabase db = TfrmDM::connection();
    TqyTransaction tx;
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    // Should anything of the save fail, the row returns to what was typed.
    cds->holdForRollback();
    // The row as typed, written by the list's data set: a new row, or the
    // changed columns of the row found by its code.
    cds->setTableName(table, {codeField});
    for (const QString &c : columns)
      cds->setValue(c, valueOf(c));
    for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it)
      cds->setValue(it.key(), it.value());
    if (!cds->applyUpdates(&err)) {
      // A unique violation counts as a duplicate only for a new row; on editing it is thrown like
      // any other error, and the duplicate path returns before the commit.
      if (EditMode == 1 && TqyDialect::forDatabase(db).isUniqueViolation(cds->lastErrorCode())) {
        duplicate = true; // another desk stored the code meanwhile
        return;
      }
      throw TqyDbError(err, cds->lastErrorCode());
    }
    if (more)
      more();
    if (!tx.commit(&err))
      throw TqyDbError(err);
  });
  if (duplicate) {
    qyInfo(duplicateText);
    return false;
  }
  if (!ok)
    return false; // the row keeps what was typed, still in the edit state
  // Back to the view state, number boxes reloaded, and the list told its rows changed.
  EditMode = 0;
  SetDefault();
  loadNumbers();
  Q_EMIT listRowsChanged();
  return true;
}

bool TqyMasterEditor::deleteRow(const QString &table, const QString &codeField, const QString &usedTable,
                                const QString &usedField, const QString &usedText) {
  // Permission first, then the confirmation, then the check that a row exists.
  if (!granted(m_codes.remove) || !askDelete())
    return false;
  if (!cds->isActive() || cds->isEmpty()) {
    qyInfo(QStringLiteral("删除失败或者已经没有记录可删除！"));
    return false;
  }
  // Unsaved changes are dropped first, so the code read next is the stored one.
  if (cds->isEditing())
    cds->cancel();
  const QString code = cds->text(codeField);
  bool used = false;
  const bool ok = qyRunAction([&] {
    TqyTransaction tx;
    QString err;
    if (!tx.begin(&err))
      throw TqyDbError(err);
    // Checked inside the transaction; a code still in use leaves the row undeleted and shows
    // usedText afterwards.
    used = RecordExists(usedTable, usedField, code);
    if (used)
      return;
    cds->holdForRollback();
    cds->setTableName(table, {codeField});
    if (!cds->deleteRecord())
      throw TqyDbError(QStringLiteral("删除失败或者已经没有记录可删除！"));
    cds->applyOrThrow();
    if (!tx.commit(&err))
      throw TqyDbError(err);
  });
  if (used) {
    qyInfo(usedText);
    return false;
  }
  if (!ok)
    return false;
  EditMode = 0;
  SetDefault();
  Q_EMIT listRowsChanged();
  return true;
}

bool TqyMasterEditor::askDelete() { return qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")); }

bool TqyMasterEditor::granted(const QString &code) {
  if (code.isEmpty())
    return true;
  // Starts denied, so an empty code passes earlier, but a failure inside qyRunAction refuses.
  bool denied = true;
  qyRunAction([&] { denied = qyCheckAuthority(code, true); });
  return !denied;
}

void TqyMasterEditor::closeEvent(QCloseEvent *e) {
  // Closing discards what the row holds unsaved.
  if (cds->isEditing())
    cds->cancel();
  tips->stop();
  QDialog::closeEvent(e);
}

void TqyMasterEditor::reject() {
  // Esc and other rejects discard the unsaved row and stop the tips, as closing does.
  if (cds->isEditing())
    cds->cancel();
  tips->stop();
  QDialog::reject();
}
