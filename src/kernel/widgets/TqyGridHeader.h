#pragma once
// Internal to TqyDBGrid.
// Title row with sort marks and, with value filters on, the filter row.

#include <QHeaderView>

class TqyDBGrid;

class TqyGridHeader : public QHeaderView {
public:
  TqyGridHeader(TqyDBGrid *g, QWidget *parent);
  int titleHeight() const;
  int filterHeight() const;
  QSize sizeHint() const override;
  int lastClicked() const { return m_lastClicked; }
  QRect filterRect(int logical) const;

protected:
  void paintSection(QPainter *p, const QRect &rect, int logical) const override;
  void mousePressEvent(QMouseEvent *e) override;

private:
  TqyDBGrid *m_g;
  bool m_pressInFilter = false;
  int m_lastClicked = -1;
};
