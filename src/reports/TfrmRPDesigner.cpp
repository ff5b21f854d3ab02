/*
 * Runs the modal report designer: templates are edited on a graphics scene whose units are
 * millimetres, with a data and function tree on the left and a property panel on the right. Every
 * scene change is stored as a whole-template XML snapshot, and undo and redo restore those
 * snapshots. Opening the preview tab prepares a report from the current template against the
 * global data-set registry. Templates come from .fr3 files or from bytes, are saved to files after
 * validation, and selected objects travel through the clipboard as template XML in a private
 * format. Closing asks about unsaved changes first.
 */
#include "TfrmRPDesigner.h"

#include "qyReportParameters.h"

#include "TMPonChick.h"
#include "TfrmPreview.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyDesignProperties.h"
#include "TqyDesignScene.h"
#include "TqyDialogs.h"
#include "TqyReport.h"
#include "TqyReportExpr.h"
#include "TqyReportView.h"
#include "qyReportFunctions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The clipboard format used by copySelection() and checked by paste().
const char *kMime = "application/x-brevio-report";

// The data tree hands out "[数据集.字段]" when an entry is dragged.
class TqyDataTree : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;

protected:
  QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override {
    // Only entries that carry insert text can be dragged; group headings return nullptr, so no
    // drag starts.
    if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
      return nullptr;
    auto *m = new QMimeData;
    m->setText(items.first()->data(0, Qt::UserRole).toString());
    return m;
  }
};

// Builds the starting template: a title band with a centred heading, column header, master data
// and a page footer with page numbers.
TqyReportTemplate newTemplate() {
  TqyReportTemplate t;
  t.name = QStringLiteral("新报表");
  auto band = [](TqyBandType type, double height) {
    TqyReportBand b;
    b.type = type;
    b.height = height;
    return b;
  };
  auto centred = [&](const QString &name, double y, double h, const QString &text, double size, bool bold) {
    TqyReportObject o;
    o.name = name;
    // The object spans the page's content width, so the centred text lines up with the printable
    // area.
    o.rect = QRectF(0, y, t.page.contentWidth(), h);
    o.text = text;
    o.font.size = size;
    o.font.bold = bold;
    o.align = Qt::AlignHCenter | Qt::AlignVCenter;
    return o;
  };
  // Heights and positions are in millimetres, e.g. the title band is 16 high with its text 2 down
  // and 10 high.
  TqyReportBand title = band(TqyBandType::ReportTitle, 16);
  title.objects << centred(QStringLiteral("标题"), 2, 10, QStringLiteral("报表标题"), 16, true);
  TqyReportBand footer = band(TqyBandType::PageFooter, 7);
  footer.objects << centred(QStringLiteral("页码"), 1, 5, QStringLiteral("第 [Page] 页 / 共 [TotalPages] 页"), 8, false);
  t.bands << title << band(TqyBandType::ColumnHeader, 8) << band(TqyBandType::MasterData, 7) << footer;
  return t;
}

} // namespace

