/*
 * Provides a small dialog that finds a quotation or contract in an open editor's list. searchDef
 * narrows the search window's definition: its own class name and grid, a source over TQuo joined
 * to TClient for one kind's flag, and eight plain text criteria. The constructor lays out one box
 * per criterion plus a date range. btnQueryClick fills m_list through TfrmSearchRecord::buildSql.
 * btnOkClick moves the editor's data set to the chosen row's QuoACode and closes the dialog.
 */
#include "TfrmFilterQuote.h"

#include "TfrmDM.h"
#include "TfrmModule.h"
#include "TfrmSeachQuote.h"
#include "TqyBinder.h"
#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "qyToolButtons.h"
#include "TqyDialect.h"
#include "TqyQuery.h"
#include "qyClientNames.h"
#include "qyGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TqySearchDef TfrmFilterQuote::searchDef(TqyQuoKind kind) {
  // The search of the search window without its goods criteria, pick lists
  // and scope.
  TqySearchDef s = TfrmSeachQuote::searchDef(kind);
  s.className = kind == TqyQuoKind::Quote ? QStringLiteral("TfrmFilterQuote") : QStringLiteral("TfrmFilterPact");
  // Grid 11 serves quotations and grid 13 contracts.
  s.gridID = kind == TqyQuoKind::Quote ? 11 : 13;
  s.linesPage = {};
  // %1 receives the kind's flag, quoted for the current dialect, so only rows of that kind are
  // listed.
  s.source = QStringLiteral("select QuoID, ClientName, ClientCode, QuoDate, QuoACode, QuoOperation, Quoter, QuoTitle, QuoSCode, "
                            "QuoType, QuoEstate from TQuo left join TClient on TQuo.BillClientCode=TClient.ClientCode "
                            "where QuoFlag=%1")
                 .arg(TqyDialect::quoted(TqyQuoKindInfo::of(kind).flag));
  QList<TqySearchCriterion> kept;
  // The outer loop over names sets the order of the kept criteria and so of the boxes. A name
  // missing from the search window's criteria is simply left out.
  for (const char *f : {"QuoTitle", "ClientName", "QuoSCode", "QuoType", "QuoEstate", "QuoOperation", "Quoter", "QuoACode"})
    for (const TqySearchCriterion &c : std::as_const(s.criteria))
      if (c.field == QLatin1String(f)) {
        kept << c;
        // Pick lists and decorations are removed, so every kept criterion is entered as plain
        // text.
        kept.last().pick = TqySearchCriterion::None;
        kept.last().decorate = nullptr;
      }
  s.criteria = kept;
  return s;
}

