/*
 * Edits a working copy of the report's text styles: the list on the left picks a style, and the
 * form on the right shows and edits it. Picking a row sets m_row and calls load, which fills every
 * editor while m_loading is raised, so their change signals do not write back. Any later editor
 * change calls store, which copies all the editors into the selected style and refreshes its list
 * text and the sample picture. m_original runs parallel to m_styles, so every add or remove
 * touches both at the same index; renamed() compares the two, and accept checks the names before
 * closing.
 */
#include "TfrmRPStyles.h"

#include "TqyDesignScene.h"
#include "TqyDialogs.h"
#include "TqyReportDocument.h"
#include "qyDesignWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
// First entry of the font box, standing for an empty family: load shows it when a style has no
// family, and store turns it back into an empty string.
const QString kDefaultFont = QStringLiteral("（报表默认字体）");

// Puts the widgets side by side on a strip with no margins. The trailing stretch keeps them at
// their own size on the left. The strip is parented to parent, so the form's owner deletes it.
QWidget *row(QWidget *parent, const QList<QWidget *> &widgets) {
  auto *w = new QWidget(parent);
  auto *l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget *x : widgets)
    l->addWidget(x);
  l->addStretch(1);
  return w;
}
} // namespace

TfrmRPStyles::TfrmRPStyles(const QList<TqyReportStyle> &styles, const TqyReportFont &reportFont, QWidget *parent)
    : QDialog(parent), m_styles(styles), m_reportFont(reportFont) {
  setObjectName(QStringLiteral("frmRPStyles"));
  setWindowTitle(QStringLiteral("样式"));
  // Taken before any edit, so m_original[i] is the name style i had when the dialog opened.
  for (const TqyReportStyle &s : m_styles)
    m_original << s.name;

  lstStyles = new QListWidget(this);
  lstStyles->setMinimumWidth(150);
  btnAdd = new QPushButton(QStringLiteral("新增"), this);
  btnRemove = new QPushButton(QStringLiteral("删除"), this);
  auto *left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("文本样式："), this));
  left->addWidget(lstStyles, 1);
  auto *lb = new QHBoxLayout;
  lb->addWidget(btnAdd);
  lb->addWidget(btnRemove);
  left->addLayout(lb);

  edtName = new QLineEdit(this);
  cbbFont = new QComboBox(this);
  cbbFont->setEditable(true);
  cbbFont->addItem(kDefaultFont);
  // Only families that support Simplified Chinese are listed; because the box is editable, other
  // family names can still be typed.
  cbbFont->addItems(QFontDatabase::families(QFontDatabase::SimplifiedChinese));
  spnSize = new QDoubleSpinBox(this);
  spnSize->setRange(0, 200);
  spnSize->setDecimals(1);
  // At 0 the box shows the special text instead of a number, so a size of 0 reads as the default
  // rather than as 0 pt.
  spnSize->setSpecialValueText(QStringLiteral("默认"));
  spnSize->setSuffix(QStringLiteral(" 磅"));
  chkBold = new QCheckBox(QStringLiteral("粗体"), this);
  chkItalic = new QCheckBox(QStringLiteral("斜体"), this);
  chkUnderline = new QCheckBox(QStringLiteral("下划线"), this);
  cbbColor = qyColorBox(this, false);
  cbbFill = qyColorBox(this, true);
  chkLeft = new QCheckBox(QStringLiteral("左"), this);
  chkTop = new QCheckBox(QStringLiteral("上"), this);
  chkRight = new QCheckBox(QStringLiteral("右"), this);
  chkBottom = new QCheckBox(QStringLiteral("下"), this);
  spnBorderWidth = new QDoubleSpinBox(this);
  spnBorderWidth->setRange(0, 5);
  spnBorderWidth->setDecimals(2);
  spnBorderWidth->setSingleStep(0.1);
  spnBorderWidth->setSuffix(QStringLiteral(" 毫米"));
  cbbBorderColor = qyColorBox(this, false);
  cbbAlign = qyAlignBox(this);
  cbbVAlign = qyVAlignBox(this);
  lblSample = new QLabel(this);
  lblSample->setFixedSize(300, 64);
  lblSample->setFrameShape(QFrame::StyledPanel);

  auto *form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(QStringLiteral("名称："), edtName);
  form->addRow(QStringLiteral("字体："), cbbFont);
  form->addRow(QStringLiteral("字号："), spnSize);
  form->addRow(QStringLiteral("字形："), row(this, {chkBold, chkItalic, chkUnderline}));
  form->addRow(QStringLiteral("颜色："), cbbColor);
  form->addRow(QStringLiteral("填充："), cbbFill);
  form->addRow(QStringLiteral("边框："), row(this, {chkLeft, chkTop, chkRight, chkBottom}));
  form->addRow(QStringLiteral("边框线宽："), spnBorderWidth);
  form->addRow(QStringLiteral("边框颜色："), cbbBorderColor);
  form->addRow(QStringLiteral("对齐："), row(this, {cbbAlign, cbbVAlign}));
  form->addRow(QStringLiteral("示例："), lblSample);

  auto *top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(form, 1);
  QDialogButtonBox *buttons = qyOkCancel(this);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(top, 1);
  lay->addWidget(buttons);

  // The list is filled before currentRowChanged is connected, so adding these items runs no load.
  for (const TqyReportStyle &s : m_styles)
    lstStyles->addItem(s.name);
  // User row changes keep m_row in step with the list and reload the editors; select sets the row
  // the same way.
  connect(lstStyles, &QListWidget::currentRowChanged, this, [this](int r) {
    m_row = r;
    load();
  });
  connect(btnAdd, &QPushButton::clicked, this, &TfrmRPStyles::addStyle);
  connect(btnRemove, &QPushButton::clicked, this, &TfrmRPStyles::removeStyle);
  // Every editor funnels into store, which rewrites the whole style from all the editors, not just
  // the one that changed.
  auto changed = [this] { store(); };
  // textEdited fires only for typing, not for load's setText; the other editors fire on
  // programmatic changes too and rely on m_loading.
  connect(edtName, &QLineEdit::textEdited, this, changed);
  for (QComboBox *c : {cbbFont, cbbColor, cbbFill, cbbBorderColor})
    connect(c, &QComboBox::currentTextChanged, this, changed);
  for (QComboBox *c : {cbbAlign, cbbVAlign})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  for (QDoubleSpinBox *s : {spnSize, spnBorderWidth})
    connect(s, &QDoubleSpinBox::valueChanged, this, changed);
  for (QCheckBox *c : {chkBold, chkItalic, chkUnderline, chkLeft, chkTop, chkRight, chkBottom})
    connect(c, &QCheckBox::toggled, this, changed);
  // Starts on the first style, or with no row and every editor disabled when there are no styles.
  select(m_styles.isEmpty() ? -1 : 0);
  load();
  resize(620, 440);
}

