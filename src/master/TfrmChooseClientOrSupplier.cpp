/*
 * Provides one partner drop-down for the whole program. instance() creates it lazily, and it is
 * deleted when the application quits. popup() stores a completion callback, runs the search again
 * with the current search text and shows the panel under an anchor. btnSearchClick builds a match
 * over three TClient fields and adds the own-partner clause from restriction(). A double-click
 * reads the current row through result(), hides the panel and hands the values out through two
 * signals and the stored callback. qyAttachPartnerChooser wires a line edit's trailing button into
 * this flow. The context menu passes text to the merge window.
 */
#include "TfrmChooseClientOrSupplier.h"

#include "TfrmDM.h"
#include "TfrmMergeClientOrSupplier.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "qyAuthority.h"
#include "qyGrid.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// result() pairs this list with its source field list index by index, so both lists must change
// together. The chosen() signal carries its values in this order.
QStringList TfrmChooseClientOrSupplier::resultNames() {
  return {QStringLiteral("ClientName"),   QStringLiteral("BillClientCode"),     QStringLiteral("QuoClientContact"),
          QStringLiteral("QuoClientTel"), QStringLiteral("QuoClientContactMP"), QStringLiteral("QuoClientFax")};
}

// QPointer becomes null if the chooser is ever deleted, so the next call builds a fresh one.
// Without a qApp, no deletion at quit is scheduled.
TfrmChooseClientOrSupplier *TfrmChooseClientOrSupplier::instance() {
  static QPointer<TfrmChooseClientOrSupplier> one;
  if (!one) {
    one = new TfrmChooseClientOrSupplier;
    if (qApp)
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, one, &QObject::deleteLater);
  }
  return one;
}

TfrmChooseClientOrSupplier::TfrmChooseClientOrSupplier(QWidget *parent) : TqyDropDownPicker(parent) {
  setObjectName(QStringLiteral("TfrmChooseClientOrSupplier"));
  resize(520, 300);
  cdsClient = new TqyDataSet(this);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  auto *row = new QHBoxLayout;
  edtSearch = new QLineEdit;
  edtSearch->setPlaceholderText(QStringLiteral("名称、法人或联系人中的文字"));
  row->addWidget(edtSearch, 1);
  btnSearch = new QPushButton(QStringLiteral(" 查询 &S"));
  row->addWidget(btnSearch);
  lay->addLayout(row);
  grdClient = new TqyDBGrid;
  grdClient->setDataSet(cdsClient);
  qyDrawDBGridEh(grdClient, -1);
  grdClient->setEditable(false);
  grdClient->setRowSelect(true);
  grdClient->addColumn(QStringLiteral("ClientCode"), QStringLiteral("往来编号"), 90);
  grdClient->addColumn(QStringLiteral("ClientName"), QStringLiteral("往来名称"), 200);
  grdClient->addColumn(QStringLiteral("ClientContact"), QStringLiteral("主要联系人"), 90);
  grdClient->addColumn(QStringLiteral("ClientLegal"), QStringLiteral("企业法人"), 90);
  lay->addWidget(grdClient, 1);

  pmClient = new QMenu(this);
  pmClient->addAction(QStringLiteral("合并往来[关键字]"), this, &TfrmChooseClientOrSupplier::mniMergeKeyClick);
  pmClient->addAction(QStringLiteral("合并往来[当前项]"), this, &TfrmChooseClientOrSupplier::mniMergeCurrentClick);
  grdClient->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area such as the grid, customContextMenuRequested reports the position in
  // viewport coordinates. That is why the point is mapped through viewport() and not through the
  // grid itself.
  connect(grdClient, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { pmClient->exec(grdClient->viewport()->mapToGlobal(p)); });
  connect(btnSearch, &QPushButton::clicked, this, &TfrmChooseClientOrSupplier::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmChooseClientOrSupplier::btnSearchClick);
  connect(grdClient, &QAbstractItemView::doubleClicked, this, [this] { grdClientDblClick(); });
}

// Each held code adds one clause, and its two values are appended after whatever params already
// holds, matching the placeholders in order. With both codes held the result is "not (…) and not
// (…)" with the values 客户, me, 供应商, me. coalesce makes a null flag or salesman compare as an empty
// string. Without a TfrmDM instance, me is empty, so only partners of that kind with no salesman
// remain.
QString TfrmChooseClientOrSupplier::restriction(QVariantList *params) {
  // Held means restricted: the operator sees only the partners of that kind
  // whose dedicated operator he is.
  QStringList c;
  const QString me = TfrmDM::instance() ? TfrmDM::instance()->op.OperatorName : QString();
  for (const auto &[code, kind] : {std::pair{QStringLiteral("S03B02B08"), QStringLiteral("客户")},
                                   std::pair{QStringLiteral("S03B03B08"), QStringLiteral("供应商")}}) {
    if (qyCheckAuthority(code, false))
      continue; // not held
    c << QStringLiteral("not (coalesce(ClientFlag,'')=? and coalesce(ClientSalesman,'')<>?)");
    *params << kind << me;
  }
  return c.join(QStringLiteral(" and "));
}

