/*
 * A generic record window driven by a TqyModuleDef. It has a standard tool bar, an optional side
 * tree of dictionaries, a list grid over one TqyDataSet, tabbed detail pages of bound fields,
 * optional line grids through a TqyDocument, and a status row with a record counter and rotating
 * tips. The window switches between a browse state (SetDefault) and an edit state (SetEdit), and
 * m_mode and m_numberOnSave tell btnSaveClick whether the record is new and whether a code must be
 * taken. Each button handler first checks its authority code, then changes m_cds and writes inside
 * a transaction. Audit and close-case marks are compared with the stored row before writing, so a
 * change made by another desk is reported rather than overwritten.
 */
#include "TfrmModule.h"

#include "TMPonChick.h"
#include "TfrmDM.h"
#include "TfrmOther.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDialogs.h"
#include "TqyModuleRegistry.h"
#include "TqyQuery.h"
#include "TqyRecNo.h"
#include "TqyTips.h"
#include "TqyTransaction.h"
#include "qyAuthority.h"
#include "qyDictionary.h"
#include "qyGrid.h"
#include "qyWidgetExtras.h"
#include "qyPickLists.h"
#include "qySql.h"
#include "qyToolButtons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One entry of the standard tool bar: object name, UTF-8 caption with its mnemonic, and style
// icon.
struct StdButton {
  const char *name, *caption;
  QStyle::StandardPixmap icon;
};
// The standard tool bar, left to right.
const StdButton kButtons[] = {
    {"btnNew", "新建 &N", QStyle::SP_FileIcon},
    {"btnCopy", "复制 &C", QStyle::SP_FileDialogNewFolder},
    {"btnEdit", "编辑 &E", QStyle::SP_FileDialogDetailedView},
    {"btnDelete", "删除 &D", QStyle::SP_TrashIcon},
    {"btnSave", "保存 &S", QStyle::SP_DialogSaveButton},
    {"btnCancel", "取消 &U", QStyle::SP_DialogCancelButton},
    {"btnPrint", "打印 &P", QStyle::SP_FileDialogContentsView},
    {"btnAudit", "审核 &A", QStyle::SP_DialogApplyButton},
    {"btnCloseCase", "结案 &O", QStyle::SP_DialogYesButton},
    {"btnExport", "导出 &E", QStyle::SP_DriveFDIcon},
    {"btnRefresh", "刷新 &R", QStyle::SP_BrowserReload},
    {"btnFind", "查找 &F", QStyle::SP_FileDialogInfoView},
    {"btnFirst", "首项 &F", QStyle::SP_MediaSkipBackward},
    {"btnPrior", "前项 &P", QStyle::SP_MediaSeekBackward},
    {"btnNext", "后项 &X", QStyle::SP_MediaSeekForward},
    {"btnLast", "末项 &L", QStyle::SP_MediaSkipForward},
    {"btnHelp", "帮助 &H", QStyle::SP_DialogHelpButton},
    {"btnClose", "关闭 &C", QStyle::SP_DialogCloseButton},
};
} // namespace

// Stores otherType also as bracket. OpenDictionary uses the bracket in place of the caption when
// it builds the dictionary window's title.
TqyModuleDictionary TqyModuleDictionary::bracketed(const QString &caption, const QString &otherType,
                                                   const QString &permission) {
  TqyModuleDictionary d{caption, otherType, permission};
  d.bracket = otherType;
  return d;
}

// A side-tree entry whose open hook runs btnFindClick on the module window it is given, instead of
// opening a dictionary.
TqyModuleDictionary TqyModuleDictionary::searchEntry() {
  TqyModuleDictionary d{QStringLiteral("查询单据"), {}, {}, QStringLiteral("查询汇总")};
  d.open = [](QWidget *w) {
    if (auto *module = qobject_cast<TfrmModule *>(w))
      module->btnFindClick();
  };
  return d;
}

void TqyModuleDef::standardCodes(const QString &module) {
  // New and copy share the B01 suffix, so copying needs the same right as creating. A module "HX"
  // gets "HXB01" for both and "HXB02" for edit.
  codeNew = codeCopy = module + QStringLiteral("B01");
  codeEdit = module + QStringLiteral("B02");
  codeDelete = module + QStringLiteral("B03");
  codeAudit = module + QStringLiteral("B04");
  codeExport = module + QStringLiteral("B05");
  codePrint = module + QStringLiteral("B06");
}

// m_cds is built before m_binder, which takes it. buildUi has to run before the signal
// connections, buildLines and SetDefault, because it creates the buttons, m_grid and m_right that
// they use.
TfrmModule::TfrmModule(const TqyModuleDef &def, QWidget *parent)
    : QWidget(parent), m_def(def), m_cds(new TqyDataSet(def.reportDataSet, this)),
      m_binder(new TqyBinder(m_cds, this)) {
  setObjectName(def.className);
  // close() in btnCloseClick therefore destroys the window.
  setAttribute(Qt::WA_DeleteOnClose);
  m_cds->setTableName(def.table);
  // Numbering exists only when a number table or rule is set. Otherwise m_recNo stays null,
  // newCode returns empty and saves take no code.
  if (!def.numberTable.isEmpty() || def.numberRule > 0)
    m_recNo = new TqyRecNo;
  buildUi();
  // After every scroll, the audit and close-case captions follow the new current record.
  connect(m_cds, &TqyDataSet::afterScroll, this, [this] {
    refreshCaptions();
    AfterScroll();
  });
  connect(m_cds, &TqyDataSet::rowsReset, this, &TfrmModule::updateCounter);
  connect(m_cds, &TqyDataSet::rowInserted, this, &TfrmModule::updateCounter);
  connect(m_cds, &TqyDataSet::rowRemoved, this, &TfrmModule::updateCounter);
  // Report templates read the list under the module's data set name.
  if (!def.reportDataSet.isEmpty())
    TqyDataSetRegistry::global().publish(this, m_cds);
  if (!def.lines.isEmpty())
    buildLines();
  // The module's grid layout and print menu.
  m_grid->setDataSet(m_cds);
  qyDrawDBGridEh(m_grid, def.gridID);
  // The print menu exists only when a print index is given. Without it, btnPrintClick does
  // nothing.
  if (def.printIndex >= 0) {
    m_print = new TMPonChick(this, def.printIndex);
    m_printMenu = new QMenu(this);
    qyRunAction([&] { m_print->qyPMCreate(m_printMenu, this); });
  }
  // Puts the buttons into the browse state before any data is open. FormShow calls it again after
  // opening.
  SetDefault();
}

// m_recNo is created without a parent, so it is deleted here.
TfrmModule::~TfrmModule() { delete m_recNo; }

