/*
 * Runs the print-menu configuration window: the left grid lists the shown menus from DicPrint, and
 * the right grid with its form edits the DicPrints items of the selected menu. Scrolling the menu
 * grid reopens the item list and rebuilds the 测试 drop-down, except while an item is being edited.
 * New and Edit switch to the editing state, which locks the menu grid. Save and Delete write
 * through storeItems and then return to reloadItems, while moves renumber every item of the menu
 * in one transaction. Design hands the current item's template to the designer dialog, and Test
 * previews an item read back from the database.
 */
#include "TfrmFr3Mng.h"

#include "TMPonChick.h"
#include "TfrmRPDesigner.h"
#include "TqyBinder.h"
#include "TqyDataSet.h"
#include "TqyDBGrid.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"
#include "qyGrid.h"
#include "qyToolButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Both data sets and the helper are created in the initialiser list because build() binds the
// grids and the binder to them.
TfrmFr3Mng::TfrmFr3Mng(QWidget *parent)
    : QWidget(parent), m_print(new TqyDataSet(this)), m_prints(new TqyDataSet(this)),
      m_functions(new TMPonChick(this)) {
  setObjectName(QStringLiteral("frmFr3Mng"));
  setWindowTitle(QStringLiteral("报表配置"));
  // The table names are set before build() so the grids and the binder are attached to configured
  // data sets.
  m_print->setTableName(QStringLiteral("DicPrint"));
  m_prints->setTableName(QStringLiteral("DicPrints"));
  build();
  // SetDefault() needs the buttons and the binder that build() creates, so it must come after it.
  SetDefault();
}

TfrmFr3Mng::~TfrmFr3Mng() = default;

