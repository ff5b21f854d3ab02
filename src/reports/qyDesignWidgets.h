#pragma once
// Small editors shared by the report designer's panel and dialogs.

#include <QColor>
#include <QVariant>

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QIcon;
class QWidget;

// A colour box: an editable list of usual colours with swatches, and "无"
// (transparent) first when `allowNone`.
QComboBox *qyColorBox(QWidget *parent, bool allowNone);
QColor qyColorOf(const QComboBox *c); // invalid for "无" or an empty box
void qySetColor(QComboBox *c, const QColor &col);
// Horizontal ("左对齐" …) and vertical ("顶端" …) alignment, the flag as data.
QComboBox *qyAlignBox(QWidget *parent);
QComboBox *qyVAlignBox(QWidget *parent);
// Selects the entry whose data is `v`, else the first.
void qySetComboData(QComboBox *c, const QVariant &v);
// "确定" / "取消" buttons wired to the dialog's accept() and reject().
QDialogButtonBox *qyOkCancel(QDialog *dialog);
