/*
 * Side panel of the designer that shows and edits what is selected in a TqyDesignScene, as a stack
 * of three pages: report and page at index 0, band at 1, object at 2. reload picks the page from
 * the selection and fills it while m_loading is raised. Each editor change calls applyObject,
 * applyBand or applyReport, which build a new value from the editors, write it only when it
 * differs, and call notifyChanged with m_loading raised so the scene's changed signal does not
 * reload the panel mid-edit. The model keeps lengths in millimetres while the boxes show the unit
 * from the scene's options: applyUnit rescales the boxes in m_lengths and relabels the rows in
 * m_lengthRows, and setLength and lengthOf convert on the way in and out.
 */
#include "TqyDesignProperties.h"

#include "TqyDesignScene.h"
#include "TqyDialogs.h"
#include "qyDesignWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// With keyboard tracking off, valueChanged fires when typing ends (Enter, arrows or leaving the
// box), not on every keystroke, so an object does not jump while a number is typed. The maximum
// given here is in millimetres; applyUnit records it as maxMm before scaling.
QDoubleSpinBox *mmBox(QWidget *parent, double max = 2000, double step = 0.5) {
  auto *s = new QDoubleSpinBox(parent);
  s->setRange(0, max);
  s->setDecimals(1);
  s->setSingleStep(step);
  s->setKeyboardTracking(false);
  s->setToolTip(QStringLiteral("毫米"));
  s->setMinimumWidth(64);
  return s;
}

// A page of the panel: the form at the top, free space below.
QWidget *page(QWidget *parent, QFormLayout **form) {
  auto *w = new QWidget(parent);
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(6, 6, 6, 6);
  auto *f = new QFormLayout;
  f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->addLayout(f);
  v->addStretch(1);
  *form = f;
  return w;
}

} // namespace

TqyDesignProperties::TqyDesignProperties(TqyDesignScene *scene, QWidget *parent) : QWidget(parent), m_scene(scene) {
  build();
  // A selection change always reloads the panel.
  connect(scene, &QGraphicsScene::selectionChanged, this, &TqyDesignProperties::reload);
  // A scene change reloads only when it does not come from this panel's own apply, which raises
  // m_loading around notifyChanged.
  connect(scene, &TqyDesignScene::changed, this, [this] {
    if (!m_loading)
      reload();
  });
  reload();
}

void TqyDesignProperties::build() {
  lblTitle = new QLabel(this);
  lblTitle->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px; background: #dce6f1;"));
  m_pages = new QStackedWidget(this);
  // The order added fixes the page indexes that reload and focusText use: 0 report, 1 band, 2
  // object.
  m_pages->addWidget(reportPage());
  m_pages->addWidget(bandPage());
  m_pages->addWidget(objectPage());
  auto *scroll = new QScrollArea(this);
  scroll->setWidget(m_pages);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(lblTitle);
  lay->addWidget(scroll, 1);
  setMinimumWidth(300);
}

