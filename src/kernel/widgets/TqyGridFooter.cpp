/*
 * Paints the grid's footer row, one cell per visible column, at the header sections' x positions
 * and widths. Scrolled columns follow the header's viewport positions. The first m_frozenCount
 * visible columns are painted last at fixed positions from the left edge, covering any scrolled
 * cell beneath them. The area beside the row header is filled darker, and a line is drawn along
 * the top of the row.
 */
#include "TqyGridFooter.h"

#include "TqyDBGrid.h"

#include <QHeaderView>
#include <QPainter>

TqyGridFooter::TqyGridFooter(TqyDBGrid *g) : QWidget(g), m_g(g) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TqyGridFooter::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Falls back to a light blue-grey when the grid sets no footer colour.
  const QColor base = m_g->footerColor().isValid() ? m_g->footerColor() : QColor(0xE8, 0xEE, 0xF7);
  p.fillRect(rect(), base);
  QHeaderView *h = m_g->horizontalHeader();
  const int left = m_g->verticalHeader()->isVisible() ? m_g->verticalHeader()->width() : 0;
  p.setFont(m_g->footerFont());
  QList<int> frozen;
  int frozenWidth = 0;
  const QList<int> order = m_g->visibleColumnsInOrder();
  for (int i = 0; i < order.size() && i < m_g->m_frozenCount; ++i) {
    frozen << order[i];
    frozenWidth += h->sectionSize(order[i]);
  }
  auto cell = [&](int col, int x) {
    const QRect r(x, 0, h->sectionSize(col), height());
    p.setPen(QColor(0xB0, 0xB8, 0xC8));
    p.drawLine(r.topRight(), r.bottomRight());
    const QString t = m_g->footerText(col);
    if (t.isEmpty())
      return;
    // The summary column that shows a fixed footer text is centred; all other footer texts are
    // right-aligned.
    const bool fixedText = col == m_g->m_opt.EhSumList && !m_g->m_opt.EhFootText.isEmpty();
    p.setPen(Qt::black);
    p.drawText(r.adjusted(3, 0, -4, 0), (fixedText ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter,
               m_g->footerShownText(col, r.width()));
  };
  for (int col : order) {
    if (frozen.contains(col))
      continue;
    const int x = left + h->sectionViewportPosition(col);
    // Skips a scrolled cell that lies wholly under the frozen block or begins beyond the right
    // edge.
    if (x + h->sectionSize(col) < left + frozenWidth || x > width())
      continue;
    cell(col, x);
  }
  if (!frozen.isEmpty()) {
    // Clears the frozen band first so that scrolled cells painted beneath it do not show through.
    p.fillRect(QRect(left, 0, frozenWidth, height()), base);
    int x = left;
    for (int col : frozen) {
      cell(col, x);
      x += h->sectionSize(col);
    }
  }
  if (left) {
    p.fillRect(QRect(0, 0, left, height()), base.darker(105));
  }
  p.setPen(QColor(0xB0, 0xB8, 0xC8));
  p.drawLine(0, 0, width(), 0);
}
