#pragma once
// The tips line of a window: the tips of one tips type (GetTipList), shown
// one after the other every `interval` milliseconds (10000 by default),
// wrapping to the first after the last. A type without tips shows nothing.
//
//   m_tips = new TqyTips(this);
//   connect(m_tips, &TqyTips::tipChanged, lblTips, &QLabel::setText);
//   m_tips->start("Other");              // on show: loads, shows the first tip

#include <QObject>
#include <QStringList>

class QTimer;

class TqyTips : public QObject {
  Q_OBJECT
public:
  explicit TqyTips(QObject *parent = nullptr);

  // Loads the tips of `tipsType` (a database error leaves the line empty),
  // shows the first and starts the timer.
  void start(const QString &tipsType);
  // Uses the given tips instead of loading them.
  void startWith(const QStringList &tips);
  void stop();
  void setInterval(int ms);
  int interval() const;
  bool isActive() const;

  QStringList tips() const { return m_tips; }
  int index() const { return m_index; } // -1 when there is no tip
  QString current() const { return m_index >= 0 ? m_tips.value(m_index) : QString(); }
  // Shows the next tip, wrapping after the last (what every timer tick does).
  void next();

Q_SIGNALS:
  void tipChanged(const QString &tip);

private:
  QTimer *m_timer;
  QStringList m_tips;
  int m_index = -1;
};