QWidget *TqyDesignProperties::objectPage() {
  QWidget *w = page(this, &m_objectForm);
  QFormLayout *f = m_objectForm;
  edtName = new QLineEdit(w);
  edtText = new QPlainTextEdit(w);
  edtText->setMinimumHeight(64);
  edtText->setMaximumHeight(110);
  edtText->setPlaceholderText(QStringLiteral("文字，表达式写在方括号里：[数据集.字段]"));
  spnX = mmBox(w);
  spnY = mmBox(w);
  spnW = mmBox(w);
  spnH = mmBox(w);
  auto *geo = new QWidget(w);
  auto *g = new QGridLayout(geo);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(new QLabel(QStringLiteral("左"), geo), 0, 0);
  g->addWidget(spnX, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("上"), geo), 0, 2);
  g->addWidget(spnY, 0, 3);
  g->addWidget(new QLabel(QStringLiteral("宽"), geo), 1, 0);
  g->addWidget(spnW, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("高"), geo), 1, 2);
  g->addWidget(spnH, 1, 3);
  cbbFont = new QFontComboBox(w);
  cbbFont->setWritingSystem(QFontDatabase::SimplifiedChinese);
  cbbFont->setEditable(true);
  spnFontSize = new QDoubleSpinBox(w);
  spnFontSize->setRange(0, 200);
  spnFontSize->setDecimals(1);
  spnFontSize->setSpecialValueText(QStringLiteral("默认"));
  spnFontSize->setKeyboardTracking(false);
  chkBold = new QCheckBox(QStringLiteral("粗体"), w);
  chkItalic = new QCheckBox(QStringLiteral("斜体"), w);
  chkUnderline = new QCheckBox(QStringLiteral("下划线"), w);
  auto *style = new QWidget(w);
  auto *sl = new QHBoxLayout(style);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(chkBold);
  sl->addWidget(chkItalic);
  sl->addWidget(chkUnderline);
  sl->addStretch(1);
  cbbAlign = qyAlignBox(w);
  cbbVAlign = qyVAlignBox(w);
  auto *align = new QWidget(w);
  auto *al = new QHBoxLayout(align);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(cbbAlign);
  al->addWidget(cbbVAlign);
  chkWrap = new QCheckBox(QStringLiteral("自动换行"), w);
  chkCanGrow = new QCheckBox(QStringLiteral("随内容增高"), w);
  chkStretch = new QCheckBox(QStringLiteral("拉伸到数据带底部"), w);
  auto *flags = new QWidget(w);
  auto *fl = new QHBoxLayout(flags);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(chkWrap);
  fl->addWidget(chkCanGrow);
  chkLeft = new QCheckBox(QStringLiteral("左"), w);
  chkTop = new QCheckBox(QStringLiteral("上"), w);
  chkRight = new QCheckBox(QStringLiteral("右"), w);
  chkBottom = new QCheckBox(QStringLiteral("下"), w);
  spnBorderWidth = mmBox(w, 5, 0.1);
  spnBorderWidth->setDecimals(2);
  auto *border = new QWidget(w);
  auto *bl = new QHBoxLayout(border);
  bl->setContentsMargins(0, 0, 0, 0);
  for (QCheckBox *c : {chkLeft, chkTop, chkRight, chkBottom})
    bl->addWidget(c);
  bl->addStretch(1);
  cbbFormat = new QComboBox(w);
  cbbFormat->setEditable(true);
  // The empty first entry lets the format be cleared from the list.
  cbbFormat->addItems({QString(), QStringLiteral("#,##0.00"), QStringLiteral("0.00"), QStringLiteral("#,##0.##"),
                       QStringLiteral("¥#,##0.00"), QStringLiteral("0.0%"), QStringLiteral("yyyy-mm-dd"),
                       QStringLiteral("yyyy年m月d日"), QStringLiteral("yyyy-mm-dd hh:nn")});
  cbbColor = qyColorBox(w, false);
  cbbFill = qyColorBox(w, true);
  cbbBorderColor = qyColorBox(w, false);
  cbbStyle = new QComboBox(w);
  cbbStyle->setToolTip(QStringLiteral("文本按样式显示；在这里改过的格式以对象自己的为准"));
  btnStyleOnly = new QToolButton(w);
  btnStyleOnly->setText(QStringLiteral("全部按样式"));
  btnStyleOnly->setToolTip(QStringLiteral("去掉对象自己设的字体、颜色、边框和对齐，全部按所选样式"));
  auto *styleRow = new QWidget(w);
  auto *str = new QHBoxLayout(styleRow);
  str->setContentsMargins(0, 0, 0, 0);
  str->addWidget(cbbStyle, 1);
  str->addWidget(btnStyleOnly);
  chkScreenOnly = new QCheckBox(QStringLiteral("仅设计与预览显示"), w);
  chkScreenOnly->setToolTip(QStringLiteral("选中时对象只在设计和预览中显示（设计时带橙色虚线框），不打印，也不输出到 PDF，如套打用的底图"));
  spnLineWidth = mmBox(w, 10, 0.1);
  spnLineWidth->setDecimals(2);
  cbbLineStyle = new QComboBox(w);
  cbbLineStyle->addItem(QStringLiteral("实线"), int(Qt::SolidLine));
  cbbLineStyle->addItem(QStringLiteral("虚线"), int(Qt::DashLine));
  cbbLineStyle->addItem(QStringLiteral("点线"), int(Qt::DotLine));
  cbbLineStyle->addItem(QStringLiteral("点划线"), int(Qt::DashDotLine));
  edtFile = new QLineEdit(w);
  edtFile->setPlaceholderText(QStringLiteral("图片文件，可含 [表达式]"));
  btnFile = new QToolButton(w);
  btnFile->setText(QStringLiteral("…"));
  auto *file = new QWidget(w);
  auto *fil = new QHBoxLayout(file);
  fil->setContentsMargins(0, 0, 0, 0);
  fil->addWidget(edtFile, 1);
  fil->addWidget(btnFile);
  cbbFit = new QComboBox(w);
  cbbFit->addItem(QStringLiteral("保持比例"), QStringLiteral("keep"));
  cbbFit->addItem(QStringLiteral("拉伸填满"), QStringLiteral("stretch"));
  cbbFit->addItem(QStringLiteral("原大居中"), QStringLiteral("center"));
  cbbBarcode = new QComboBox(w);
  cbbBarcode->addItem(QStringLiteral("Code 128"), QStringLiteral("code128"));
  cbbBarcode->addItem(QStringLiteral("EAN-13"), QStringLiteral("ean13"));
  cbbBarcode->addItem(QStringLiteral("QR 二维码"), QStringLiteral("qr"));
  chkShowText = new QCheckBox(QStringLiteral("条码下显示文字"), w);
  edtVisible = new QLineEdit(w);
  edtVisible->setPlaceholderText(QStringLiteral("为空时总是打印"));

  f->addRow(QStringLiteral("名称："), edtName);
  f->addRow(QStringLiteral("内容："), edtText);
  f->addRow(QStringLiteral("位置(毫米)："), geo);
  f->addRow(QStringLiteral("样式："), styleRow);
  f->addRow(QStringLiteral("条码类型："), cbbBarcode);
  f->addRow(QString(), chkShowText);
  f->addRow(QStringLiteral("图片文件："), file);
  f->addRow(QStringLiteral("缩放："), cbbFit);
  f->addRow(QStringLiteral("字体："), cbbFont);
  f->addRow(QStringLiteral("字号(磅)："), spnFontSize);
  f->addRow(QStringLiteral("字形："), style);
  f->addRow(QStringLiteral("对齐："), align);
  f->addRow(QString(), flags);
  f->addRow(QString(), chkStretch);
  f->addRow(QStringLiteral("显示格式："), cbbFormat);
  f->addRow(QStringLiteral("边框："), border);
  f->addRow(QStringLiteral("边框线宽："), spnBorderWidth);
  f->addRow(QStringLiteral("边框颜色："), cbbBorderColor);
  f->addRow(QStringLiteral("颜色："), cbbColor);
  f->addRow(QStringLiteral("填充："), cbbFill);
  f->addRow(QStringLiteral("线宽："), spnLineWidth);
  f->addRow(QStringLiteral("线型："), cbbLineStyle);
  f->addRow(QStringLiteral("打印条件："), edtVisible);
  f->addRow(QStringLiteral("打印："), chkScreenOnly);
  // The four position boxes follow the chosen unit, and the position row's caption gets the unit
  // name through %1.
  m_lengths << spnX << spnY << spnW << spnH;
  m_lengthRows << qMakePair(geo, QStringLiteral("位置(%1)："));

  auto apply = [this] { applyObject(); };
  connect(edtName, &QLineEdit::editingFinished, this, apply);
  // Text is applied on every keystroke; reload skips setPlainText when the text is already equal,
  // which keeps the cursor where it is.
  connect(edtText, &QPlainTextEdit::textChanged, this, apply);
  for (QDoubleSpinBox *s : {spnX, spnY, spnW, spnH, spnFontSize, spnBorderWidth, spnLineWidth})
    connect(s, &QDoubleSpinBox::valueChanged, this, apply);
  connect(cbbFont, &QFontComboBox::currentFontChanged, this, apply);
  for (QCheckBox *c : {chkBold, chkItalic, chkUnderline, chkWrap, chkCanGrow, chkStretch, chkLeft, chkTop, chkRight,
                       chkBottom, chkShowText, chkScreenOnly})
    connect(c, &QCheckBox::toggled, this, apply);
  for (QComboBox *c : {cbbAlign, cbbVAlign, cbbLineStyle, cbbFit, cbbBarcode, cbbStyle})
    connect(c, &QComboBox::currentIndexChanged, this, apply);
  // Takes every look property from a blank object and clears ownDefaults, so the object keeps
  // nothing of its own and the selected style supplies the whole look. An object that already
  // matches is left alone, with no change notice.
  connect(btnStyleOnly, &QToolButton::clicked, this, [this] {
    TqyDesignObject *o = m_scene->selectedObject();
    if (!o)
      return;
    TqyReportObject obj = o->object();
    TqyReportStyle::copyLook(TqyReportObject(), &obj, TqyReportStyle::All);
    obj.ownDefaults = 0;
    if (obj == o->object())
      return;
    o->setObject(obj);
    m_scene->notifyChanged();
    reload();
  });
  for (QComboBox *c : {cbbFormat, cbbColor, cbbFill, cbbBorderColor})
    connect(c, &QComboBox::currentTextChanged, this, apply);
  connect(edtFile, &QLineEdit::editingFinished, this, apply);
  connect(edtVisible, &QLineEdit::editingFinished, this, apply);
  // A cancelled file dialog returns an empty path and changes nothing. A chosen path is applied at
  // once, because setText does not fire editingFinished.
  connect(btnFile, &QToolButton::clicked, this, [this] {
    const QString p = TqyDialogs::instance().getOpenFileName(QStringLiteral("选择图片"), edtFile->text(),
                                                              QStringLiteral("图片(*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (!p.isEmpty()) {
      edtFile->setText(p);
      applyObject();
    }
  });
  return w;
}