void TfrmFr3Mng::build() {
  auto *bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  // The lambda takes the member pointer by reference, so each call fills the named button field
  // and gives it an object name that button() can look up.
  auto button = [bar](QToolButton *&b, const QString &name, const QString &text, QStyle::StandardPixmap icon) {
    b = qyBarButton(bar, text, icon);
    b->setObjectName(name);
  };
  button(btnDesign, QStringLiteral("btnDesign"), QStringLiteral("设计"), QStyle::SP_FileDialogContentsView);
  bar->addSeparator();
  button(btnNew, QStringLiteral("btnNew"), QStringLiteral("新建"), QStyle::SP_FileIcon);
  button(btnEdit, QStringLiteral("btnEdit"), QStringLiteral("编辑"), QStyle::SP_FileDialogDetailedView);
  button(btnDelete, QStringLiteral("btnDelete"), QStringLiteral("删除"), QStyle::SP_TrashIcon);
  button(btnSave, QStringLiteral("btnSave"), QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
  bar->addSeparator();
  button(btnUp, QStringLiteral("btnUp"), QStringLiteral("上移"), QStyle::SP_ArrowUp);
  button(btnDown, QStringLiteral("btnDown"), QStringLiteral("下移"), QStyle::SP_ArrowDown);
  btnUp->setShortcut(Qt::Key_F7);
  btnDown->setShortcut(Qt::Key_F8);
  btnUp->setToolTip(QStringLiteral("上移 (F7)"));
  btnDown->setToolTip(QStringLiteral("下移 (F8)"));
  bar->addSeparator();
  button(btnReload, QStringLiteral("btnReload"), QStringLiteral("重载"), QStyle::SP_BrowserReload);
  button(btnTest, QStringLiteral("btnTest"), QStringLiteral("测试"), QStyle::SP_MediaPlay);
  pmTest = new QMenu(this);
  btnTest->setMenu(pmTest);
  btnTest->setPopupMode(QToolButton::InstantPopup);
  bar->addSeparator();
  button(btnClose, QStringLiteral("btnClose"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);

  // The menus (grid 2) and the items of the selected menu (grid 3).
  grdPrint = new TqyDBGrid(this);
  grdPrint->setDataSet(m_print);
  qyDrawDBGridEh(grdPrint, 2);
  grdPrints = new TqyDBGrid(this);
  grdPrints->setDataSet(m_prints);
  qyDrawDBGridEh(grdPrints, 3);

  edtCaption = new QLineEdit(this);
  cbbHotkey = new QComboBox(this);
  // The hotkey choices are an empty entry (no accelerator), A, B, C, E to Z and 0 to 9, in that
  // order.
  QStringList keys{QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  for (char c = 'E'; c <= 'Z'; ++c)
    keys << QString(QLatin1Char(c));
  for (char c = '0'; c <= '9'; ++c)
    keys << QString(QLatin1Char(c));
  cbbHotkey->addItems(keys);
  cbbHotkey->setMaximumWidth(80);
  edtFile = new QLineEdit(this);
  edtFile->setReadOnly(true);
  btnFile = new QToolButton(this);
  btnFile->setObjectName(QStringLiteral("btnFile"));
  btnFile->setText(QStringLiteral("…"));
  btnFile->setToolTip(QStringLiteral("载入报表文件"));
  chkSecret = new QCheckBox(QStringLiteral("加密报表（需要“查看加密报表”的权限）"), this);
  memMemo = new QPlainTextEdit(this);
  memMemo->setMaximumHeight(70);

  // Each bound editor reads and writes the named DicPrints field of the current item row.
  m_binder = new TqyBinder(m_prints, this);
  m_binder->bind(edtCaption, QStringLiteral("mniCaption"));
  m_binder->bind(cbbHotkey, QStringLiteral("mniHotkey"));
  m_binder->bind(edtFile, QStringLiteral("mniFr3Name"));
  m_binder->bind(chkSecret, QStringLiteral("mniSecret"));
  m_binder->bind(memMemo, QStringLiteral("mniFr3Memo"));

  auto *box = new QGroupBox(QStringLiteral("菜单项"), this);
  auto *form = new QFormLayout(box);
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFile, 1);
  fileRow->addWidget(btnFile);
  auto *keyRow = new QHBoxLayout;
  keyRow->addWidget(cbbHotkey);
  keyRow->addSpacing(16);
  keyRow->addWidget(chkSecret);
  keyRow->addStretch(1);
  form->addRow(QStringLiteral("菜单名称："), edtCaption);
  form->addRow(QStringLiteral("快捷键："), keyRow);
  form->addRow(QStringLiteral("报表文件："), fileRow);
  form->addRow(QStringLiteral("备注："), memMemo);

  auto *left = new QWidget(this);
  auto *ll = new QVBoxLayout(left);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addWidget(new QLabel(QStringLiteral("打印菜单"), this));
  ll->addWidget(grdPrint, 1);
  auto *right = new QWidget(this);
  auto *rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(new QLabel(QStringLiteral("菜单项（按顺序）"), this));
  rl->addWidget(grdPrints, 1);
  rl->addWidget(box);
  auto *split = new QSplitter(this);
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);

  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 0, 4, 4);
  lay->addWidget(bar);
  lay->addWidget(split, 1);

  connect(btnDesign, &QToolButton::clicked, this, &TfrmFr3Mng::btnDesignClick);
  connect(btnNew, &QToolButton::clicked, this, &TfrmFr3Mng::btnNewClick);
  connect(btnEdit, &QToolButton::clicked, this, &TfrmFr3Mng::btnEditClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmFr3Mng::btnDeleteClick);
  connect(btnSave, &QToolButton::clicked, this, &TfrmFr3Mng::btnSaveClick);
  connect(btnUp, &QToolButton::clicked, this, &TfrmFr3Mng::btnUpClick);
  connect(btnDown, &QToolButton::clicked, this, &TfrmFr3Mng::btnDownClick);
  connect(btnReload, &QToolButton::clicked, this, &TfrmFr3Mng::btnReloadClick);
  connect(btnClose, &QToolButton::clicked, this, &TfrmFr3Mng::btnCloseClick);
  connect(btnFile, &QToolButton::clicked, this, &TfrmFr3Mng::btnFileClick);
  // One connection serves the whole test menu: the triggered action identifies the item.
  connect(pmTest, &QMenu::triggered, this, &TfrmFr3Mng::mniTestClick);
  // Every move of the menu cursor reloads the item list through cdsPrintAfterScroll().
  connect(m_print, &TqyDataSet::afterScroll, this, &TfrmFr3Mng::cdsPrintAfterScroll);
}

