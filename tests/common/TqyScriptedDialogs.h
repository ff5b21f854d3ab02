#pragma once
// The dialog seam for tests: records every message and answers questions,
// file choosers and prompts from scripted queues. Never blocks.

#include "TqyDialogs.h"

#include <QList>
#include <QQueue>

class TqyScriptedDialogs : public TqyDialogs {
public:
  struct Message {
    Icon icon;
    QString caption;
    QString text;
    Buttons buttons;
    Answer defaultAnswer;
  };
  TqyScriptedDialogs() { install(this); }
  ~TqyScriptedDialogs() override { install(nullptr); }

  // Scripted answers, used in order. A question with no scripted answer is
  // answered with its default button.
  void answer(Answer a) { m_answers.enqueue(a); }
  void answerFile(const QString &path) { m_files.enqueue(path); }
  int pendingFiles() const { return int(m_files.size()); } // scripted files not asked for yet
  void answerText(const QString &text) { m_texts.enqueue(text); } // a null QString cancels
  // The filter picked in the next save chooser that reports one (the
  // proposed filter stays when none is scripted).
  void answerFilter(const QString &filter) { m_filters.enqueue(filter); }

  QList<Message> messages() const { return m_messages; }
  QStringList texts() const;
  QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
  Message last() const { return m_messages.value(m_messages.size() - 1); }
  int count() const { return int(m_messages.size()); }
  void clear() { m_messages.clear(); }
  int unanswered() const { return m_unanswered; }

  Answer message(Icon icon, const QString &caption, const QString &text, Buttons buttons, Answer def) override;
  QString getOpenFileName(const QString &, const QString &, const QString &) override;
  QString getSaveFileName(const QString &, const QString &, const QString &) override;
  QString getSaveFileNameAndFilter(const QString &, const QString &, const QString &, QString *selected) override;
  QString getExistingDirectory(const QString &, const QString &) override;
  bool getText(const QString &caption, const QString &label, QString *value, bool password) override;

private:
  QList<Message> m_messages;
  QQueue<Answer> m_answers;
  QQueue<QString> m_files;
  QQueue<QString> m_texts;
  QQueue<QString> m_filters;
  int m_unanswered = 0;
};