QWidget *TqyDesignProperties::bandPage() {
  QWidget *w = page(this, &m_bandForm);
  QFormLayout *f = m_bandForm;
  lblBandType = new QLabel(w);
  edtBandName = new QLineEdit(w);
  spnBandHeight = mmBox(w);
  cbbDataSet = new QComboBox(w);
  cbbDataSet->setEditable(true);
  cbbRange = new QComboBox(w);
  cbbRange->addItem(QStringLiteral("全部行"), QStringLiteral("all"));
  cbbRange->addItem(QStringLiteral("窗口的当前行"), QStringLiteral("current"));
  // The band rows below are shown or hidden per band type by reload.
  chkNewPage = new QCheckBox(QStringLiteral("每行（每组）从新的一页开始"), w);
  chkRepeat = new QCheckBox(QStringLiteral("换页时在新页上重复"), w);
  chkKeepTogether = new QCheckBox(QStringLiteral("与明细排在同一页（放得下时）"), w);
  chkKeepWithNext = new QCheckBox(QStringLiteral("不单独留在页尾（与下一数据带同页）"), w);
  edtCondition = new QLineEdit(w);
  edtCondition->setPlaceholderText(QStringLiteral("如 商品明细表.GoodsType"));
  edtKey = new QLineEdit(w);
  edtKey->setPlaceholderText(QStringLiteral("明细的字段，如 PrCode"));
  edtMasterKey = new QLineEdit(w);
  edtMasterKey->setPlaceholderText(QStringLiteral("主数据的字段；与上面同名时可不填"));
  edtBandVisible = new QLineEdit(w);
  edtBandVisible->setPlaceholderText(QStringLiteral("为空时总是打印"));
  spnColumns = new QSpinBox(w);
  spnColumns->setRange(1, 50);
  // As typed: the column width box opens before Tab moves on to it.
  spnColumns->setKeyboardTracking(true);
  spnColumns->setToolTip(QStringLiteral("大于 1 时，各行从左到右、再从上到下排成几栏（如标签纸）"));
  spnColumnWidth = mmBox(w, 2000);
  spnColumnWidth->setSpecialValueText(QStringLiteral("平分版心"));
  spnColumnWidth->setToolTip(QStringLiteral("一栏左边到下一栏左边的距离；0 时版心宽度平分"));
  edtSkip = new QLineEdit(w);
  edtSkip->setPlaceholderText(QStringLiteral("开头空出的格数，如 [起始标签] - 1"));
  auto *cols = new QWidget(w);
  auto *cl = new QHBoxLayout(cols);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(spnColumns);
  cl->addWidget(new QLabel(QStringLiteral("栏，栏距"), cols));
  cl->addWidget(spnColumnWidth, 1);
  f->addRow(QStringLiteral("类型："), lblBandType);
  f->addRow(QStringLiteral("名称："), edtBandName);
  f->addRow(QStringLiteral("高度(毫米)："), spnBandHeight);
  m_lengths << spnBandHeight;
  // Band height follows the unit with its caption. The column width box after it is scaled too,
  // but its caption belongs to the shared columns row and carries no unit.
  m_lengthRows << qMakePair(static_cast<QWidget *>(spnBandHeight), QStringLiteral("高度(%1)："));
  f->addRow(QStringLiteral("数据集："), cbbDataSet);
  f->addRow(QStringLiteral("打印："), cbbRange);
  f->addRow(QStringLiteral("分组条件："), edtCondition);
  f->addRow(QStringLiteral("关联字段："), edtKey);
  f->addRow(QStringLiteral("主数据字段："), edtMasterKey);
  f->addRow(QString(), chkNewPage);
  f->addRow(QString(), chkRepeat);
  f->addRow(QString(), chkKeepTogether);
  f->addRow(QString(), chkKeepWithNext);
  f->addRow(QStringLiteral("打印条件："), edtBandVisible);
  f->addRow(QStringLiteral("分栏："), cols);
  f->addRow(QStringLiteral("跳过格数："), edtSkip);
  m_lengths << spnColumnWidth;
  auto apply = [this] { applyBand(); };
  for (QLineEdit *e : {edtBandName, edtCondition, edtKey, edtMasterKey, edtBandVisible, edtSkip})
    connect(e, &QLineEdit::editingFinished, this, apply);
  connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this, apply);
  connect(spnColumnWidth, &QDoubleSpinBox::valueChanged, this, apply);
  // The column width applies only to more than one column, so the box is enabled only then, and
  // the change is applied at once.
  connect(spnColumns, &QSpinBox::valueChanged, this, [this](int n) {
    spnColumnWidth->setEnabled(n > 1);
    applyBand();
  });
  connect(cbbDataSet, &QComboBox::currentTextChanged, this, apply);
  connect(cbbRange, &QComboBox::currentIndexChanged, this, apply);
  connect(chkNewPage, &QCheckBox::toggled, this, apply);
  connect(chkRepeat, &QCheckBox::toggled, this, apply);
  connect(chkKeepTogether, &QCheckBox::toggled, this, apply);
  connect(chkKeepWithNext, &QCheckBox::toggled, this, apply);
  return w;
}

