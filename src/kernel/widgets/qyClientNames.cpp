/*
 * Finds partner names in TClient that contain typed text and fills combo boxes with them.
 * qyClientNamesLike runs one query with a client branch and a supplier branch, each narrowed to
 * the operator's own partners depending on the two authority codes. CompleteClientName and
 * TqyPartnerCombo refill a combo from that list, and CompleteOnLeave runs the completion when
 * focus leaves a combo.
 */
#include "qyClientNames.h"

#include "TfrmDM.h"
#include "TqyQuery.h"
#include "qyAuthority.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>

namespace {
class CompleteOnLeave : public QObject {
public:
  // The filter is a child of the combo and is deleted with it, so CompleteClientNameOnLeave keeps
  // no pointer to it.
  explicit CompleteOnLeave(QComboBox *c) : QObject(c), m_combo(c) { c->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    // Not when the box's own list opens: the focus is still the box's.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason &&
        m_combo->isEnabled() && !m_combo->currentText().isEmpty())
      qyRunAction([this] { CompleteClientName(m_combo); });
    // Returning false lets the combo handle the event as usual.
    return false;
  }

private:
  QComboBox *m_combo;
};
} // namespace

void CompleteClientNameOnLeave(QComboBox *combo) { new CompleteOnLeave(combo); }

QStringList qyClientNamesLike(const QString &text) {
  TqyQuery q;
  const QString match = q.dialect().likeMatch(QStringLiteral("ClientName"));
  const QString pattern = TqyDialect::containsPattern(text);
  const QString salesman = TfrmDM::instance() ? TfrmDM::instance()->op.OperatorName : QString();
  // The restriction codes work the other way round: held means restricted.
  const bool ownClients = !qyCheckAuthority(QStringLiteral("S03B02B08"), false);
  const bool ownSuppliers = !qyCheckAuthority(QStringLiteral("S03B03B08"), false);
  // Parameters are appended in the order of their ? marks, so each optional salesman test adds its
  // value right after its own branch's flag.
  QString sql = QStringLiteral("select ClientName from TClient where (%1 and ClientFlag=?").arg(match);
  QVariantList params{pattern, QStringLiteral("客户")};
  if (ownClients) {
    sql += QStringLiteral(" and ClientSalesman=?");
    params << salesman;
  }
  sql += QStringLiteral(") or (%1 and ClientFlag=?").arg(match);
  params << pattern << QStringLiteral("供应商");
  if (ownSuppliers) {
    sql += QStringLiteral(" and ClientSalesman=?");
    params << salesman;
  }
  sql += QStringLiteral(") order by ClientCode");
  q.execOrThrow(sql, params);
  QStringList names;
  while (q.next())
    names << q.value(0).toString();
  return names;
}

void CompleteClientName(QComboBox *combo) {
  const QStringList names = qyClientNamesLike(combo->currentText());
  // A single match replaces the text and leaves the item list untouched.
  if (names.size() == 1) {
    combo->setEditText(names.first());
    return;
  }
  const QString typed = combo->currentText();
  // Signals are blocked so clearing and refilling does not report index changes; the typed text,
  // saved first, is put back afterwards.
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItems(names);
  if (combo->isEditable())
    combo->setEditText(typed);
}

TqyPartnerCombo::TqyPartnerCombo(QWidget *parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(20);
}

void TqyPartnerCombo::showPopup() {
  const QString typed = currentText();
  QStringList names;
  // The list is rebuilt from the current text each time it opens; when the query fails the popup
  // does not open.
  if (!qyRunAction([&] { names = qyClientNamesLike(typed); }))
    return;
  {
    const QSignalBlocker block(this);
    clear();
    addItems(names);
    // If the typed text is one of the names it becomes the current item; otherwise index -1 clears
    // the selection and the typed text is restored.
    const int i = int(names.indexOf(typed));
    setCurrentIndex(i);
    if (i < 0)
      setEditText(typed);
  }
  QComboBox::showPopup();
}
