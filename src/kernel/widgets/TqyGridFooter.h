#pragma once
// Internal to TqyDBGrid.
// Footer row under the rows, kept in step with the columns and the scroll.

#include <QWidget>

class TqyDBGrid;

class TqyGridFooter : public QWidget {
public:
  explicit TqyGridFooter(TqyDBGrid *g);

protected:
  void paintEvent(QPaintEvent *) override;

private:
  TqyDBGrid *m_g;
};
