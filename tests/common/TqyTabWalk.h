#pragma once
// Walks a window's focus with real Tab key presses (sent to its native
// window, as the keyboard sends them) and names the fields it passes
// through: a box that keeps Tab, or a field reached out of order, shows as a
// difference from the expected order.

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace tab_walk {

// The field a focused widget belongs to: the nearest widget (itself or a
// parent) whose object name is one of `fields`.
inline QString fieldOf(QWidget *w, const QStringList &fields) {
  for (; w; w = w->parentWidget())
    if (fields.contains(w->objectName()))
      return w->objectName();
  return {};
}

// Starts at `first` and presses Tab up to `presses` times; returns the
// fields of `fields` in the order the focus entered them (a field that
// keeps the focus over several presses is named once per entry). Stops
// when the focus comes back to `first`.
inline QStringList walk(QWidget *first, const QStringList &fields, int presses = 80) {
  QWidget *win = first->window();
  first->setFocus(Qt::TabFocusReason);
  QStringList r{fieldOf(first, fields)};
  QString last = r.first();
  for (int i = 0; i < presses; ++i) {
    QTest::keyClick(win->windowHandle(), Qt::Key_Tab);
    QWidget *f = QApplication::focusWidget();
    const QString name = fieldOf(f, fields);
    if (name.isEmpty() || name == last) {
      if (!name.isEmpty() && i == presses - 1)
        r << name + QStringLiteral(" (keeps Tab)");
      last = name;
      continue;
    }
    if (name == r.first())
      break;
    r << name;
    last = name;
  }
  return r;
}

} // namespace tab_walk
