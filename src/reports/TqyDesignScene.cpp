/*
 * Edits a report template as a graphics scene: each band is an item stacked top to bottom with a
 * title strip above its white body, and each report object is a child item of its band, placed in
 * millimetres. setTemplate turns a template into items and currentTemplate reads one back, taking
 * object order from z values and positions from item positions. Add tools place one object by a
 * drag on a band, then revert to selection. Bands grow from the bottom edge, objects move or
 * resize by eight handles, all snapped to the grid. The scene reports edits through changed() or
 * notifyChanged(), and relayout() must follow any band height change.
 */
#include "TqyDesignScene.h"

#include "TqyBarcode.h"
#include "TqyReportDocument.h"

#include <QCursor>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMap>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

namespace {

// Selection colour for the selected band's title strip, the dashed placement rectangle and the
// frame and handles of selected objects.
const QColor kSelect(0x1f, 0x6f, 0xc5);

// Title-strip tint by band type; paired header and footer types share a colour, and any type not
// listed gets the default; paint darkens it by 112 unless the band is selected.
QColor bandColor(TqyBandType t) {
  switch (t) {
  case TqyBandType::ReportTitle:
  case TqyBandType::Summary: return QColor(0xd9, 0xe7, 0xd4);
  case TqyBandType::PageHeader:
  case TqyBandType::PageFooter: return QColor(0xe4, 0xe4, 0xe4);
  case TqyBandType::ColumnHeader:
  case TqyBandType::ColumnFooter: return QColor(0xf6, 0xe7, 0xc8);
  case TqyBandType::GroupHeader:
  case TqyBandType::GroupFooter: return QColor(0xe7, 0xd9, 0xf0);
  case TqyBandType::MasterData: return QColor(0xf2, 0xdc, 0xdb);
  default: return QColor(0xdc, 0xe6, 0xf1);
  }
}

QFont titleFont() {
  QFont f;
  f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  f.setPixelSize(30); // drawn at a scale of 0.1: 3 mm
  return f;
}

} // namespace

// Builds the paint item for one object at the origin with the object's size, because the graphics
// item's position carries the offset. A missing font family or size comes from the report default,
// and 10 is used when that has no size either: size 0 with default 0 gives 10, with default 9
// gives 9.
TqyReportItem qyDesignItem(const TqyReportObject &o, const TqyReportFont &defaultFont) {
  TqyReportItem it;
  it.rect = QRectF(QPointF(0, 0), o.rect.size());
  it.font = o.font;
  if (it.font.family.isEmpty())
    it.font.family = defaultFont.family;
  if (it.font.size <= 0)
    it.font.size = defaultFont.size > 0 ? defaultFont.size : 10;
  it.text = o.text;
  it.align = o.align;
  it.wrap = o.wrap;
  it.padding = o.padding;
  it.color = o.color;
  it.fill = o.fill;
  it.borders = o.borders;
  it.borderWidth = o.borderWidth;
  it.borderColor = o.borderColor;
  it.lineWidth = o.lineWidth;
  it.lineStyle = o.lineStyle;
  it.fit = o.fit;
  switch (o.kind) {
  case TqyReportObject::Text: it.kind = TqyReportItem::Text; break;
  case TqyReportObject::Line: it.kind = TqyReportItem::Line; break;
  case TqyReportObject::Rect: it.kind = TqyReportItem::Rect; break;
  case TqyReportObject::Picture:
    it.kind = TqyReportItem::Image;
    // A picture loads only when its path is set, has no '[' and exists; otherwise the image stays
    // null and paint draws the grey placeholder.
    if (!o.file.isEmpty() && !o.file.contains(QLatin1Char('[')) && QFileInfo::exists(o.file))
      it.image = QImage(o.file);
    break;
  case TqyReportObject::Barcode: {
    it.kind = TqyReportItem::Barcode;
    QString data = o.text.trimmed();
    // Empty text, or text containing '[', cannot be encoded as it stands, so a sample value chosen
    // by symbology stands in for the designer view; an encoding error is discarded.
    if (data.isEmpty() || data.contains(QLatin1Char('[')))
      data = o.barcode == QLatin1String("ean13") ? QStringLiteral("690123456789")
             : o.barcode == QLatin1String("qr")  ? QStringLiteral("Brevio")
                                                 : QStringLiteral("ABC-12345");
    QString err;
    it.barcode = TqyBarcode::encode(o.barcode, data, o.showText, o.rect.size(), &err);
    break;
  }
  }
  return it;
}

