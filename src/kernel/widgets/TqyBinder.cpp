/*
 * Binds edit widgets to the fields of one TqyDataSet in both directions. load and loadOne copy the
 * current row's values into the widgets whenever the data set scrolls, opens, closes, changes
 * state or reports a changed field. The signal each widget gives on edits calls store, which
 * writes the widget's value back with setValue. m_loading keeps the widgets' own change signals
 * during a load from being written back, and m_storing keeps a line edit from being reloaded while
 * its own text is stored. Values a field refuses are kept in m_refused for checkNumbers to report,
 * and date boxes get helpers for a blank null date, for Tab and for typed dates.
 */
#include "TqyBinder.h"

#include "TqyDataSet.h"
#include "qyCellValue.h"
#include "qyWidgetExtras.h"
#include "qyNumber.h"
#include "TqyDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

// The minimum of every bound date box, shown as blank; store turns it into a null value, and
// loadOne shows a null value as it.
QDate TqyBinder::nullDate() { return QDate(1900, 1, 1); }

namespace {
const char *const kRadios = "qyRadioGroup";
const char *const kRadioValue = "qyRadioValue";
// Only a widget built by qyRadioGroup carries the property; any other widget gives an empty list,
// which store and setWidgetReadOnly take as not being a radio group.
QList<QRadioButton *> radiosOf(QWidget *w) {
  return w && w->property(kRadios).toBool() ? w->findChildren<QRadioButton *>() : QList<QRadioButton *>();
}
// Tab in a date box moves between its day, month and year. A box that is
// read-only, or shows no date (its blank null value), has nothing to move
// between and would keep Tab forever: there Tab and Shift+Tab go on to the
// next or previous box.
class DateTabPasser : public QObject {
public:
  explicit DateTabPasser(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("qyDateTabPasser")); }
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::KeyPress)
      return false;
    auto *k = static_cast<QKeyEvent *>(e);
    // Ctrl or Alt combinations are left to the box.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
      return false;
    // back is worked out before the key test below; it only matters once the key is Tab or
    // Backtab.
    const bool back = k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
    if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab)
      return false;
    auto *d = static_cast<QDateTimeEdit *>(o);
    // A writable box that shows a date keeps Tab for moving between its own sections.
    if (!d->isReadOnly() && d->date() != TqyBinder::nullDate())
      return false;
    QWidget *p = d->parentWidget();
    // The key is swallowed only when focus was moved; with no parent it goes on to the box.
    return p && FocusMover::move(p, !back);
  }

private:
  // QWidget's own move to the next or previous widget of the focus chain.
  struct FocusMover : QWidget {
    // focusNextPrevChild is protected; taking its address through a class derived from QWidget
    // lets it be called on any widget.
    static bool move(QWidget *from, bool next) { return (from->*(&FocusMover::focusNextPrevChild))(next); }
  };
};

// A date typed into a blank date box is read when the box is left or Enter
// is pressed: as the box shows dates, or as 20261220, 2026-1-5, 2026/1/5,
// 2026.1.5 or 2026年1月5日 (a date-time box then takes 00:00). The box itself
// drops what is typed while it shows no date.
class TypedDateReader : public QObject {
public:
  explicit TypedDateReader(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("qyTypedDateReader")); }
  bool eventFilter(QObject *o, QEvent *e) override {
    auto *d = static_cast<QDateTimeEdit *>(o);
    // Leaving the box reads what was typed; the event still goes on, so the box loses focus as
    // usual.
    if (e->type() == QEvent::FocusOut) {
      read(d);
      return false;
    }
    if (e->type() != QEvent::KeyPress || d->isReadOnly())
      return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      read(d);
      return false;
    }
    // A blank box has no sections to type into: what is typed is kept here
    // and shown as it stands until it is read.
    if (d->date() != d->minimumDate() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return false;
    // Backspace and Escape edit the collected text and any printable key adds to it; every other
    // key goes on to the box.
    if (k->key() == Qt::Key_Backspace)
      m_typed.chop(1);
    else if (k->key() == Qt::Key_Escape)
      m_typed.clear();
    else if (!k->text().isEmpty() && k->text().at(0).isPrint())
      m_typed += k->text();
    else
      return false;
    show(d);
    // Returning true stops the box from handling the key itself.
    return true;
  }
  void read(QDateTimeEdit *d) {
    const QString typed = m_typed.trimmed();
    // Cleared first, so the box shows its blank text again whether or not the text gives a date.
    m_typed.clear();
    if (typed.isEmpty() || d->isReadOnly()) {
      show(d);
      return;
    }
    // The box's own display format is tried first, then the fixed formats in order until one
    // parses.
    QDateTime at = QDateTime::fromString(typed, d->displayFormat());
    if (!at.isValid())
      for (const char *f : {"yyyyMMdd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日", "yyyy-M-d H:mm", "yyyy/M/d H:mm"}) {
        at = QDateTime::fromString(typed, QLatin1String(f));
        if (at.isValid())
          break;
      }
    // A date equal to the minimum would still show as blank, so only later dates up to the maximum
    // are set; setDateTime fires dateTimeChanged, which a bound box stores.
    if (at.isValid() && at.date() > d->minimumDate() && at.date() <= d->maximumDate())
      d->setDateTime(at);
    else
      show(d); // no date: the box is blank again
  }