void TfrmModule::buildUi() {
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_toolBar = new QToolBar(this);
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  m_toolBar->setIconSize(QSize(24, 24));
  // Each button is registered under its object name in m_buttons, and every later lookup goes
  // through that map.
  auto makeButton = [this](const QString &name, const QString &caption, QStyle::StandardPixmap icon) {
    auto *tb = new QToolButton(m_toolBar);
    tb->setObjectName(name);
    tb->setText(caption);
    tb->setIcon(qyStripIcon(icon, m_toolBar->iconSize()));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setAutoRaise(true);
    m_buttons.insert(name, tb);
    return tb;
  };
  for (const StdButton &b : kButtons) {
    // 查找 exists only with a search class, and 结案 only with a close-date field. The connections
    // further down check for both before using them.
    if (QLatin1String(b.name) == QLatin1String("btnFind") && m_def.searchClass.isEmpty())
      continue;
    if (QLatin1String(b.name) == QLatin1String("btnCloseCase") && m_def.close.dateField.isEmpty())
      continue;
    makeButton(QLatin1String(b.name), QString::fromUtf8(b.caption), b.icon);
  }
  // The first lines' actions and 定位 on the main tool bar, where the module asks for them.
  const struct {
    const char *name, *caption;
    QStyle::StandardPixmap icon;
  } extra[] = {{"btnAddLine", "增行 &U", QStyle::SP_FileIcon},
               {"btnDeleteLine", "删行 &I", QStyle::SP_TrashIcon},
               {"btnLineUp", "上移 &U", QStyle::SP_ArrowUp},
               {"btnLineDown", "下移 &D", QStyle::SP_ArrowDown},
               {"btnLocate", "定位 &F", QStyle::SP_FileDialogContentsView}};
  // These extra buttons are created only when the module's tool-bar order names them.
  for (const auto &x : extra)
    if (m_def.toolBar.contains(QLatin1String(x.name)))
      makeButton(QLatin1String(x.name), QString::fromUtf8(x.caption), x.icon);
  QStringList order = m_def.toolBar;
  // An empty order means every standard button in table order, without separators.
  if (order.isEmpty())
    for (const StdButton &b : kButtons)
      order << QLatin1String(b.name);
  for (const QString &n : order) {
    // A "|" entry becomes a separator. Names that have no button are skipped.
    if (n == QLatin1String("|"))
      m_toolBar->addSeparator();
    else if (QToolButton *b = m_buttons.value(n))
      m_toolBar->addWidget(b);
  }
  // Buttons the order leaves out stay hidden (their actions remain callable).
  for (QToolButton *b : std::as_const(m_buttons))
    if (!order.contains(b->objectName()))
      b->hide();
  // The main-bar line buttons always act on the first lines definition, whose name is captured by
  // value.
  if (!m_def.lines.isEmpty()) {
    const QString first = m_def.lines.first().detail.name;
    for (const auto &[name, fn] : {std::pair{"btnAddLine", &TfrmModule::btnAddLineClick},
                                   {"btnDeleteLine", &TfrmModule::btnDeleteLineClick},
                                   {"btnLineUp", &TfrmModule::btnLineUpClick},
                                   {"btnLineDown", &TfrmModule::btnLineDownClick}})
      if (QToolButton *b = m_buttons.value(QLatin1String(name)))
        connect(b, &QToolButton::clicked, this, qyGuarded([this, f = fn, first] { (this->*f)(first); }));
  }
  // Every handler runs under the one error policy: a database error shows
  // "错误" and the window stays as it was.
  auto on = [this](const char *name, auto fn) {
    // Of the standard buttons, only btnFind and btnCloseCase can be missing, so only those two are
    // checked before connecting.
    connect(m_buttons.value(QLatin1String(name)), &QToolButton::clicked, this, qyGuarded(fn));
  };
  on("btnNew", [this] { btnNewClick(); });
  on("btnCopy", [this] { btnCopyClick(); });
  on("btnEdit", [this] { btnEditClick(); });
  on("btnDelete", [this] { btnDeleteClick(); });
  on("btnSave", [this] { btnSaveClick(); });
  on("btnCancel", [this] { btnCancelClick(); });
  on("btnPrint", [this] { btnPrintClick(); });
  on("btnAudit", [this] { btnAuditClick(); });
  if (m_buttons.contains(QStringLiteral("btnCloseCase")))
    on("btnCloseCase", [this] { btnCloseCaseClick(); });
  on("btnExport", [this] { btnExportClick(); });
  on("btnRefresh", [this] { btnRefreshClick(); });
  if (m_buttons.contains(QStringLiteral("btnFind")))
    on("btnFind", [this] { btnFindClick(); });
  on("btnFirst", [this] { btnFirstClick(); });
  on("btnPrior", [this] { btnPriorClick(); });
  on("btnNext", [this] { btnNextClick(); });
  on("btnLast", [this] { btnLastClick(); });
  on("btnClose", [this] { btnCloseClick(); });
  lay->addWidget(m_toolBar);

  auto *body = new QSplitter(Qt::Horizontal, this);
  m_side = new QTreeWidget(body);
  m_side->setHeaderHidden(true);
  m_side->setRootIsDecorated(false);
  m_side->setMaximumWidth(180);
  if (!m_def.dictionaries.isEmpty()) {
    QHash<QString, QTreeWidgetItem *> groups;
    for (const TqyModuleDictionary &d : m_def.dictionaries) {
      // A reference into the hash, so a group item created here is stored under its group name.
      // Each distinct group gets one bold top item, created on first use.
      QTreeWidgetItem *&group = groups[d.group];
      if (!group) {
        group = new QTreeWidgetItem(m_side, {d.group});
        QFont f = group->font(0);
        f.setBold(true);
        group->setFont(0, f);
      }
      new QTreeWidgetItem(group, {d.caption});
    }
    m_side->expandAll();
    connect(m_side, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
      // Only child items open a dictionary. Clicking a group header does nothing here.
      if (it->parent())
        qyRunAction([&] { OpenDictionary(it->text(0)); });
    });
  } else {
    m_side->hide();
  }
  auto *right = new QSplitter(Qt::Vertical, body);
  // m_right holds the list at index 0 and the scrolled pages at index 1. buildLines and
  // addBodyWidget append after them, and fitDetail and showEvent depend on that order.
  m_right = right;
  m_grid = new TqyDBGrid(right);
  m_grid->setObjectName(QStringLiteral("dbgrdList"));
  if (!m_def.listVisible)
    m_grid->hide();
  // The detail pages scroll when the window is short, so the list keeps
  // enough rows to work with.
  auto *detail = new QScrollArea(right);
  detail->setWidgetResizable(true);
  detail->setFrameShape(QFrame::NoFrame);
  m_pages = new QTabWidget;
  m_pages->setObjectName(QStringLiteral("pgcDetail"));
  detail->setWidget(m_pages);
  // The list and the pages share height 2:3, starting at 260 and 420.
  right->setStretchFactor(0, 2);
  right->setStretchFactor(1, 3);
  right->setSizes({260, 420});
  body->setStretchFactor(0, 0);
  body->setStretchFactor(1, 1);
  // A hidden side tree gets width 0.
  body->setSizes({m_side->isHidden() ? 0 : 150, 1100});
  lay->addWidget(body, 1);

  auto *status = new QHBoxLayout;
  status->setContentsMargins(6, 3, 6, 3);
  m_counter = new QLabel(this);
  m_counter->setObjectName(QStringLiteral("lblCounter"));
  m_tips = new QLabel(this);
  m_tips->setObjectName(QStringLiteral("lblTips"));
  m_tips->setStyleSheet(QStringLiteral("color:#1f4e79"));
  status->addWidget(m_counter);
  status->addSpacing(24);
  status->addWidget(m_tips, 1);
  lay->addLayout(status);
  // Tips are shown in the status label. FormShow starts them when the module names a tips type.
  m_tipsRotor = new TqyTips(this);
  connect(m_tipsRotor, &TqyTips::tipChanged, m_tips, &QLabel::setText);
}

