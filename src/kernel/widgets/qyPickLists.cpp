/*
 * Fills combo box pick lists from dictionary names, enabled operators or the distinct values of a
 * column, and refills them when the combo is entered. Every Fill function goes through fill, which
 * replaces the items while keeping the typed or chosen text. The OnEntry variants wrap a Fill call
 * in a lambda and hand it to RefillOnEntry. RefillOnEntry keeps one EntryFiller event filter per
 * combo and finds it again by its object name.
 */
#include "qyPickLists.h"

#include "TqyQuery.h"
#include "qySql.h"

#include <QComboBox>
#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {
bool isReadOnly(QComboBox *c) {
  // An editable combo whose line edit is read-only counts as read-only, as a disabled one does.
  return !c->isEnabled() || (c->isEditable() && c->lineEdit() && c->lineEdit()->isReadOnly());
}

void fill(QComboBox *c, const QStringList &names, bool keys, bool emptyFirst) {
  const QString text = c->currentText();
  // Signals are blocked so that clearing and refilling send no index or text change to the combo's
  // listeners.
  const QSignalBlocker block(c);
  c->clear();
  if (emptyFirst)
    keys ? c->addItem(QString(), QString()) : c->addItem(QString());
  for (const QString &n : names)
    keys ? c->addItem(n, n) : c->addItem(n);
  // The earlier text is selected again if an entry has it. Otherwise an editable combo gets the
  // text back in its edit field, and a non-editable one stays on the entry the refill made
  // current.
  int i = c->findText(text);
  if (i >= 0)
    c->setCurrentIndex(i);
  else if (c->isEditable())
    c->setEditText(text);
}

class EntryFiller : public QObject {
public:
  // Parented to the combo, so it is deleted with it; the object name is what RefillOnEntry looks
  // for.
  EntryFiller(QComboBox *combo, std::function<void()> fill) : QObject(combo), m_fill(std::move(fill)) {
    setObjectName(QStringLiteral("qyEntryFiller"));
    combo->installEventFilter(this);
  }
  void setFill(std::function<void()> fill) { m_fill = std::move(fill); }
  // Entering the combo (by key, by mouse before its list opens, or by
  // coming back to the window) refills it. The focus that returns as the
  // open list closes does not: the list closes just before the clicked
  // entry is taken, and refilling then would throw the pick away.
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::FocusIn || !m_fill)
      return false;
    auto *combo = static_cast<QComboBox *>(o);
    if (static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason || combo->view()->isVisible())
      return false;
    qyRunAction(m_fill);
    // Returning false lets the combo handle the focus event as usual after the refill.
    return false;
  }

private:
  std::function<void()> m_fill;
};
} // namespace

void FillFromDictionary(const QString &otherType, bool keys, QComboBox *combo) {
  if (isReadOnly(combo))
    return;
  fill(combo, DictionaryNames(otherType), keys, true);
}

void FillOperators(bool keys, QComboBox *combo) {
  if (isReadOnly(combo))
    return;
  fill(combo, EnabledOperatorNames(), keys, true);
}

void FillDistinct(const QString &table, const QString &field, QComboBox *combo) {
  // Unlike the other two fillers, it does not check for a read-only combo.
  fill(combo, DistinctValues(table, field), false, false);
}

void RefillOnEntry(QComboBox *combo, std::function<void()> fill) {
  // Only direct children are searched, so at most one filler is made per combo and a second call
  // only swaps its function.
  if (QObject *f = combo->findChild<QObject *>(QStringLiteral("qyEntryFiller"), Qt::FindDirectChildrenOnly))
    static_cast<EntryFiller *>(f)->setFill(std::move(fill));
  else
    new EntryFiller(combo, std::move(fill));
}

void FillFromDictionaryOnEntry(const QString &otherType, bool keys, QComboBox *combo) {
  RefillOnEntry(combo, [=] { FillFromDictionary(otherType, keys, combo); });
}

void FillOperatorsOnEntry(bool keys, QComboBox *combo) {
  RefillOnEntry(combo, [=] { FillOperators(keys, combo); });
}

void FillDistinctOnEntry(const QString &table, const QString &field, QComboBox *combo) {
  RefillOnEntry(combo, [=] { FillDistinct(table, field, combo); });
}
