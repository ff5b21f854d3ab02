#pragma once
// Dictionaries (`DicOther`), tips (`DicTips`) and the operator usage test
// (`DicCOperator`).
//
// A dictionary is one list of `DicOther`, named by its type ("部门资料",
// "商品单位" ...); the type text is stored verbatim and needs no declaration.
// The dictionary window is opened with a caption made of the title of the
// module that opens it and the dictionary's name:
//   ShowDictionary("寄送单位", qyDictionaryCaption("货物寄送管理", "寄送单位"));
// gives "货物寄送管理 - [寄送单位]".

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// title + " - [" + name + "]"
QString qyDictionaryCaption(const QString &title, const QString &name);

// Every tip of a tips type ("Other", "Type", "Goods" ...) in stored order;
// empty when the type has none. Throws TqyDbError.
QStringList GetTipList(const QString &tipsType);

// Operator usage test, run before an operator is deleted: for each row of
// DicCOperator in stored order, counts the records of CTableName whose
// COperatorField equals the name. At the first place with records, shows
// CShowText with "#RecordCount" replaced by the count ("提示") when
// `interactive`, and answers true; false when no place uses the name.
// `*message` (optional) receives the text. Throws TqyDbError on a database
// error or a row whose table or column is not a plain name, so that a broken
// configuration never lets an operator in use be deleted.
bool qyOperatorInUse(const QString &operatorName, bool interactive = true, QString *message = nullptr);