TfrmFilterQuote::TfrmFilterQuote(TqyQuoKind kind, TfrmModule *editor, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_editor(editor), m_def(searchDef(kind)), m_list(new TqyDataSet(this)) {
  setObjectName(m_def.className);
  setWindowTitle(kind == TqyQuoKind::Quote ? QStringLiteral("定位报价单") : QStringLiteral("定位合同"));
  resize(820, 480);
  auto *v = new QVBoxLayout(this);
  auto *bar = new QToolBar(this);
  auto button = [&](const char *name, const char *caption, QStyle::StandardPixmap icon, std::function<void()> fn) {
    QToolButton *b = qyBarButton(bar, QString::fromUtf8(caption), icon);
    b->setObjectName(QLatin1String(name));
    connect(b, &QToolButton::clicked, this, std::move(fn));
  };
  button("btnQuery", "查询 &F", QStyle::SP_FileDialogContentsView, [this] { btnQueryClick(); });
  button("btnOk", "确定 &O", QStyle::SP_DialogOkButton, [this] { btnOkClick(); });
  button("btnClose", "关闭 &C", QStyle::SP_DialogCloseButton, [this] { reject(); });
  v->addWidget(bar);
  auto *g = new QGridLayout;
  int i = 0;
  // Three label-and-box pairs go on each row; for example the fourth control (i=3) goes to row 1,
  // with its label in column 0 and the box in column 1.
  auto place = [&](const QString &caption, QWidget *w) {
    g->addWidget(new QLabel(caption), i / 3, (i % 3) * 2, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(w, i / 3, (i % 3) * 2 + 1);
    ++i;
  };
  m_client = new QComboBox;
  m_client->setObjectName(QStringLiteral("ClientName"));
  m_client->setEditable(true);
  m_client->setInsertPolicy(QComboBox::NoInsert);
  // textEdited fires only on user typing, not on setEditText, so refilling the list does not call
  // this slot again.
  connect(m_client->lineEdit(), &QLineEdit::textEdited, this, &TfrmFilterQuote::ClientNameChanged);
  auto date = [](const char *name) { return TfrmSearchRecord::nullableDateEdit(QLatin1String(name)); };
  m_from = date("dtpFrom");
  m_to = date("dtpTo");
  // For ClientName the combo's own line edit is stored, so its text is read the same way as the
  // other boxes' text.
  for (const TqySearchCriterion &c : std::as_const(m_def.criteria)) {
    QLineEdit *e;
    if (c.field == QLatin1String("ClientName")) {
      e = m_client->lineEdit();
      place(c.caption, m_client);
    } else {
      e = new QLineEdit;
      e->setObjectName(c.field);
      place(c.caption, e);
    }
    m_edits.insert(c.field, e);
    connect(e, &QLineEdit::returnPressed, this, [this] { btnQueryClick(); });
    // The two date boxes are placed right after the QuoType box.
    if (c.field == QLatin1String("QuoType")) {
      place(QStringLiteral("日期始于："), m_from);
      place(QStringLiteral("日期止于："), m_to);
    }
  }
  // Only the box columns 1, 3 and 5 stretch.
  for (int c = 1; c < 6; c += 2)
    g->setColumnStretch(c, 1);
  v->addLayout(g);
  m_grid = new TqyDBGrid(this);
  m_grid->setObjectName(QStringLiteral("dbgrdQuo"));
  m_grid->setDataSet(m_list);
  qyRunAction([&] { qyDrawDBGridEh(m_grid, m_def.gridID); });
  m_grid->setEditable(false);
  connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { btnOkClick(); });
  v->addWidget(m_grid, 1);
  m_tips = new QLabel(this);
  m_tips->setObjectName(QStringLiteral("lblTips"));
  v->addWidget(m_tips);
}

QLineEdit *TfrmFilterQuote::criterion(const QString &field) const { return m_edits.value(field); }

QString TfrmFilterQuote::tipText() const { return m_tips->text(); }

// clear() also wipes the edit text, so the typed text is put back afterwards; m_filling blocks
// re-entry while the list is refilled.
void TfrmFilterQuote::ClientNameChanged(const QString &text) {
  if (m_filling)
    return;
  m_filling = true;
  qyRunAction([&] {
    // Empty text gives an empty list without a lookup.
    const QStringList names = text.isEmpty() ? QStringList() : qyClientNamesLike(text);
    m_client->clear();
    m_client->addItems(names);
    m_client->setEditText(text);
  });
  m_filling = false;
}

bool TfrmFilterQuote::btnQueryClick() {
  const bool ok = qyRunAction([&] {
    TfrmSearchRecord::Query q;
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it)
      q.texts.insert(it.key(), it.value()->text().trimmed());
    // nullDate marks an unset date box; only set dates bound the range.
    if (m_from->date() != TqyBinder::nullDate())
      q.from = m_from->date();
    if (m_to->date() != TqyBinder::nullDate())
      q.to = m_to->date();
    q.allRecords = true; // the editor's list decides what is shown
    QVariantList p;
    m_list->openOrThrow(TfrmSearchRecord::buildSql(m_def, q, frmDM->dialect().likeOp(), &p), p);
  });
  // The count is shown even when the query failed: 0 if the list was never opened, or the count of
  // the previous result if it was.
  m_tips->setText(QStringLiteral("符合条件的记录数为：%1").arg(m_list->isActive() ? m_list->recordCount() : 0));
  return ok;
}

bool TfrmFilterQuote::btnOkClick() {
  // recNo below zero means there is no current row, so nothing is located.
  if (!m_list->isActive() || m_list->recNo() < 0)
    return false;
  const QString code = m_list->text(QStringLiteral("QuoACode"));
  // When the editor's data set has no row with this QuoACode, the dialog stays open.
  if (!m_editor || !m_editor->cds()->locate(QStringLiteral("QuoACode"), code))
    return false;
  accept();
  return true;
}