// ---------------------------------------------------------------------------
// Scene

TqyDesignScene::TqyDesignScene(QObject *parent) : QGraphicsScene(parent), m_options(TqyDesignOptions::load()) {
  setBackgroundBrush(QColor(0x9a, 0x9a, 0x9a));
}

double TqyDesignScene::snap(double mm) const {
  const double step = m_options.snapToGrid && m_options.gridStep > 0 ? m_options.gridStep : 0.1;
  return std::round(mm / step) * step;
}

// Repaints so grid visibility and step take effect at once.
void TqyDesignScene::setOptions(const TqyDesignOptions &o) {
  m_options = o;
  update();
}

// Clears the selection before deleting the old bands; deleting a band item also deletes its child
// objects. Only the non-band properties stay in m_props, since bands and objects live as items
// from here on, and objects added in template order get rising z values.
void TqyDesignScene::setTemplate(const TqyReportTemplate &t) {
  clearSelection();
  for (TqyDesignBand *b : m_bands)
    delete b;
  m_bands.clear();
  m_props = t;
  m_props.bands.clear();
  for (const TqyReportBand &b : t.bands) {
    auto *band = new TqyDesignBand(this, b);
    m_bands << band;
    for (const TqyReportObject &o : b.objects)
      addObject(band, o);
  }
  relayout();
}

// Band order comes from m_bands and object order from each band's z order, with positions read
// from the items, so moves made by dragging are included.
TqyReportTemplate TqyDesignScene::currentTemplate() const {
  TqyReportTemplate t = m_props;
  t.bands.clear();
  for (TqyDesignBand *b : m_bands) {
    TqyReportBand band = b->band;
    band.objects.clear();
    for (TqyDesignObject *o : b->objects())
      band.objects << o->object();
    t.bands << band;
  }
  return t;
}

// The new band's index comes from the template's own insertPosition for the type. Heights: 20 for
// a report title, 7 for master or detail data, 8 for the rest. changed() is not emitted here.
TqyDesignBand *TqyDesignScene::addBand(TqyBandType t) {
  TqyReportTemplate cur = currentTemplate();
  const int pos = cur.insertPosition(t);
  TqyReportBand b;
  b.type = t;
  b.height = t == TqyBandType::ReportTitle ? 20 : (t == TqyBandType::MasterData || t == TqyBandType::DetailData ? 7 : 8);
  auto *band = new TqyDesignBand(this, b);
  m_bands.insert(pos, band);
  relayout();
  return band;
}

// Deleting the band also deletes the objects it holds.
void TqyDesignScene::removeBand(TqyDesignBand *b) {
  m_bands.removeAll(b);
  delete b;
  relayout();
}

// Puts the new object one above the highest z in the band, so it draws on top: existing z 0 and 3
// give 4, an empty band gives 0. The item is already a child, hence the self check.
TqyDesignObject *TqyDesignScene::addObject(TqyDesignBand *band, const TqyReportObject &o) {
  auto *item = new TqyDesignObject(band, o);
  double z = 0;
  for (TqyDesignObject *x : band->objects())
    if (x != item)
      z = std::max(z, x->zValue() + 1);
  item->setZValue(z);
  return item;
}