// A module-specific button with a generic arrow icon. An editOnly button is enabled only while
// editing, any other only while browsing. m_extra records the choice so that SetDefault and
// SetEdit can flip it.
QToolButton *TfrmModule::addAction(const QString &name, const QString &caption, bool editOnly,
                                   std::function<void()> fn) {
  auto *tb = new QToolButton(m_toolBar);
  tb->setObjectName(name);
  tb->setText(caption);
  tb->setIcon(qyStripIcon(QStyle::SP_ArrowRight, m_toolBar->iconSize()));
  tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tb->setAutoRaise(true);
  // Module buttons stand before 帮助 and 关闭 (before 关闭 when 帮助 is left out).
  QAction *before = nullptr;
  // Takes the first of 帮助 and 关闭 in bar order. When neither is on the bar, before stays null and
  // the button is appended at the end.
  for (QAction *a : m_toolBar->actions()) {
    QWidget *w = m_toolBar->widgetForAction(a);
    if (w && (w->objectName() == QLatin1String("btnHelp") || w->objectName() == QLatin1String("btnClose"))) {
      before = a;
      break;
    }
  }
  m_toolBar->insertWidget(before, tb);
  connect(tb, &QToolButton::clicked, this, qyGuarded(std::move(fn)));
  m_buttons.insert(name, tb);
  m_extra.append({tb, editOnly});
  // The button starts in the state that matches the current mode.
  tb->setEnabled(editOnly ? isEditing() : !isEditing());
  return tb;
}

void TfrmModule::bind(QWidget *w, const QString &field) {
  m_binder->bind(w, field);
  // A field is read-only outside editing, and always read-only if it is listed in m_def.locked
  // (matched case-insensitively).
  m_binder->setReadOnly(field, !isEditing() || m_def.locked.contains(field, Qt::CaseInsensitive));
}

// Lays fields out as perRow label/editor pairs. Each field takes span slots, and a field that does
// not fit in the rest of its row starts the next row. With perRow 3, at 2 and span 2: 2 + 2 > 3,
// so at becomes 3 (row 1, column 0), and the editor covers span*2-1 = 3 grid columns.
QWidget *TfrmModule::formPage(const QList<TqyFormField> &fields, int perRow, TqyBinder *binder) {
  auto *page = new QWidget;
  auto *g = new QGridLayout(page);
  int at = 0;
  for (const TqyFormField &f : fields) {
    // The span is clamped to 1..perRow, so a span of 0 counts as 1.
    const int span = qBound(1, f.span, perRow);
    if (at % perRow + span > perRow)
      at += perRow - at % perRow;
    QWidget *w = f.widget;
    // A field that brings its own widget (-1) skips widget creation.
    switch (w ? -1 : int(f.kind)) {
    case -1:
      break;
    case TqyFormField::Number: {
      auto *e = new QLineEdit;
      e->setAlignment(Qt::AlignRight);
      // Plain figures only: letters and grouping marks cannot be typed.
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), e));
      w = e;
      break;
    }
    case TqyFormField::Date: {
      auto *d = new QDateEdit;
      d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      d->setCalendarPopup(true);
      w = d;
      break;
    }
    case TqyFormField::Dictionary:
    case TqyFormField::Employee: {
      auto *c = new QComboBox;
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);
      // Employee fields take their entries from the 雇员资料 dictionary. Dictionary fields take theirs
      // from the field's own dictionary.
      FillFromDictionaryOnEntry(f.kind == TqyFormField::Employee ? QStringLiteral("雇员资料") : f.dictionary, false, c);
      w = c;
      break;
    }
    case TqyFormField::Memo: {
      auto *m = new QPlainTextEdit;
      m->setTabChangesFocus(true);
      m->setMaximumHeight(52);
      w = m;
      break;
    }
    case TqyFormField::DateTime: {
      auto *d = new QDateTimeEdit;
      d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
      d->setCalendarPopup(true);
      w = d;
      break;
    }
    case TqyFormField::Distinct: {
      auto *c = new QComboBox;
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);
      // Offers the values already stored in this field of the module's table.
      FillDistinctOnEntry(m_def.table, f.field, c);
      w = c;
      break;
    }
    default:
      w = new QLineEdit;
      if (f.field == m_def.codeField)
        // A whole record code ("HX-20260315-0001") stays readable.
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QStringLiteral("HX-20260315-0001")) + 12);
    }
    QWidget *placed = w;
    // A widget supplied by the module is placed as given: it is not renamed or bound here.
    if (!f.widget) {
      w->setObjectName(f.field);
      // With a separate binder, fields are bound read-only. SetEdit only switches m_binder, so
      // they stay read-only.
      if (binder) {
        binder->bind(w, f.field);
        binder->setReadOnly(f.field, true);
      } else {
        bind(w, f.field);
      }
      // Date-time fields on the main binder get a "…" button next to them that fills in the
      // current time through btnNowClick.
      if (f.kind == TqyFormField::DateTime && !binder) {
        placed = new QWidget;
        auto *h = new QHBoxLayout(placed);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(w, 1);
        auto *now = new QToolButton;
        now->setObjectName(QStringLiteral("btnNow") + f.field);
        now->setText(QStringLiteral("…"));
        now->setToolTip(QStringLiteral("当前时间"));
        now->setFocusPolicy(Qt::NoFocus);
        connect(now, &QToolButton::clicked, this, [this, field = f.field] { btnNowClick(field); });
        h->addWidget(now);
      }
    }
    // Each slot uses two grid columns: the label at an even column and the editor at the next. For
    // at 4 with perRow 3, that is row 1, column 2.
    const int row = at / perRow, col = (at % perRow) * 2;
    auto *label = new QLabel(f.caption);
    label->setBuddy(w);
    g->addWidget(label, row, col, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(placed, row, col + 1, 1, span * 2 - 1);
    at += span;
  }
  // Only the editor columns stretch.
  for (int c = 1; c < perRow * 2; c += 2)
    g->setColumnStretch(c, 1);
  // A stretching row after the last used row keeps the fields at the top. For at 7 with perRow 3,
  // that is row 3.
  g->setRowStretch((at + perRow - 1) / perRow, 1);
  return page;
}

QToolButton *TfrmModule::button(const QString &name) const { return m_buttons.value(name); }

bool TfrmModule::checkDenied(const QString &code) const { return !code.isEmpty() && qyCheckAuthority(code, true); }