TfrmRPDesigner::TfrmRPDesigner(QWidget *parent)
    : QDialog(parent), m_scene(new TqyDesignScene(this)), m_functions(new TMPonChick(this)) {
  setObjectName(QStringLiteral("frmRPDesigner"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setModal(true);
  build();
  setTemplate(newTemplate());
  // As large as the screen allows, up to 1280 × 820.
  QSize size(1280, 820);
  // The default size shrinks to the screen's free area less 16 by 48, e.g. an area of 1366 by 728
  // gives 1280 by 680.
  if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
  resize(size);
  // Whenever the set of registered data sets changes, the tree is rebuilt so it lists the current
  // fields.
  connect(&TqyDataSetRegistry::global(), &TqyDataSetRegistry::changed, this, &TfrmRPDesigner::fillDataTree);
}

TfrmRPDesigner::~TfrmRPDesigner() = default;

void TfrmRPDesigner::build() {
  m_view = new QGraphicsView(m_scene, this);
  m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  m_view->setDragMode(QGraphicsView::RubberBandDrag);
  m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_view->setAcceptDrops(true);
  // The viewport gets the filter for wheel events and the view itself for key presses;
  // eventFilter() handles both.
  m_view->viewport()->installEventFilter(this);
  m_view->installEventFilter(this);
  m_props = new TqyDesignProperties(m_scene, this);
  m_tree = new TqyDataTree(this);
  m_tree->setHeaderLabel(QStringLiteral("数据与函数"));
  m_tree->setDragEnabled(true);
  m_tree->setMinimumWidth(200);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TfrmRPDesigner::treeDoubleClicked);

  auto *bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_tools = new QActionGroup(this);
  const QList<QPair<QString, TqyDesignScene::Tool>> tools = {
      {QStringLiteral("选择"), TqyDesignScene::Select},   {QStringLiteral("文本"), TqyDesignScene::AddText},
      {QStringLiteral("线条"), TqyDesignScene::AddLine},  {QStringLiteral("矩形"), TqyDesignScene::AddRect},
      {QStringLiteral("图片"), TqyDesignScene::AddPicture}, {QStringLiteral("条码"), TqyDesignScene::AddBarcode}};
  for (const auto &t : tools) {
    QAction *a = bar->addAction(t.first);
    a->setCheckable(true);
    a->setData(int(t.second));
    a->setToolTip(t.second == TqyDesignScene::Select ? QStringLiteral("选择、移动和改变对象大小")
                                                     : QStringLiteral("在数据带上拖出一个%1").arg(t.first));
    m_tools->addAction(a);
    if (t.second == TqyDesignScene::Select)
      a->setChecked(true);
  }
  // Rubber-band selection is active only with the Select tool, so drawing tools can drag freely.
  connect(m_tools, &QActionGroup::triggered, this, [this](QAction *a) {
    m_scene->setTool(TqyDesignScene::Tool(a->data().toInt()));
    m_view->setDragMode(m_scene->tool() == TqyDesignScene::Select ? QGraphicsView::RubberBandDrag
                                                                   : QGraphicsView::NoDrag);
  });
  // After a drawing tool finishes, the first action, Select, is checked again.
  connect(m_scene, &TqyDesignScene::toolFinished, this, [this] {
    m_tools->actions().first()->setChecked(true);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
  });
  bar->addSeparator();
  auto *bandButton = new QToolButton(this);
  bandButton->setText(QStringLiteral("添加数据带"));
  bandButton->setPopupMode(QToolButton::InstantPopup);
  auto *bandMenu = new QMenu(bandButton);
  for (TqyBandType t : qyBandTypes())
    bandMenu->addAction(qyBandTypeCaption(t), this, [this, t] { addBand(t); });
  bandButton->setMenu(bandMenu);
  bar->addWidget(bandButton);
  bar->addSeparator();
  m_zoom = new QComboBox(this);
  for (int z : {50, 75, 100, 125, 150, 200, 300})
    m_zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
  // Index 2 is the 100% entry of the list above.
  m_zoom->setCurrentIndex(2);
  connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(m_zoom->itemData(i).toDouble()); });
  bar->addWidget(new QLabel(QStringLiteral(" 缩放 "), this));
  bar->addWidget(m_zoom);

  auto *split = new QSplitter(this);
  split->addWidget(m_tree);
  split->addWidget(m_view);
  split->addWidget(m_props);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setStretchFactor(2, 0);
  split->setSizes({220, 800, 340});

  auto *design = new QWidget(this);
  auto *dl = new QVBoxLayout(design);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->setSpacing(0);
  dl->addWidget(bar);
  dl->addWidget(split, 1);

  m_preview = new TfrmPreview(this);
  m_preview->setEmbedded(true);
  m_previewError = new QLabel(this);
  m_previewError->setWordWrap(true);
  m_previewError->setAlignment(Qt::AlignCenter);
  m_previewError->setStyleSheet(QStringLiteral("color: #c0504d; padding: 24px;"));
  m_previewError->hide();
  auto *previewPage = new QWidget(this);
  auto *pl = new QVBoxLayout(previewPage);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(m_previewError);
  pl->addWidget(m_preview, 1);

  m_tabs = new QTabWidget(this);
  m_tabs->addTab(design, QStringLiteral("报表设计"));
  m_tabs->addTab(previewPage, QStringLiteral("报表预览"));
  // Moving to the preview tab prepares the report each time, so it always reflects the current
  // template.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1)
      preparePreview();
  });

  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(m_tabs, 1);
  buildMenus();

  // Every scene change becomes an undo snapshot unless a restore is running.
  connect(m_scene, &TqyDesignScene::changed, this, &TfrmRPDesigner::snapshot);
  connect(m_scene, &QGraphicsScene::selectionChanged, this, &TfrmRPDesigner::updateActions);
  connect(m_scene, &TqyDesignScene::objectActivated, this, [this] { m_props->focusText(); });
  setZoom(1.0);
  fillDataTree();
}