// Creates, snaps, clamps and selects one object inside the band; the caller emits changed().
TqyDesignObject *TqyDesignScene::createObject(TqyDesignBand *band, TqyReportObject::Kind kind, QRectF rect,
                                              const QString &text) {
  TqyReportObject o;
  o.kind = kind;
  o.name = currentTemplate().uniqueObjectName(kind);
  rect = rect.normalized();
  // A click without a real drag (both sides under 2 mm) gets a size by kind; text in a band 8 tall
  // becomes 30×6, in a band 3 tall 30×4.
  if (rect.width() < 2 && rect.height() < 2) {
    QSizeF s(30, 6);
    switch (kind) {
    case TqyReportObject::Line: s = QSizeF(40, 0); break;
    case TqyReportObject::Rect: s = QSizeF(30, 15); break;
    case TqyReportObject::Picture: s = QSizeF(25, 25); break;
    case TqyReportObject::Barcode: s = QSizeF(40, 12); break;
    default: s = QSizeF(30, std::min(6.0, std::max(4.0, band->band.height))); break;
    }
    rect.setSize(s);
  }
  if (kind == TqyReportObject::Line) {
    // A line drawn mostly across is horizontal, else vertical.
    if (rect.width() >= rect.height())
      rect.setHeight(0);
    else
      rect.setWidth(0);
  }
  // After snapping, the top-left is clamped to start at least 1 mm inside the content width and
  // band height: a click at y 9 in a band 8 tall moves to y 7.
  rect = QRectF(snap(rect.x()), snap(rect.y()), snap(rect.width()), snap(rect.height()));
  rect.moveLeft(std::clamp(rect.x(), 0.0, std::max(0.0, contentWidth() - 1)));
  rect.moveTop(std::clamp(rect.y(), 0.0, std::max(0.0, band->band.height - 1)));
  o.rect = rect;
  o.text = text;
  if (kind == TqyReportObject::Text) {
    // The options' font, where it is not the report's default anyway.
    if (m_options.fontFamily != m_props.font.family)
      o.font.family = m_options.fontFamily;
    // A zero or negative options size leaves the object to the report's default.
    if (m_options.fontSize > 0 && m_options.fontSize != m_props.font.size)
      o.font.size = m_options.fontSize;
  }
  // Gives a new barcode text to encode, so it is not drawn from the sample data alone.
  if (kind == TqyReportObject::Barcode && text.isEmpty())
    o.text = QStringLiteral("12345678");
  if (kind == TqyReportObject::Rect)
    o.lineWidth = 0.3;
  TqyDesignObject *item = addObject(band, o);
  // The band grows to the object's snapped bottom; setHeight relayouts the bands below.
  if (rect.bottom() > band->band.height)
    band->setHeight(snap(rect.bottom()));
  // The new object becomes the only selection.
  clearSelection();
  item->setSelected(true);
  return item;
}

// Stacks bands in list order: each body sits kTitle below the running y, followed by kGap. The
// scene rect adds margins of 10 at the sides and 6 at the top and is at least 60 tall.
void TqyDesignScene::relayout() {
  double y = 0;
  for (TqyDesignBand *b : m_bands) {
    b->geometryChanging();
    b->setPos(0, y + kTitle);
    y += kTitle + b->band.height + kGap;
  }
  const double w = contentWidth();
  setSceneRect(QRectF(-10, -6, w + 20, std::max(60.0, y + 12)));
  update();
}

// Filters the scene's selection by item type, so selected bands are left out.
QList<TqyDesignObject *> TqyDesignScene::selectedObjects() const {
  QList<TqyDesignObject *> r;
  for (QGraphicsItem *i : selectedItems())
    if (i->type() == TqyDesignObject::Type)
      r << static_cast<TqyDesignObject *>(i);
  return r;
}

// Non-null only when exactly one object is selected.
TqyDesignObject *TqyDesignScene::selectedObject() const {
  const auto objs = selectedObjects();
  return objs.size() == 1 ? objs.first() : nullptr;
}

// A selected band wins; otherwise the band of the single selected object is returned.
TqyDesignBand *TqyDesignScene::selectedBand() const {
  for (QGraphicsItem *i : selectedItems())
    if (i->type() == TqyDesignBand::Type)
      return static_cast<TqyDesignBand *>(i);
  if (TqyDesignObject *o = selectedObject())
    return o->band();
  return nullptr;
}

// Selected objects are deleted first, and a band is removed only when no object is selected, so
// deleting an object never drops its band with it.
void TqyDesignScene::deleteSelection() {
  const auto objs = selectedObjects();
  if (!objs.isEmpty()) {
    for (TqyDesignObject *o : objs)
      delete o;
    Q_EMIT changed();
    return;
  }
  if (TqyDesignBand *b = selectedBand()) {
    removeBand(b);
    Q_EMIT changed();
  }
}

