#pragma once
// Every message box, question, file chooser and input prompt goes through
// this one seam. The application installs the window implementation; tests
// install a scripted one that records messages and answers questions.

#include <QString>
#include <QStringList>

class TqyDialogs {
public:
  enum Icon { NoIcon, Information, Question, Warning, Critical };
  enum Buttons { Ok, OkCancel, YesNo, YesNoCancel };
  enum Answer { AnswerOk, AnswerCancel, AnswerYes, AnswerNo };

  virtual ~TqyDialogs() = default;

  // The implementation in use; a plain one that writes to the error stream
  // and answers Cancel/No until the application installs its own.
  static TqyDialogs &instance();
  // Installs `d` (not owned); nullptr restores the plain one.
  static void install(TqyDialogs *d);

  // A message box. `defaultAnswer` is the button that Enter presses.
  virtual Answer message(Icon icon, const QString &caption, const QString &text, Buttons buttons,
                         Answer defaultAnswer) = 0;

  virtual QString getOpenFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
  virtual QString getSaveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
  // A save chooser that also tells which filter the user picked:
  // *selectedFilter holds the proposed one on entry and the chosen one on
  // return. Implementations without filters keep the proposed one.
  virtual QString getSaveFileNameAndFilter(const QString &caption, const QString &dir, const QString &filter,
                                           QString *selectedFilter) {
    Q_UNUSED(selectedFilter);
    return getSaveFileName(caption, dir, filter);
  }
  virtual QString getExistingDirectory(const QString &caption, const QString &dir) = 0;
  // Text prompt; false when cancelled. `password` masks the input.
  virtual bool getText(const QString &caption, const QString &label, QString *value, bool password = false) = 0;

  // The usual boxes: "提示", "询问" (OK/Cancel, Cancel the default), "警告", "错误".
  void showInfo(const QString &text, const QString &caption = QStringLiteral("提示"));
  void showWarning(const QString &text, const QString &caption = QStringLiteral("警告"));
  void showError(const QString &text, const QString &caption = QStringLiteral("错误"));
  bool ask(const QString &text, const QString &caption = QStringLiteral("询问"));
};

// Shorthands used throughout the windows.
inline void qyInfo(const QString &text, const QString &caption = QStringLiteral("提示")) {
  TqyDialogs::instance().showInfo(text, caption);
}
inline void qyWarning(const QString &text, const QString &caption = QStringLiteral("警告")) {
  TqyDialogs::instance().showWarning(text, caption);
}
inline void qyError(const QString &text, const QString &caption = QStringLiteral("错误")) {
  TqyDialogs::instance().showError(text, caption);
}
inline bool qyAsk(const QString &text, const QString &caption = QStringLiteral("询问")) {
  return TqyDialogs::instance().ask(text, caption);
}