private:
  void show(QDateTimeEdit *d) {
    // Writes into the box's inner line edit: the collected text, or the special value text when
    // nothing is collected.
    if (auto *line = d->findChild<QLineEdit *>())
      line->setText(m_typed.isEmpty() ? d->specialValueText() : m_typed);
  }
  QString m_typed;
};
} // namespace

void TqyBinder::acceptTypedDates(QDateTimeEdit *d) {
  // The object name marks an installed reader, so a second call on the same box adds no second
  // filter.
  if (!d->findChild<QObject *>(QStringLiteral("qyTypedDateReader"), Qt::FindDirectChildrenOnly))
    d->installEventFilter(new TypedDateReader(d));
}

QWidget *qyRadioGroup(const QList<QPair<QString, QString>> &valueCaptions) {
  auto *w = new QWidget;
  w->setProperty(kRadios, true);
  auto *h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  for (const auto &[value, caption] : valueCaptions) {
    auto *r = new QRadioButton(caption, w);
    r->setObjectName(QStringLiteral("rb") + value);
    r->setProperty(kRadioValue, value);
    h->addWidget(r);
  }
  h->addStretch(1);
  return w;
}

TqyBinder::TqyBinder(TqyDataSet *ds, QObject *parent) : QObject(parent), m_ds(ds) {
  connect(ds, &TqyDataSet::afterScroll, this, &TqyBinder::load);
  connect(ds, &TqyDataSet::afterOpen, this, &TqyBinder::load);
  connect(ds, &TqyDataSet::afterClose, this, &TqyBinder::load);
  connect(ds, &TqyDataSet::stateChanged, this, &TqyBinder::load);
  // A single changed field reloads only the widgets bound to it, matched by name without regard to
  // case.
  connect(ds, &TqyDataSet::fieldChanged, this, [this](int col) {
    const QString f = m_ds->fieldName(col);
    for (auto &b : m_binds)
      if (b.first && b.second.compare(f, Qt::CaseInsensitive) == 0)
        loadOne(b.first, b.second);
  });
}

void TqyBinder::bind(QWidget *w, const QString &field) {
  // widget() and field() each return the first matching binding, so a second binding of the same
  // field or widget is not found by them.
  m_binds.append({w, field});
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    // textEdited fires only on user edits, not on setText, so loading a line edit never stores it.
    connect(e, &QLineEdit::textEdited, this, [this, e] { store(e); });
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
    connect(p, &QPlainTextEdit::textChanged, this, [this, p] { store(p); });
  } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
    connect(t, &QTextEdit::textChanged, this, [this, t] { store(t); });
  } else if (auto *c = qobject_cast<QComboBox *>(w)) {
    connect(c, &QComboBox::currentTextChanged, this, [this, c] { store(c); });
  } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
    // The null date becomes the minimum, and a single space its special value text, so a box at
    // nullDate looks empty.
    d->setMinimumDate(nullDate());
    d->setSpecialValueText(QStringLiteral(" "));
    d->setCalendarPopup(true);
    // As with the reader, the object name keeps a rebound box from getting a second Tab filter.
    if (!d->findChild<QObject *>(QStringLiteral("qyDateTabPasser"), Qt::FindDirectChildrenOnly))
      d->installEventFilter(new DateTabPasser(d));
    acceptTypedDates(d);
    connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, d] { store(d); });
  } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
    connect(k, &QCheckBox::toggled, this, [this, k] { store(k); });
  } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
    connect(s, &QSpinBox::valueChanged, this, [this, s] { store(s); });
  } else if (auto *ds = qobject_cast<QDoubleSpinBox *>(w)) {
    connect(ds, &QDoubleSpinBox::valueChanged, this, [this, ds] { store(ds); });
  } else {
    for (QRadioButton *r : radiosOf(w))
      connect(r, &QRadioButton::toggled, this, [this, w](bool on) {
        if (on)
          store(w);
      });
  }
  // The widget shows the current row at once.
  loadOne(w, field);
}