void TfrmRPDesigner::buildMenus() {
  auto *menu = new QMenuBar(this);
  layout()->setMenuBar(menu);
  QMenu *file = menu->addMenu(QStringLiteral("文件(&F)"));
  file->addAction(QStringLiteral("新建报表(&N)"), QKeySequence::New, this, &TfrmRPDesigner::mniNewClick);
  file->addAction(QStringLiteral("打开(&O)…"), QKeySequence::Open, this, &TfrmRPDesigner::mniOpenClick);
  file->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, &TfrmRPDesigner::mniSaveClick);
  file->addAction(QStringLiteral("另存为(&A)…"), this, &TfrmRPDesigner::mniSaveAsClick);
  file->addSeparator();
  // Clearing the selection makes the property panel show the page settings before the paper box
  // gets focus.
  file->addAction(QStringLiteral("页面设置(&U)…"), this, [this] {
    m_tabs->setCurrentIndex(0);
    m_scene->clearSelection();
    m_props->cbbPaper->setFocus();
  });
  file->addAction(QStringLiteral("预览(&V)"), QKeySequence(Qt::Key_F5), this, [this] { m_tabs->setCurrentIndex(1); });
  file->addSeparator();
  file->addAction(QStringLiteral("退出(&X)"), this, &TfrmRPDesigner::mniExitClick);

  QMenu *edit = menu->addMenu(QStringLiteral("编辑(&E)"));
  // These actions belong to the view with a widget shortcut context, so cut, copy, paste and
  // delete keys act only while the view has focus and leave text editors their own.
  auto viewAction = [&](const QString &text, const QKeySequence &key, auto slot) {
    QAction *a = edit->addAction(text, this, slot);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(a);
    return a;
  };
  actUndo = edit->addAction(QStringLiteral("撤销(&U)"), QKeySequence::Undo, this, &TfrmRPDesigner::undo);
  actRedo = edit->addAction(QStringLiteral("重做(&R)"), QKeySequence::Redo, this, &TfrmRPDesigner::redo);
  edit->addSeparator();
  actCut = viewAction(QStringLiteral("剪切(&T)"), QKeySequence::Cut, &TfrmRPDesigner::cutSelection);
  actCopy = viewAction(QStringLiteral("复制(&C)"), QKeySequence::Copy, &TfrmRPDesigner::copySelection);
  actPaste = viewAction(QStringLiteral("粘贴(&P)"), QKeySequence::Paste, &TfrmRPDesigner::paste);
  actDelete = viewAction(QStringLiteral("删除(&D)"), QKeySequence::Delete, &TfrmRPDesigner::deleteSelection);
  edit->addSeparator();
  actFront = edit->addAction(QStringLiteral("置于顶层"), this, &TfrmRPDesigner::bringToFront);
  actBack = edit->addAction(QStringLiteral("置于底层"), this, &TfrmRPDesigner::sendToBack);
  edit->addAction(QStringLiteral("全选"), QKeySequence::SelectAll, this, [this] {
    for (TqyDesignBand *b : m_scene->bands())
      for (TqyDesignObject *o : b->objects())
        o->setSelected(true);
  });

  QMenu *insert = menu->addMenu(QStringLiteral("插入(&I)"));
  QMenu *bands = insert->addMenu(QStringLiteral("数据带"));
  for (TqyBandType t : qyBandTypes())
    bands->addAction(qyBandTypeCaption(t), this, [this, t] { addBand(t); });
  // The insert entries mirror the drawing tools, except Select, and switch the tool the same way
  // the tool bar does.
  for (QAction *a : m_tools->actions())
    if (a->data().toInt() != TqyDesignScene::Select)
      insert->addAction(a->text(), this, [this, a] {
        a->setChecked(true);
        m_scene->setTool(TqyDesignScene::Tool(a->data().toInt()));
        m_view->setDragMode(QGraphicsView::NoDrag);
      });

  QMenu *help = menu->addMenu(QStringLiteral("帮助(&H)"));
  help->addAction(QStringLiteral("报表模板说明"), this, [] {
    qyInfo(QStringLiteral(
        "报表由页面和数据带组成，数据带上放置文本、线条、矩形、图片和条码，位置以毫米计。\n\n"
        "文本中的表达式写在方括号里，例如：\n"
        "  [报价列表.QuoACode]　数据集的字段\n"
        "  [SUM(报价项目.QuosMoney)]　合计\n"
        "  [FloatToCnMoney(SUM(报价项目.QuosMoney))]　大写金额\n"
        "  第 [Page] 页 / 共 [TotalPages] 页\n\n"
        "把左边的字段拖到数据带上即可放置；双击字段或函数会把它加到所选文本中。\n"
        "详见 docs/report-templates.md。"),
          QStringLiteral("帮助"));
  });
  updateActions();
}

