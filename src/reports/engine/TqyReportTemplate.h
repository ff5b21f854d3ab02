#pragma once
// A report template: the page, the bands in the order they are designed and
// the objects placed on each band, all measured in millimetres. Stored as
// UTF-8 XML (see docs/report-templates.md); the program keeps the file's
// bytes as they are in DicPrints.mniFr3file.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <algorithm>

enum class TqyBandType {
  ReportTitle,
  PageHeader,
  ColumnHeader,
  GroupHeader,
  MasterData,
  DetailHeader,
  DetailData,
  DetailFooter,
  GroupFooter,
  ColumnFooter,
  Summary,
  PageFooter,
};

// XML names ("reportTitle" …) and captions ("报表标题" …) of the band types.
QString qyBandTypeName(TqyBandType t);
QString qyBandTypeCaption(TqyBandType t);
bool qyBandTypeFromName(const QString &name, TqyBandType *t);
QList<TqyBandType> qyBandTypes();

struct TqyReportFont {
  QString family;   // empty: the report's default
  double size = 0;  // points; 0: the report's default
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const TqyReportFont &o) const = default;
};

struct TqyReportObject {
  enum Kind { Text, Line, Rect, Picture, Barcode };
  Kind kind = Text;
  QString name;
  QRectF rect; // mm from the band's top-left corner (x from the left margin)

  // Text: literal text with [expression] parts; picture: the field
  // expression; barcode: the data expression.
  QString text;
  QString file;   // picture: a file path, may hold [expression] parts
  QString format; // display format of numbers and dates
  QString visible; // expression; empty: always printed
  // False: shown in the designer and the preview only, never on paper or in
  // a PDF (the scan of a pre-printed form printed on).
  bool printable = true;
  TqyReportFont font;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool wrap = true;
  bool canGrow = false;  // grows downwards to show all its text
  bool stretch = false;  // extends to the bottom of its band as printed
  QColor color = Qt::black;
  QColor fill;           // invalid: transparent
  int borders = 0;       // BorderLeft | BorderTop | …
  double borderWidth = 0.2; // mm
  QColor borderColor = Qt::black;
  double padding = 0.5;  // mm inside the text's box

  double lineWidth = 0.2; // line and rectangle, mm
  Qt::PenStyle lineStyle = Qt::SolidLine;

  QString fit = QStringLiteral("keep"); // picture: keep, stretch, center
  bool optional = false; // picture: a file that is not there prints nothing (photos taken for some rows only)
  QString barcode = QStringLiteral("code128"); // code128, ean13, qr
  bool showText = true; // barcode: human-readable text under linear codes

  enum { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };
  static QString kindName(Kind k);
  static QString kindCaption(Kind k);
  bool operator==(const TqyReportObject &o) const = default;
};

struct TqyReportBand {
  TqyBandType type = TqyBandType::MasterData;
  QString name;
  double height = 10; // mm
  QString dataSet;    // master and detail data: the data set's name
  QString range = QStringLiteral("all"); // master data: all rows, or only the window's "current" row
  bool startNewPage = false; // master data, group header: each row or group starts a page
  bool repeatOnNewPage = true; // column, detail and group headers repeat on every page they continue on
  // Master data: the row and its detail rows go to the next page together
  // when they do not fit where they start but fit on a page of their own.
  bool keepTogether = false;
  // Body bands: the band does not stay alone at the bottom of a page; it
  // moves to the next page with the band printed after it.
  bool keepWithNext = false;
  QString condition;  // group header: the expression whose change starts a group
  QString masterKey;  // detail data: the master's field ...
  QString key;        // ... equal to this field of the detail
  QString visible;    // expression; empty: always printed
  // Master data printed in columns, left to right and then down (label
  // sheets): the number of columns, the distance from one column's left edge
  // to the next (0: the page width shared equally) and an expression giving
  // how many cells to leave empty before the first row (labels already used
  // on the sheet). Each cell is the band's height; nothing grows.
  int columns = 1;
  double columnWidth = 0; // mm
  QString skip;
  double columnPitch(double contentWidth) const { return columnWidth > 0 ? columnWidth : contentWidth / std::max(1, columns); }
  QList<TqyReportObject> objects;
  bool operator==(const TqyReportBand &o) const = default;
};

struct TqyReportPageSetup {
  QString paper = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, or Custom
  double width = 210, height = 297;     // mm, as printed (after orientation)
  bool landscape = false;
  double left = 15, top = 12, right = 15, bottom = 12;
  double contentWidth() const { return width - left - right; }
  // Sets width and height from the paper name and orientation.
  bool applyPaper();
  bool operator==(const TqyReportPageSetup &o) const = default;
};

// A value the report asks for before it is prepared (the template's dialog
// page); objects read it as a variable by its name, e.g. [起始标签].
struct TqyReportParameter {
  enum Type { Number, Text, Date };
  QString name;
  QString caption;      // label in the dialog; the name when empty
  Type type = Number;
  QString defaultValue; // number as written, text, or yyyy-MM-dd (empty: today)
  double min = 0, max = 1e9; // numbers
  int decimals = 0;          // numbers
  static QString typeName(Type t);
  static bool typeFromName(const QString &name, Type *t);
  // The value before anyone is asked: the default in its type.
  QVariant initialValue() const;
  bool operator==(const TqyReportParameter &o) const = default;
};

class TqyReportTemplate {
public:
  QString name;
  QString description;
  QList<TqyReportParameter> parameters;
  TqyReportPageSetup page;
  TqyReportFont font{QStringLiteral("Noto Sans CJK SC"), 10};
  QList<TqyReportBand> bands;

  static bool fromXml(const QByteArray &data, TqyReportTemplate *out, QString *error);
  static bool fromFile(const QString &path, TqyReportTemplate *out, QString *error);
  QByteArray toXml() const;
  bool saveFile(const QString &path, QString *error) const;

  // The band of a kind that may appear once, or nullptr.
  const TqyReportBand *band(TqyBandType t) const;
  int bandIndex(TqyBandType t) const;
  // Where a new band of type `t` goes so that the list keeps the printing
  // order (title, page header, …, page footer).
  int insertPosition(TqyBandType t) const;
  // Checks what the XML cannot say by itself: a detail without a master,
  // unpaired group bands, a data band without a data set.
  bool validate(QString *error) const;
  // A short name for the object that is not used yet ("文本3").
  QString uniqueObjectName(TqyReportObject::Kind k) const;

  bool operator==(const TqyReportTemplate &o) const = default;

  static QString formatTag() { return QStringLiteral("brevio-report"); }
};