void TfrmFr3Mng::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // The data is loaded on the first show only; later hide and show cycles keep the current rows
  // and edits.
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
}

void TfrmFr3Mng::FormShow() {
  // A database error leaves the lists empty with the message shown.
  if (!m_print->open(QStringLiteral("select * from DicPrint where PmShow=1 order by PrintID"))) {
    qyError(m_print->lastError());
    return;
  }
  // The cursor is placed and the items loaded explicitly, since opening alone may not raise
  // afterScroll.
  m_print->first();
  cdsPrintAfterScroll();
}

bool TfrmFr3Mng::reloadItems(int selectMniID) {
  // With no menu, -1 is passed as the menu number so the item list still opens and the form is
  // refreshed.
  const int printID = m_print->isEmpty() ? -1 : m_print->value(QStringLiteral("PrintID")).toInt();
  if (!m_prints->open(QStringLiteral("select * from DicPrints where DicPrints.PrintID=? order by mniID"), {printID})) {
    qyError(m_prints->lastError());
    return false;
  }
  // A negative selectMniID, or a number no longer present, selects the first item instead.
  if (selectMniID < 0 || !m_prints->locate(QStringLiteral("mniID"), selectMniID))
    m_prints->first();
  // The bound editors are refreshed only after the cursor has been placed, so the form shows the
  // selected item.
  m_binder->load();
  // The 测试 drop-down: the menu's items exactly as a print button shows them.
  QString error;
  // The test menu is rebuilt after every reload, so items saved, deleted or moved show up there at
  // once.
  if (!TMPonChick::fillMenu(pmTest, printID, &error)) {
    qyError(error);
    return false;
  }
  return true;
}

void TfrmFr3Mng::cdsPrintAfterScroll() {
  // While editing, the item list is not reopened, so the pending changes in m_prints are kept.
  if (m_editing)
    return;
  reloadItems(-1);
}

void TfrmFr3Mng::SetDefault() {
  m_editing = false;
  // In the browsing state every editor is read-only and only the commands that need no open edit
  // are enabled.
  for (QToolButton *b : {btnDesign, btnNew, btnEdit, btnReload, btnTest, btnClose})
    b->setEnabled(true);
  for (QToolButton *b : {btnUp, btnDown, btnDelete, btnSave})
    b->setEnabled(false);
  btnFile->setEnabled(false);
  m_binder->setReadOnly(true);
  grdPrint->setEnabled(true);
}

// The editing state disables New, Edit and Close, so the edit must end through Save or through a
// Delete that succeeds.
void TfrmFr3Mng::SetEdit() {
  m_editing = true;
  for (QToolButton *b : {btnNew, btnEdit, btnClose})
    b->setEnabled(false);
  for (QToolButton *b : {btnDesign, btnReload, btnTest, btnUp, btnDown, btnDelete, btnSave})
    b->setEnabled(true);
  btnFile->setEnabled(true);
  // All fields are locked first and then four are unlocked: mniFr3Name stays read-only and changes
  // only through btnFileClick().
  m_binder->setReadOnly(true);
  for (const char *f : {"mniCaption", "mniHotkey", "mniFr3Memo", "mniSecret"})
    m_binder->setReadOnly(QLatin1String(f), false);
  // The menu stays put while its items are edited.
  grdPrint->setEnabled(false);
}

// Looks up a button by its visible text or its object name; returns nullptr when neither matches.
QToolButton *TfrmFr3Mng::button(const QString &caption) const {
  for (QToolButton *b : {btnDesign, btnNew, btnEdit, btnDelete, btnSave, btnUp, btnDown, btnReload, btnTest, btnClose, btnFile})
    if (b->text() == caption || b->objectName() == caption)
      return b;
  return nullptr;
}