void TfrmRPDesigner::fillDataTree() {
  m_tree->clear();
  auto *data = new QTreeWidgetItem(m_tree, {QStringLiteral("数据集")});
  const TqyDataSetRegistry &reg = TqyDataSetRegistry::global();
  const QStringList names = reg.names(nullptr);
  // Each field entry carries its insert text, e.g. data set "A" with field "B" gives "[A.B]".
  for (const QString &n : names) {
    auto *ds = new QTreeWidgetItem(data, {n});
    if (TqyDataSet *set = reg.find(n).dataSet)
      for (const QString &f : set->fieldNames()) {
        auto *fi = new QTreeWidgetItem(ds, {f});
        fi->setData(0, Qt::UserRole, QStringLiteral("[%1.%2]").arg(n, f));
        fi->setToolTip(0, QStringLiteral("[%1.%2]　拖到数据带上，或双击加到所选文本").arg(n, f));
      }
  }
  if (names.isEmpty())
    new QTreeWidgetItem(data, {QStringLiteral("（没有打开的数据集）")});
  data->setExpanded(true);
  auto *vars = new QTreeWidgetItem(m_tree, {QStringLiteral("系统变量")});
  const QList<QPair<QString, QString>> variables = {{QStringLiteral("Page"), QStringLiteral("页码")},
                                                    {QStringLiteral("TotalPages"), QStringLiteral("总页数")},
                                                    {QStringLiteral("Line"), QStringLiteral("行号")},
                                                    {QStringLiteral("Date"), QStringLiteral("今天")},
                                                    {QStringLiteral("Time"), QStringLiteral("现在的时间")},
                                                    {QStringLiteral("Now"), QStringLiteral("日期和时间")}};
  for (const auto &v : variables) {
    auto *i = new QTreeWidgetItem(vars, {QStringLiteral("%1　%2").arg(v.first, v.second)});
    i->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(v.first));
  }
  auto *funcs = new QTreeWidgetItem(m_tree, {QStringLiteral("函数")});
  auto *cn = new QTreeWidgetItem(funcs, {qyCnFunctionCategory()});
  for (const TqyReportFunction &f : qyCnFunctions()) {
    auto *i = new QTreeWidgetItem(cn, {f.name});
    // Function entries insert the name with empty brackets, e.g. "[SUM()]".
    i->setData(0, Qt::UserRole, QStringLiteral("[%1()]").arg(f.name));
    i->setToolTip(0, f.declaration + QLatin1Char('\n') + f.description);
  }
  cn->setExpanded(true);
  auto *builtin = new QTreeWidgetItem(funcs, {QStringLiteral("合计与常用函数")});
  for (const TqyExpr::FunctionInfo &f : TqyExpr::builtins()) {
    auto *i = new QTreeWidgetItem(builtin, {f.name});
    i->setData(0, Qt::UserRole, QStringLiteral("[%1()]").arg(f.name));
    i->setToolTip(0, f.declaration + QLatin1Char('\n') + f.description);
  }
  funcs->setExpanded(true);
  // The property panel gets the same data-set names that the tree shows.
  m_props->setDataSetNames(names);
}

