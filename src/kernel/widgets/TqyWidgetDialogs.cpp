/*
 * Shows the program's dialogs as real Qt windows, each parented to the active modal window or else
 * the active window so it stays above whatever is open. message builds a QMessageBox with Chinese
 * buttons for the requested set, marks the default and escape buttons, and maps the clicked button
 * back to an Answer. The file and text prompts hand straight to QFileDialog and QInputDialog.
 */
#include "TqyWidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

// A modal dialog is preferred so that a box raised from inside a dialog is not hidden behind it;
// with neither window the box is created without a parent.
QWidget *TqyWidgetDialogs::parentWindow() {
  QWidget *w = QApplication::activeModalWidget();
  if (!w)
    w = QApplication::activeWindow();
  return w;
}

TqyDialogs::Answer TqyWidgetDialogs::message(Icon icon, const QString &caption, const QString &text, Buttons buttons,
                                             Answer defaultAnswer) {
  QMessageBox box(parentWindow());
  box.setWindowTitle(caption);
  // Messages carry data (names, the engine's text): never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (icon) {
  case Information: box.setIcon(QMessageBox::Information); break;
  case Question: box.setIcon(QMessageBox::Question); break;
  case Warning: box.setIcon(QMessageBox::Warning); break;
  case Critical: box.setIcon(QMessageBox::Critical); break;
  default: box.setIcon(QMessageBox::NoIcon); break;
  }
  // Only the buttons of the chosen set are created and the rest stay null, which the default,
  // escape and answer tests below rely on.
  QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
  switch (buttons) {
  case Ok:
    ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    break;
  case OkCancel:
    ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    break;
  case YesNo:
    yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    break;
  case YesNoCancel:
    yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    break;
  }
  // A default answer whose button is not in the set (AnswerYes with Ok, say) leaves def null, so
  // the box keeps its own default.
  QPushButton *def = nullptr;
  switch (defaultAnswer) {
  case AnswerOk: def = ok; break;
  case AnswerCancel: def = cancel; break;
  case AnswerYes: def = yes; break;
  case AnswerNo: def = no; break;
  }
  if (def)
    box.setDefaultButton(def);
  // Escape goes to Cancel when it exists, else to No; with Ok alone no escape button is set here.
  if (cancel)
    box.setEscapeButton(cancel);
  else if (no)
    box.setEscapeButton(no);
  box.exec();
  QAbstractButton *c = box.clickedButton();
  if (c && c == ok)
    return AnswerOk;
  if (c && c == yes)
    return AnswerYes;
  if (c && c == no)
    return AnswerNo;
  // The box closed without a click, or Cancel: Ok alone still answers AnswerOk, YesNo answers
  // AnswerNo, and the other sets answer AnswerCancel.
  if (!c || c == cancel)
    return buttons == Ok ? AnswerOk : (buttons == YesNo ? AnswerNo : AnswerCancel);
  return AnswerCancel;
}

QString TqyWidgetDialogs::getOpenFileName(const QString &caption, const QString &dir, const QString &filter) {
  return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString TqyWidgetDialogs::getSaveFileName(const QString &caption, const QString &dir, const QString &filter) {
  return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

QString TqyWidgetDialogs::getSaveFileNameAndFilter(const QString &caption, const QString &dir, const QString &filter,
                                                   QString *selectedFilter) {
  // The dialog asks before overwriting a file.
  return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter, selectedFilter);
}

QString TqyWidgetDialogs::getExistingDirectory(const QString &caption, const QString &dir) {
  return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

// value is both the starting text and the result; it is written only when the user accepts, so a
// cancelled prompt leaves the caller's text as it was and returns false.
bool TqyWidgetDialogs::getText(const QString &caption, const QString &label, QString *value, bool password) {
  bool ok = false;
  QString v = QInputDialog::getText(parentWindow(), caption, label, password ? QLineEdit::Password : QLineEdit::Normal,
                                    value ? *value : QString(), &ok);
  if (ok && value)
    *value = v;
  return ok;
}