void TfrmModule::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  // Runs only on the first show. FormShow and ShowList both set m_shown, so a list shown before
  // the window appears skips this whole block, including FormShow.
  if (!m_shown) {
    // 打印 &P and 前项 &P, 查找 &F and 首项 &F, 取消 &U and 增行 &U: the
    // first that can be clicked takes the key.
    qyFirstMnemonicWins(this);
    // Without a list the detail pages come first: they get the height their
    // fields need (at most three fifths), the lines share the rest.
    if (m_def.listVisible && m_def.lines.isEmpty())
      QTimer::singleShot(0, this, [this] { fitDetail(); });
    if (!m_def.listVisible)
      QTimer::singleShot(0, this, [this] {
        // Needs at least one pane after the pages, which also keeps the division from being by
        // zero. With four panes, a total of 1000 and a page hint of 700: detail = min(704, 600) =
        // 600, and the two remaining panes get 200 each, while the hidden list gets 0.
        QList<int> sizes = m_right->sizes();
        int total = 0;
        for (int v : sizes)
          total += v;
        if (sizes.size() < 3 || total <= 0)
          return;
        const int detail = qMin(m_pages->sizeHint().height() + 4, total * 3 / 5);
        const int rest = (total - detail) / int(sizes.size() - 2);
        sizes[0] = 0;
        sizes[1] = detail;
        for (int i = 2; i < sizes.size(); ++i)
          sizes[i] = rest;
        m_right->setSizes(sizes);
      });
    FormShow();
  }
}

void TfrmModule::fitDetail() {
  // The detail pages get the height their fields need, so that no row of
  // fields is cut, as long as the list keeps four rows; in a short window
  // the list keeps those rows and the pages scroll.
  // Widgets a module adds under the pages (a remark box) keep the height
  // they ask for; the list and the pages share the rest.
  QList<int> sizes = m_right->sizes();
  if (sizes.size() < 2)
    return;
  int total = 0;
  // Panes from index 2 on take their size hint, capped at their maximum height, or 0 when hidden.
  // Their height is taken out of what the list and the pages share.
  for (int i = 0; i < sizes.size(); ++i) {
    total += sizes[i];
    if (i >= 2) {
      const QWidget *w = m_right->widget(i);
      sizes[i] = w->isVisibleTo(this) ? qMin(w->sizeHint().height(), w->maximumHeight()) : 0;
      total -= sizes[i];
    }
  }
  const int footer = m_grid->hasFooter() ? m_grid->fontMetrics().height() + 10 : 0;
  // The list keeps its header, four rows, an optional footer, its frames and a horizontal scroll
  // bar.
  const int listMin = m_grid->horizontalHeader()->sizeHint().height() + 4 * m_grid->verticalHeader()->defaultSectionSize() +
                      footer + 2 * m_grid->frameWidth() + m_grid->horizontalScrollBar()->sizeHint().height() + 2;
  const int want = m_pages->sizeHint().height() + 4;
  // With total 700, listMin 200 and want 404, the pages get 404 and the list 296. With total 500,
  // the pages get 300 and scroll.
  const int detail = qMax(0, qMin(want, total - listMin));
  sizes[0] = total - detail;
  sizes[1] = detail;
  m_right->setSizes(sizes);
}

bool TfrmModule::FormShow() {
  m_shown = true;
  return qyRunAction([&] {
    // An empty print code means printing is always allowed. Otherwise a true result from
    // qyCheckAuthority counts as denied.
    m_printAllowed = m_def.codePrint.isEmpty() || !qyCheckAuthority(m_def.codePrint, false);
    QVariantList params;
    const QString sql = listStatement(&params);
    // A failed open is thrown, so FormShow returns false and leaves the window as it was.
    if (!m_cds->open(sql, params))
      throw TqyDbError(m_cds->lastError(), m_cds->lastErrorCode());
    m_mode = Browse;
    m_numberOnSave = false;
    // Each pick-list field of a line grid gets its dictionary's names, and a drop-down height
    // taken from pickListRows.
    for (const TqyModuleLines &l : m_def.lines)
      if (TqyDBGrid *g = lineGrid(l.detail.name))
        for (const auto &[field, dictionary] : l.pickLists) {
          const QStringList names = DictionaryNames(dictionary);
          g->setPickList(field, names);
          qySetPickListRows(g, field, pickListRows(int(names.size())));
        }
    SetDefault();
    updateCounter();
    if (!m_def.tipsType.isEmpty())
      m_tipsRotor->start(m_def.tipsType);
  });
}

QString TfrmModule::listStatement(QVariantList *params) const {
  QString sql = m_def.listSql;
  // listAllSql replaces the list statement when the listAll right is held.
  if (!m_def.listAllCode.isEmpty() && !qyCheckAuthority(m_def.listAllCode, false))
    sql = m_def.listAllSql;
  // Any "?" in the statement binds exactly one parameter: the operator's name.
  if (sql.contains(QLatin1Char('?')))
    *params << frmDM->op.OperatorName;
  return sql;
}

bool TfrmModule::ShowList(const QString &sql, const QVariantList &params) {
  // An open edit is discarded before the list is replaced.
  if (isEditing())
    btnCancelClick();
  m_shown = true;
  bool ok = m_cds->open(sql, params);
  if (!ok)
    qyError(m_cds->lastError());
  SetDefault();
  updateCounter();
  return ok;
}

void TfrmModule::SetDefault() {
  // btnCloseCase and btnFind may be missing, so the map lookup is checked. btnPrint, btnSave and
  // btnCancel always exist and are used directly.
  for (const char *n : {"btnNew", "btnCopy", "btnEdit", "btnDelete", "btnAudit", "btnCloseCase", "btnExport", "btnRefresh",
                        "btnClose", "btnFind", "btnFirst", "btnPrior", "btnNext", "btnLast"})
    if (QToolButton *b = m_buttons.value(QLatin1String(n)))
      b->setEnabled(true);
  // A window without a copy shows 复制 disabled rather than a button that does nothing.
  if (!m_def.copyAction && !m_copyMenu)
    if (QToolButton *b = m_buttons.value(QStringLiteral("btnCopy")))
      b->setEnabled(false);
  m_buttons.value(QStringLiteral("btnPrint"))->setEnabled(m_printAllowed);
  m_buttons.value(QStringLiteral("btnSave"))->setEnabled(false);
  m_buttons.value(QStringLiteral("btnCancel"))->setEnabled(false);
  // Module buttons that are not editOnly are enabled in browse.
  for (auto &x : m_extra)
    x.first->setEnabled(!x.second);
  m_editState = false;
  m_binder->setReadOnly(true);
  m_grid->setEnabled(true);
  // A pending in-place edit of the list row is committed, and the row lock is cleared (-1).
  if (m_def.listEditsCurrent) {
    m_grid->commitEdit();
    m_grid->setEditable(false);
    qySetLockedRow(m_grid, -1);
  }
  setLinesEditable(false);
  if (m_copyMenu)
    m_copyMenu->setEnabled(true);
  refreshCaptions();
  StateChanged();
  Q_EMIT stateChanged();
}

void TfrmModule::SetEdit() {
  for (const char *n : {"btnNew", "btnCopy", "btnEdit", "btnDelete", "btnPrint", "btnAudit", "btnCloseCase", "btnExport",
                        "btnRefresh", "btnFind", "btnFirst", "btnPrior", "btnNext", "btnLast"})
    if (QToolButton *b = m_buttons.value(QLatin1String(n)))
      b->setEnabled(false);
  // The flag is set before the buttons change, so isEditing() already reports the edit state to
  // the hooks.
  m_editState = true;
  m_buttons.value(QStringLiteral("btnSave"))->setEnabled(true);
  m_buttons.value(QStringLiteral("btnCancel"))->setEnabled(true);
  for (auto &x : m_extra)
    x.first->setEnabled(x.second);
  m_binder->setReadOnly(false);
  // Locked fields stay read-only even while editing.
  for (const QString &f : m_def.locked)
    m_binder->setReadOnly(f, true);
  // The list stays put while a record is edited (or only its row is edited in place).
  m_grid->setEnabled(m_def.listEditsCurrent);
  lockListToCurrent();
  setLinesEditable(true);
  // 复制 can stay active during editing when the module allows copying inside an edit.
  if (m_def.copyInEdit && m_def.copyAction)
    if (QToolButton *b = m_buttons.value(QStringLiteral("btnCopy")))
      b->setEnabled(true);
  StateChanged();
  Q_EMIT stateChanged();
}

