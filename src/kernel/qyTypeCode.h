#pragma once
// Hierarchical type codes of `DicType`: two decimal digits per level, so "01"
// is a top-level type, "0103" its third child and "010302" a grandchild.
// Every level holds at most 99 entries ("01" to "99").
//
// The proposals work on the codes of one group (any order) and never on the
// tree widget, so that the type window and its tests share them.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct TqyTypeRow {
  QString code, name;
};

// The types of a group in code order (throws TqyDbError).
QList<TqyTypeRow> qyTypeRows(const QString &group);
QList<TqyTypeRow> qyTypeRows(const QSqlDatabase &db, const QString &group);

// The level of a code: its length / 2, rounded up.
int qyTypeLevel(const QString &code);
// True for a code of the scheme: one or more pairs of decimal digits.
bool qyIsTypeCode(const QString &code);

// Next free code on the level of `selected` (the top level when `selected`
// is empty): the highest code of that level under the same parent plus one,
// "01" for an empty group. Empty with *message set when the level is full
// ("每级类别不能超过99个。") or its codes are not numbers.
QString qyNextSiblingCode(const QStringList &codes, const QString &selected, QString *message);
// Next free code one level below `selected`: `selected` + "01" for the first
// child, otherwise the highest child plus one. Empty with *message set when
// nothing is selected ("没有任何可以作为父节点的节点，不能创建下级节点。"), the
// level is full or its codes are not numbers.
QString qyFirstChildCode(const QStringList &codes, const QString &selected, QString *message);
// True when some code of the list lies below `code`.
bool qyTypeHasChildren(const QStringList &codes, const QString &code);

// Messages of the type window.
QString qyTypeLevelFullText();   // 每级类别不能超过99个。
QString qyTypeNoParentText();    // 没有任何可以作为父节点的节点，不能创建下级节点。
