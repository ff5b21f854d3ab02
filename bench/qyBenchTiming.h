#pragma once
// Timing shared by the bench programs.

#include <QElapsedTimer>
#include <QVector>
#include <algorithm>
#include <functional>

// Median of `runs` timings in milliseconds.
inline double timeIt(int runs, const std::function<void()> &fn) {
  QVector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    fn();
    ms << t.nsecsElapsed() / 1e6;
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}