QString TfrmModule::newCode(const QDate &date) {
  if (!m_recNo)
    return {};
  // Numbering uses midnight of the given date, or of today when the date is invalid. A positive
  // numberRule takes precedence over numberTable.
  m_recNo->ADate = QDateTime(date.isValid() ? date : QDate::currentDate(), QTime(0, 0));
  return m_def.numberRule > 0 ? m_recNo->GetNewBillCodeByID(m_def.numberRule)
                               : m_recNo->GetNewBillCode(m_def.numberTable);
}

void TfrmModule::btnNewClick() {
  if (checkDenied(m_def.codeNew))
    return;
  // SetEdit comes before append, so the new row starts in the edit state. If filling it throws,
  // for example when no code can be taken, the row is cancelled and the window goes back to
  // browse.
  SetEdit();
  m_cds->append();
  bool ok = qyRunAction([&] {
    const QDate day = frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate();
    if (!m_def.dateField.isEmpty())
      m_cds->setValue(m_def.dateField, day);
    if (!m_def.codeField.isEmpty() && m_recNo)
      m_cds->setValue(m_def.codeField, newCode(day));
    if (!m_def.makerField.isEmpty())
      m_cds->setValue(m_def.makerField, frmDM->op.OperatorName);
    for (const QString &f : m_def.businessDateFields)
      m_cds->setValue(f, frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate : QDateTime(day, QTime(0, 0)));
    FillDefaults();
  });
  if (!ok) { // no code could be taken: nothing was started
    m_cds->cancel();
    SetDefault();
    return;
  }
  m_mode = NewRecord;
  lockListToCurrent();
  // The code shown now is tried first at save time. m_numberOnSave makes btnSaveClick take a code
  // inside the save.
  m_numberOnSave = m_recNo != nullptr;
  m_shownCode = m_def.codeField.isEmpty() ? QString() : m_cds->text(m_def.codeField);
  m_binder->load();
}

void TfrmModule::btnCopyClick() {
  // With a copy menu, the button only opens the menu, and the menu's entries do the copying.
  if (m_copyMenu) { // the module copies through the menu's entries
    if (QToolButton *b = m_buttons.value(QStringLiteral("btnCopy")))
      m_copyMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
    return;
  }
  if (!m_def.copyAction)
    return;
  if (checkDenied(m_def.codeCopy))
    return;
  // The module wants only the rights check from this button, so nothing is copied.
  if (m_def.copyChecksOnly)
    return;
  // With nothing to copy from, the carried values are empty: a plain new record.
  QVariantMap kept;
  // The values are read before btnNewClick appends the new row, which then becomes current.
  if (!m_cds->isEmpty())
    for (const QString &f : m_def.copyFields)
      kept.insert(f, m_cds->value(f));
  btnNewClick();
  // btnNewClick was refused or failed, so there is no new record to fill.
  if (m_mode != NewRecord)
    return;
  for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
    m_cds->setValue(it.key(), it.value());
  m_binder->load();
}

void TfrmModule::btnEditClick() {
  if (checkDenied(m_def.codeEdit))
    return;
  // Nothing happens when there is no record or the record has a blank code.
  if (m_cds->isEmpty() || (!m_def.codeField.isEmpty() && m_cds->text(m_def.codeField).isEmpty()))
    return;
  if (isApproved() || (m_def.close.locks && isClosed())) {
    qyInfo(m_def.editRefusedMessage);
    return;
  }
  SetEdit();
  m_cds->edit();
  m_mode = EditRecord;
  m_numberOnSave = false;
  AfterEditStarted();
}

bool TfrmModule::applyOrRestore(const QString &what) {
  QString err;
  // Writes pending changes. On failure it discards them and shows err, prefixed by what when
  // given.
  if (m_cds->applyUpdates(&err))
    return true;
  // The record stays as stored; the user sees why.
  m_cds->cancelUpdates();
  qyError(what.isEmpty() ? err : what + QLatin1Char('\n') + err);
  return false;
}