QWidget *TqyBinder::widget(const QString &field) const {
  for (const auto &b : m_binds)
    if (b.second.compare(field, Qt::CaseInsensitive) == 0)
      return b.first;
  return nullptr;
}

QString TqyBinder::field(QWidget *w) const {
  for (const auto &b : m_binds)
    if (b.first == w)
      return b.second;
  return {};
}

QList<QWidget *> TqyBinder::widgets() const {
  QList<QWidget *> r;
  for (const auto &b : m_binds)
    if (b.first)
      r << b.first;
  return r;
}

// Read-only boxes take the face of the window behind them, as a disabled
// choice box does, so that the user sees at a glance what can be typed in.
// The box's own base colour comes back when it becomes writable.
static void showReadOnly(QWidget *w, bool ro) {
  // The property holds the writable Base brush; it is saved only on the first switch to read-only,
  // so repeated calls keep the first colour.
  static const char *kBase = "qyWritableBase";
  QPalette p = w->palette();
  QVariant saved = w->property(kBase);
  if (ro) {
    if (!saved.isValid())
      w->setProperty(kBase, p.brush(QPalette::Active, QPalette::Base));
    for (auto g : {QPalette::Active, QPalette::Inactive})
      p.setBrush(g, QPalette::Base, p.brush(g, QPalette::Window));
  } else {
    // A box that was never made read-only has nothing saved and is left as it is.
    if (!saved.isValid())
      return;
    for (auto g : {QPalette::Active, QPalette::Inactive})
      p.setBrush(g, QPalette::Base, saved.value<QBrush>());
    w->setProperty(kBase, QVariant());
  }
  w->setPalette(p);
}

static void setWidgetReadOnly(QWidget *w, bool ro) {
  // Text and spin boxes stay enabled and readable with a changed face; combo boxes, check boxes
  // and radio groups have no read-only mode and are disabled instead, and other widgets such as
  // labels are left alone.
  if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
      qobject_cast<QAbstractSpinBox *>(w))
    showReadOnly(w, ro);
  if (auto *e = qobject_cast<QLineEdit *>(w))
    e->setReadOnly(ro);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
    p->setReadOnly(ro);
  else if (auto *t = qobject_cast<QTextEdit *>(w))
    t->setReadOnly(ro);
  else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
    s->setReadOnly(ro);
  else if (qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) || !radiosOf(w).isEmpty())
    w->setEnabled(!ro);
}

void TqyBinder::setReadOnly(bool ro) {
  for (auto &b : m_binds)
    if (b.first)
      setWidgetReadOnly(b.first, ro);
}

void TqyBinder::setReadOnly(const QString &field, bool ro) {
  if (QWidget *w = widget(field))
    setWidgetReadOnly(w, ro);
}

void TqyBinder::setDecimals(const QString &field, int places) {
  // Places are keyed by the lower-cased field name, matching the lookup in loadOne; the widget is
  // reloaded so the new places show at once.
  m_decimals.insert(field.toLower(), places);
  if (QWidget *w = widget(field))
    loadOne(w, field);
}

void TqyBinder::load() {
  for (auto &b : m_binds)
    if (b.first)
      loadOne(b.first, b.second);
}

