/*
 * Reads and writes the designer options as text values under keys prefixed "ReportDesigner/" in
 * the ini that TfrmDM's instance holds, and builds the dialog that edits them. load starts from
 * the struct's defaults and replaces each field only with a stored value that parses and is in
 * range; save writes every field back. Without a TfrmDM instance, load gives the defaults and save
 * returns false. The dialog is filled from a TqyDesignOptions value, and options() builds a fresh
 * one from its widgets.
 */
#include "TqyDesignOptions.h"

#include "TfrmDM.h"
#include "TqyIni.h"

#include "qyDesignWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {
const char *kGroup = "ReportDesigner/";

QString key(const char *name) { return QLatin1String(kGroup) + QLatin1String(name); }

// The fallback is returned for text that does not parse, is not finite, or is out of range.
// Example: GridStep "0.05" is below 0.1 and gives the default 0.5, and "abc" does too.
double numberOr(const QString &text, double fallback, double min, double max) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) && v >= min && v <= max ? v : fallback;
}
} // namespace

// An unknown unit counts as millimetres with factor 1; for cm, 2.5 cm is 25 mm.
double TqyDesignOptions::unitFactor(const QString &unit) {
  if (unit == QLatin1String("cm"))
    return 10;
  if (unit == QLatin1String("in"))
    return 25.4;
  return 1;
}

// A length is shown to roughly the same fineness in each unit: 0.1 mm, 0.01 cm, 0.001 in.
int TqyDesignOptions::unitDecimals(const QString &unit) {
  if (unit == QLatin1String("cm"))
    return 2;
  if (unit == QLatin1String("in"))
    return 3;
  return 1;
}

QString TqyDesignOptions::unitCaption(const QString &unit) {
  if (unit == QLatin1String("cm"))
    return QStringLiteral("厘米");
  if (unit == QLatin1String("in"))
    return QStringLiteral("英寸");
  return QStringLiteral("毫米");
}

TqyDesignOptions TqyDesignOptions::load() {
  TqyDesignOptions o;
  TfrmDM *dm = TfrmDM::instance();
  if (!dm)
    return o;
  const TqyIni &ini = dm->ini();
  o.gridStep = numberOr(ini.text(key("GridStep")), o.gridStep, 0.1, 50);
  // Only a stored "0" turns these off; any other text, empty included, keeps them on.
  o.snapToGrid = ini.text(key("SnapToGrid")) != QLatin1String("0");
  o.showGrid = ini.text(key("ShowGrid")) != QLatin1String("0");
  o.fontFamily = ini.text(key("FontFamily")).trimmed();
  // The range 0–200 matches the dialog's size box; 0 means the report's default size.
  o.fontSize = numberOr(ini.text(key("FontSize")), 0, 0, 200);
  const QString unit = ini.text(key("Unit"));
  // A unit not in units() keeps the default mm.
  if (units().contains(unit))
    o.unit = unit;
  return o;
}

bool TqyDesignOptions::save() const {
  TfrmDM *dm = TfrmDM::instance();
  if (!dm)
    return false;
  TqyIni &ini = dm->ini();
  ini.setText(key("GridStep"), QString::number(gridStep));
  ini.setText(key("SnapToGrid"), snapToGrid ? QStringLiteral("1") : QStringLiteral("0"));
  ini.setText(key("ShowGrid"), showGrid ? QStringLiteral("1") : QStringLiteral("0"));
  ini.setText(key("FontFamily"), fontFamily);
  ini.setText(key("FontSize"), QString::number(fontSize));
  ini.setText(key("Unit"), unit);
  return true;
}

TfrmRPOptions::TfrmRPOptions(const TqyDesignOptions &o, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRPOptions"));
  setWindowTitle(QStringLiteral("选项"));
  spnGrid = new QDoubleSpinBox(this);
  spnGrid->setRange(0.1, 50);
  spnGrid->setDecimals(1);
  spnGrid->setSingleStep(0.5);
  spnGrid->setSuffix(QStringLiteral(" 毫米"));
  spnGrid->setValue(o.gridStep);
  chkSnap = new QCheckBox(QStringLiteral("对象对齐到网格"), this);
  chkSnap->setChecked(o.snapToGrid);
  chkShowGrid = new QCheckBox(QStringLiteral("显示网格"), this);
  chkShowGrid->setChecked(o.showGrid);
  chkOwnFont = new QCheckBox(QStringLiteral("新文本使用下面的字体"), this);
  chkOwnFont->setToolTip(QStringLiteral("不选时，新文本使用报表的默认字体"));
  cbbFont = new QFontComboBox(this);
  cbbFont->setWritingSystem(QFontDatabase::SimplifiedChinese);
  spnFontSize = new QDoubleSpinBox(this);
  spnFontSize->setRange(0, 200);
  spnFontSize->setDecimals(1);
  spnFontSize->setSpecialValueText(QStringLiteral("默认"));
  spnFontSize->setSuffix(QStringLiteral(" 磅"));
  spnFontSize->setMinimumWidth(90);
  // The font box starts ticked when either a family or a size is kept. Without a family, the font
  // box offers Noto Sans CJK SC as a starting pick, which is stored only if the box is ticked.
  const bool own = !o.fontFamily.isEmpty() || o.fontSize > 0;
  chkOwnFont->setChecked(own);
  if (!o.fontFamily.isEmpty())
    cbbFont->setCurrentFont(QFont(o.fontFamily));
  else
    cbbFont->setCurrentFont(QFont(QStringLiteral("Noto Sans CJK SC")));
  spnFontSize->setValue(o.fontSize);
  cbbFont->setEnabled(own);
  spnFontSize->setEnabled(own);
  // The font and size editors are enabled only while the own-font box is ticked.
  connect(chkOwnFont, &QCheckBox::toggled, cbbFont, &QWidget::setEnabled);
  connect(chkOwnFont, &QCheckBox::toggled, spnFontSize, &QWidget::setEnabled);
  cbbUnit = new QComboBox(this);
  for (const QString &u : TqyDesignOptions::units())
    cbbUnit->addItem(TqyDesignOptions::unitCaption(u), u);
  // findData gives -1 for a unit that is not listed, and max with 0 then falls back to the first
  // entry, mm.
  cbbUnit->setCurrentIndex(std::max(0, cbbUnit->findData(o.unit)));

  auto *font = new QWidget(this);
  auto *fl = new QHBoxLayout(font);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(cbbFont, 1);
  fl->addWidget(spnFontSize);
  auto *form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->addRow(QStringLiteral("网格间距："), spnGrid);
  form->addRow(QString(), chkSnap);
  form->addRow(QString(), chkShowGrid);
  form->addRow(QStringLiteral("新文本字体："), chkOwnFont);
  form->addRow(QString(), font);
  form->addRow(QStringLiteral("长度单位："), cbbUnit);
  QDialogButtonBox *buttons = qyOkCancel(this);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addStretch(1);
  lay->addWidget(buttons);
  setMinimumWidth(460);
}

TqyDesignOptions TfrmRPOptions::options() const {
  TqyDesignOptions o;
  o.gridStep = spnGrid->value();
  o.snapToGrid = chkSnap->isChecked();
  o.showGrid = chkShowGrid->isChecked();
  // When the box is unticked, the family stays empty and the size 0, meaning the report's
  // defaults, whatever the disabled editors show.
  if (chkOwnFont->isChecked()) {
    o.fontFamily = cbbFont->currentFont().family();
    o.fontSize = spnFontSize->value();
  }
  o.unit = cbbUnit->currentData().toString();
  return o;
}