void TfrmModule::btnDeleteClick() {
  // The emptiness check runs before the rights check, so an empty list gives only the message.
  if (m_cds->isEmpty() || (!m_def.codeField.isEmpty() && m_cds->text(m_def.codeField).isEmpty())) {
    qyInfo(QStringLiteral("没有可删除的数据！"));
    return;
  }
  if (checkDenied(m_def.codeDelete))
    return;
  // Approved or closed records are refused only when the module defines a refusal message.
  if (!m_def.deleteRefusedMessage.isEmpty() && (isApproved() || (m_def.close.locks && isClosed()))) {
    qyInfo(m_def.deleteRefusedMessage);
    return;
  }
  if (!qyAsk(QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？")))
    return;
  if (m_doc) {
    // The record and its lines, in one transaction.
    qyRunAction([&] {
      try {
        m_doc->deleteCurrent();
      } catch (const TqyDbError &e) {
        // Any database error gets the deletion-failed prefix added to its text.
        throw TqyDbError(QStringLiteral("删除失败，记录未被删除。\n") + e.text(), e.code());
      }
    });
  } else {
    m_cds->deleteRecord();
    applyOrRestore(QStringLiteral("删除失败，记录未被删除。"));
  }
  updateCounter();
}

bool TfrmModule::requiredFilled() const {
  // A required field counts as empty when its text is only blanks.
  for (const QString &f : m_def.required)
    if (m_cds->text(f).trimmed().isEmpty())
      return false;
  return true;
}

bool TfrmModule::btnSaveClick() {
  if (!isEditing())
    return false;
  // Letters in a number box: named, nothing written.
  if (!m_binder->checkNumbers())
    return false;
  if (!requiredFilled()) {
    qyInfo(m_def.requiredMessage);
    return false;
  }
  if (!ValidateSave())
    return false;
  // Pending cell edits are committed and the record is posted before writing, so the values
  // written are the ones on screen.
  commitGridEdits();
  m_cds->post();
  try {
    auto write = [&](const QString &code) {
      // Only edits of stored records re-check the stored audit mark. New records cannot have one.
      if (m_mode == EditRecord)
        checkAuditMark();
      if (m_doc) {
        // With lines, the document saves the record and its lines, taking the code only when the
        // module has a code field.
        m_doc->save(m_def.codeField.isEmpty() ? QString() : code); // the record and its lines
      } else {
        if (!code.isEmpty() && !m_def.codeField.isEmpty()) {
          m_cds->setValue(m_def.codeField, code);
          m_cds->post();
        }
        m_cds->applyOrThrow();
      }
      SaveExtra();
    };
    if (m_numberOnSave && m_recNo) {
      // The code shown is kept unless another desk stored it meanwhile; then
      // the code is taken again inside the save, and again on a collision.
      const QDate day = m_def.dateField.isEmpty() ? QDate::currentDate() : m_cds->value(m_def.dateField).toDate();
      m_recNo->saveWithNewCode(
          [&](int attempt) { return attempt == 0 && !m_shownCode.isEmpty() ? m_shownCode : newCode(day); }, write);
    } else {
      TqyTransaction tx;
      QString e;
      if (!tx.begin(&e))
        throw TqyDbError(e);
      write(QString());
      if (!tx.commit(&e))
        throw TqyDbError(e);
    }
  } catch (const TqyDbError &e) {
    // Nothing is stored; the window keeps the user's input in its edit state.
    if (!m_cds->isEditing())
      m_cds->edit();
    qyError(e.text());
    return false;
  }
  m_mode = Browse;
  m_numberOnSave = false;
  SetDefault();
  updateCounter();
  AfterSave();
  return true;
}

void TfrmModule::checkAuditMark() {
  if (m_def.auditorField.isEmpty() || m_def.table.isEmpty())
    return;
  // Rows inserted in this session have nothing stored to check.
  const int row = m_cds->currentSourceRow();
  if (row < 0 || m_cds->sourceStatus(row) == TqyDataSet::Inserted)
    return;
  // The mark as stored now, read inside the save's transaction (and locked
  // on the server): the list may be older than another desk's audit.
  QStringList where;
  QVariantList params;
  // Key values come from the stored version of the row, not from the edited one.
  for (const QString &k : m_cds->keyFields()) {
    where << qyCheckIdentifier(k) + QStringLiteral("=?");
    params << m_cds->storedValue(row, m_cds->fieldIndex(k));
  }
  TqyQuery q;
  q.execOrThrow(QStringLiteral("select %1 from %2 where %3")
                        .arg(qyCheckIdentifier(m_def.auditorField), qyCheckIdentifier(m_def.table),
                             where.join(QStringLiteral(" and "))) +
                    q.dialect().forUpdate(),
                params);
  // No row means another desk removed the record.
  if (!q.next())
    throw TqyDbError(TqyDataSet::conflictText()); // removed by another desk
  if (!q.value(0).toString().isEmpty())
    throw TqyDbError(QStringLiteral("单据已经被审核，不能进行编辑！"));
}

void TfrmModule::btnCancelClick() {
  // Grid edits are committed first so that cancel and cancelUpdates also discard the cell being
  // typed. Record, pending updates and lines are all dropped.
  commitGridEdits();
  m_cds->cancel();
  m_cds->cancelUpdates();
  if (m_doc)
    m_doc->cancelLines();
  m_mode = Browse;
  m_numberOnSave = false;
  SetDefault();
  m_binder->load();
  updateCounter();
}

void TfrmModule::btnPrintClick() {
  if (!m_printAllowed || !m_printMenu)
    return;
  QToolButton *b = m_buttons.value(QStringLiteral("btnPrint"));
  m_printMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void TfrmModule::btnAuditClick() {
  if (m_cds->isEmpty() || m_def.auditorField.isEmpty())
    return;
  if (!m_def.closedAuditMessage.isEmpty() && isClosed()) {
    qyInfo(m_def.closedAuditMessage);
    return;
  }
  // The caption tells the direction, and each direction may need its own right.
  const bool approved = isApproved();
  // Removing an approval uses codeUnaudit when it is set. Otherwise both directions use codeAudit.
  if (checkDenied(approved && !m_def.codeUnaudit.isEmpty() ? m_def.codeUnaudit : m_def.codeAudit))
    return;
  if (!ValidateAudit())
    return;
  // The values before the change, which applyMark compares with the stored row.
  QVariantMap shown{{m_def.auditorField, m_cds->value(m_def.auditorField)}};
  if (!m_def.close.dateField.isEmpty())
    shown.insert(m_def.close.dateField, m_cds->value(m_def.close.dateField));
  // Toggles the mark: an unapproved record gets the operator's name and the audit date, and an
  // approved one has both cleared.
  if (!approved) {
    m_cds->setValue(m_def.auditorField, frmDM->op.OperatorName);
    if (!m_def.auditDateField.isEmpty())
      m_cds->setValue(m_def.auditDateField,
                      frmDM->op.BusinessDate.isValid() ? frmDM->op.BusinessDate.date() : QDate::currentDate());
  } else {
    m_cds->setValue(m_def.auditorField, QVariant());
    if (!m_def.auditDateField.isEmpty())
      m_cds->setValue(m_def.auditDateField, QVariant());
  }
  m_cds->post();
  applyMark(shown);
  refreshCaptions();
  m_binder->load();
}

void TfrmModule::btnCloseCaseClick() {
  const TqyModuleClose &c = m_def.close;
  if (c.dateField.isEmpty() || m_cds->isEmpty())
    return;
  const bool closed = isClosed();
  if (checkDenied(closed ? c.codeReopen : c.codeClose))
    return;
  // Closing may require the record to be approved first. Reopening never does.
  if (!closed && !c.needsAuditMessage.isEmpty() && !isApproved()) {
    qyInfo(c.needsAuditMessage);
    return;
  }
  QVariantMap shown{{c.dateField, m_cds->value(c.dateField)}};
  if (!m_def.auditorField.isEmpty())
    shown.insert(m_def.auditorField, m_cds->value(m_def.auditorField));
  // Closing stamps the current date and time. Reopening clears the date and the closing operator.
  m_cds->setValue(c.dateField, closed ? QVariant() : QVariant(QDateTime::currentDateTime()));
  if (!c.manField.isEmpty())
    m_cds->setValue(c.manField, closed ? QVariant() : QVariant(frmDM->op.OperatorName));
  m_cds->post();
  applyMark(shown);
  refreshCaptions();
  m_binder->load();
}

// Reads the stored values of the shown fields by record code inside a transaction. Name fields
// must match exactly, while date fields only have to agree on filled or empty: a stored close date
// with a different time but still filled is no conflict. On a conflict the lambda returns before
// applying, so nothing is written.
bool TfrmModule::applyMark(const QVariantMap &shown) {
  bool conflict = false;
  const bool ok = qyRunAction([&] {
    TqyTransaction tx;
    QString e;
    if (!tx.begin(&e))
      throw TqyDbError(e);
    QStringList fields = shown.keys();
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select %1 from %2 where %3=?")
                      .arg(fields.join(QStringLiteral(", ")), m_def.table, m_def.codeField),
                  {m_cds->value(m_def.codeField)});
    conflict = !q.next();
    for (int i = 0; !conflict && i < fields.size(); ++i) {
      // A mark is its operator's name, or whether its date is filled.
      const QVariant stored = q.value(i), before = shown.value(fields[i]);
      const bool name = fields[i].compare(m_def.auditorField, Qt::CaseInsensitive) == 0 ||
                        fields[i].compare(m_def.close.manField, Qt::CaseInsensitive) == 0;
      conflict = name ? stored.toString() != before.toString()
                      : stored.toString().isEmpty() != before.toString().isEmpty();
    }
    if (conflict)
      return;
    m_cds->applyOrThrow();
    if (!tx.commit(&e))
      throw TqyDbError(e);
  });
  if (ok && !conflict)
    return true;
  // On a failure or a conflict, the toggled values are dropped. After a conflict the list is
  // reread so it shows the stored state.
  m_cds->cancelUpdates();
  if (conflict) {
    qyError(TqyDataSet::conflictText());
    // The record as the other desk left it (or gone).
    if (!m_cds->refresh())
      qyError(m_cds->lastError());
    updateCounter();
  }
  return false;
}

void TfrmModule::btnExportClick() {
  if (checkDenied(m_def.codeExport))
    return;
  // exportLines picks a line grid. An unknown name falls back to the list.
  TqyDBGrid *g = m_def.exportLines.isEmpty() ? m_grid : lineGrid(m_def.exportLines);
  ExportGrid(g ? g : m_grid, m_def.exportTitle);
}

void TfrmModule::btnRefreshClick() {
  if (checkDenied(m_def.codeRefresh))
    return;
  // Without reloading, refresh only returns the window to browse.
  if (!m_def.refreshReloads) {
    SetDefault();
    return;
  }
  QString err;
  // Pending changes are written first, and a failure stops the refresh so they are not lost.
  if (m_cds->changeCount() > 0 && !m_cds->applyUpdates(&err)) {
    qyError(err);
    return;
  }
  if (!m_cds->refresh())
    qyError(m_cds->lastError());
  else if (m_doc && !m_doc->reload(&err))
    qyError(err);
  updateCounter();
}

void TfrmModule::btnFirstClick() { m_cds->first(); }
void TfrmModule::btnPriorClick() { m_cds->prior(); }
void TfrmModule::btnNextClick() { m_cds->next(); }
void TfrmModule::btnLastClick() { m_cds->last(); }

void TfrmModule::btnFindClick() {
  if (!m_def.searchClass.isEmpty())
    TqyModuleRegistry::open(m_def.searchClass);
}

void TfrmModule::btnCloseClick() {
  // An open edit is discarded before closing, and close() deletes the window.
  if (isEditing())
    btnCancelClick();
  Q_EMIT closeRequested();
  close();
}

bool TfrmModule::btnNowClick(const QString &field) {
  auto *d = qobject_cast<QDateTimeEdit *>(m_binder->widget(field));
  // Refused outside editing, or when the editor is read-only or disabled.
  if (!d || !isEditing() || d->isReadOnly() || !d->isEnabled())
    return false;
  const QDateTime now = QDateTime::currentDateTime();
  // Keeps the seconds and drops the milliseconds.
  d->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
  return true;
}

void TfrmModule::OpenDictionary(const QString &caption) {
  // The first entry with a matching caption is used. Its own title takes precedence over the
  // module's title, and its bracket over its caption.
  for (const TqyModuleDictionary &d : m_def.dictionaries) {
    if (d.caption != caption)
      continue;
    if (checkDenied(d.permission))
      return;
    if (d.open)
      d.open(this);
    else
      ShowDictionary(d.otherType,
                     qyDictionaryCaption(d.title.isEmpty() ? m_def.title : d.title,
                                         d.bracket.isEmpty() ? d.caption : d.bracket),
                     this);
    return;
  }
}

void TfrmModule::refreshCaptions() {
  if (QToolButton *b = m_buttons.value(QStringLiteral("btnAudit")))
    b->setText(auditCaption());
  if (QToolButton *b = m_buttons.value(QStringLiteral("btnCloseCase")))
    b->setText(closeCaption());
}

bool TfrmModule::isApproved() const {
  return !m_def.auditorField.isEmpty() && m_cds->isActive() && !m_cds->isEmpty() &&
         !m_cds->text(m_def.auditorField).isEmpty();
}

bool TfrmModule::isClosed() const {
  // A close date counts only when it is neither null nor empty text.
  return !m_def.close.dateField.isEmpty() && m_cds->isActive() && !m_cds->isEmpty() &&
         !m_cds->value(m_def.close.dateField).isNull() && !m_cds->text(m_def.close.dateField).isEmpty();
}

QString TfrmModule::auditCaption() const { return isApproved() ? m_def.auditOffCaption : m_def.auditOnCaption; }

QString TfrmModule::closeCaption() const {
  return isClosed() ? QStringLiteral("反结 &O") : QStringLiteral("结案 &O");
}

// Drop-down height for a pick list of count names: 20 or more gives 20, 15–19 gives 15, 12–14
// gives 12, 10–11 gives 10, and fewer gives 6. For example, 13 gives 12.
int TfrmModule::pickListRows(int count) {
  if (count >= 20)
    return 20;
  if (count > 14)
    return 15;
  if (count > 11)
    return 12;
  if (count > 9)
    return 10;
  return 6;
}

QString TfrmModule::counterText() const { return m_counter->text(); }
QString TfrmModule::tipText() const { return m_tips->text(); }

void TfrmModule::updateCounter() {
  m_counter->setText(QStringLiteral("记录总数：%1 条").arg(m_cds->recordCount()));
}

// --- lines ---------------------------------------------------------------------

void TfrmModule::buildLines() {
  // One TqyDocument covers every lines definition, but only lines with a grid ID of 0 or more get
  // an area. Each area is added to m_right after the pages and holds a bar with a title, add and
  // delete buttons (plus up and down only when lines have an order field), the line grid, and
  // keyboard shortcuts scoped to that grid.
  TqyDocumentDef dd;
  dd.table = m_def.table;
  dd.codeField = m_def.codeField;
  dd.copyResets = m_def.documentCopyResets;
  for (const TqyModuleLines &l : m_def.lines)
    dd.details << l.detail;
  m_doc = new TqyDocument(dd, m_cds, this);
  for (const TqyModuleLines &l : m_def.lines) {
    const QString name = l.detail.name;
    if (l.gridID < 0)
      continue; // lines without a grid of their own
    LineArea a;
    a.name = name;
    a.area = new QWidget(m_right);
    a.area->setObjectName(QStringLiteral("pnlLines"));
    auto *v = new QVBoxLayout(a.area);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(0);
    auto *bar = new QToolBar(a.area);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *title = new QLabel(l.caption.isEmpty() ? name : l.caption, bar);
    title->setStyleSheet(QStringLiteral("font-weight:bold; padding: 0 12px 0 4px"));
    bar->addWidget(title);
    auto addButton = [&](const char *objName, const QString &caption, QStyle::StandardPixmap icon,
                         bool (TfrmModule::*fn)(const QString &)) {
      auto *b = new QToolButton(bar);
      b->setObjectName(QLatin1String(objName));
      b->setText(caption);
      b->setIcon(style()->standardIcon(icon));
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setAutoRaise(true);
      bar->addWidget(b);
      // Each area's buttons capture its own lines name by value.
      connect(b, &QToolButton::clicked, this, qyGuarded([this, fn, name] { (this->*fn)(name); }));
      a.buttons << b;
    };
    addButton("btnAddLine", l.appendCaption, QStyle::SP_FileIcon, &TfrmModule::btnAddLineClick);
    addButton("btnDeleteLine", l.deleteCaption, QStyle::SP_TrashIcon, &TfrmModule::btnDeleteLineClick);
    if (!l.detail.orderField.isEmpty()) {
      addButton("btnLineUp", QStringLiteral("上移"), QStyle::SP_ArrowUp, &TfrmModule::btnLineUpClick);
      addButton("btnLineDown", QStringLiteral("下移"), QStyle::SP_ArrowDown, &TfrmModule::btnLineDownClick);
    }
    v->addWidget(bar);
    // The bar is always built, so the buttons exist for setLinesEditable even when it is hidden.
    bar->setVisible(l.toolBar);
    a.grid = new TqyDBGrid(a.area);
    a.grid->setObjectName(QStringLiteral("dbgrdLines"));
    a.grid->setDataSet(m_doc->detail(name));
    qyDrawDBGridEh(a.grid, l.gridID);
    v->addWidget(a.grid, 1);
    // Keys of the line grid while editing: Insert adds a line, Ctrl+Del deletes one.
    auto *ins = new QShortcut(QKeySequence(Qt::Key_Insert), a.grid, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(ins, &QShortcut::activated, this, qyGuarded([this, name] { LineInsertKey(name); }));
    auto *del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), a.grid, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, qyGuarded([this, name] { LineDeleteKey(name); }));
    m_lineAreas << a;
  }
  // The list, the pages and every lines area stretch equally.
  m_right->setStretchFactor(0, 2);
  m_right->setStretchFactor(1, 2);
  for (int i = 2; i < m_right->count(); ++i)
    m_right->setStretchFactor(i, 2);
  // Gives the starting heights of the list, the pages and the first lines area.
  m_right->setSizes({220, 300, 220});
  m_doc->publish(this);
}

// Widgets added here follow the lines areas, and fitDetail gives them their size-hint height.
void TfrmModule::addBodyWidget(QWidget *w, int stretch) {
  m_right->addWidget(w);
  m_right->setStretchFactor(m_right->count() - 1, stretch);
}

void TfrmModule::setCopyMenu(QMenu *menu) {
  m_copyMenu = menu;
  if (QToolButton *b = m_buttons.value(QStringLiteral("btnCopy"))) {
    b->setMenu(menu);
    // The button opens the menu as soon as it is pressed.
    b->setPopupMode(QToolButton::InstantPopup);
  }
}

TqyDBGrid *TfrmModule::lineGrid(const QString &name) const {
  for (const LineArea &a : m_lineAreas)
    if (a.name == name)
      return a.grid;
  return nullptr;
}

QWidget *TfrmModule::lineArea(const QString &name) const {
  for (const LineArea &a : m_lineAreas)
    if (a.name == name)
      return a.area;
  return nullptr;
}

void TfrmModule::setLinesEditable(bool on) {
  for (const LineArea &a : m_lineAreas) {
    a.grid->setEditable(on);
    for (QToolButton *b : a.buttons) {
      const bool move = b->objectName() == QLatin1String("btnLineUp") || b->objectName() == QLatin1String("btnLineDown");
      const TqyModuleLines *l = linesDef(a.name);
      // Move buttons on lines that move in browse are enabled while browsing and disabled while
      // editing. All other line buttons follow on.
      b->setEnabled(move && l && l->movesInBrowse ? !on : on);
    }
  }
  if (m_def.lines.isEmpty())
    return;
  const TqyModuleLines &first = m_def.lines.first();
  // The main-bar line buttons follow the first lines definition.
  for (const char *n : {"btnAddLine", "btnDeleteLine"})
    if (QToolButton *b = m_buttons.value(QLatin1String(n)))
      b->setEnabled(on);
  for (const char *n : {"btnLineUp", "btnLineDown"})
    if (QToolButton *b = m_buttons.value(QLatin1String(n)))
      b->setEnabled(first.movesInBrowse ? !on : on);
}

const TqyModuleLines *TfrmModule::linesDef(const QString &name) const {
  for (const TqyModuleLines &l : m_def.lines)
    if (l.detail.name == name)
      return &l;
  return nullptr;
}

void TfrmModule::lockListToCurrent() {
  if (!m_def.listEditsCurrent)
    return;
  // Only the current row can be edited in place while the record is edited.
  m_grid->setEditable(true);
  qySetLockedRow(m_grid, m_cds->recNo());
}

void TfrmModule::commitGridEdits() {
  if (m_def.listEditsCurrent)
    m_grid->commitEdit();
  for (const LineArea &a : m_lineAreas)
    a.grid->commitEdit();
}

bool TfrmModule::btnAddLineClick(const QString &name) {
  if (!m_doc || !isEditing())
    return false;
  // Pending cell edits are committed before the new line is appended, so the line being left keeps
  // them.
  commitGridEdits();
  if (!m_doc->appendLine(name))
    return false;
  NewLine(name, m_doc->detail(name));
  focusLine(name);
  return true;
}

void TfrmModule::focusLine(const QString &name) {
  TqyDBGrid *g = lineGrid(name);
  if (!g || !g->dataSet() || g->dataSet()->recNo() < 0)
    return;
  g->setFocus();
  // The first editable column of the current line.
  for (int c = 0; c < g->columns().size(); ++c)
    if (!g->isColumnHidden(c) && g->column(c) && !g->column(c)->isReadOnly()) {
      g->setCurrentIndex(g->gridModel()->index(g->dataSet()->recNo(), c));
      break;
    }
}

void TfrmModule::LineInsertKey(const QString &name) {
  if (isEditing())
    btnAddLineClick(name);
}

void TfrmModule::LineDeleteKey(const QString &name) {
  if (isEditing())
    btnDeleteLineClick(name);
}

bool TfrmModule::btnDeleteLineClick(const QString &name) {
  if (!m_doc || !isEditing())
    return false;
  commitGridEdits();
  return m_doc->deleteLine(name);
}

bool TfrmModule::btnLineUpClick(const QString &name) { return lineMove(name, -1); }

bool TfrmModule::btnLineDownClick(const QString &name) { return lineMove(name, 1); }

bool TfrmModule::lineMove(const QString &name, int delta) {
  const TqyModuleLines *l = linesDef(name);
  if (!m_doc || !l)
    return false;
  // Without browse moves, a line is moved only while editing, and in memory. It is then written
  // with the record on save.
  if (!l->movesInBrowse) {
    if (!isEditing())
      return false;
    commitGridEdits();
    return m_doc->moveLine(name, delta);
  }
  // Moves of stored lines in the browse state, stored at once.
  if (isEditing() || checkDenied(delta < 0 ? l->codeUp : l->codeDown))
    return false;
  TqyDataSet *ds = m_doc->detail(name);
  if (ds->recNo() < 0)
    return false;
  // Moving past either end shows the lines' own message instead.
  if (delta < 0 && ds->recNo() == 0) {
    qyInfo(l->firstMessage);
    return false;
  }
  if (delta > 0 && ds->recNo() == ds->recordCount() - 1) {
    qyInfo(l->lastMessage);
    return false;
  }
  // The move and the saved order of the lines are written in one transaction.
  return qyRunAction([&] {
    TqyTransaction tx;
    QString e;
    if (!tx.begin(&e))
      throw TqyDbError(e);
    if (!m_doc->moveLine(name, delta))
      return;
    m_doc->saveDetail(name);
    if (!tx.commit(&e))
      throw TqyDbError(e);
  });
}