// The hit area covers the title strip above the body and half the gap below; the first band in
// order that contains the point wins.
TqyDesignBand *TqyDesignScene::bandAt(const QPointF &p) const {
  for (TqyDesignBand *b : m_bands) {
    const QRectF r = b->mapRectToScene(QRectF(0, -kTitle, contentWidth(), b->band.height + kTitle + kGap / 2));
    if (r.contains(p))
      return b;
  }
  return nullptr;
}

// With an add tool, a left press starts the placement rectangle in the band under the cursor, its
// y clamped to the body top and z 1000 above the objects. A press outside any band is still
// swallowed, and the release then only resets the tool.
void TqyDesignScene::mousePressEvent(QGraphicsSceneMouseEvent *e) {
  if (m_tool != Select && e->button() == Qt::LeftButton) {
    m_placeBand = bandAt(e->scenePos());
    if (m_placeBand) {
      m_placeStart = m_placeBand->mapFromScene(e->scenePos());
      m_placeStart.setY(std::max(0.0, m_placeStart.y()));
      m_placeRect = addRect(QRectF(), QPen(kSelect, 0, Qt::DashLine));
      m_placeRect->setZValue(1000);
    }
    e->accept();
    return;
  }
  QGraphicsScene::mousePressEvent(e);
}

// The rectangle follows the cursor in band coordinates, mapped back to the scene for drawing.
void TqyDesignScene::mouseMoveEvent(QGraphicsSceneMouseEvent *e) {
  if (m_placeRect && m_placeBand) {
    const QPointF p = m_placeBand->mapFromScene(e->scenePos());
    m_placeRect->setRect(m_placeBand->mapRectToScene(QRectF(m_placeStart, p).normalized()));
    return;
  }
  QGraphicsScene::mouseMoveEvent(e);
}

void TqyDesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *e) {
  if (m_tool != Select && e->button() == Qt::LeftButton) {
    if (m_placeBand) {
      const QPointF p = m_placeBand->mapFromScene(e->scenePos());
      // Maps the active tool to the object kind; each add tool has an entry, and Select never
      // reaches here.
      static const QMap<Tool, TqyReportObject::Kind> kinds = {{AddText, TqyReportObject::Text},
                                                             {AddLine, TqyReportObject::Line},
                                                             {AddRect, TqyReportObject::Rect},
                                                             {AddPicture, TqyReportObject::Picture},
                                                             {AddBarcode, TqyReportObject::Barcode}};
      createObject(m_placeBand, kinds.value(m_tool), QRectF(m_placeStart, p));
      Q_EMIT changed();
    }
    delete m_placeRect;
    m_placeRect = nullptr;
    m_placeBand = nullptr;
    // One placement per tool use: the scene reverts to Select and emits toolFinished() even when
    // the press missed a band.
    m_tool = Select;
    Q_EMIT toolFinished();
    return;
  }
  QGraphicsScene::mouseReleaseEvent(e);
}

// Only text drags are accepted, and moves only over a band; the drop creates a text object with an
// empty size, so createObject gives it the default size.
void TqyDesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *e) {
  e->setAccepted(e->mimeData()->hasText());
}

void TqyDesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *e) {
  e->setAccepted(e->mimeData()->hasText() && bandAt(e->scenePos()));
}

void TqyDesignScene::dropEvent(QGraphicsSceneDragDropEvent *e) {
  TqyDesignBand *b = bandAt(e->scenePos());
  if (!b || !e->mimeData()->hasText())
    return;
  const QPointF p = b->mapFromScene(e->scenePos());
  createObject(b, TqyReportObject::Text, QRectF(p, QSizeF()), e->mimeData()->text());
  e->acceptProposedAction();
  Q_EMIT changed();
}

// ---------------------------------------------------------------------------
// Band

TqyDesignBand::TqyDesignBand(TqyDesignScene *scene, const TqyReportBand &b) : band(b), m_scene(scene) {
  // The band's object list is cleared because objects live as child items; currentTemplate
  // rebuilds the list from them.
  band.objects.clear();
  setFlag(ItemIsSelectable);
  setAcceptHoverEvents(true);
  scene->addItem(this);
}