QWidget *TqyDesignProperties::reportPage() {
  // The report page's form is kept only locally because none of its rows is ever hidden.
  QFormLayout *f = nullptr;
  QWidget *w = page(this, &f);
  edtReportName = new QLineEdit(w);
  edtDescription = new QLineEdit(w);
  cbbPaper = new QComboBox(w);
  for (const char *p : {"A4", "A3", "A5", "B5", "Letter"})
    cbbPaper->addItem(QLatin1String(p), QLatin1String(p));
  cbbPaper->addItem(QStringLiteral("自定义"), QStringLiteral("Custom"));
  cbbOrientation = new QComboBox(w);
  // The item data is the landscape flag that applyReport reads back as a bool.
  cbbOrientation->addItem(QStringLiteral("纵向"), false);
  cbbOrientation->addItem(QStringLiteral("横向"), true);
  spnPageW = mmBox(w, 5000);
  spnPageH = mmBox(w, 5000);
  spnLeft = mmBox(w, 500);
  spnTop = mmBox(w, 500);
  spnRight = mmBox(w, 500);
  spnBottom = mmBox(w, 500);
  cbbDefaultFont = new QFontComboBox(w);
  cbbDefaultFont->setWritingSystem(QFontDatabase::SimplifiedChinese);
  spnDefaultSize = new QDoubleSpinBox(w);
  spnDefaultSize->setRange(4, 72);
  spnDefaultSize->setDecimals(1);
  spnDefaultSize->setKeyboardTracking(false);
  auto *size = new QWidget(w);
  auto *sl = new QHBoxLayout(size);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(spnPageW);
  sl->addWidget(new QLabel(QStringLiteral("×"), size));
  sl->addWidget(spnPageH);
  auto *margins = new QWidget(w);
  auto *ml = new QGridLayout(margins);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->addWidget(new QLabel(QStringLiteral("左"), margins), 0, 0);
  ml->addWidget(spnLeft, 0, 1);
  ml->addWidget(new QLabel(QStringLiteral("右"), margins), 0, 2);
  ml->addWidget(spnRight, 0, 3);
  ml->addWidget(new QLabel(QStringLiteral("上"), margins), 1, 0);
  ml->addWidget(spnTop, 1, 1);
  ml->addWidget(new QLabel(QStringLiteral("下"), margins), 1, 2);
  ml->addWidget(spnBottom, 1, 3);
  f->addRow(QStringLiteral("报表名称："), edtReportName);
  f->addRow(QStringLiteral("说明："), edtDescription);
  f->addRow(QStringLiteral("纸张："), cbbPaper);
  f->addRow(QStringLiteral("方向："), cbbOrientation);
  f->addRow(QStringLiteral("尺寸(毫米)："), size);
  f->addRow(QStringLiteral("页边距(毫米)："), margins);
  m_lengths << spnPageW << spnPageH << spnLeft << spnTop << spnRight << spnBottom;
  m_lengthRows << qMakePair(size, QStringLiteral("尺寸(%1)：")) << qMakePair(margins, QStringLiteral("页边距(%1)："));
  f->addRow(QStringLiteral("默认字体："), cbbDefaultFont);
  f->addRow(QStringLiteral("默认字号(磅)："), spnDefaultSize);
  auto apply = [this] { applyReport(); };
  connect(edtReportName, &QLineEdit::editingFinished, this, apply);
  connect(edtDescription, &QLineEdit::editingFinished, this, apply);
  connect(cbbPaper, &QComboBox::currentIndexChanged, this, apply);
  connect(cbbOrientation, &QComboBox::currentIndexChanged, this, apply);
  for (QDoubleSpinBox *s : {spnPageW, spnPageH, spnLeft, spnTop, spnRight, spnBottom, spnDefaultSize})
    connect(s, &QDoubleSpinBox::valueChanged, this, apply);
  connect(cbbDefaultFont, &QFontComboBox::currentFontChanged, this, apply);
  return w;
}