void TfrmChooseClientOrSupplier::btnSearchClick() {
  // The probe query is used only to get the SQL dialect. The single pattern is bound three times,
  // once for each likeMatch placeholder. The restriction's values follow these three in params.
  // Ordering by ClientID gives a stable row order between searches.
  qyRunAction([this] {
    TqyQuery probe;
    const TqyDialect &d = probe.dialect();
    const QString q = TqyDialect::containsPattern(edtSearch->text());
    QVariantList params{q, q, q};
    QString sql = QStringLiteral("select ClientID, ClientFlag, ClientCode, ClientName, ClientContact, ClientLegal, "
                                 "ClientTel, ClientContactMP, ClientFax from TClient where (%1 or %2 or %3)")
                      .arg(d.likeMatch(QStringLiteral("ClientName")), d.likeMatch(QStringLiteral("ClientLegal")),
                           d.likeMatch(QStringLiteral("ClientContact")));
    const QString own = restriction(&params);
    if (!own.isEmpty())
      sql += QStringLiteral(" and ") + own;
    sql += QStringLiteral(" order by ClientID");
    cdsClient->close();
    cdsClient->openOrThrow(sql, params);
  });
}

void TfrmChooseClientOrSupplier::FormShow() { btnSearchClick(); }

// The passed values are ignored. The cell text becomes the search text and is searched at once.
void TfrmChooseClientOrSupplier::setPassValues(const QVariantList &, const QString &cellText) {
  edtSearch->setText(cellText);
  FormShow();
}

// Returns an empty map when there is no active or non-empty result set, so every lookup by name
// then yields an invalid QVariant.
QVariantMap TfrmChooseClientOrSupplier::result() const {
  QVariantMap r;
  if (!cdsClient->isActive() || cdsClient->isEmpty())
    return r;
  const QStringList from{QStringLiteral("ClientName"), QStringLiteral("ClientCode"), QStringLiteral("ClientContact"),
                         QStringLiteral("ClientTel"),  QStringLiteral("ClientContactMP"), QStringLiteral("ClientFax")};
  const QStringList to = resultNames();
  for (int i = 0; i < to.size(); ++i)
    r.insert(to[i], cdsClient->value(from[i]));
  return r;
}

// The callback is moved out and cleared before anything is emitted. A slot or callback that calls
// popup() again therefore installs its new callback without it being wiped. Each popup's callback
// runs at most once. The panel is hidden before the signals fire.
bool TfrmChooseClientOrSupplier::grdClientDblClick() {
  if (!cdsClient->isActive() || cdsClient->isEmpty()) {
    qyInfo(QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"));
    return false;
  }
  const QVariantMap r = result();
  QVariantList values;
  for (const QString &n : resultNames())
    values << r.value(n);
  if (QFrame *p = panel())
    p->hide();
  auto done = std::move(m_done);
  m_done = nullptr;
  Q_EMIT chosen(values);
  Q_EMIT accepted(r);
  if (done)
    done(r);
  return true;
}

// The search text is not cleared here, so the rows are filtered by whatever the box still holds
// from the last use.
void TfrmChooseClientOrSupplier::popup(QWidget *anchor, std::function<void(const QVariantMap &)> done) {
  m_done = std::move(done);
  FormShow();
  popupUnder(anchor, QSize(520, 300));
  edtSearch->setFocus();
}

// The chooser panel is hidden first, so the merge window does not open underneath it.
void TfrmChooseClientOrSupplier::mniMergeKeyClick() {
  if (QFrame *p = panel())
    p->hide();
  if (TfrmMergeClientOrSupplier *m = TfrmMergeClientOrSupplier::open())
    m->searchFor(edtSearch->text());
}

void TfrmChooseClientOrSupplier::mniMergeCurrentClick() {
  // With no current row, the merge window searches for an empty string.
  const QString name = cdsClient->isActive() && !cdsClient->isEmpty() ? cdsClient->text(QStringLiteral("ClientName"))
                                                                      : QString();
  if (QFrame *p = panel())
    p->hide();
  if (TfrmMergeClientOrSupplier *m = TfrmMergeClientOrSupplier::open())
    m->searchFor(name);
}

// The guard covers the callback, which the shared chooser may run after the box is gone. Read-only
// or disabled boxes ignore the button. textEdited is emitted by hand because setText() emits only
// textChanged. Listeners on textEdited therefore see the choice as if it had been typed.
void qyAttachPartnerChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign) {
  QAction *drop = box->addAction(box->style()->standardIcon(QStyle::SP_TitleBarUnshadeButton), QLineEdit::TrailingPosition);
  drop->setToolTip(QStringLiteral("选择往来单位"));
  QPointer<QLineEdit> guard(box);
  QObject::connect(drop, &QAction::triggered, box, [guard, assign] {
    if (!guard || guard->isReadOnly() || !guard->isEnabled())
      return;
    TfrmChooseClientOrSupplier::instance()->popup(guard, [guard, assign](const QVariantMap &v) {
      if (!guard)
        return;
      const QString name = v.value(QStringLiteral("ClientName")).toString();
      guard->setText(name);
      Q_EMIT guard->textEdited(name); // a bound box stores what was chosen
      if (assign)
        assign(v);
    });
  });
}