void TfrmRPDesigner::treeDoubleClicked(QTreeWidgetItem *item) {
  const QString text = item ? item->data(0, Qt::UserRole).toString() : QString();
  if (text.isEmpty())
    return;
  // A selected text or barcode object gets the text appended to its own text.
  if (TqyDesignObject *o = m_scene->selectedObject()) {
    TqyReportObject obj = o->object();
    if (obj.kind == TqyReportObject::Text || obj.kind == TqyReportObject::Barcode) {
      obj.text += text;
      o->setObject(obj);
      m_props->reload();
      m_scene->notifyChanged();
      return;
    }
  }
  // Otherwise the text goes into a new object in the selected band or, when no band is selected,
  // into the last master data band.
  TqyDesignBand *b = m_scene->selectedBand();
  if (!b)
    for (TqyDesignBand *x : m_scene->bands())
      if (x->band.type == TqyBandType::MasterData)
        b = x;
  if (!b)
    return;
  // Next to the band's right-most object.
  double x = 0;
  for (TqyDesignObject *o : b->objects())
    x = std::max(x, o->object().rect.right());
  // A new object starts right of the right-most one, e.g. with content width 190 and a right edge
  // of 185, 195 is too far, so it starts at 0.
  if (x + 10 > m_scene->contentWidth())
    x = 0;
  m_scene->createObject(b, TqyReportObject::Text, QRectF(x, 0, 0, 0), text);
  m_scene->notifyChanged();
}

void TfrmRPDesigner::setTemplate(const TqyReportTemplate &t) {
  // The flag stops snapshot() from recording the scene's change signals while the template is
  // replaced.
  m_restoring = true;
  m_scene->setTemplate(t);
  m_restoring = false;
  // The undo list starts with one entry, the loaded state, which undo never removes.
  m_undo = {m_scene->currentTemplate().toXml()};
  m_redo.clear();
  m_modified = false;
  m_props->reload();
  updateTitle();
  updateActions();
}

TqyReportTemplate TfrmRPDesigner::currentTemplate() const { return m_scene->currentTemplate(); }

void TfrmRPDesigner::snapshot() {
  if (m_restoring)
    return;
  const QByteArray xml = m_scene->currentTemplate().toXml();
  // An unchanged template adds no entry, so repeated change signals do not fill the list.
  if (!m_undo.isEmpty() && m_undo.last() == xml)
    return;
  m_undo << xml;
  // At most 200 snapshots are kept; the oldest is dropped first.
  if (m_undo.size() > 200)
    m_undo.removeFirst();
  m_redo.clear();
  m_modified = true;
  updateTitle();
  updateActions();
}

void TfrmRPDesigner::restore(const QByteArray &xml) {
  TqyReportTemplate t;
  QString error;
  // Bytes that do not parse leave the scene as it is.
  if (!TqyReportTemplate::fromXml(xml, &t, &error))
    return;
  m_restoring = true;
  m_scene->setTemplate(t);
  m_restoring = false;
  m_modified = true;
  m_props->reload();
  updateTitle();
  updateActions();
}

void TfrmRPDesigner::undo() {
  // The last entry is the current state, so undo needs two; e.g. [A, B, C] moves C to the redo
  // list and restores B.
  if (m_undo.size() < 2)
    return;
  m_redo << m_undo.takeLast();
  restore(m_undo.last());
}

void TfrmRPDesigner::redo() {
  if (m_redo.isEmpty())
    return;
  // The redone state becomes the current last entry of the undo list and is restored.
  m_undo << m_redo.takeLast();
  restore(m_undo.last());
}

void TfrmRPDesigner::updateTitle() {
  // A template opened from a file is named by its file name; otherwise by the report's own name.
  QString name = m_file.isEmpty() ? m_scene->reportProperties().name : QFileInfo(m_file).fileName();
  setWindowTitle(QStringLiteral("报表设计器 - %1%2").arg(name.isEmpty() ? QStringLiteral("新报表") : name,
                                                          m_modified ? QStringLiteral(" *") : QString()));
}

void TfrmRPDesigner::updateActions() {
  const bool objects = !m_scene->selectedObjects().isEmpty();
  // Undo is enabled only when there is a state before the current one.
  actUndo->setEnabled(m_undo.size() > 1);
  actRedo->setEnabled(!m_redo.isEmpty());
  actCopy->setEnabled(objects);
  actCut->setEnabled(objects);
  // Delete also applies to a selected band, not only to objects.
  actDelete->setEnabled(objects || m_scene->selectedBand());
  actFront->setEnabled(objects);
  actBack->setEnabled(objects);
}