void TqyDesignProperties::setDataSetNames(const QStringList &names) {
  // Signals are blocked so that rebuilding the list does not fire currentTextChanged and apply a
  // blank data set to the selected band.
  const QSignalBlocker b(cbbDataSet);
  const QString cur = cbbDataSet->currentText();
  cbbDataSet->clear();
  // The empty first entry stands for no data set. The current text is put back afterwards, and
  // because the box is editable a name not in the new list stays as typed.
  cbbDataSet->addItem(QString());
  cbbDataSet->addItems(names);
  cbbDataSet->setCurrentText(cur);
}

void TqyDesignProperties::focusText() {
  // Only the object page has a text editor; on the other pages this does nothing.
  if (m_pages->currentIndex() == 2) {
    edtText->setFocus();
    edtText->selectAll();
  }
}

void TqyDesignProperties::setRow(QFormLayout *f, QWidget *w, bool visible) { f->setRowVisible(w, visible); }

void TqyDesignProperties::applyUnit() {
  const QString unit = m_scene->options().unit;
  // Rescaling happens only when the unit has changed since the last call, so reload can call this
  // every time.
  if (unit == m_unit)
    return;
  m_unit = unit;
  const double f = TqyDesignOptions::unitFactor(unit);
  const int decimals = TqyDesignOptions::unitDecimals(unit);
  for (QDoubleSpinBox *b : m_lengths) {
    // Blocked so that narrowing the range clamps the value without applying anything. reload then
    // sets the values with setLength.
    const QSignalBlocker block(b);
    // The millimetre maximum is recorded once, so every switch divides the original limit: a 2000
    // mm box allows 200 cm or about 78.74 in.
    if (!b->property("maxMm").isValid())
      b->setProperty("maxMm", b->maximum()); // the boxes are made in millimetres
    b->setDecimals(decimals);
    b->setRange(0, b->property("maxMm").toDouble() / f);
    b->setSingleStep(unit == QLatin1String("mm") ? 0.5 : unit == QLatin1String("cm") ? 0.05 : 0.02);
    b->setToolTip(TqyDesignOptions::unitCaption(unit));
  }
  // Each caption is found by searching every form under the panel for the label of the row's field
  // widget.
  for (const auto &row : std::as_const(m_lengthRows))
    for (QFormLayout *form : findChildren<QFormLayout *>())
      if (auto *label = qobject_cast<QLabel *>(form->labelForField(row.first)))
        label->setText(row.second.arg(TqyDesignOptions::unitCaption(unit)));
}

void TqyDesignProperties::setLength(QDoubleSpinBox *b, double mm) {
  // Example: 25 mm shows as 2.5 in cm and as 0.984 in inches at 3 decimals.
  b->setValue(mm / TqyDesignOptions::unitFactor(m_unit));
}

double TqyDesignProperties::lengthOf(QDoubleSpinBox *b, double mm) const {
  const double f = TqyDesignOptions::unitFactor(m_unit);
  // If the box still shows the model value rounded to its decimals, the exact millimetres are
  // returned, so display rounding never changes the model. Example: 12.34 mm in cm with 2 decimals
  // shows 1.23; an untouched box returns 12.34 rather than 12.3, and a typed 1.50 returns 15.
  const double shown = std::round(mm / f * std::pow(10, b->decimals())) / std::pow(10, b->decimals());
  return std::abs(b->value() - shown) < 1e-9 ? mm : b->value() * f;
}

void TqyDesignProperties::fillStyles() {
  const TqyReportTemplate &t = m_scene->reportProperties();
  // The first entry is the empty name, shown as （无）; the item data always holds the real style
  // name.
  QStringList names{QString()};
  for (const TqyReportStyle &st : t.styles)
    names << st.name;
  QStringList have;
  for (int i = 0; i < cbbStyle->count(); ++i)
    have << cbbStyle->itemData(i).toString();
  // The box is rebuilt only when the template's names change, so an unchanged list keeps its
  // current entry.
  if (have == names)
    return;
  cbbStyle->clear();
  for (const QString &n : names)
    cbbStyle->addItem(n.isEmpty() ? QStringLiteral("（无）") : n, n);
}

