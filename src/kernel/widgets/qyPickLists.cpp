#include "qyPickLists.h"

#include "qySql.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
bool isReadOnly(QComboBox *c) {
  return !c->isEnabled() || (c->isEditable() && c->lineEdit() && c->lineEdit()->isReadOnly());
}

void fill(QComboBox *c, const QStringList &names, bool keys, bool emptyFirst) {
  const QString text = c->currentText();
  const QSignalBlocker block(c);
  c->clear();
  if (emptyFirst)
    keys ? c->addItem(QString(), QString()) : c->addItem(QString());
  for (const QString &n : names)
    keys ? c->addItem(n, n) : c->addItem(n);
  int i = c->findText(text);
  if (i >= 0)
    c->setCurrentIndex(i);
  else if (c->isEditable())
    c->setEditText(text);
}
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
  fill(combo, DistinctValues(table, field), false, false);
}
