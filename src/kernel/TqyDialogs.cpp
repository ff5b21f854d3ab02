/*
 * Supplies the fallback dialog implementation and the process-wide slot that instance() reads and
 * install() replaces. The show and ask helpers send every box through the virtual message(), so
 * whichever implementation is installed sees all of them.
 */
#include "TqyDialogs.h"

#include <cstdio>

namespace {
class PlainDialogs final : public TqyDialogs {
public:
  // Prints the caption and text to the error stream and answers without asking: Ok gives AnswerOk,
  // OkCancel gives AnswerCancel, and YesNo or YesNoCancel give AnswerNo. As a result, ask() on
  // this implementation returns false.
  Answer message(Icon, const QString &caption, const QString &text, Buttons buttons, Answer) override {
    std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
    switch (buttons) {
    case Ok: return AnswerOk;
    case OkCancel: return AnswerCancel;
    default: return AnswerNo;
    }
  }
  QString getOpenFileName(const QString &, const QString &, const QString &) override { return {}; }
  QString getSaveFileName(const QString &, const QString &, const QString &) override { return {}; }
  QString getExistingDirectory(const QString &, const QString &) override { return {}; }
  bool getText(const QString &, const QString &, QString *, bool) override { return false; }
};

PlainDialogs g_plain;
TqyDialogs *g_current = &g_plain;
} // namespace

TqyDialogs &TqyDialogs::instance() { return *g_current; }

void TqyDialogs::install(TqyDialogs *d) { g_current = d ? d : &g_plain; }

void TqyDialogs::showInfo(const QString &text, const QString &caption) {
  message(Information, caption, text, Ok, AnswerOk);
}

void TqyDialogs::showWarning(const QString &text, const QString &caption) {
  message(Warning, caption, text, Ok, AnswerOk);
}

void TqyDialogs::showError(const QString &text, const QString &caption) {
  message(Critical, caption, text, Ok, AnswerOk);
}

bool TqyDialogs::ask(const QString &text, const QString &caption) {
  return message(Question, caption, text, OkCancel, AnswerCancel) == AnswerOk;
}
