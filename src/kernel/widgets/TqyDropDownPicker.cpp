// The drop-down panel of a style-18 column: the picker it hosts and the
// assignment of the picker's answer to the current row.
#include "TqyDBGrid.h"
#include "TqyGridModel.h"

#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

// Returns nullptr without a column, a data set or a current row. A picker is made once per
// lower-cased field name and kept in m_pickers, so its signal connections are made only on first
// use. A factory registered under an empty field name serves each style-18 column that has none of
// its own.
TqyDropDownPicker *TqyDBGrid::openDropDown(int col) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds || m_ds->recNo() < 0)
    return nullptr;
  const QString key = c->FieldName.toLower();
  QPointer<TqyDropDownPicker> picker = m_pickers.value(key);
  if (!picker) {
    PickerFactory f = m_pickerFactories.value(key);
    if (!f)
      f = m_pickerFactories.value(QString());
    if (!f) {
      Q_EMIT editButtonClick(c->FieldName); // no panel: the window answers as for an ellipsis
      return nullptr;
    }
    picker = f();
    if (!picker)
      return nullptr;
    m_pickers.insert(key, picker);
    // This lambda keeps the column index from the first opening, while the chosenFields lambda
    // looks the column up by field name each time the signal arrives.
    connect(picker, &TqyDropDownPicker::chosen, this, [this, col](const QVariantList &values) {
      assignBack(col, values);
      if (m_dropDown)
        m_dropDown->hide();
    });
    connect(picker, &TqyDropDownPicker::chosenFields, this, [this, field = c->FieldName](const QVariantMap &values) {
      assignBackFields(columnOfField(field), values);
      if (m_dropDown)
        m_dropDown->hide();
    });
    connect(picker, &TqyDropDownPicker::cancelled, this, [this] {
      if (m_dropDown)
        m_dropDown->hide();
    });
  }
  if (!picker->canOpen(this))
    return nullptr;
  if (!m_dropDown) {
    m_dropDown = new QFrame(this, Qt::Popup);
    m_dropDown->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_dropDown);
    lay->setContentsMargins(1, 1, 1, 1);
  }
  if (picker->parentWidget() != m_dropDown) {
    picker->setParent(m_dropDown);
    m_dropDown->layout()->addWidget(picker);
  }
  // Several pickers can share the one popup frame, so only this column's picker is left visible
  // and the others are hidden.
  for (QObject *o : m_dropDown->children())
    if (auto *w = qobject_cast<TqyDropDownPicker *>(o))
      w->setVisible(w == picker);
  QVariantList pass;
  for (const QString &f : TDicGridColumn::splitFields(c->DDPassFieldNames))
    pass << m_ds->value(f);
  picker->setPassValues(pass, m_ds->value(c->FieldName).toString());
  const QRect cell = visualRect(m_model->index(m_ds->recNo(), col));
  // The panel is at least 360 by 240 pixels, and at least the cell's width, grown further to the
  // picker's size hint. For example, a 120-pixel cell and a 300x400 hint give 360x400.
  m_dropDown->resize(picker->sizeHint().expandedTo(QSize(qMax(cell.width(), 360), 240)));
  // Below the cell, or above it where the screen ends first.
  QPoint at = viewport()->mapToGlobal(cell.bottomLeft());
  if (const QScreen *screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    // When the panel does not fit below, it goes above the cell, but never above the top of the
    // screen; x is kept so that the right edge stays on screen where it can.
    if (at.y() + m_dropDown->height() > avail.bottom())
      at.setY(qMax(avail.top(), viewport()->mapToGlobal(cell.topLeft()).y() - m_dropDown->height()));
    at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - m_dropDown->width())));
  }
  m_dropDown->move(at);
  m_dropDown->show();
  return picker;
}

// Values go to the assign-back fields by position, and extra entries on either side are ignored.
// When no assign-back fields are listed, the first value goes to the column's own field.
void TqyDBGrid::assignBack(int col, const QVariantList &values) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds)
    return;
  QStringList fields = TDicGridColumn::splitFields(c->DDAssignBackFieldNames);
  if (fields.isEmpty())
    fields << c->FieldName;
  for (int i = 0; i < fields.size() && i < values.size(); ++i)
    m_ds->setValue(fields[i], values[i]);
}

// The own panel is a parentless popup made on the first call; the picker moves into it, and the
// panel is deleted later once the picker is destroyed.
QFrame *TqyDropDownPicker::popupUnder(QWidget *anchor, const QSize &size) {
  if (!m_ownPanel) {
    m_ownPanel = new QFrame(nullptr, Qt::Popup);
    m_ownPanel->setFrameShape(QFrame::StyledPanel);
    auto *lay = new QVBoxLayout(m_ownPanel);
    lay->setContentsMargins(0, 0, 0, 0);
    setParent(m_ownPanel);
    lay->addWidget(this);
    connect(this, &QObject::destroyed, m_ownPanel.data(), &QObject::deleteLater);
  }
  m_ownPanel->resize(qMax(size.width(), anchor ? anchor->width() : 0), size.height());
  if (anchor) {
    // Under the anchor, kept on its screen: moved left where it would leave
    // the screen on the right, above the anchor where there is no room below.
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
      const QRect avail = screen->availableGeometry();
      const QSize s = m_ownPanel->size();
      // right() is the last pixel inside the rectangle, hence the +1. For example, with a screen
      // of 0..1919, x 1800 and width 200, 2000 > 1920, so x becomes 1720.
      if (at.x() + s.width() > avail.right() + 1)
        at.setX(qMax(avail.left(), avail.right() + 1 - s.width()));
      if (at.y() + s.height() > avail.bottom() + 1) {
        const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - s.height();
        if (above >= avail.top())
          at.setY(above);
      }
    }
    m_ownPanel->move(at);
  }
  show();
  m_ownPanel->show();
  return m_ownPanel;
}

// Names are matched without case. Fields the row lacks, and fields the answer does not name, are
// left as they are. With no listed assign-back fields, the answer's own keys are used, so
// {"Price": 5} sets Price when the row has it.
void TqyDBGrid::assignBackFields(int col, const QVariantMap &values) {
  const TDicGridColumn *c = column(col);
  if (!c || !m_ds || m_ds->recNo() < 0)
    return;
  QStringList fields = TDicGridColumn::splitFields(c->DDAssignBackFieldNames);
  if (fields.isEmpty())
    fields = values.keys();
  for (const QString &f : fields) {
    if (!m_ds->hasField(f))
      continue;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
      if (it.key().compare(f, Qt::CaseInsensitive) == 0) {
        m_ds->setValue(f, it.value());
        break;
      }
  }
}