void TfrmRPDesigner::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // The fit runs on the first show only, when the view has its real size.
  if (!m_fitted) {
    m_fitted = true;
    zoomToPageWidth();
  }
}

void TfrmRPDesigner::zoomToPageWidth() {
  // The layout is activated first so the viewport width below is the final one.
  if (auto *l = layout())
    l->activate();
  const double pageMm = m_scene->sceneRect().width();
  const int room = m_view->viewport()->width() - 4;
  if (pageMm <= 0 || room <= 0)
    return;
  double best = m_zoom->itemData(0).toDouble();
  // The list is ascending, so the last factor up to 100% that fits wins, e.g. a 210 mm page at 96
  // dpi needs about 794 pixels at 100%.
  for (int i = 0; i < m_zoom->count(); ++i) {
    const double z = m_zoom->itemData(i).toDouble();
    if (z <= 1.0 && pageMm * z * logicalDpiX() / 25.4 <= room)
      best = z;
  }
  // When nothing fits, the first entry, 50%, is used.
  setZoom(best);
}

void TfrmRPDesigner::setZoom(double factor) {
  // Pixels per millimetre: 100% at 96 dpi gives 96 / 25.4, about 3.78.
  const double ppm = factor * logicalDpiX() / 25.4;
  m_view->setTransform(QTransform::fromScale(ppm, ppm));
  m_scene->setPixelsPerMm(ppm);
  // The combo box follows a factor set from code without firing its signal, which would call
  // setZoom() again.
  const int i = m_zoom->findData(factor);
  if (i >= 0 && i != m_zoom->currentIndex()) {
    const QSignalBlocker b(m_zoom);
    m_zoom->setCurrentIndex(i);
  }
  m_scene->update();
}

void TfrmRPDesigner::addBand(TqyBandType t) {
  // Title, headers, footers and the summary exist once.
  const bool unique = t != TqyBandType::GroupHeader && t != TqyBandType::GroupFooter &&
                      t != TqyBandType::DetailHeader && t != TqyBandType::DetailData && t != TqyBandType::DetailFooter;
  // Group and detail bands may repeat; any other type is refused when it already exists.
  if (unique)
    for (TqyDesignBand *b : m_scene->bands())
      if (b->band.type == t) {
        qyInfo(QStringLiteral("报表中已经有“%1”数据带了。").arg(qyBandTypeCaption(t)));
        return;
      }
  TqyDesignBand *b = m_scene->addBand(t);
  // A new group header always gets a matching footer and starts with an empty condition.
  if (t == TqyBandType::GroupHeader) {
    // A group comes with its footer.
    b->band.condition = QString();
    m_scene->addBand(TqyBandType::GroupFooter);
  }
  m_scene->clearSelection();
  b->setSelected(true);
  m_view->ensureVisible(b);
  m_scene->notifyChanged();
}

void TfrmRPDesigner::copySelection() {
  const auto objs = m_scene->selectedObjects();
  if (objs.isEmpty())
    return;
  // The copy is a whole template holding the report properties and one band with the selected
  // objects, so paste() can parse it like any template.
  TqyReportTemplate t = m_scene->reportProperties();
  TqyReportBand b;
  b.type = TqyBandType::Summary;
  b.height = 1;
  for (TqyDesignObject *o : objs)
    b.objects << o->object();
  t.bands = {b};
  auto *m = new QMimeData;
  m->setData(QLatin1String(kMime), t.toXml());
  QApplication::clipboard()->setMimeData(m);
}

void TfrmRPDesigner::cutSelection() {
  copySelection();
  deleteSelection();
}