// Caption: the name or the type caption, then the data set, a group condition, a detail key link
// (the master key falls back to the key), a marker for range "current", and the column count above
// 1.
QString TqyDesignBand::title() const {
  QString t = band.name.isEmpty() ? qyBandTypeCaption(band.type) : band.name;
  if (!band.dataSet.isEmpty())
    t += QStringLiteral("：") + band.dataSet;
  if (band.type == TqyBandType::GroupHeader && !band.condition.isEmpty())
    t += QStringLiteral("：") + band.condition;
  if (band.type == TqyBandType::DetailData && !band.key.isEmpty())
    t += QStringLiteral("（%1 = 主数据.%2）").arg(band.key, band.masterKey.isEmpty() ? band.key : band.masterKey);
  if (band.type == TqyBandType::MasterData && band.range == QLatin1String("current"))
    t += QStringLiteral("（当前行）");
  if (band.type == TqyBandType::MasterData && band.columns > 1)
    t += QStringLiteral("（%1 栏）").arg(band.columns);
  return t;
}

QList<TqyDesignObject *> TqyDesignBand::objects() const {
  QList<TqyDesignObject *> r;
  for (QGraphicsItem *i : childItems())
    if (i->type() == TqyDesignObject::Type)
      r << static_cast<TqyDesignObject *>(i);
  // Stable sort on z, so equal z values keep child order; this is the order currentTemplate saves.
  std::stable_sort(r.begin(), r.end(), [](TqyDesignObject *a, TqyDesignObject *b) { return a->zValue() < b->zValue(); });
  return r;
}

// Height never drops below 1; relayout moves the bands that follow.
void TqyDesignBand::setHeight(double mm) {
  prepareGeometryChange();
  band.height = std::max(1.0, mm);
  m_scene->relayout();
}

// Covers the title strip above the body with a margin of 1 at the sides and bottom.
QRectF TqyDesignBand::boundingRect() const {
  return QRectF(-1, -TqyDesignScene::kTitle, m_scene->contentWidth() + 2, band.height + TqyDesignScene::kTitle + 1);
}

