/*
 * Builds the small editors the report designer shares: colour lists with painted swatches,
 * alignment lists that carry the Qt flag as item data, and an OK/Cancel button row. Colour boxes
 * use the colour's "#rrggbb" name as the item text, so qyColorOf and qySetColor both work through
 * the box's text. In those boxes "无" and empty text both mean an invalid colour, which is what "no
 * colour" is.
 */
#include "qyDesignWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// Makes a 14×14 icon with a gray outline; an invalid colour is drawn as white diagonal hatching,
// which is how the "无" entry looks.
static QIcon swatch(const QColor &c) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.setBrush(c.isValid() ? QBrush(c) : QBrush(Qt::white, Qt::BDiagPattern));
  p.drawRect(0, 0, 13, 13);
  return QIcon(pm);
}

QComboBox *qyColorBox(QWidget *parent, bool allowNone) {
  auto *c = new QComboBox(parent);
  c->setEditable(true);
  if (allowNone)
    c->addItem(swatch(QColor()), QStringLiteral("无"));
  for (const char *n : {"#000000", "#595959", "#808080", "#ffffff", "#c0504d", "#1f4e79", "#2e7d32", "#f2f2f2",
                        "#fde9d9", "#f2dcdb", "#dce6f1", "#fff2cc"})
    c->addItem(swatch(QColor::fromString(QLatin1String(n))), QLatin1String(n));
  return c;
}

QColor qyColorOf(const QComboBox *c) {
  const QString t = c->currentText().trimmed();
  if (t.isEmpty() || t == QStringLiteral("无"))
    return QColor();
  // The box is editable, so any typed text arrives here; text that QColor::fromString cannot read
  // gives an invalid colour, the same result as "无".
  return QColor::fromString(t);
}

void qySetColor(QComboBox *c, const QColor &col) {
  if (!col.isValid()) {
    // A box built without "无" gets empty edit text instead, which qyColorOf also reads as invalid.
    c->setCurrentText(c->findText(QStringLiteral("无")) >= 0 ? QStringLiteral("无") : QString());
    return;
  }
  // A colour not in the list joins it, so that its swatch shows too.
  int i = c->findText(col.name());
  if (i < 0) {
    c->addItem(swatch(col), col.name());
    i = c->count() - 1;
  }
  c->setCurrentIndex(i);
}

void qySetComboData(QComboBox *c, const QVariant &v) {
  const int i = c->findData(v);
  // findData returns -1 when no entry holds `v`; clamping to 0 selects the first entry instead.
  c->setCurrentIndex(std::max(0, i));
}


QComboBox *qyAlignBox(QWidget *parent) {
  auto *c = new QComboBox(parent);
  c->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft));
  c->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
  c->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight));
  c->addItem(QStringLiteral("两端对齐"), int(Qt::AlignJustify));
  return c;
}

QComboBox *qyVAlignBox(QWidget *parent) {
  auto *c = new QComboBox(parent);
  c->addItem(QStringLiteral("顶端"), int(Qt::AlignTop));
  c->addItem(QStringLiteral("中间"), int(Qt::AlignVCenter));
  c->addItem(QStringLiteral("底端"), int(Qt::AlignBottom));
  return c;
}

QDialogButtonBox *qyOkCancel(QDialog *dialog) {
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  // The dialog is the context object, so both connections end when the dialog is destroyed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->accept(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->reject(); });
  return buttons;
}