// The editors come back in form order: caption, hotkey, file name, secret flag, remark.
QList<QWidget *> TfrmFr3Mng::fields() const { return {edtCaption, cbbHotkey, edtFile, chkSecret, memMemo}; }

void TfrmFr3Mng::btnNewClick() {
  // Without a selected menu there is nothing to attach a new item to.
  if (m_print->isEmpty())
    return;
  const int printID = m_print->value(QStringLiteral("PrintID")).toInt();
  // The highest number + 1: numbers never collide after a delete left a gap.
  int next = 1;
  if (!qyRunAction([&] {
        // A failed query ends the command before any row is appended; a null maximum converts to
        // 0, so the first item of a menu gets 1.
        next = qyScalar(QStringLiteral("select max(mniID) from DicPrints where PrintID=?"), {printID}).toInt() + 1;
      }))
    return;
  // Rows already in the data set are taken into account too, e.g. a database maximum of 4 with a
  // loaded row numbered 5 gives 6.
  for (int i = 0; i < m_prints->recordCount(); ++i)
    next = std::max(next, m_prints->value(i, QStringLiteral("mniID")).toInt() + 1);
  m_prints->append();
  m_prints->setValue(QStringLiteral("PrintID"), printID);
  m_prints->setValue(QStringLiteral("mniID"), next);
  // The secret flag starts false so that the new row has a definite value for the check box.
  m_prints->setValue(QStringLiteral("mniSecret"), false);
  SetEdit();
  edtCaption->setFocus();
}

void TfrmFr3Mng::btnEditClick() {
  if (m_prints->isEmpty())
    return;
  SetEdit();
  edtCaption->setFocus();
}

bool TfrmFr3Mng::storeItems() {
  // An open row edit is posted before the pending changes are written; a failed post stops here.
  if (m_prints->isEditing() && !m_prints->post())
    return false;
  QString error;
  if (!m_prints->applyUpdates(&error)) {
    qyError(error);
    return false;
  }
  return true;
}

void TfrmFr3Mng::btnSaveClick() {
  if (!m_editing)
    return;
  // The number is read before storing so the same item can be selected again after the reload.
  const int mniID = m_prints->value(QStringLiteral("mniID")).toInt();
  if (!storeItems())
    return; // the window stays in the editing state with the input kept
  SetDefault();
  reloadItems(mniID);
}

void TfrmFr3Mng::btnDeleteClick() {
  if (!m_editing || m_prints->isEmpty())
    return;
  // A row that was appended and never stored is only dropped from the data set; no database write
  // is needed.
  if (m_prints->state() == TqyDataSet::Insert) {
    m_prints->cancel();
  } else {
    m_prints->deleteRecord();
    if (!storeItems()) {
      // When the write fails, the pending delete is undone so the list still matches the database.
      m_prints->cancelUpdates();
      return;
    }
  }
  reloadItems(-1);
}

void TfrmFr3Mng::btnFileClick() {
  if (!m_editing || m_prints->isEmpty())
    return;
  QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("打开报表文件"), QString(),
                                                       QStringLiteral("fr3 报表文件(*.fr3)"));
  if (path.isEmpty())
    return;
  // A name typed without a suffix that does not exist as given gets ".fr3", e.g. "invoice" becomes
  // "invoice.fr3".
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path))
    path += QStringLiteral(".fr3");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qyError(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
    return;
  }
  // Only the file name, not its directory, is stored, together with the file's full bytes.
  m_prints->setValue(QStringLiteral("mniFr3Name"), QFileInfo(path).fileName());
  m_prints->setValue(QStringLiteral("mniFr3file"), f.readAll());
  const int mniID = m_prints->value(QStringLiteral("mniID")).toInt();
  // The template is written at once, not only on Save, and the same item is selected again
  // afterwards.
  if (storeItems())
    reloadItems(mniID);
}