void TqyBinder::loadOne(QWidget *w, const QString &field) {
  if (w == m_storing && qobject_cast<QLineEdit *>(w))
    return; // the box shows what is being typed into it
  m_refused.remove(w); // the box shows the field again
  m_loading = true;
  // An inactive data set gives a null value, so every widget shows empty.
  QVariant v = m_ds->isActive() ? m_ds->value(field) : QVariant();
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    const auto places = m_decimals.constFind(field.toLower());
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    // Places apply only to a non-null value that converts to a number; any other value, and every
    // field without places, goes through qyDisplayText.
    QString t = places != m_decimals.cend() && !v.isNull() && isNumber ? qyDecimalTextTrimmed(d, *places)
                                                                       : qyDisplayText(v);
    // Setting the same text again is skipped so the cursor and selection stay where they are.
    if (e->text() != t) {
      e->setText(t);
      e->setCursorPosition(0); // a loaded value shows its start, not its end
    }
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
    if (p->toPlainText() != v.toString())
      p->setPlainText(v.toString());
  } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
    if (t->toPlainText() != v.toString())
      t->setPlainText(v.toString());
  } else if (auto *c = qobject_cast<QComboBox *>(w)) {
    const QString before = c->currentText();
    // A value is first matched against item data; failing that, an editable box takes it as text,
    // and a fixed list looks it up by item text, where -1 from findText leaves no item chosen.
    int i = v.isNull() ? -1 : c->findData(v);
    if (i >= 0)
      c->setCurrentIndex(i);
    else if (c->isEditable()) {
      if (before != v.toString()) // setting the same text again would move the cursor
        c->setEditText(v.toString());
    } else
      c->setCurrentIndex(c->findText(v.toString()));
    if (c->lineEdit() && c->currentText() != before)
      c->lineEdit()->setCursorPosition(0); // a loaded value shows its start, not its end
  } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
    // A null value shows as nullDate, the blank; a date-time value keeps its time, and anything
    // else is read as a date.
    if (v.isNull())
      d->setDate(nullDate());
    else if (v.typeId() == QMetaType::QDateTime)
      d->setDateTime(v.toDateTime());
    else
      d->setDate(v.toDate());
  } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
    k->setChecked(v.toBool());
  } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
    s->setValue(v.toInt());
  } else if (auto *ds = qobject_cast<QDoubleSpinBox *>(w)) {
    ds->setValue(v.toDouble());
  } else if (auto *l = qobject_cast<QLabel *>(w)) {
    l->setText(qyDisplayText(v));
  } else {
    for (QRadioButton *r : radiosOf(w)) {
      // Auto-exclusive buttons cannot all be unchecked, so exclusivity is lifted while each is
      // set; a null value, or one no button carries, leaves them all unchecked.
      r->setAutoExclusive(false);
      r->setChecked(!v.isNull() && r->property(kRadioValue).toString() == v.toString());
      r->setAutoExclusive(true);
    }
  }
  m_loading = false;
}

void TqyBinder::store(QWidget *w) {
  // Nothing is written during a load, or when there is no row to write to.
  if (m_loading || !m_ds->isActive() || m_ds->isEmpty())
    return;
  const QString f = field(w);
  if (f.isEmpty())
    return;
  QVariant v;
  if (auto *e = qobject_cast<QLineEdit *>(w))
    v = e->text();
  else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
    v = p->toPlainText();
  else if (auto *t = qobject_cast<QTextEdit *>(w))
    v = t->toPlainText();
  else if (auto *c = qobject_cast<QComboBox *>(w))
    v = (c->currentIndex() >= 0 && c->itemData(c->currentIndex()).isValid() && c->currentText() == c->itemText(c->currentIndex()))
            ? c->itemData(c->currentIndex())
            : QVariant(c->currentText());
  else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
    // The blank null date is stored as a null value; a QDateEdit stores a date, any other date box
    // its date and time.
    if (d->date() == nullDate())
      v = QVariant();
    else if (qobject_cast<QDateEdit *>(w))
      v = d->date();
    else
      v = d->dateTime();
  } else if (auto *k = qobject_cast<QCheckBox *>(w))
    v = k->isChecked();
  else if (auto *s = qobject_cast<QSpinBox *>(w))
    v = s->value();
  else if (auto *ds = qobject_cast<QDoubleSpinBox *>(w))
    v = ds->value();
  else if (const QList<QRadioButton *> radios = radiosOf(w); !radios.isEmpty()) {
    for (QRadioButton *r : radios)
      if (r->isChecked())
        v = r->property(kRadioValue);
  } else
    return;
  // m_loading stays set while writing, so widgets reloaded from the change do not store again.
  m_loading = true;
  m_storing = w;
  // Text that the field refuses (letters in a number) is not written: the
  // box keeps it until checkNumbers() names it.
  const bool stored = m_ds->setValue(f, v);
  m_storing = nullptr;
  if (stored)
    m_refused.remove(w);
  else if (m_ds->hasField(f))
    m_refused.insert(w);
  m_loading = false;
}

bool TqyBinder::checkNumbers() {
  // Only the first refused box in binding order is reported and focused; the caller gets false and
  // can check again once it is corrected.
  for (const auto &b : std::as_const(m_binds)) {
    QWidget *w = b.first;
    if (!w || !m_refused.contains(w))
      continue;
    // The caption of the box: the label whose buddy it is, else the field.
    QString caption = b.second;
    // The label is searched in the whole top-level window, since the buddy label need not share
    // the box's parent.
    if (QWidget *top = w->window())
      for (QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() == w) {
          caption = l->text().remove(QLatin1Char('&'));
          break;
        }
    // Trailing full-width or ASCII colons are dropped so the caption reads well inside the
    // message.
    while (caption.endsWith(QStringLiteral("：")) || caption.endsWith(QLatin1Char(':')))
      caption.chop(1);
    qyInfo(numberText(caption));
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w))
      e->selectAll();
    return false;
  }
  return true;
}

QString TqyBinder::numberText(const QString &caption) {
  return QStringLiteral("“%1”必须是数字，请重新输入。").arg(caption);
}
