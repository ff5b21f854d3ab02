#pragma once
// Pick lists of combo boxes, refilled each time the combo is entered.

#include <QString>
#include <functional>

class QComboBox;

// One empty entry, then every name of the dictionary type in row order. With
// `keys`, each entry's data is its name too. A read-only (disabled) combo is
// left untouched.
void FillFromDictionary(const QString &otherType, bool keys, QComboBox *combo);
// The same with the names of the enabled operators.
void FillOperators(bool keys, QComboBox *combo);
// Every distinct value of a column, no empty entry.
void FillDistinct(const QString &table, const QString &field, QComboBox *combo);

// Refills a combo each time it is entered (it gets the focus, by mouse or
// keyboard, before its list opens): `fill` runs then, and a database error
// it throws is shown. The focus coming back from the combo's own list does
// not refill it (a pick made with the mouse is kept). Installed once per
// combo; a later call replaces `fill`.
void RefillOnEntry(QComboBox *combo, std::function<void()> fill);
// The three pick lists above, refilled on entry.
void FillFromDictionaryOnEntry(const QString &otherType, bool keys, QComboBox *combo);
void FillOperatorsOnEntry(bool keys, QComboBox *combo);
void FillDistinctOnEntry(const QString &table, const QString &field, QComboBox *combo);