void TfrmRPDesigner::paste() {
  const QMimeData *m = QApplication::clipboard()->mimeData();
  if (!m || !m->hasFormat(QLatin1String(kMime)))
    return;
  TqyReportTemplate t;
  QString error;
  if (!TqyReportTemplate::fromXml(m->data(QLatin1String(kMime)), &t, &error) || t.bands.isEmpty())
    return;
  // Pasted objects go into the selected band or, failing that, the first band.
  TqyDesignBand *target = m_scene->selectedBand();
  if (!target && !m_scene->bands().isEmpty())
    target = m_scene->bands().first();
  if (!target)
    return;
  m_scene->clearSelection();
  for (TqyReportObject o : t.bands.first().objects) {
    // Each object gets a new unique name and is moved 2 mm right and down, so it never lands
    // exactly on its source.
    o.name = m_scene->currentTemplate().uniqueObjectName(o.kind);
    o.rect.translate(2, 2);
    // The top is clamped inside the band, e.g. a 5 high object at top 3 in a 7 high band moves to
    // 2.
    o.rect.moveTop(std::clamp(o.rect.top(), 0.0, std::max(0.0, target->band.height - o.rect.height())));
    m_scene->addObject(target, o)->setSelected(true);
  }
  m_scene->notifyChanged();
}

void TfrmRPDesigner::deleteSelection() {
  m_scene->deleteSelection();
  updateActions();
}

void TfrmRPDesigner::bringToFront() {
  for (TqyDesignObject *o : m_scene->selectedObjects()) {
    // The new z-value is one above the highest in the object's band, and never below 1.
    double z = 0;
    for (TqyDesignObject *x : o->band()->objects())
      z = std::max(z, x->zValue());
    o->setZValue(z + 1);
  }
  m_scene->notifyChanged();
}

void TfrmRPDesigner::sendToBack() {
  for (TqyDesignObject *o : m_scene->selectedObjects()) {
    // The new z-value is one below the lowest in the object's band, and never above -1.
    double z = 0;
    for (TqyDesignObject *x : o->band()->objects())
      z = std::min(z, x->zValue());
    o->setZValue(z - 1);
  }
  m_scene->notifyChanged();
}

void TfrmRPDesigner::nudge(double dx, double dy) {
  const auto objs = m_scene->selectedObjects();
  if (objs.isEmpty())
    return;
  for (TqyDesignObject *o : objs) {
    QPointF p = o->pos() + QPointF(dx, dy);
    // Objects cannot be pushed past the band's left or top edge.
    p.setX(std::max(0.0, p.x()));
    p.setY(std::max(0.0, p.y()));
    o->setPos(p);
  }
  m_scene->notifyChanged();
}

