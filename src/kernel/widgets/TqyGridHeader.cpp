/*
 * A horizontal header for TqyDBGrid that marks sorted columns with an arrow and, with several sort
 * keys, each column's sort position. When STFilter is set it adds a filter row below the titles.
 * Its height is the title height plus the filter height. A press in the filter row opens the
 * grid's filter popup and is kept from the base header, so no sort click follows. A press on a
 * title goes through QHeaderView, whose sectionClicked is passed on to the grid's headerClicked
 * with a synthesized release event.
 */
#include "TqyGridHeader.h"

#include "TqyDBGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

TqyGridHeader::TqyGridHeader(TqyDBGrid *g, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_g(g) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
  setSectionResizeMode(QHeaderView::Interactive);
  setMinimumSectionSize(8);
  // m_pressInFilter, set in mousePressEvent, guards against a filter-row press being taken as a
  // title click.
  connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (m_pressInFilter)
      return;
    // The synthesized event has no position, only the left button and the modifiers held now, so
    // headerClicked can read them. m_lastClicked is set before the call so the grid can query it.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                  QApplication::keyboardModifiers());
    m_lastClicked = logical;
    m_g->headerClicked(&e, this);
  });
}

int TqyGridHeader::titleHeight() const {
  const int line = fontMetrics().height();
  // For example, a 14-pixel line gives 24, or 38 with MultiTitle, where headerData turns '|' into
  // a line break.
  return (m_g->m_opt.MultiTitle ? 2 * line : line) + 10;
}

// Zero when filters are off, which also makes filterRect empty and skips the filter painting.
int TqyGridHeader::filterHeight() const { return m_g->m_opt.STFilter ? fontMetrics().height() + 8 : 0; }

QSize TqyGridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(titleHeight() + filterHeight());
  return s;
}

QRect TqyGridHeader::filterRect(int logical) const {
  if (!filterHeight())
    return {};
  // The bottom filterHeight pixels of the section, in viewport coordinates.
  return QRect(sectionViewportPosition(logical), height() - filterHeight(), sectionSize(logical), filterHeight());
}


void TqyGridHeader::paintSection(QPainter *p, const QRect &rect, int logical) const {
  QRect title = rect;
  // The base class paints only the title part, leaving the filter row to be drawn below.
  title.setHeight(rect.height() - filterHeight());
  p->save();
  QHeaderView::paintSection(p, title, logical);
  p->restore();
  bool desc = false;
  // sortPosition is positive for a sorted column and reports its direction through desc.
  const int pos = m_g->sortPosition(logical, &desc);
  if (pos > 0) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // An 8-pixel-wide triangle placed 9 pixels inside the right edge; it points down when the
    // column is descending.
    const int s = 4, cx = title.right() - 9, cy = title.center().y();
    QPolygon tri;
    if (desc)
      tri << QPoint(cx - s, cy - 2) << QPoint(cx + s, cy - 2) << QPoint(cx, cy + 3);
    else
      tri << QPoint(cx - s, cy + 2) << QPoint(cx + s, cy + 2) << QPoint(cx, cy - 3);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0x55, 0x55, 0x55));
    p->drawPolygon(tri);
    // The small position number appears only when more than one sort key is active.
    if (m_g->m_ds && m_g->m_ds->sortKeys().size() > 1) {
      QFont f = p->font();
      f.setPointSizeF(f.pointSizeF() * 0.75);
      p->setFont(f);
      p->setPen(QColor(0x55, 0x55, 0x55));
      p->drawText(QRect(cx - 16, title.top(), 10, title.height()), Qt::AlignRight | Qt::AlignVCenter,
                  QString::number(pos));
    }
    p->restore();
  }
  if (filterHeight()) {
    QRect f = rect;
    f.setTop(title.bottom() + 1);
    const bool on = m_g->isColumnFiltered(logical);
    p->fillRect(f, on ? QColor(0xFF, 0xF4, 0xD6) : QColor(Qt::white));
    p->setPen(QColor(0xC9, 0xD6, 0xE8));
    p->drawRect(f.adjusted(0, 0, -1, -1));
    // the drop-down mark of the filter cell
    const int cx = f.right() - 8, cy = f.center().y();
    p->setPen(Qt::NoPen);
    p->setBrush(on ? QColor(0xC0, 0x50, 0x4D) : QColor(0x88, 0x88, 0x88));
    p->drawPolygon(QPolygon() << QPoint(cx - 3, cy - 2) << QPoint(cx + 3, cy - 2) << QPoint(cx, cy + 2));
    p->setPen(QColor(0x33, 0x33, 0x33));
    const QString text = m_g->filterSummary(logical);
    // Keeps 16 pixels clear at the right for the drop-down mark, and elides the summary to the
    // cell width minus 19.
    p->drawText(f.adjusted(3, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, f.width() - 19)));
  }
}

void TqyGridHeader::mousePressEvent(QMouseEvent *e) {
  // The press counts as a filter press when it falls in the bottom filterHeight pixels.
  m_pressInFilter = filterHeight() && e->position().y() >= height() - filterHeight();
  if (m_pressInFilter) {
    const int logical = logicalIndexAt(e->position().toPoint());
    if (logical >= 0)
      m_g->showFilterPopup(logical, mapToGlobal(QPoint(sectionViewportPosition(logical), height())));
    return;
  }
  QHeaderView::mousePressEvent(e);
}