void TqyDesignProperties::reload() {
  // Raised for the whole fill, so the setters' change signals reach the apply methods and return
  // at once.
  m_loading = true;
  applyUnit();
  fillStyles();
  TqyDesignObject *o = m_scene->selectedObject();
  // A band shows only when no object is selected. Several selected objects leave both o and b null
  // and fall through to the report page.
  TqyDesignBand *b = m_scene->selectedObjects().isEmpty() ? m_scene->selectedBand() : nullptr;
  if (o) {
    m_pages->setCurrentIndex(2);
    // The look as it prints, with the object's style.
    const TqyReportObject obj = m_scene->reportProperties().styled(o->object());
    const bool text = obj.kind == TqyReportObject::Text, pic = obj.kind == TqyReportObject::Picture,
               bar = obj.kind == TqyReportObject::Barcode, line = obj.kind == TqyReportObject::Line,
               rect = obj.kind == TqyReportObject::Rect;
    lblTitle->setText(obj.name.isEmpty() ? TqyReportObject::kindCaption(obj.kind)
                                         : QStringLiteral("%1“%2”").arg(TqyReportObject::kindCaption(obj.kind), obj.name));
    edtName->setText(obj.name);
    if (edtText->toPlainText() != obj.text)
      edtText->setPlainText(obj.text);
    edtText->setPlaceholderText(pic ? QStringLiteral("图片字段，如 企业资料.CoGZ")
                                    : bar ? QStringLiteral("条码内容，如 [商品明细表.GoodsBarcode]")
                                          : QStringLiteral("文字，表达式写在方括号里：[数据集.字段]"));
    setLength(spnX, obj.rect.x());
    setLength(spnY, obj.rect.y());
    setLength(spnW, obj.rect.width());
    setLength(spnH, obj.rect.height());
    // A style name that the template does not have is added as an entry, so the object keeps it
    // rather than taking whichever entry is current.
    qySetComboData(cbbStyle, obj.style);
    if (cbbStyle->currentData().toString() != obj.style) { // a style the template does not have
      cbbStyle->addItem(obj.style, obj.style);
      cbbStyle->setCurrentIndex(cbbStyle->count() - 1);
    }
    // The all-by-style button needs a style to fall back on.
    btnStyleOnly->setEnabled(!obj.style.isEmpty());
    // The check box reads the other way round from printable: ticked means the object is not
    // printed.
    chkScreenOnly->setChecked(!obj.printable);
    // An empty family shows the report's default family; applyObject maps that family back to
    // empty.
    cbbFont->setCurrentText(obj.font.family.isEmpty() ? m_scene->reportProperties().font.family : obj.font.family);
    spnFontSize->setValue(obj.font.size);
    chkBold->setChecked(obj.font.bold);
    chkItalic->setChecked(obj.font.italic);
    chkUnderline->setChecked(obj.font.underline);
    qySetComboData(cbbAlign, int(obj.align & Qt::AlignHorizontal_Mask));
    qySetComboData(cbbVAlign, int(obj.align & Qt::AlignVertical_Mask));
    chkWrap->setChecked(obj.wrap);
    chkCanGrow->setChecked(obj.canGrow);
    chkStretch->setChecked(obj.stretch);
    chkLeft->setChecked(obj.borders & TqyReportObject::BorderLeft);
    chkTop->setChecked(obj.borders & TqyReportObject::BorderTop);
    chkRight->setChecked(obj.borders & TqyReportObject::BorderRight);
    chkBottom->setChecked(obj.borders & TqyReportObject::BorderBottom);
    spnBorderWidth->setValue(obj.borderWidth);
    cbbFormat->setCurrentText(obj.format);
    qySetColor(cbbColor, obj.color);
    qySetColor(cbbFill, obj.fill);
    qySetColor(cbbBorderColor, obj.borderColor);
    spnLineWidth->setValue(obj.lineWidth);
    qySetComboData(cbbLineStyle, int(obj.lineStyle));
    edtFile->setText(obj.file);
    qySetComboData(cbbFit, obj.fit);
    qySetComboData(cbbBarcode, obj.barcode);
    chkShowText->setChecked(obj.showText);
    edtVisible->setText(obj.visible);
    QFormLayout *f = m_objectForm;
    // The rows shown follow the object's kind: font, alignment, border and style rows only for
    // text, fill for text and rectangles, line width and line style for lines and rectangles,
    // format for text and barcodes, and colour for every kind but pictures.
    setRow(f, edtText, !line && !rect);
    setRow(f, cbbBarcode, bar);
    setRow(f, chkShowText, bar);
    setRow(f, edtFile->parentWidget(), pic);
    setRow(f, cbbFit, pic);
    setRow(f, cbbFont, text);
    setRow(f, spnFontSize, text);
    setRow(f, chkBold->parentWidget(), text);
    setRow(f, cbbAlign->parentWidget(), text);
    setRow(f, chkWrap->parentWidget(), text);
    setRow(f, chkStretch, text || rect);
    setRow(f, cbbFormat, text || bar);
    setRow(f, chkLeft->parentWidget(), text);
    setRow(f, spnBorderWidth, text);
    setRow(f, cbbBorderColor, text);
    setRow(f, cbbStyle->parentWidget(), text);
    // Given the object as stored, not styled, because only what the object sets itself is marked.
    markOwnLook(o->object());
    setRow(f, cbbColor, text || line || rect || bar);
    setRow(f, cbbFill, text || rect);
    setRow(f, spnLineWidth, line || rect);
    setRow(f, cbbLineStyle, line || rect);
  } else if (b) {
    m_pages->setCurrentIndex(1);
    const TqyReportBand &band = b->band;
    lblTitle->setText(QStringLiteral("数据带“%1”").arg(band.name.isEmpty() ? qyBandTypeCaption(band.type) : band.name));
    lblBandType->setText(qyBandTypeCaption(band.type));
    edtBandName->setText(band.name);
    setLength(spnBandHeight, band.height);
    cbbDataSet->setCurrentText(band.dataSet);
    qySetComboData(cbbRange, band.range);
    chkNewPage->setChecked(band.startNewPage);
    chkRepeat->setChecked(band.repeatOnNewPage);
    chkKeepTogether->setChecked(band.keepTogether);
    chkKeepWithNext->setChecked(band.keepWithNext);
    edtCondition->setText(band.condition);
    edtKey->setText(band.key);
    edtMasterKey->setText(band.masterKey);
    edtBandVisible->setText(band.visible);
    spnColumns->setValue(band.columns);
    setLength(spnColumnWidth, band.columnWidth);
    spnColumnWidth->setEnabled(band.columns > 1);
    edtSkip->setText(band.skip);
    // Band rows by type: data set for master and detail bands, row range, keep-together, columns
    // and skip only for master bands, group condition only for group headers, and link fields only
    // for detail bands.
    const bool master = band.type == TqyBandType::MasterData, detail = band.type == TqyBandType::DetailData,
               group = band.type == TqyBandType::GroupHeader;
    QFormLayout *f = m_bandForm;
    setRow(f, cbbDataSet, master || detail);
    setRow(f, cbbRange, master);
    setRow(f, edtCondition, group);
    setRow(f, edtKey, detail);
    setRow(f, edtMasterKey, detail);
    setRow(f, chkNewPage, master || group);
    setRow(f, chkRepeat, group || band.type == TqyBandType::DetailHeader);
    setRow(f, chkKeepTogether, master);
    setRow(f, spnColumns->parentWidget(), master);
    setRow(f, edtSkip, master);
    // Keep-with-next is hidden for report title, page header, column header and page footer bands,
    // and shown for every other type.
    const bool page = band.type == TqyBandType::ReportTitle || band.type == TqyBandType::PageHeader ||
                      band.type == TqyBandType::ColumnHeader || band.type == TqyBandType::PageFooter;
    setRow(f, chkKeepWithNext, !page);
  } else {
    m_pages->setCurrentIndex(0);
    const TqyReportTemplate &t = m_scene->reportProperties();
    // With several objects selected, the report page shows with a title that counts them.
    lblTitle->setText(m_scene->selectedObjects().size() > 1 ? QStringLiteral("已选 %1 个对象（用鼠标或方向键移动）")
                                                                   .arg(m_scene->selectedObjects().size())
                                                             : QStringLiteral("报表与页面"));
    edtReportName->setText(t.name);
    edtDescription->setText(t.description);
    // Long texts show from their start, not scrolled to their end.
    edtReportName->setCursorPosition(0);
    edtDescription->setCursorPosition(0);
    qySetComboData(cbbPaper, t.page.paper);
    qySetComboData(cbbOrientation, t.page.landscape);
    setLength(spnPageW, t.page.width);
    setLength(spnPageH, t.page.height);
    // Width and height are editable only for custom paper; for the named papers they come from the
    // paper when applied.
    const bool custom = t.page.paper == QLatin1String("Custom");
    spnPageW->setEnabled(custom);
    spnPageH->setEnabled(custom);
    setLength(spnLeft, t.page.left);
    setLength(spnTop, t.page.top);
    setLength(spnRight, t.page.right);
    setLength(spnBottom, t.page.bottom);
    cbbDefaultFont->setCurrentText(t.font.family);
    spnDefaultSize->setValue(t.font.size);
  }
  m_loading = false;
}