// Reports only styles that existed at opening and whose name now differs. Added styles have an
// empty original and are skipped, and removed ones leave both lists. Example: a style opened as
// "Title" and renamed "Heading" gives {"Title": "Heading"}.
QHash<QString, QString> TfrmRPStyles::renamed() const {
  QHash<QString, QString> r;
  for (int i = 0; i < m_styles.size(); ++i)
    if (!m_original[i].isEmpty() && m_original[i] != m_styles[i].name)
      r.insert(m_original[i], m_styles[i].name);
  return r;
}

void TfrmRPStyles::select(int r) {
  // Setting the list row fires currentRowChanged only when the row actually changes; load then
  // runs here anyway, so the editors are refreshed even for the same row.
  lstStyles->setCurrentRow(r);
  m_row = r;
  load();
}

void TfrmRPStyles::addStyle() {
  QSet<QString> used;
  for (const TqyReportStyle &s : m_styles)
    used.insert(s.name);
  TqyReportStyle s;
  // Takes the first free name counting from 1: with 样式1 and 样式3 taken, the new style is 样式2.
  for (int i = 1;; ++i) {
    s.name = QStringLiteral("样式%1").arg(i);
    if (!used.contains(s.name))
      break;
  }
  m_styles << s;
  // An empty original name marks the style as new, so renamed() never reports it.
  m_original << QString();
  lstStyles->addItem(s.name);
  select(int(m_styles.size()) - 1);
  // The generated name is selected so typing replaces it at once.
  edtName->setFocus();
  edtName->selectAll();
}

void TfrmRPStyles::removeStyle() {
  // Nothing to remove without a valid selection, which is also when the button is disabled.
  if (m_row < 0 || m_row >= m_styles.size())
    return;
  const int r = m_row;
  m_styles.removeAt(r);
  m_original.removeAt(r);
  {
    // The list's signals are blocked while the item is taken out, so currentRowChanged does not
    // run load with the old m_row against the shortened lists.
    const QSignalBlocker b(lstStyles);
    delete lstStyles->takeItem(r);
  }
  // Keeps the selection at the same place, or on the new last row. Example: removing index 2 of
  // three styles selects index 1, and removing index 0 selects the style that was index 1.
  select(m_styles.isEmpty() ? -1 : std::min(r, int(m_styles.size()) - 1));
}