void TfrmFr3Mng::btnDesignClick() {
  TqyReportTemplate t;
  QByteArray data;
  QString name;
  if (!m_prints->isEmpty()) {
    TMPonChick::Item it;
    it.printID = m_prints->value(QStringLiteral("PrintID")).toInt();
    it.mniID = m_prints->value(QStringLiteral("mniID")).toInt();
    it.caption = m_prints->text(QStringLiteral("mniCaption"));
    it.secret = m_prints->value(QStringLiteral("mniSecret")).toBool();
    // The secret check runs before the template bytes are read, so a refused user never sees them
    // in the designer.
    if (TMPonChick::secretRefused(it))
      return;
    data = m_prints->value(QStringLiteral("mniFr3file")).toByteArray();
    name = m_prints->text(QStringLiteral("mniFr3Name"));
  }
  TfrmRPDesigner dlg(this);
  // With no item or an empty template, the designer keeps the new template it starts with.
  if (!data.isEmpty())
    dlg.openData(data, name);
  dlg.exec();
}

void TfrmFr3Mng::moveItem(int delta) {
  if (!m_editing || m_prints->isEmpty())
    return;
  const int row = m_prints->recNo();
  // Rows count from 0, so the first row cannot move up and the last cannot move down.
  if (delta < 0 && row <= 0) {
    qyInfo(QStringLiteral("当前选择的菜单已经显示在首位！"));
    return;
  }
  if (delta > 0 && row >= m_prints->recordCount() - 1) {
    qyInfo(QStringLiteral("当前选择的菜单已经显示在最后！"));
    return;
  }
  // Pending edits are stored first, so that nothing typed is lost.
  if (!storeItems())
    return;
  const int printID = m_print->value(QStringLiteral("PrintID")).toInt();
  QList<int> ids;
  // The numbers are collected in display order, which follows mniID because of the query's order
  // clause.
  for (int i = 0; i < m_prints->recordCount(); ++i)
    ids << m_prints->value(i, QStringLiteral("mniID")).toInt();
  // Example: numbers [3, 5, 9] with row 1 moving up (delta -1) become [5, 3, 9] after the swap.
  ids.swapItemsAt(row, row + delta);
  // Each item gets the number of its position (1..n): the moved item and its
  // neighbour swap places, and numbers can never collide with a gap left by
  // a delete. Done in one transaction through negative numbers.
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    // Negating every positive number of the menu frees the range 1..n before renumbering; in the
    // example the rows hold -3, -5 and -9.
    q.execOrThrow(QStringLiteral("update DicPrints set mniID=-mniID where PrintID=? and mniID>0"), {printID});
    for (int i = 0; i < ids.size(); ++i)
      q.execOrThrow(QStringLiteral("update DicPrints set mniID=? where PrintID=? and mniID=?"), {i + 1, printID, -ids[i]});
  });
  // After the move the item sits at row + delta and now carries number row + delta + 1, so that
  // number selects it; on failure the first item is selected.
  reloadItems(ok ? row + delta + 1 : -1);
}

void TfrmFr3Mng::btnUpClick() { moveItem(-1); }
void TfrmFr3Mng::btnDownClick() { moveItem(+1); }

void TfrmFr3Mng::btnReloadClick() {}

void TfrmFr3Mng::btnCloseClick() {
  // The signal is emitted before the window closes and is scheduled for deletion.
  Q_EMIT closeRequested();
  close();
  deleteLater();
}

void TfrmFr3Mng::mniTestClick(QAction *item) {
  if (!item || m_print->isEmpty())
    return;
  bool ok = false;
  // The item number is taken from the characters of the action's object name after the first
  // three; an action whose name does not parse is ignored.
  const int mniID = item->objectName().mid(3).toInt(&ok);
  if (!ok)
    return;
  TMPonChick::Item it;
  QString error;
  // The item is read back from the database, so the test shows what is stored, not what the form
  // holds.
  if (!TMPonChick::readItem(m_print->value(QStringLiteral("PrintID")).toInt(), mniID, &it, &error)) {
    qyError(error);
    return;
  }
  if (TMPonChick::secretRefused(it))
    return;
  TMPonChick::previewItem(it, this, m_functions);
}