void TqyDesignProperties::markOwnLook(const TqyReportObject &obj) {
  QFormLayout *f = m_objectForm;
  // Under a style, the captions of what the object sets itself are blue.
  const int own = obj.kind == TqyReportObject::Text && !obj.style.isEmpty() ? TqyReportStyle::ownProperties(obj) : 0;
  using S = TqyReportStyle;
  // Each row is paired with the style property bits it edits; a row is marked when any of its bits
  // is the object's own.
  const QList<QPair<QWidget *, int>> looks = {{cbbFont, S::FontFamily},
                                              {spnFontSize, S::FontSize},
                                              {chkBold->parentWidget(), S::Bold | S::Italic | S::Underline},
                                              {cbbAlign->parentWidget(), S::HAlign | S::VAlign},
                                              {chkLeft->parentWidget(), S::Borders},
                                              {spnBorderWidth, S::BorderWidth},
                                              {cbbBorderColor, S::BorderColor},
                                              {cbbColor, S::Color},
                                              {cbbFill, S::Fill}};
  for (const auto &l : looks)
    if (auto *label = qobject_cast<QLabel *>(f->labelForField(l.first))) {
      const bool mine = own & l.second;
      label->setStyleSheet(mine ? QStringLiteral("color: #1f6fc5;") : QString());
      label->setToolTip(mine ? QStringLiteral("本对象自己设的格式，不随样式") : QString());
    }
}

void TqyDesignProperties::applyObject() {
  if (m_loading)
    return;
  // Nothing is written unless exactly one object is selected, the same case in which reload shows
  // this page.
  TqyDesignObject *o = m_scene->selectedObject();
  if (!o)
    return;
  const TqyReportObject cur = o->object();
  // The panel shows the look with the style: what differs from that is
  // what the user changed.
  const TqyReportObject shown = m_scene->reportProperties().styled(cur);
  // Starting from the styled value means that unchanged editors compare equal to it; for non-text
  // objects, font, alignment, borders and style stay as shown.
  TqyReportObject obj = shown;
  obj.name = edtName->text().trimmed();
  obj.text = edtText->toPlainText();
  // lengthOf is given the current millimetres, so untouched boxes keep their exact values despite
  // display rounding.
  obj.rect = QRectF(lengthOf(spnX, cur.rect.x()), lengthOf(spnY, cur.rect.y()), lengthOf(spnW, cur.rect.width()),
                    lengthOf(spnH, cur.rect.height()));
  if (obj.kind == TqyReportObject::Text) {
    const QString family = cbbFont->currentText();
    // Picking the report's own default family stores an empty family, so the object follows the
    // report's default.
    obj.font.family = family == m_scene->reportProperties().font.family ? QString() : family;
    obj.font.size = spnFontSize->value();
    obj.font.bold = chkBold->isChecked();
    obj.font.italic = chkItalic->isChecked();
    obj.font.underline = chkUnderline->isChecked();
    obj.align = Qt::Alignment(cbbAlign->currentData().toInt() | cbbVAlign->currentData().toInt());
    obj.wrap = chkWrap->isChecked();
    obj.canGrow = chkCanGrow->isChecked();
    obj.borders = (chkLeft->isChecked() ? TqyReportObject::BorderLeft : 0) |
                  (chkTop->isChecked() ? TqyReportObject::BorderTop : 0) |
                  (chkRight->isChecked() ? TqyReportObject::BorderRight : 0) |
                  (chkBottom->isChecked() ? TqyReportObject::BorderBottom : 0);
    obj.borderWidth = spnBorderWidth->value();
    if (const QColor bc = qyColorOf(cbbBorderColor); bc.isValid())
      obj.borderColor = bc;
    // Only text objects take a style from the box; other kinds keep the style they had.
    obj.style = cbbStyle->currentData().toString();
  }
  obj.stretch = chkStretch->isChecked();
  obj.format = cbbFormat->currentText();
  const QColor c = qyColorOf(cbbColor);
  if (c.isValid())
    obj.color = c;
  const QString fillText = cbbFill->currentText().trimmed();
  if (fillText.isEmpty() || fillText == QStringLiteral("无") || qyColorOf(cbbFill).isValid())
    obj.fill = qyColorOf(cbbFill);
  obj.lineWidth = spnLineWidth->value();
  obj.lineStyle = Qt::PenStyle(cbbLineStyle->currentData().toInt());
  obj.file = edtFile->text().trimmed();
  obj.fit = cbbFit->currentData().toString();
  obj.barcode = cbbBarcode->currentData().toString();
  obj.showText = chkShowText->isChecked();
  obj.visible = edtVisible->text().trimmed();
  obj.printable = !chkScreenOnly->isChecked();
  // The look the user did not touch stays as the object had it (its own
  // values, or none where the style gives them); what was changed becomes
  // the object's own, even where it is a default value.
  const int changed = TqyReportStyle::differing(obj, shown);
  TqyReportStyle::copyLook(cur, &obj, TqyReportStyle::All & ~changed);
  // With a style, ownDefaults keeps the changed and previously marked parts whose value equals a
  // blank object's. These are own settings that would otherwise look unset and give way to the
  // style. Without a style it is 0.
  obj.ownDefaults = obj.style.isEmpty() ? 0
                                        : (cur.ownDefaults | changed) & ~TqyReportStyle::differing(obj, TqyReportObject());
  // An unchanged object is neither written nor announced, so a reload's own setters cause no
  // change notice.
  if (obj == cur)
    return;
  o->setObject(obj);
  // An object reaching past the band's bottom grows the band to fit. Example: an object at y 10 mm
  // with height 8 mm in a 15 mm band makes the band 18 mm high.
  if (TqyDesignBand *b = o->band(); b && obj.rect.bottom() > b->band.height)
    b->setHeight(obj.rect.bottom());
  m_loading = true;
  m_scene->notifyChanged();
  m_loading = false;
  lblTitle->setText(obj.name.isEmpty() ? TqyReportObject::kindCaption(obj.kind)
                                       : QStringLiteral("%1“%2”").arg(TqyReportObject::kindCaption(obj.kind), obj.name));
  // A new style changes the styled look, so the whole page reloads; otherwise only the caption
  // marks are refreshed.
  if (obj.style != cur.style)
    reload(); // the look of the new style
  else
    markOwnLook(obj);
}