void TfrmRPStyles::load() {
  // While raised, the editors' change signals reach store and return at once; without it the first
  // setter would write a half-loaded form back into the style.
  m_loading = true;
  const bool have = m_row >= 0 && m_row < m_styles.size();
  for (QWidget *w : std::initializer_list<QWidget *>{edtName, cbbFont, spnSize, chkBold, chkItalic, chkUnderline, cbbColor,
                                                     cbbFill, chkLeft, chkTop, chkRight, chkBottom, spnBorderWidth,
                                                     cbbBorderColor, cbbAlign, cbbVAlign})
    w->setEnabled(have);
  btnRemove->setEnabled(have);
  // With no valid row, a default style fills the editors, so they show empty values while
  // disabled.
  const TqyReportStyle s = have ? m_styles[m_row] : TqyReportStyle();
  edtName->setText(s.name);
  cbbFont->setCurrentText(s.font.family.isEmpty() ? kDefaultFont : s.font.family);
  spnSize->setValue(s.font.size);
  chkBold->setChecked(s.font.bold);
  chkItalic->setChecked(s.font.italic);
  chkUnderline->setChecked(s.font.underline);
  qySetColor(cbbColor, s.color);
  qySetColor(cbbFill, s.fill);
  chkLeft->setChecked(s.borders & TqyReportObject::BorderLeft);
  chkTop->setChecked(s.borders & TqyReportObject::BorderTop);
  chkRight->setChecked(s.borders & TqyReportObject::BorderRight);
  chkBottom->setChecked(s.borders & TqyReportObject::BorderBottom);
  spnBorderWidth->setValue(s.borderWidth);
  qySetColor(cbbBorderColor, s.borderColor);
  // One alignment value is split into its horizontal and vertical bits for the two boxes; store
  // joins them again with OR.
  qySetComboData(cbbAlign, int(s.align & Qt::AlignHorizontal_Mask));
  qySetComboData(cbbVAlign, int(s.align & Qt::AlignVertical_Mask));
  // Cleared before the sample is painted, and only after every editor is set.
  m_loading = false;
  paintSample();
}

void TfrmRPStyles::store() {
  if (m_loading || m_row < 0 || m_row >= m_styles.size())
    return;
  TqyReportStyle &s = m_styles[m_row];
  // The name is trimmed here, so "A " and "A" clash in accept; an empty name is kept until accept
  // refuses it.
  s.name = edtName->text().trimmed();
  const QString family = cbbFont->currentText().trimmed();
  s.font.family = family == kDefaultFont ? QString() : family;
  s.font.size = spnSize->value();
  s.font.bold = chkBold->isChecked();
  s.font.italic = chkItalic->isChecked();
  s.font.underline = chkUnderline->isChecked();
  // Colour text that gives no valid colour, such as half-typed text, leaves the style's colour as
  // it was.
  if (const QColor c = qyColorOf(cbbColor); c.isValid())
    s.color = c;
  const QString fill = cbbFill->currentText().trimmed();
  // An empty fill or 无 is written through, so the fill can be removed; other text that gives no
  // valid colour keeps the old fill.
  if (fill.isEmpty() || fill == QStringLiteral("无") || qyColorOf(cbbFill).isValid())
    s.fill = qyColorOf(cbbFill);
  s.borders = (chkLeft->isChecked() ? TqyReportObject::BorderLeft : 0) |
              (chkTop->isChecked() ? TqyReportObject::BorderTop : 0) |
              (chkRight->isChecked() ? TqyReportObject::BorderRight : 0) |
              (chkBottom->isChecked() ? TqyReportObject::BorderBottom : 0);
  s.borderWidth = spnBorderWidth->value();
  if (const QColor c = qyColorOf(cbbBorderColor); c.isValid())
    s.borderColor = c;
  s.align = Qt::Alignment(cbbAlign->currentData().toInt() | cbbVAlign->currentData().toInt());
  // The list entry follows the name while it is typed.
  if (QListWidgetItem *it = lstStyles->item(m_row))
    it->setText(s.name);
  paintSample();
}

void TfrmRPStyles::paintSample() {
  // The pixmap is filled white even with no style selected, so the sample goes blank.
  QPixmap pm(lblSample->size());
  pm.fill(Qt::white);
  if (m_row >= 0 && m_row < m_styles.size()) {
    // The style's look is put on a 70 × 14 mm sample text object, which is turned into a paintable
    // item with the report font.
    TqyReportObject sample = m_styles[m_row].look();
    sample.text = QStringLiteral("示例文字 Sample 123.45");
    sample.rect = QRectF(0, 0, 70, 14);
    TqyReportItem it = qyDesignItem(sample, m_reportFont);
    it.rect.translate(2, 1);
    // 70 × 14 mm at the screen's resolution, smaller where the label is.
    const double pxPerMm = logicalDpiX() / 25.4;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The pixels per millimetre are the smaller of the screen's and what fits the label, with room
    // for a 74 × 16 mm area. Example: a 300 × 64 label at 96 dpi gives 3.78 by screen, 4.0 by
    // width and 3.75 by height, so 3.75 is used. The result divided by 100 is the painter scale.
    const double scale = std::min(pxPerMm, std::min((pm.width() - 4) / 74.0, (pm.height() - 4) / 16.0)) / 100.0;
    p.scale(scale, scale);
    TqyReportDocument::paintItem(&p, it);
  }
  lblSample->setPixmap(pm);
}

void TfrmRPStyles::accept() {
  QSet<QString> seen;
  // Names are checked in list order. A repeat is reported at its second place, that style is
  // selected and its name focused, and the dialog stays open.
  for (int i = 0; i < m_styles.size(); ++i) {
    const QString n = m_styles[i].name;
    if (n.isEmpty() || seen.contains(n)) {
      select(i);
      qyInfo(n.isEmpty() ? QStringLiteral("请输入样式的名称！") : QStringLiteral("样式名称“%1”重复！").arg(n));
      edtName->setFocus();
      return;
    }
    seen.insert(n);
  }
  QDialog::accept();
}
