#pragma once
// The window implementation of the dialog seam: real message boxes, file
// choosers and prompts, with Chinese button texts.

#include "TqyDialogs.h"

class QWidget;

class TqyWidgetDialogs : public TqyDialogs {
public:
  Answer message(Icon icon, const QString &caption, const QString &text, Buttons buttons,
                 Answer defaultAnswer) override;
  QString getOpenFileName(const QString &caption, const QString &dir, const QString &filter) override;
  QString getSaveFileName(const QString &caption, const QString &dir, const QString &filter) override;
  QString getSaveFileNameAndFilter(const QString &caption, const QString &dir, const QString &filter,
                                   QString *selectedFilter) override;
  QString getExistingDirectory(const QString &caption, const QString &dir) override;
  bool getText(const QString &caption, const QString &label, QString *value, bool password) override;

private:
  static QWidget *parentWindow();
};
