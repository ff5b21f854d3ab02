#pragma once
// The canvas of the report designer. Scene units are millimetres: the bands
// are stacked from top to bottom, each with a title strip, and the objects
// of a band are its child items, placed from the band's top-left corner
// (the page's left margin). Objects move and resize with the mouse, snapped
// to the grid of the designer options (else to 0.1 mm); a band's height
// follows its bottom edge.
//
// The items hold the template while it is edited; currentTemplate() reads
// it back in printing order.

#include "TqyDesignOptions.h"
#include "TqyReportTemplate.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

class TqyDesignBand;
class TqyDesignObject;
struct TqyReportItem;

// The design-time look of an object: its text as written, sample barcodes,
// a placeholder for pictures that come from data.
TqyReportItem qyDesignItem(const TqyReportObject &o, const TqyReportFont &defaultFont);

class TqyDesignScene : public QGraphicsScene {
  Q_OBJECT
public:
  enum Tool { Select, AddText, AddLine, AddRect, AddPicture, AddBarcode };
  static constexpr double kSnap = 0.5;     // the smallest width of a box, mm
  static constexpr double kTitle = 5.0;    // height of a band's title strip, mm
  static constexpr double kGap = 2.0;      // between bands, mm

  explicit TqyDesignScene(QObject *parent = nullptr);

  void setTemplate(const TqyReportTemplate &t);
  TqyReportTemplate currentTemplate() const;
  // Page, default font, name and description (the report's own properties).
  TqyReportTemplate &reportProperties() { return m_props; }
  double contentWidth() const { return m_props.page.contentWidth(); }

  void setTool(Tool t) { m_tool = t; }
  Tool tool() const { return m_tool; }
  // Screen pixels per millimetre at the view's zoom (handles keep their size).
  void setPixelsPerMm(double p) { m_ppm = p; }
  double pixelsPerMm() const { return m_ppm; }

  QList<TqyDesignBand *> bands() const { return m_bands; }
  TqyDesignBand *addBand(TqyBandType t);
  void removeBand(TqyDesignBand *b);
  TqyDesignObject *addObject(TqyDesignBand *band, const TqyReportObject &o);
  // A new object of `kind` in `band` at `rect` (mm, band coordinates);
  // an empty rect takes the kind's usual size at the rect's corner.
  TqyDesignObject *createObject(TqyDesignBand *band, TqyReportObject::Kind kind, QRectF rect, const QString &text = {});
  void relayout();

  QList<TqyDesignObject *> selectedObjects() const;
  TqyDesignObject *selectedObject() const; // the one selected object, or nullptr
  TqyDesignBand *selectedBand() const;     // a selected band, or the band of the selected object
  void deleteSelection();
  TqyDesignBand *bandAt(const QPointF &scenePos) const;
  // `mm` on the grid when snapping, else to a tenth of a millimetre.
  double snap(double mm) const;
  // The grid, snapping, new objects' font and the unit lengths show in.
  void setOptions(const TqyDesignOptions &o);
  const TqyDesignOptions &options() const { return m_options; }

  // Tells the window that the template changed (for undo and the modified flag).
  void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
  void changed();
  void toolFinished(); // an object was placed; the tool is back to Select
  void objectActivated(TqyDesignObject *o); // double-clicked: edit its text

protected:
  void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;
  void dragEnterEvent(QGraphicsSceneDragDropEvent *e) override;
  void dragMoveEvent(QGraphicsSceneDragDropEvent *e) override;
  void dropEvent(QGraphicsSceneDragDropEvent *e) override;

private:
  TqyReportTemplate m_props;
  TqyDesignOptions m_options;
  QList<TqyDesignBand *> m_bands;
  Tool m_tool = Select;
  double m_ppm = 4;
  // Placing a new object by dragging a rectangle.
  TqyDesignBand *m_placeBand = nullptr;
  QPointF m_placeStart;
  QGraphicsRectItem *m_placeRect = nullptr;
};

class TqyDesignBand : public QGraphicsItem {
public:
  enum { Type = UserType + 1 };
  TqyDesignBand(TqyDesignScene *scene, const TqyReportBand &band);
  int type() const override { return Type; }

  TqyReportBand band;    // its objects are kept by the child items
  QString title() const; // "主数据：报价项目"
  QList<TqyDesignObject *> objects() const; // in printing order
  void setHeight(double mm);
  QRectF body() const { return QRectF(0, 0, m_scene->contentWidth(), band.height); }
  void geometryChanging() { prepareGeometryChange(); }

  QRectF boundingRect() const override;
  void paint(QPainter *p, const QStyleOptionGraphicsItem *opt, QWidget *w) override;

protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override;
  void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;

private:
  bool nearBottom(const QPointF &p) const;
  TqyDesignScene *m_scene;
  bool m_resizing = false;
};

class TqyDesignObject : public QGraphicsItem {
public:
  enum { Type = UserType + 2 };
  TqyDesignObject(TqyDesignBand *band, const TqyReportObject &o);
  int type() const override { return Type; }

  // The object as it is now (its rectangle follows the item).
  TqyReportObject object() const;
  void setObject(const TqyReportObject &o);
  TqyDesignBand *band() const { return static_cast<TqyDesignBand *>(parentItem()); }
  // Moves the object into another band, keeping its place on the canvas.
  void moveToBand(TqyDesignBand *b);

  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter *p, const QStyleOptionGraphicsItem *opt, QWidget *w) override;

protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override;
  void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override;

private:
  double handle() const; // handle size in mm at the current zoom
  int handleAt(const QPointF &p) const; // -1 none, 0..7 clockwise from top-left
  TqyDesignScene *designScene() const { return static_cast<TqyDesignScene *>(scene()); }
  TqyReportObject m_obj; // rect.size() is the size; the position is the item's
  int m_handle = -1;
  QRectF m_pressRect;
  QPointF m_pressPos;
  bool m_moved = false;
};
