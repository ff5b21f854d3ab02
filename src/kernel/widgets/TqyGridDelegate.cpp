/*
 * Paints the grid's cells and makes their editors. paint fills each cell with the grid's
 * cellBackground, draws a button on the current row's button columns, centres check boxes and
 * elides or wraps the text. createEditor gives button style 2 an editable combo box filled from
 * the grid's pick list, and gives every other style a line edit; styles 1, 23 and 18 get a tool
 * button that calls the grid's pressCellButton. The editor last made is remembered for
 * openEditor(). Text moves between editor and model as qyDisplayText shows it.
 */
#include "TqyGridDelegate.h"

#include "TqyDBGrid.h"
#include "qyCellValue.h"
#include "qyWidgetExtras.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {
// Keeps the editor's button at its right edge.
class ResizeWatcher : public QObject {
public:
  ResizeWatcher(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
  // Runs the callback on every resize or show of the watched editor and returns false, so the
  // editor still gets the event.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
      m_f();
    return false;
  }

private:
  std::function<void()> m_f;
};
} // namespace

TqyGridDelegate::TqyGridDelegate(TqyDBGrid *g) : QStyledItemDelegate(g), m_g(g) {}

void TqyGridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const bool selected = opt.state & QStyle::State_Selected;
  p->fillRect(opt.rect, m_g->cellBackground(index.row(), index.column(), selected));
  QRect r = opt.rect.adjusted(3, 0, -3, 0);
  // The button is drawn only in the current row, so other rows keep the cell's full width for
  // text.
  if (m_g->hasCellButton(index.column()) && index.row() == m_g->currentIndex().row()) {
    const QRect b = m_g->buttonRect(opt.rect);
    QStyleOptionButton bo;
    bo.rect = b;
    bo.state = QStyle::State_Enabled | QStyle::State_Raised;
    m_g->style()->drawControl(QStyle::CE_PushButtonBevel, &bo, p, m_g);
    p->setPen(Qt::black);
    const int bs = m_g->column(index.column())->ButtonStyle;
    // Styles 2 and 18 get a small downward triangle centred on the button, and the other styles
    // get an ellipsis.
    if (bs == 2 || bs == 18) {
      const QPoint c = b.center();
      p->setBrush(Qt::black);
      p->setPen(Qt::NoPen);
      p->drawPolygon(QPolygon() << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1)
                                << QPoint(c.x(), c.y() + 2));
    } else {
      p->drawText(b, Qt::AlignCenter, QStringLiteral("…"));
    }
    r.setRight(b.left() - 2);
  }
  // A check-box cell draws only the indicator, centred in the cell and without the focus state,
  // and then stops without drawing any text.
  if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
    QStyleOptionViewItem co = opt;
    const int s = m_g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_g);
    co.rect = QRect(opt.rect.center().x() - s / 2, opt.rect.center().y() - s / 2, s, s);
    co.state = co.state & ~QStyle::State_HasFocus;
    co.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    m_g->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &co, p, m_g);
    return;
  }
  if (opt.text.isEmpty())
    return;
  p->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
  p->setFont(opt.font);
  const Qt::Alignment align = opt.displayAlignment;
  // Multi-line text wraps from the top only while the grid's word wrap is on. Otherwise newlines
  // become spaces and the single line is elided on the right, so "a\nb" shows as "a b".
  if (m_g->wordWrap() && opt.text.contains(QLatin1Char('\n'))) {
    p->drawText(r, int(align & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap, opt.text);
  } else {
    const QString t = opt.fontMetrics.elidedText(QString(opt.text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                 Qt::ElideRight, r.width());
    p->drawText(r, int(align), t);
  }
}

QWidget *TqyGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
  const TDicGridColumn *c = m_g->column(index.column());
  const int style = c ? c->ButtonStyle : 0;
  if (style == 2) {
    auto *cb = new QComboBox(parent);
    cb->setEditable(true);
    cb->addItems(m_g->pickList(c->FieldName));
    if (const int rows = qyPickListRows(m_g, c->FieldName))
      cb->setMaxVisibleItems(rows);
    cb->setFrame(false);
    m_editor = cb;
    return cb;
  }
  auto *ed = new QLineEdit(parent);
  ed->setFrame(false);
  if (style == 1 || style == 23 || style == 18) {
    const int col = index.column();
    auto *btn = new QToolButton(ed);
    btn->setText(style == 18 ? QStringLiteral("▾") : QStringLiteral("…"));
    btn->setCursor(Qt::ArrowCursor);
    btn->setFocusPolicy(Qt::NoFocus);
    btn->setAutoRaise(false);
    // The 20-pixel right margin keeps the text clear of the 19-pixel button. The watcher re-places
    // the button on each resize or show, because the view sets the editor's size after creation.
    ed->setTextMargins(0, 0, 20, 0);
    auto place = [ed, btn] { btn->setGeometry(ed->width() - 19, 0, 19, ed->height()); };
    ed->installEventFilter(new ResizeWatcher(ed, place));
    QObject::connect(btn, &QToolButton::clicked, m_g, [g = m_g, col] { g->pressCellButton(col); });
  }
  m_editor = ed;
  return ed;
}

void TqyGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
  const QVariant v = index.data(Qt::EditRole);
  const QString text = qyDisplayText(v);
  if (auto *cb = qobject_cast<QComboBox *>(editor))
    cb->setCurrentText(text);
  else if (auto *ed = qobject_cast<QLineEdit *>(editor))
    ed->setText(text);
}

void TqyGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
  QString text;
  if (auto *cb = qobject_cast<QComboBox *>(editor))
    text = cb->currentText();
  else if (auto *ed = qobject_cast<QLineEdit *>(editor))
    text = ed->text();
  // Comparing with the shown text of the current value keeps an untouched number or date from
  // being replaced by a string.
  if (qyDisplayText(index.data(Qt::EditRole)) == text)
    return; // untouched: keep the value and its type
  model->setData(index, text, Qt::EditRole);
}

void TqyGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const {
  editor->setGeometry(option.rect);
}
