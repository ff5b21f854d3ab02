#pragma once
// Tool bar buttons of the kernel's small windows: text under a picture,
// the accelerator taken from the "&" of the caption ("保存 &S").

#include <QStyle>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QToolBar;
class QToolButton;
class QWidget;

// The window's layout (no margins) with the tool bar strip on top; *bar
// receives the strip's row for the buttons.
QVBoxLayout *qyToolWindow(QWidget *window, QHBoxLayout **bar);
// A picture of a tool strip at `size`: every picture of a strip at the same
// size, so that the captions under them line up; one the style has only
// smaller is drawn larger.
QIcon qyStripIcon(QStyle::StandardPixmap picture, const QSize &size = QSize(24, 24));
QToolButton *qyToolButton(QBoxLayout *bar, const QString &caption, QStyle::StandardPixmap picture);
// A button of a tab's or preview's tool bar: the caption beside a small
// picture, `tip` as its tool tip.
QToolButton *qyBarButton(QToolBar *bar, const QString &caption, QStyle::StandardPixmap picture,
                         const QString &tip = QString());
// Alt+letter of buttons of `root` that share a letter (a tool bar's "打印 &P"
// and "前项 &P", "取消 &U" and a line bar's "增行 &U") clicks the first of
// them, in the order they were made, that can be clicked now, where it
// would only move the focus between them. Covers the buttons `root` holds
// when called; calling again adds those made since.
void qyFirstMnemonicWins(QWidget *root);
// The same rule in every window of the program (editor dialogs, pickers):
// installed once on the application; a window that called
// qyFirstMnemonicWins keeps its own order.
void qyFirstMnemonicWinsEverywhere();
// The tips line at the foot of a window.
QLabel *qyTipsLabel(QWidget *parent);

// The buttons of the kernel's small editing windows, in this order:
// "新建 &N", "编辑 &E", "删除 &D", "保存 &S", "帮助 &H", "关闭 &C".
struct TqyEditButtons {
  QToolButton *btnNew, *btnEdit, *btnDelete, *btnSave, *btnHelp, *btnClose;
  // Browse state: new and edit enabled, delete and save disabled; edit
  // state the reverse.
  void setEditState(bool editing) const;
};
TqyEditButtons qyEditButtons(QHBoxLayout *bar);