void TqyDesignProperties::applyBand() {
  if (m_loading)
    return;
  TqyDesignBand *b = m_scene->selectedBand();
  // Written only when reload would show the band page: a band is selected and no object is.
  if (!b || !m_scene->selectedObjects().isEmpty())
    return;
  TqyReportBand band = b->band;
  band.name = edtBandName->text().trimmed();
  band.dataSet = cbbDataSet->currentText().trimmed();
  band.range = cbbRange->currentData().toString();
  band.startNewPage = chkNewPage->isChecked();
  band.repeatOnNewPage = chkRepeat->isChecked();
  band.keepTogether = chkKeepTogether->isChecked();
  band.keepWithNext = chkKeepWithNext->isChecked();
  band.condition = edtCondition->text().trimmed();
  band.key = edtKey->text().trimmed();
  band.masterKey = edtMasterKey->text().trimmed();
  band.visible = edtBandVisible->text().trimmed();
  band.columns = spnColumns->value();
  // Converts with the stored width, so an untouched box keeps its exact millimetres.
  band.columnWidth = lengthOf(spnColumnWidth, b->band.columnWidth);
  band.skip = edtSkip->text().trimmed();
  // The band never becomes lower than 1 mm or than the lowest object bottom. Example: objects
  // reaching 22 mm with 15 mm typed give 22 mm.
  double lowest = 1;
  for (TqyDesignObject *o : b->objects())
    lowest = std::max(lowest, o->object().rect.bottom());
  band.height = std::max(lowest, lengthOf(spnBandHeight, b->band.height));
  if (band == b->band)
    return;
  b->band = band;
  // setHeight is given the clamped height, so a typed value below the objects leaves the band at
  // the objects' bottom.
  b->setHeight(band.height);
  b->update();
  m_loading = true;
  m_scene->notifyChanged();
  m_loading = false;
}

void TqyDesignProperties::applyReport() {
  if (m_loading)
    return;
  // The template is edited in place, with the copy `before` used to compare, to convert untouched
  // boxes and to restore.
  TqyReportTemplate &t = m_scene->reportProperties();
  const TqyReportTemplate before = t;
  t.name = edtReportName->text().trimmed();
  t.description = edtDescription->text().trimmed();
  t.page.paper = cbbPaper->currentData().toString();
  t.page.landscape = cbbOrientation->currentData().toBool();
  // When applyPaper returns false, the size comes from the boxes; otherwise the boxes' values are
  // not used.
  if (!t.page.applyPaper()) {
    t.page.width = lengthOf(spnPageW, before.page.width);
    t.page.height = lengthOf(spnPageH, before.page.height);
  }
  t.page.left = lengthOf(spnLeft, before.page.left);
  t.page.top = lengthOf(spnTop, before.page.top);
  t.page.right = lengthOf(spnRight, before.page.right);
  t.page.bottom = lengthOf(spnBottom, before.page.bottom);
  // Margins must leave more than 10 mm on each axis. For a 210 mm wide page, left plus right must
  // stay below 200. Otherwise the whole previous page setup, paper and orientation included, is
  // restored, and reload shows it.
  if (t.page.left + t.page.right >= t.page.width - 10 || t.page.top + t.page.bottom >= t.page.height - 10) {
    t.page = before.page; // margins that leave no room are refused
    reload();
    return;
  }
  t.font.family = cbbDefaultFont->currentText();
  t.font.size = spnDefaultSize->value();
  // An unchanged template causes no relayout or change notice.
  if (t == before)
    return;
  // Page changes move the bands, so the scene is laid out again and every band repainted.
  m_scene->relayout();
  for (TqyDesignBand *b : m_scene->bands())
    b->update();
  m_loading = true;
  m_scene->notifyChanged();
  m_loading = false;
  // Reloads so the boxes show what the paper chose and the size boxes are enabled only for custom
  // paper.
  reload();
}