bool TfrmRPDesigner::eventFilter(QObject *o, QEvent *e) {
  if (o == m_view && e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    // Arrow keys move by the scene's snap step, or by 5 mm with Shift held.
    const double step = k->modifiers() & Qt::ShiftModifier ? 5 : TqyDesignScene::kSnap;
    switch (k->key()) {
    case Qt::Key_Left: nudge(-step, 0); return true;
    case Qt::Key_Right: nudge(step, 0); return true;
    case Qt::Key_Up: nudge(0, -step); return true;
    case Qt::Key_Down: nudge(0, step); return true;
    default: break;
    }
  }
  if (o == m_view->viewport() && e->type() == QEvent::Wheel) {
    auto *w = static_cast<QWheelEvent *>(e);
    if (w->modifiers() & Qt::ControlModifier) {
      // Control plus wheel steps one zoom entry up or down, clamped to the list; the index change
      // calls setZoom() through the combo box's signal.
      const int i = std::clamp(m_zoom->currentIndex() + (w->angleDelta().y() > 0 ? 1 : -1), 0, m_zoom->count() - 1);
      m_zoom->setCurrentIndex(i);
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

bool TfrmRPDesigner::preparePreview() {
  const TqyReportTemplate t = m_scene->currentTemplate();
  TqyReport r;
  // The report functions are registered before the template is set.
  m_functions->registerFunctions(r);
  r.setTemplate(t);
  r.setDataSets(&TqyDataSetRegistry::global(), nullptr);
  if (!m_file.isEmpty())
    r.setBaseDir(QFileInfo(m_file).absolutePath());
  QString error;
  const bool valid = t.validate(&error);
  // Parameters are asked only for a valid template.
  if (valid)
    qyAskReportParameters(&r, this); // cancelled: the preview shows the defaults
  // Failure hides the preview and shows the error both in the tab and as a message.
  if (!valid || !r.prepare(&error)) {
    m_preview->setDocument(nullptr);
    m_preview->hide();
    m_previewError->setText(QStringLiteral("报表无法预览：\n%1").arg(error));
    m_previewError->show();
    qyError(QStringLiteral("报表无法预览：\n%1").arg(error));
    return false;
  }
  m_previewError->hide();
  m_preview->show();
  m_preview->setDocument(r.documentPtr());
  return true;
}

bool TfrmRPDesigner::confirmDiscard() {
  if (!m_modified)
    return true;
  const auto a = TqyDialogs::instance().message(TqyDialogs::Question, QStringLiteral("询问"),
                                                QStringLiteral("报表已经修改，要保存吗？"), TqyDialogs::YesNoCancel,
                                                TqyDialogs::AnswerCancel);
  // Yes counts as consent only if the save succeeds; Cancel, the default, keeps the current
  // template.
  if (a == TqyDialogs::AnswerYes)
    return mniSaveClick();
  return a == TqyDialogs::AnswerNo;
}

void TfrmRPDesigner::mniNewClick() {
  if (!confirmDiscard())
    return;
  m_file.clear();
  setTemplate(newTemplate());
  m_tabs->setCurrentIndex(0);
}

bool TfrmRPDesigner::mniOpenClick() {
  if (!confirmDiscard())
    return false;
  const QString path = TqyDialogs::instance().getOpenFileName(QStringLiteral("打开报表"), m_file,
                                                               QStringLiteral("fr3 报表文件(*.fr3)"));
  return !path.isEmpty() && openFile(path);
}

bool TfrmRPDesigner::openFile(const QString &path) {
  TqyReportTemplate t;
  QString error;
  if (!TqyReportTemplate::fromFile(path, &t, &error)) {
    qyError(error);
    return false;
  }
  m_file = path;
  setTemplate(t);
  m_tabs->setCurrentIndex(0);
  return true;
}

bool TfrmRPDesigner::openData(const QByteArray &data, const QString &name) {
  TqyReportTemplate t;
  QString error;
  if (!TqyReportTemplate::fromXml(data, &t, &error)) {
    qyError(error);
    return false;
  }
  m_file.clear();
  // A template without a name takes it from the given name, e.g. "a.fr3" gives "a"; m_file is
  // cleared, so saving asks for a path.
  if (t.name.isEmpty())
    t.name = QFileInfo(name).completeBaseName();
  setTemplate(t);
  return true;
}

bool TfrmRPDesigner::saveFile(const QString &path) {
  const TqyReportTemplate t = m_scene->currentTemplate();
  QString error;
  // An invalid template is not written, and the file and modified state stay unchanged.
  if (!t.validate(&error)) {
    qyWarning(QStringLiteral("报表还不完整，未保存：\n%1").arg(error));
    return false;
  }
  if (!t.saveFile(path, &error)) {
    qyError(error);
    return false;
  }
  m_file = path;
  m_modified = false;
  updateTitle();
  return true;
}

// A template not yet tied to a file goes through Save As.
bool TfrmRPDesigner::mniSaveClick() { return m_file.isEmpty() ? mniSaveAsClick() : saveFile(m_file); }

bool TfrmRPDesigner::mniSaveAsClick() {
  QString suggested = m_file;
  if (suggested.isEmpty()) {
    const QString n = m_scene->reportProperties().name;
    // With no file yet, the report's name plus ".fr3" is suggested, e.g. "新报表.fr3".
    suggested = (n.isEmpty() ? QStringLiteral("新报表") : n) + QStringLiteral(".fr3");
  }
  QString path = TqyDialogs::instance().getSaveFileName(QStringLiteral("保存报表"), suggested,
                                                       QStringLiteral("fr3 报表文件(*.fr3)"));
  if (path.isEmpty())
    return false;
  if (QFileInfo(path).suffix().isEmpty())
    path += QStringLiteral(".fr3");
  return saveFile(path);
}

void TfrmRPDesigner::mniExitClick() { close(); }

// Escape and other rejections go through close(), so closeEvent() asks about unsaved changes.
void TfrmRPDesigner::reject() { close(); }

void TfrmRPDesigner::closeEvent(QCloseEvent *e) {
  if (!confirmDiscard()) {
    e->ignore();
    return;
  }
  // The flag is cleared once the user has answered, so confirmDiscard() does not ask again before
  // QDialog::reject() ends the dialog.
  m_modified = false;
  e->accept();
  QDialog::reject();
}
