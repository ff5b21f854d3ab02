/*
 * Cycles a window's tips line through a list of texts. start() loads the list for a tips type, or
 * startWith() takes a given list; either emits the first tip at once and runs a timer whose ticks
 * call next(). An empty list emits an empty tip and stops the timer.
 */
#include "TqyTips.h"

#include "TqyQuery.h"
#include "qyDictionary.h"

#include <QTimer>

TqyTips::TqyTips(QObject *parent) : QObject(parent), m_timer(new QTimer(this)) {
  m_timer->setInterval(10000);
  connect(m_timer, &QTimer::timeout, this, &TqyTips::next);
}

void TqyTips::start(const QString &tipsType) {
  QStringList tips;
  try {
    tips = GetTipList(tipsType);
  } catch (const TqyDbError &) {
    // The tips line is a help; a database that cannot answer leaves it empty.
  }
  startWith(tips);
}

void TqyTips::startWith(const QStringList &tips) {
  m_tips = tips;
  m_index = m_tips.isEmpty() ? -1 : 0;
  Q_EMIT tipChanged(current());
  if (m_tips.isEmpty())
    m_timer->stop();
  else
    m_timer->start();
}

void TqyTips::stop() { m_timer->stop(); }
void TqyTips::setInterval(int ms) { m_timer->setInterval(ms); }
int TqyTips::interval() const { return m_timer->interval(); }
bool TqyTips::isActive() const { return m_timer->isActive(); }

void TqyTips::next() {
  if (m_tips.isEmpty())
    return;
  // With three tips the index runs 0, 1, 2, 0.
  m_index = (m_index + 1) % int(m_tips.size());
  Q_EMIT tipChanged(current());
}