void TqyDesignBand::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) {
  const double w = m_scene->contentWidth();
  const QRectF head(0, -TqyDesignScene::kTitle, w, TqyDesignScene::kTitle);
  const QRectF b = body();
  p->fillRect(head, isSelected() ? kSelect : bandColor(band.type).darker(112));
  p->fillRect(b, Qt::white);
  // Dots on the grid help placing objects; where the grid is too fine to
  // see, every 2nd, 5th, 10th … point.
  const TqyDesignOptions &opt = m_scene->options();
  if (opt.showGrid && opt.gridStep > 0) {
    double step = opt.gridStep;
    // Widens the dot spacing while dots would be under 6 pixels apart: a 1 mm grid at 4 px/mm
    // gives 4 px, so the step becomes 2 mm (8 px) and stays there.
    for (double k : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
      if (step * m_scene->pixelsPerMm() < 6)
        step = opt.gridStep * k;
    QPen dots(QColor(0xc8, 0xc8, 0xc8), 0);
    dots.setCosmetic(true);
    p->setPen(dots);
    for (double x = step; x < w; x += step)
      for (double y = step; y < band.height; y += step)
        p->drawPoint(QPointF(x, y));
  }
  if (band.type == TqyBandType::MasterData && band.columns > 1) {
    // Where the next columns start: the objects are drawn in the first one.
    QPen guide(QColor(0x1f, 0x6f, 0xc5), 0, Qt::DashLine);
    guide.setCosmetic(true);
    p->setPen(guide);
    const double pitch = band.columnPitch(w);
    // Guides are drawn at multiples of the pitch, up to the column count and only within the
    // content width.
    for (int c = 1; c < band.columns && c * pitch < w; ++c)
      p->drawLine(QPointF(c * pitch, 0), QPointF(c * pitch, band.height));
  }
  QPen edge(QColor(0x70, 0x70, 0x70), 0);
  edge.setCosmetic(true);
  p->setPen(edge);
  p->drawRect(b);
  p->save();
  // At scale 0.1 the head rectangle is multiplied by 10, and the inset of 15 leaves 1.5 mm on each
  // side. The right-hand text is the height converted into the options unit with four significant
  // digits.
  p->scale(0.1, 0.1);
  p->setFont(titleFont());
  p->setPen(isSelected() ? Qt::white : QColor(0x30, 0x30, 0x30));
  p->drawText(QRectF(head.x() * 10 + 15, head.y() * 10, head.width() * 10 - 30, head.height() * 10),
              Qt::AlignVCenter | Qt::AlignLeft, title());
  p->drawText(QRectF(head.x() * 10 + 15, head.y() * 10, head.width() * 10 - 30, head.height() * 10),
              Qt::AlignVCenter | Qt::AlignRight,
              QStringLiteral("高 %1 %2")
                  .arg(band.height / TqyDesignOptions::unitFactor(opt.unit), 0, 'g', 4)
                  .arg(opt.unit));
  p->restore();
}

// True within 4 screen pixels of the bottom edge, converted to millimetres by the current zoom.
bool TqyDesignBand::nearBottom(const QPointF &p) const {
  const double tol = 4 / m_scene->pixelsPerMm();
  return p.y() >= band.height - tol && p.y() <= band.height + tol;
}

void TqyDesignBand::hoverMoveEvent(QGraphicsSceneHoverEvent *e) {
  setCursor(nearBottom(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void TqyDesignBand::mousePressEvent(QGraphicsSceneMouseEvent *e) {
  // A press on the bottom edge starts a resize and is consumed, so the band is not selected or
  // dragged.
  if (e->button() == Qt::LeftButton && nearBottom(e->pos())) {
    m_resizing = true;
    e->accept();
    return;
  }
  QGraphicsItem::mousePressEvent(e);
}

void TqyDesignBand::mouseMoveEvent(QGraphicsSceneMouseEvent *e) {
  if (m_resizing) {
    // Never shorter than the objects it holds.
    double lowest = 1;
    for (TqyDesignObject *o : objects())
      lowest = std::max(lowest, o->pos().y() + o->object().rect.height());
    setHeight(std::max(lowest, m_scene->snap(e->pos().y())));
    return;
  }
  QGraphicsItem::mouseMoveEvent(e);
}

void TqyDesignBand::mouseReleaseEvent(QGraphicsSceneMouseEvent *e) {
  if (m_resizing) {
    m_resizing = false;
    // Notifies once at release rather than on every move.
    m_scene->notifyChanged();
    return;
  }
  QGraphicsItem::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------------------
// Object

TqyDesignObject::TqyDesignObject(TqyDesignBand *band, const TqyReportObject &o) : QGraphicsItem(band), m_obj(o) {
  // Geometry changes must be sent so itemChange can snap positions while dragging.
  setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
  setAcceptHoverEvents(true);
  setPos(o.rect.topLeft());
}

// The item position is the object's location; the stored rect keeps the size, and its top-left may
// be out of date after a drag.
TqyReportObject TqyDesignObject::object() const {
  TqyReportObject o = m_obj;
  o.rect.moveTopLeft(pos());
  return o;
}

void TqyDesignObject::setObject(const TqyReportObject &o) {
  prepareGeometryChange();
  m_obj = o;
  setPos(o.rect.topLeft());
  update();
}

// Keeps the scene position when reparenting, then snaps y and clamps it so the object fits in the
// new band; an object taller than the band goes to y 0.
void TqyDesignObject::moveToBand(TqyDesignBand *b) {
  if (!b || b == band())
    return;
  const QPointF scenePos = mapToScene(QPointF(0, 0));
  setParentItem(b);
  QPointF p = b->mapFromScene(scenePos);
  p.setY(std::clamp(designScene()->snap(p.y()), 0.0, std::max(0.0, b->band.height - m_obj.rect.height())));
  setPos(p);
}

// The handle size is 6 screen pixels in millimetres, with 4 px/mm assumed when the item has no
// scene.
double TqyDesignObject::handle() const {
  TqyDesignScene *s = designScene();
  return 6.0 / (s ? s->pixelsPerMm() : 4.0);
}

// The bounds grow by a whole handle so the handles outside the rectangle repaint, while the shape
// grows by only half a handle for hits.
QRectF TqyDesignObject::boundingRect() const {
  const double h = handle();
  return QRectF(QPointF(0, 0), m_obj.rect.size()).adjusted(-h, -h, h, h);
}

QPainterPath TqyDesignObject::shape() const {
  QPainterPath path;
  const double m = handle() / 2;
  path.addRect(QRectF(QPointF(0, 0), m_obj.rect.size()).adjusted(-m, -m, m, m));
  return path;
}

void TqyDesignObject::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) {
  const TqyDesignScene *s = designScene();
  TqyDesignScene *ds = const_cast<TqyDesignScene *>(s);
  // As it prints: with its style.
  const TqyReportItem it = ds ? qyDesignItem(ds->reportProperties().styled(m_obj), ds->reportProperties().font)
                              : qyDesignItem(m_obj, TqyReportFont{});
  const QRectF r(QPointF(0, 0), m_obj.rect.size());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  p->scale(0.01, 0.01);
  TqyReportDocument::paintItem(p, it);
  p->restore();
  // Outline of objects without a visible frame, and placeholders.
  QPen faint(QColor(0x9a, 0xb4, 0xd4), 0, Qt::DotLine);
  faint.setCosmetic(true);
  if (m_obj.kind == TqyReportObject::Picture && it.image.isNull()) {
    p->fillRect(r, QColor(0xee, 0xf3, 0xf9));
    p->save();
    p->scale(0.1, 0.1);
    p->setFont(titleFont());
    p->setPen(QColor(0x50, 0x60, 0x80));
    p->drawText(QRectF(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10), Qt::AlignCenter | Qt::TextWordWrap,
                QStringLiteral("图片\n") + (m_obj.text.isEmpty() ? m_obj.file : m_obj.text));
    p->restore();
  }
  // A dotted outline marks text without all four borders, and every picture and barcode.
  if ((m_obj.kind == TqyReportObject::Text && m_obj.borders != TqyReportObject::BorderAll) ||
      m_obj.kind == TqyReportObject::Picture || m_obj.kind == TqyReportObject::Barcode) {
    p->setPen(faint);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
  }
  if (!m_obj.printable) {
    // Shown here and in the preview, never printed: a dashed orange frame.
    QPen screenOnly(QColor(0xe0, 0x8a, 0x1e), 0, Qt::DashLine);
    screenOnly.setCosmetic(true);
    p->setPen(screenOnly);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
  }
  if (isSelected()) {
    QPen sel(kSelect, 0);
    sel.setCosmetic(true);
    p->setPen(sel);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
    const double h = handle();
    p->setBrush(Qt::white);
    // Eight handles clockwise from top-left; the same index order drives handleAt, the cursor
    // table and the edges moved in mouseMoveEvent.
    const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(),
                            QPointF(r.right(), r.center().y()), r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                            r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    for (const QPointF &c : pts)
      p->drawRect(QRectF(c.x() - h / 2, c.y() - h / 2, h, h));
  }
}

// Each handle hits over 1.5 times its drawn size; returns -1 when nothing is hit or the object is
// not selected.
int TqyDesignObject::handleAt(const QPointF &p) const {
  if (!isSelected())
    return -1;
  const QRectF r(QPointF(0, 0), m_obj.rect.size());
  const double h = handle();
  const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(),
                          QPointF(r.right(), r.center().y()), r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                          r.bottomLeft(),  QPointF(r.left(), r.center().y())};
  for (int i = 0; i < 8; ++i)
    if (QRectF(pts[i].x() - h * 0.75, pts[i].y() - h * 0.75, h * 1.5, h * 1.5).contains(p))
      return i;
  return -1;
}

QVariant TqyDesignObject::itemChange(GraphicsItemChange change, const QVariant &value) {
  // Snaps positions during moves but not during a handle resize, which snaps its edges itself.
  if (change == ItemPositionChange && m_handle < 0 && designScene()) {
    QPointF p = value.toPointF();
    return QPointF(designScene()->snap(p.x()), designScene()->snap(p.y()));
  }
  return QGraphicsItem::itemChange(change, value);
}

void TqyDesignObject::hoverMoveEvent(QGraphicsSceneHoverEvent *e) {
  static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                            Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor};
  const int h = handleAt(e->pos());
  setCursor(h >= 0 ? shapes[h] : Qt::SizeAllCursor);
}

void TqyDesignObject::mousePressEvent(QGraphicsSceneMouseEvent *e) {
  m_moved = false;
  // A handle press records the starting rect in band coordinates and the press position in the
  // scene, then takes the event.
  m_handle = e->button() == Qt::LeftButton ? handleAt(e->pos()) : -1;
  if (m_handle >= 0) {
    m_pressRect = QRectF(pos(), m_obj.rect.size());
    m_pressPos = e->scenePos();
    e->accept();
    return;
  }
  QGraphicsItem::mousePressEvent(e);
}

void TqyDesignObject::mouseMoveEvent(QGraphicsSceneMouseEvent *e) {
  m_moved = true;
  if (m_handle < 0) {
    QGraphicsItem::mouseMoveEvent(e);
    return;
  }
  const QPointF d = e->scenePos() - m_pressPos;
  QRectF r = m_pressRect;
  const int h = m_handle;
  auto sn = [this](double v) { return designScene()->snap(v); };
  // Handles 0, 6 and 7 move the left edge, 2, 3 and 4 the right, 0, 1 and 2 the top and 4, 5 and 6
  // the bottom; dragging handle 4 by (3.2, −1) from 10×6 at (0, 0) with a 0.5 grid gives 13×5.
  if (h == 0 || h == 6 || h == 7)
    r.setLeft(sn(m_pressRect.left() + d.x()));
  if (h == 2 || h == 3 || h == 4)
    r.setRight(sn(m_pressRect.right() + d.x()));
  if (h == 0 || h == 1 || h == 2)
    r.setTop(sn(m_pressRect.top() + d.y()));
  if (h == 4 || h == 5 || h == 6)
    r.setBottom(sn(m_pressRect.bottom() + d.y()));
  // Lines may have no width or height; boxes keep at least half a millimetre.
  const double min = m_obj.kind == TqyReportObject::Line ? 0 : TqyDesignScene::kSnap;
  // A side that fell under the minimum, including one dragged past the opposite edge, is rebuilt
  // from the fixed edge.
  if (r.width() < min)
    (h == 0 || h == 6 || h == 7) ? r.setLeft(r.right() - min) : r.setRight(r.left() + min);
  if (r.height() < min)
    (h == 0 || h == 1 || h == 2) ? r.setTop(r.bottom() - min) : r.setBottom(r.top() + min);
  prepareGeometryChange();
  m_obj.rect.setSize(r.size());
  setPos(r.topLeft());
  update();
}

void TqyDesignObject::mouseReleaseEvent(QGraphicsSceneMouseEvent *e) {
  const bool resized = m_handle >= 0;
  m_handle = -1;
  if (!resized)
    QGraphicsItem::mouseReleaseEvent(e);
  if (!m_moved)
    return;
  TqyDesignScene *s = designScene();
  // After a move, every selected object whose top-left landed in another band is reparented to it.
  if (!resized && s) {
    // Objects dropped on another band move into it.
    for (TqyDesignObject *o : s->selectedObjects()) {
      TqyDesignBand *target = s->bandAt(o->mapToScene(QPointF(0, 0)));
      if (target && target != o->band())
        o->moveToBand(target);
    }
  }
  // The band grows to hold this object's bottom, snapped when there is a scene.
  if (TqyDesignBand *b = band(); b && pos().y() + m_obj.rect.height() > b->band.height)
    b->setHeight(s ? s->snap(pos().y() + m_obj.rect.height()) : pos().y() + m_obj.rect.height());
  if (s)
    s->notifyChanged();
}

void TqyDesignObject::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) {
  // After default handling, tells the scene's listeners that this object was activated.
  QGraphicsItem::mouseDoubleClickEvent(e);
  if (auto *s = designScene())
    Q_EMIT s->objectActivated(this);
}
