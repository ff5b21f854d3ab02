/*
 * Answers the dialog seam from queues the test fills. Every message and text prompt is recorded
 * first, then answered from its own queue. When that queue is empty, a message falls back to its
 * default button and a prompt cancels. The open, save and directory choosers all take paths from
 * one shared file queue, in call order.
 */
#include "TqyScriptedDialogs.h"

QStringList TqyScriptedDialogs::texts() const {
  QStringList r;
  for (const Message &m : m_messages)
    r << m.text;
  return r;
}

TqyDialogs::Answer TqyScriptedDialogs::message(Icon icon, const QString &caption, const QString &text, Buttons buttons,
                                               Answer def) {
  m_messages.append({icon, caption, text, buttons, def});
  // Messages with only an OK button return at once and use up no scripted answer.
  if (buttons == Ok)
    return AnswerOk;
  if (m_answers.isEmpty()) {
    // Counts the questions answered by their default, so a test can see a script that ran short.
    ++m_unanswered;
    return def;
  }
  return m_answers.dequeue();
}

QString TqyScriptedDialogs::getOpenFileName(const QString &, const QString &, const QString &) {
  return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString TqyScriptedDialogs::getSaveFileName(const QString &, const QString &, const QString &) {
  return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString TqyScriptedDialogs::getSaveFileNameAndFilter(const QString &, const QString &, const QString &,
                                                     QString *selected) {
  // A scripted filter is used up even when selected is null.
  if (!m_filters.isEmpty()) {
    const QString f = m_filters.dequeue();
    if (selected)
      *selected = f;
  }
  return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString TqyScriptedDialogs::getExistingDirectory(const QString &, const QString &) {
  return m_files.isEmpty() ? QString() : m_files.dequeue();
}

bool TqyScriptedDialogs::getText(const QString &caption, const QString &label, QString *value, bool) {
  m_messages.append({NoIcon, caption, label, OkCancel, AnswerOk});
  if (m_texts.isEmpty())
    return false;
  QString t = m_texts.dequeue();
  // A null string in the queue cancels the prompt; an empty string that is not null is accepted as
  // input.
  if (t.isNull())
    return false;
  if (value)
    *value = t;
  return true;
}
