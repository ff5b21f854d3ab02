/*
 * Reads and writes report templates as XML and checks that they make sense. fromFile hands the
 * bytes to fromXml, which walks the root's children. Each attribute set goes through Attrs, and
 * each object goes through readObject. Every step writes into one shared error string, and reading
 * stops at the first message. The finished template then goes through validate, and `*out` is
 * assigned only on success. toXml writes only attributes that differ from the defaults readObject
 * assumes, so a saved template reads back the same. The band table's ranks drive both validate's
 * order rule and insertPosition.
 */
#include "TqyReportTemplate.h"

#include <cmath>

#include <QFile>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// `rank` is the vertical order that bands must follow in a template. Equal ranks may appear in any
// order among themselves.
struct BandInfo {
  TqyBandType type;
  const char *name;
  const char *caption;
  int rank; // printing order
};

// The three detail bands share rank 5, so a detail header, detail data and detail footer may
// interleave. The array order is also the order qyBandTypes returns.
const BandInfo kBands[] = {
    {TqyBandType::ReportTitle, "reportTitle", "报表标题", 0},
    {TqyBandType::PageHeader, "pageHeader", "页眉", 1},
    {TqyBandType::ColumnHeader, "columnHeader", "栏头", 2},
    {TqyBandType::GroupHeader, "groupHeader", "分组页眉", 3},
    {TqyBandType::MasterData, "masterData", "主数据", 4},
    {TqyBandType::DetailHeader, "detailHeader", "明细页眉", 5},
    {TqyBandType::DetailData, "detailData", "明细数据", 5},
    {TqyBandType::DetailFooter, "detailFooter", "明细页脚", 5},
    {TqyBandType::GroupFooter, "groupFooter", "分组页脚", 6},
    {TqyBandType::ColumnFooter, "columnFooter", "栏脚", 7},
    {TqyBandType::Summary, "summary", "报表合计", 8},
    {TqyBandType::PageFooter, "pageFooter", "页脚", 9},
};

// Unlisted types fall back to the first entry, so they are treated as the report title's rank and
// name.
const BandInfo &info(TqyBandType t) {
  for (const BandInfo &b : kBands)
    if (b.type == t)
      return b;
  return kBands[0];
}

// Band types listed here may occur any number of times. validate allows at most one band of every
// other type.
bool isUnique(TqyBandType t) {
  switch (t) {
  case TqyBandType::GroupHeader:
  case TqyBandType::GroupFooter:
  case TqyBandType::DetailHeader:
  case TqyBandType::DetailData:
  case TqyBandType::DetailFooter:
  case TqyBandType::Summary: return false; // summaries print one after another
  default: return true;
  }
}

// These tags are both the XML element names and the names kindName reports.
const char *kindTag(TqyReportObject::Kind k) {
  switch (k) {
  case TqyReportObject::Text: return "text";
  case TqyReportObject::Line: return "line";
  case TqyReportObject::Rect: return "rect";
  case TqyReportObject::Picture: return "picture";
  case TqyReportObject::Barcode: return "barcode";
  }
  return "text";
}

// Three decimals with trailing zeros and a bare point removed. For example, 12.5 becomes "12.5",
// 100 becomes "100" (the point is cut before the integer zeros), and -0.0004 becomes "-0.000",
// then "-0", then "0". The loop stops once no "." remains, so integer zeros are kept.
QString num(double v) {
  QString s = QString::number(v, 'f', 3);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  if (s == QLatin1String("-0"))
    s = QStringLiteral("0");
  return s;
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Letters always come out in the order l, t, r, b. readObject accepts them in any order.
QString bordersText(int b) {
  QString s;
  if (b & TqyReportObject::BorderLeft)
    s += QLatin1Char('l');
  if (b & TqyReportObject::BorderTop)
    s += QLatin1Char('t');
  if (b & TqyReportObject::BorderRight)
    s += QLatin1Char('r');
  if (b & TqyReportObject::BorderBottom)
    s += QLatin1Char('b');
  return s;
}

QString penStyleText(Qt::PenStyle s) {
  switch (s) {
  case Qt::DashLine: return QStringLiteral("dash");
  case Qt::DotLine: return QStringLiteral("dot");
  case Qt::DashDotLine: return QStringLiteral("dashdot");
  default: return QStringLiteral("solid");
  }
}

// When several horizontal flags are set, the first match wins: center, then right, then justify,
// otherwise left.
QString alignText(Qt::Alignment a) {
  if (a & Qt::AlignHCenter)
    return QStringLiteral("center");
  if (a & Qt::AlignRight)
    return QStringLiteral("right");
  if (a & Qt::AlignJustify)
    return QStringLiteral("justify");
  return QStringLiteral("left");
}

QString valignText(Qt::Alignment a) {
  if (a & Qt::AlignTop)
    return QStringLiteral("top");
  if (a & Qt::AlignBottom)
    return QStringLiteral("bottom");
  return QStringLiteral("center");
}

// Reads the attributes of one element, collecting the first error.
class Attrs {
public:
  // The attributes and the line number are copied when the element is opened, so later reads of
  // the stream don't change them.
  Attrs(const QXmlStreamReader &r, QString *error) : m_a(r.attributes()), m_error(error), m_line(r.lineNumber()) {}
  bool has(const char *n) const { return m_a.hasAttribute(QLatin1String(n)); }
  QString text(const char *n, const QString &def = {}) const {
    return has(n) ? m_a.value(QLatin1String(n)).toString() : def;
  }
  // A missing attribute gives `def`. Text that does not parse as a number records an error and
  // also gives `def`.
  double number(const char *n, double def) {
    if (!has(n))
      return def;
    bool ok = false;
    double v = m_a.value(QLatin1String(n)).toDouble(&ok);
    if (!ok || !std::isfinite(v))
      fail(QStringLiteral("属性 %1 不是数字：%2").arg(QLatin1String(n), text(n)));
    return ok ? v : def;
  }
  // Accepts true/1/yes and false/0/no without case. Anything else records an error and keeps
  // `def`.
  bool boolean(const char *n, bool def) {
    if (!has(n))
      return def;
    const QString v = text(n).toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
      return true;
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
      return false;
    fail(QStringLiteral("属性 %1 应为 true 或 false：%2").arg(QLatin1String(n), text(n)));
    return def;
  }
  QColor color(const char *n, const QColor &def) {
    if (!has(n))
      return def;
    const QString v = text(n);
    // An empty value or "none" means "no colour" and returns an invalid QColor. Callers whose
    // colour must exist replace that with black.
    if (v.isEmpty() || v == QLatin1String("none"))
      return QColor();
    QColor c = QColor::fromString(v);
    if (!c.isValid())
      fail(QStringLiteral("属性 %1 不是颜色：%2").arg(QLatin1String(n), v));
    return c.isValid() ? c : def;
  }
  // Only the first failure is kept, prefixed with the element's line number, so later checks can't
  // hide the original cause.
  void fail(const QString &msg) {
    if (m_error && m_error->isEmpty())
      *m_error = QStringLiteral("第 %1 行：%2").arg(m_line).arg(msg);
  }

private:
  QXmlStreamAttributes m_a;
  QString *m_error;
  qint64 m_line;
};

// Attributes that are absent leave the font's current value, which lets an object inherit the
// template font.
void readFont(Attrs &a, TqyReportFont *f) {
  f->family = a.text("font-family", f->family);
  f->size = a.number("font-size", f->size);
  f->bold = a.boolean("bold", f->bold);
  f->italic = a.boolean("italic", f->italic);
  f->underline = a.boolean("underline", f->underline);
}

void writeFont(QXmlStreamWriter &w, const TqyReportFont &f) {
  if (!f.family.isEmpty())
    w.writeAttribute(QStringLiteral("font-family"), f.family);
  if (f.size > 0)
    w.writeAttribute(QStringLiteral("font-size"), num(f.size));
  if (f.bold)
    w.writeAttribute(QStringLiteral("bold"), boolText(true));
  if (f.italic)
    w.writeAttribute(QStringLiteral("italic"), boolText(true));
  if (f.underline)
    w.writeAttribute(QStringLiteral("underline"), boolText(true));
}

// Every attribute is read whatever the kind, so an object keeps defaults for fields that don't
// apply to it. Defaults are a 20 × 5 mm rect at the origin, left/centre alignment and black
// colours.
bool readObject(QXmlStreamReader &r, TqyReportObject::Kind kind, TqyReportObject *o, QString *error) {
  Attrs a(r, error);
  o->kind = kind;
  o->name = a.text("name");
  o->rect = QRectF(a.number("x", 0), a.number("y", 0), a.number("w", 20), a.number("h", 5));
  o->format = a.text("format");
  o->visible = a.text("visible");
  // Only the exact text "false" makes an object screen-only. Any other value prints.
  o->printable = a.text("print", QStringLiteral("true")) != QLatin1String("false");
  o->file = a.text("file");
  readFont(a, &o->font);
  const QString al = a.text("align", QStringLiteral("left"));
  const QString va = a.text("valign", QStringLiteral("center"));
  Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
  if (al == QLatin1String("center"))
    h = Qt::AlignHCenter;
  else if (al == QLatin1String("right"))
    h = Qt::AlignRight;
  else if (al == QLatin1String("justify"))
    h = Qt::AlignJustify;
  else if (al != QLatin1String("left"))
    a.fail(QStringLiteral("align 应为 left、center、right 或 justify：%1").arg(al));
  if (va == QLatin1String("top"))
    v = Qt::AlignTop;
  else if (va == QLatin1String("bottom"))
    v = Qt::AlignBottom;
  else if (va != QLatin1String("center"))
    a.fail(QStringLiteral("valign 应为 top、center 或 bottom：%1").arg(va));
  o->align = h | v;
  o->wrap = a.boolean("wrap", true);
  o->canGrow = a.boolean("canGrow", false);
  o->stretch = a.boolean("stretch", false);
  o->color = a.color("color", Qt::black);
  if (!o->color.isValid())
    o->color = Qt::black;
  o->fill = a.color("fill", QColor());
  const QString b = a.text("border").toLower();
  o->borders = 0;
  // The letters may come in any order and may repeat. An unknown letter records an error.
  for (QChar c : b) {
    if (c == QLatin1Char('l'))
      o->borders |= TqyReportObject::BorderLeft;
    else if (c == QLatin1Char('t'))
      o->borders |= TqyReportObject::BorderTop;
    else if (c == QLatin1Char('r'))
      o->borders |= TqyReportObject::BorderRight;
    else if (c == QLatin1Char('b'))
      o->borders |= TqyReportObject::BorderBottom;
    else
      a.fail(QStringLiteral("border 只能由 l、t、r、b 组成：%1").arg(b));
  }
  o->borderWidth = a.number("borderWidth", 0.2);
  o->borderColor = a.color("borderColor", Qt::black);
  if (!o->borderColor.isValid())
    o->borderColor = Qt::black;
  o->padding = a.number("padding", 0.5);
  o->lineWidth = a.number("lineWidth", 0.2);
  const QString st = a.text("style", QStringLiteral("solid"));
  // Unknown style names quietly become a solid line rather than an error.
  o->lineStyle = st == QLatin1String("dash")      ? Qt::DashLine
                 : st == QLatin1String("dot")     ? Qt::DotLine
                 : st == QLatin1String("dashdot") ? Qt::DashDotLine
                                                  : Qt::SolidLine;
  o->fit = a.text("fit", QStringLiteral("keep"));
  o->optional = a.boolean("optional", false);
  if (o->fit != QLatin1String("keep") && o->fit != QLatin1String("stretch") && o->fit != QLatin1String("center"))
    a.fail(QStringLiteral("fit 应为 keep、stretch 或 center：%1").arg(o->fit));
  o->barcode = a.text("type", QStringLiteral("code128")).toLower();
  if (kind == TqyReportObject::Barcode && o->barcode != QLatin1String("code128") &&
      o->barcode != QLatin1String("ean13") && o->barcode != QLatin1String("qr"))
    a.fail(QStringLiteral("条码类型应为 code128、ean13 或 qr：%1").arg(o->barcode));
  o->showText = a.boolean("showText", true);
  // For a picture, the field expression lives in the attribute "field" and is stored in `text`.
  if (kind == TqyReportObject::Picture)
    o->text = a.text("field");
  if (o->rect.width() < 0 || o->rect.height() < 0)
    a.fail(QStringLiteral("对象“%1”的宽度或高度为负数").arg(o->name));
  // This returns before the body is read, because `error` is the loader's shared message and an
  // earlier failure means the element is not worth consuming.
  if (!error->isEmpty())
    return false;
  // Text and barcode keep their expression as the element's text.
  const QString body = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
  if (kind == TqyReportObject::Text || kind == TqyReportObject::Barcode)
    o->text = body;
  return !r.hasError();
}

} // namespace

QString qyBandTypeName(TqyBandType t) { return QLatin1String(info(t).name); }
QString qyBandTypeCaption(TqyBandType t) { return QString::fromUtf8(info(t).caption); }

bool qyBandTypeFromName(const QString &name, TqyBandType *t) {
  for (const BandInfo &b : kBands)
    if (name == QLatin1String(b.name)) {
      *t = b.type;
      return true;
    }
  return false;
}

QList<TqyBandType> qyBandTypes() {
  QList<TqyBandType> r;
  for (const BandInfo &b : kBands)
    r << b.type;
  return r;
}

QString TqyReportObject::kindName(Kind k) { return QLatin1String(kindTag(k)); }

QString TqyReportObject::kindCaption(Kind k) {
  switch (k) {
  case Text: return QStringLiteral("文本");
  case Line: return QStringLiteral("线条");
  case Rect: return QStringLiteral("矩形");
  case Picture: return QStringLiteral("图片");
  case Barcode: return QStringLiteral("条码");
  }
  return {};
}

// Only the named sizes are known, given portrait in mm. Landscape swaps them, so A4 landscape
// gives width 297 and height 210. An unknown name leaves width and height unchanged.
bool TqyReportPageSetup::applyPaper() {
  static const QHash<QString, QSizeF> sizes = {
      {QStringLiteral("A3"), {297, 420}}, {QStringLiteral("A4"), {210, 297}}, {QStringLiteral("A5"), {148, 210}},
      {QStringLiteral("B5"), {176, 250}}, {QStringLiteral("Letter"), {215.9, 279.4}},
  };
  if (!sizes.contains(paper))
    return false;
  QSizeF s = sizes.value(paper);
  if (landscape)
    s.transpose();
  width = s.width();
  height = s.height();
  return true;
}

bool TqyReportTemplate::fromFile(const QString &path, TqyReportTemplate *out, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("无法打开报表文件 %1：%2").arg(path, f.errorString());
    return false;
  }
  return fromXml(f.readAll(), out, error);
}

// The caller's `*error` is written only with the final, prefixed message. `err` collects the first
// failure from every step.
bool TqyReportTemplate::fromXml(const QByteArray &data, TqyReportTemplate *out, QString *error) {
  // Budgets far above any real template: a file from outside cannot make
  // the loader or the designer hold more than this.
  constexpr qsizetype kMaxBytes = 16 << 20;
  // 16 << 20 bytes is 16 MB. The object budget counts objects in all bands together.
  constexpr int kMaxBands = 1000, kMaxObjects = 20000;
  if (data.size() > kMaxBytes) {
    *error = QStringLiteral("报表模板超过 %1 MB，不是可以载入的报表模板。").arg(kMaxBytes >> 20);
    return false;
  }
  int objects = 0;
  QString err;
  TqyReportTemplate t;
  // The template font default applies when the file has no font element.
  t.font = TqyReportFont{QStringLiteral("Noto Sans CJK SC"), 10};
  QXmlStreamReader r(data);
  // The first element must be "report" carrying the expected format attribute. Empty input gets
  // its own message.
  if (!r.readNextStartElement() || r.name() != QLatin1String("report") ||
      r.attributes().value(QLatin1String("format")) != formatTag()) {
    *error = data.isEmpty() ? QStringLiteral("报表模板是空的。")
                            : QStringLiteral("这不是本系统的报表模板文件（缺少 <report format=\"%1\">）。").arg(formatTag());
    return false;
  }
  {
    Attrs a(r, &err);
    t.name = a.text("name");
    const double version = a.number("version", 1);
    // Templates that declare a version above 1 are refused. A missing version counts as 1.
    if (version > 1)
      a.fail(QStringLiteral("报表模板的版本 %1 比本程序新，请升级程序。").arg(version));
  }
  bool havePage = false;
  // Children may come in any order and repeat. A later page or font element overwrites the earlier
  // one, and the loop ends at the first recorded error.
  while (err.isEmpty() && r.readNextStartElement()) {
    const auto n = r.name();
    if (n == QLatin1String("description")) {
      t.description = r.readElementText();
    } else if (n == QLatin1String("page")) {
      Attrs a(r, &err);
      TqyReportPageSetup &p = t.page;
      p.paper = a.text("paper", QStringLiteral("A4"));
      p.landscape = a.text("orientation", QStringLiteral("portrait")) == QLatin1String("landscape");
      // A known paper name sets the size. Otherwise the paper becomes "Custom" and keeps the
      // current size. Explicit width and height attributes override either case.
      if (!p.applyPaper())
        p.paper = QStringLiteral("Custom");
      p.width = a.number("width", p.width);
      p.height = a.number("height", p.height);
      p.left = a.number("left", p.left);
      p.top = a.number("top", p.top);
      p.right = a.number("right", p.right);
      p.bottom = a.number("bottom", p.bottom);
      // These checks are skipped once an error is recorded, so Attrs::fail can't replace the first
      // message. Sizes must lie within 10 to 5000 mm, and the margins must leave a positive
      // printable area.
      if (err.isEmpty() && (p.width < 10 || p.height < 10 || p.width > 5000 || p.height > 5000))
        a.fail(QStringLiteral("纸张尺寸不合理：%1 × %2 毫米").arg(p.width).arg(p.height));
      if (err.isEmpty() && (p.left < 0 || p.top < 0 || p.right < 0 || p.bottom < 0 ||
                            p.left + p.right >= p.width || p.top + p.bottom >= p.height))
        a.fail(QStringLiteral("页边距不合理"));
      havePage = true;
      r.skipCurrentElement();
    } else if (n == QLatin1String("font")) {
      Attrs a(r, &err);
      t.font.family = a.text("family", t.font.family);
      t.font.size = a.number("size", t.font.size);
      if (err.isEmpty() && (t.font.size <= 0 || t.font.size > 400))
        a.fail(QStringLiteral("字号不合理：%1").arg(t.font.size));
      r.skipCurrentElement();
    } else if (n == QLatin1String("parameter")) {
      Attrs a(r, &err);
      TqyReportParameter p;
      p.name = a.text("name");
      p.caption = a.text("caption");
      const QString type = a.text("type", QStringLiteral("number"));
      if (!TqyReportParameter::typeFromName(type, &p.type))
        a.fail(QStringLiteral("未知的参数类型“%1”").arg(type));
      p.defaultValue = a.text("default");
      p.min = a.number("min", p.min);
      p.max = a.number("max", p.max);
      // Decimals are read as a number and truncated to int. Their range is checked in validate.
      p.decimals = int(a.number("decimals", 0));
      t.parameters << p;
      r.skipCurrentElement();
    } else if (n == QLatin1String("band")) {
      if (t.bands.size() >= kMaxBands) {
        err = QStringLiteral("数据带太多（超过 %1 个）").arg(kMaxBands);
        break;
      }
      TqyReportBand b;
      {
        Attrs a(r, &err);
        const QString type = a.text("type");
        if (!qyBandTypeFromName(type, &b.type)) {
          a.fail(QStringLiteral("未知的数据带类型“%1”").arg(type));
          // This break leaves the whole element loop, not just this block; `err` already holds the
          // message, so loading stops.
          break;
        }
        b.name = a.text("name");
        b.height = a.number("height", 10);
        b.dataSet = a.text("data");
        b.range = a.text("range", QStringLiteral("all"));
        if (b.range != QLatin1String("all") && b.range != QLatin1String("current"))
          a.fail(QStringLiteral("range 应为 all 或 current：%1").arg(b.range));
        b.startNewPage = a.boolean("startNewPage", false);
        b.repeatOnNewPage = a.boolean("repeat", true);
        b.keepTogether = a.boolean("keepTogether", false);
        b.keepWithNext = a.boolean("keepWithNext", false);
        b.condition = a.text("condition");
        b.masterKey = a.text("masterKey");
        b.key = a.text("key");
        b.visible = a.text("visible");
        b.columns = int(a.number("columns", 1));
        b.columnWidth = a.number("columnWidth", 0);
        b.skip = a.text("skip");
        if (err.isEmpty() && (b.height < 0 || b.height > 5000))
          a.fail(QStringLiteral("数据带高度不合理：%1").arg(b.height));
      }
      // Objects are this band's child elements. Reading stops at the band's end tag or at the
      // first error.
      while (err.isEmpty() && r.readNextStartElement()) {
        if (++objects > kMaxObjects) {
          err = QStringLiteral("报表对象太多（超过 %1 个）").arg(kMaxObjects);
          break;
        }
        TqyReportObject o;
        const QString tag = r.name().toString();
        bool known = false;
        for (auto k : {TqyReportObject::Text, TqyReportObject::Line, TqyReportObject::Rect, TqyReportObject::Picture,
                       TqyReportObject::Barcode})
          if (tag == QLatin1String(kindTag(k))) {
            known = true;
            // When readObject fails without a message of its own, the failure came from the XML
            // reader, whose text is used.
            if (!readObject(r, k, &o, &err) && err.isEmpty())
              err = QStringLiteral("第 %1 行：%2").arg(r.lineNumber()).arg(r.errorString());
          }
        if (!known) {
          err = QStringLiteral("第 %1 行：未知的报表对象“%2”").arg(r.lineNumber()).arg(tag);
          break;
        }
        b.objects << o;
      }
      // A band is appended even when an object failed; the error still rejects the whole template
      // below.
      t.bands << b;
    } else {
      err = QStringLiteral("第 %1 行：未知的元素“%2”").arg(r.lineNumber()).arg(n.toString());
    }
  }
  if (err.isEmpty() && r.hasError())
    err = QStringLiteral("第 %1 行：%2").arg(r.lineNumber()).arg(r.errorString());
  if (err.isEmpty()) {
    // Anything after the root element other than white space is damage too.
    while (!r.atEnd() && !r.hasError())
      r.readNext();
    if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
      err = QStringLiteral("第 %1 行：%2").arg(r.lineNumber()).arg(r.errorString());
  }
  if (err.isEmpty() && !havePage)
    err = QStringLiteral("缺少纸张设置 <page>");
  // Structure rules such as band order and parameter names are checked only after the file has
  // parsed cleanly.
  if (err.isEmpty())
    t.validate(&err);
  if (!err.isEmpty()) {
    *error = QStringLiteral("报表模板有误：%1").arg(err);
    return false;
  }
  *out = t;
  return true;
}

// Attributes are written only when they differ from the defaults readObject uses. The exceptions
// are geometry, page, font, lineWidth and fit, which are always written. version is always "1",
// matching the loader's check.
QByteArray TqyReportTemplate::toXml() const {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("report"));
  w.writeAttribute(QStringLiteral("format"), formatTag());
  w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  if (!name.isEmpty())
    w.writeAttribute(QStringLiteral("name"), name);
  if (!description.isEmpty())
    w.writeTextElement(QStringLiteral("description"), description);
  for (const TqyReportParameter &p : parameters) {
    w.writeStartElement(QStringLiteral("parameter"));
    w.writeAttribute(QStringLiteral("name"), p.name);
    if (!p.caption.isEmpty())
      w.writeAttribute(QStringLiteral("caption"), p.caption);
    w.writeAttribute(QStringLiteral("type"), TqyReportParameter::typeName(p.type));
    if (!p.defaultValue.isEmpty())
      w.writeAttribute(QStringLiteral("default"), p.defaultValue);
    // Range and decimals only mean something for number parameters, so they are written only for
    // those.
    if (p.type == TqyReportParameter::Number) {
      w.writeAttribute(QStringLiteral("min"), num(p.min));
      w.writeAttribute(QStringLiteral("max"), num(p.max));
      if (p.decimals)
        w.writeAttribute(QStringLiteral("decimals"), QString::number(p.decimals));
    }
    w.writeEndElement();
  }
  w.writeStartElement(QStringLiteral("page"));
  w.writeAttribute(QStringLiteral("paper"), page.paper);
  w.writeAttribute(QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
  w.writeAttribute(QStringLiteral("width"), num(page.width));
  w.writeAttribute(QStringLiteral("height"), num(page.height));
  w.writeAttribute(QStringLiteral("left"), num(page.left));
  w.writeAttribute(QStringLiteral("top"), num(page.top));
  w.writeAttribute(QStringLiteral("right"), num(page.right));
  w.writeAttribute(QStringLiteral("bottom"), num(page.bottom));
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("font"));
  w.writeAttribute(QStringLiteral("family"), font.family);
  w.writeAttribute(QStringLiteral("size"), num(font.size));
  w.writeEndElement();
  for (const TqyReportBand &b : bands) {
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("type"), qyBandTypeName(b.type));
    if (!b.name.isEmpty())
      w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    if (!b.dataSet.isEmpty())
      w.writeAttribute(QStringLiteral("data"), b.dataSet);
    // range is written only for master bands and only when it is not "all".
    if (b.type == TqyBandType::MasterData && b.range != QLatin1String("all"))
      w.writeAttribute(QStringLiteral("range"), b.range);
    if (b.startNewPage)
      w.writeAttribute(QStringLiteral("startNewPage"), boolText(true));
    if (!b.repeatOnNewPage)
      w.writeAttribute(QStringLiteral("repeat"), boolText(false));
    if (b.keepTogether)
      w.writeAttribute(QStringLiteral("keepTogether"), boolText(true));
    if (b.keepWithNext)
      w.writeAttribute(QStringLiteral("keepWithNext"), boolText(true));
    if (!b.condition.isEmpty())
      w.writeAttribute(QStringLiteral("condition"), b.condition);
    if (!b.masterKey.isEmpty())
      w.writeAttribute(QStringLiteral("masterKey"), b.masterKey);
    if (!b.key.isEmpty())
      w.writeAttribute(QStringLiteral("key"), b.key);
    if (!b.visible.isEmpty())
      w.writeAttribute(QStringLiteral("visible"), b.visible);
    if (b.columns != 1)
      w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
    if (b.columnWidth > 0)
      w.writeAttribute(QStringLiteral("columnWidth"), num(b.columnWidth));
    if (!b.skip.isEmpty())
      w.writeAttribute(QStringLiteral("skip"), b.skip);
    for (const TqyReportObject &o : b.objects) {
      w.writeStartElement(QLatin1String(kindTag(o.kind)));
      if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
      w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
      w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
      w.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
      w.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
      if (!o.visible.isEmpty())
        w.writeAttribute(QStringLiteral("visible"), o.visible);
      if (!o.printable)
        w.writeAttribute(QStringLiteral("print"), QStringLiteral("false"));
      // Each kind writes only its own attributes. Whatever is not written comes back as its
      // default when read.
      switch (o.kind) {
      case TqyReportObject::Text:
        writeFont(w, o.font);
        if (alignText(o.align) != QLatin1String("left"))
          w.writeAttribute(QStringLiteral("align"), alignText(o.align));
        if (valignText(o.align) != QLatin1String("center"))
          w.writeAttribute(QStringLiteral("valign"), valignText(o.align));
        if (!o.wrap)
          w.writeAttribute(QStringLiteral("wrap"), boolText(false));
        if (o.canGrow)
          w.writeAttribute(QStringLiteral("canGrow"), boolText(true));
        if (!o.format.isEmpty())
          w.writeAttribute(QStringLiteral("format"), o.format);
        if (o.color != QColor(Qt::black))
          w.writeAttribute(QStringLiteral("color"), o.color.name());
        if (o.fill.isValid())
          w.writeAttribute(QStringLiteral("fill"), o.fill.name());
        if (o.padding != 0.5)
          w.writeAttribute(QStringLiteral("padding"), num(o.padding));
        break;
      case TqyReportObject::Line:
      case TqyReportObject::Rect:
        w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
        if (o.lineStyle != Qt::SolidLine)
          w.writeAttribute(QStringLiteral("style"), penStyleText(o.lineStyle));
        if (o.color != QColor(Qt::black))
          w.writeAttribute(QStringLiteral("color"), o.color.name());
        if (o.kind == TqyReportObject::Rect && o.fill.isValid())
          w.writeAttribute(QStringLiteral("fill"), o.fill.name());
        break;
      case TqyReportObject::Picture:
        if (!o.text.isEmpty())
          w.writeAttribute(QStringLiteral("field"), o.text);
        if (!o.file.isEmpty())
          w.writeAttribute(QStringLiteral("file"), o.file);
        w.writeAttribute(QStringLiteral("fit"), o.fit);
        if (o.optional)
          w.writeAttribute(QStringLiteral("optional"), boolText(true));
        break;
      case TqyReportObject::Barcode:
        w.writeAttribute(QStringLiteral("type"), o.barcode);
        if (!o.showText)
          w.writeAttribute(QStringLiteral("showText"), boolText(false));
        if (o.color != QColor(Qt::black))
          w.writeAttribute(QStringLiteral("color"), o.color.name());
        break;
      }
      if (o.stretch)
        w.writeAttribute(QStringLiteral("stretch"), boolText(true));
      if (o.borders) {
        w.writeAttribute(QStringLiteral("border"), bordersText(o.borders));
        if (o.borderWidth != 0.2)
          w.writeAttribute(QStringLiteral("borderWidth"), num(o.borderWidth));
        if (o.borderColor != QColor(Qt::black))
          w.writeAttribute(QStringLiteral("borderColor"), o.borderColor.name());
      }
      // Text and barcode expressions become the element body, which readObject reads back with
      // readElementText.
      if (o.kind == TqyReportObject::Text || o.kind == TqyReportObject::Barcode)
        w.writeCharacters(o.text);
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

bool TqyReportTemplate::saveFile(const QString &path, QString *error) const {
  // QSaveFile writes to a temporary file, and commit replaces `path` only when every step
  // succeeded, so a failed save leaves the old file intact.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
    *error = QStringLiteral("无法保存报表文件 %1：%2").arg(path, f.errorString());
    return false;
  }
  return true;
}

// Returns the first band of the type, or null. The pointer is valid only while `bands` is not
// changed.
const TqyReportBand *TqyReportTemplate::band(TqyBandType t) const {
  int i = bandIndex(t);
  return i < 0 ? nullptr : &bands[i];
}

int TqyReportTemplate::bandIndex(TqyBandType t) const {
  for (int i = 0; i < bands.size(); ++i)
    if (bands[i].type == t)
      return i;
  return -1;
}

// Gives the index at which a new band of type `t` keeps the rank order that validate requires.
int TqyReportTemplate::insertPosition(TqyBandType t) const {
  const int rank = info(t).rank;
  // A detail header goes at the index of the last detail data band, which pushes that band down.
  // With no detail data it falls through to the general rule.
  if (t == TqyBandType::DetailHeader) {
    // Just above the last detail data band.
    for (int i = bands.size() - 1; i >= 0; --i)
      if (bands[i].type == TqyBandType::DetailData)
        return i;
  }
  // A group footer goes before the first band of footer rank (6) or higher, ahead of existing
  // group footers, so footers nest inside-out.
  if (t == TqyBandType::GroupFooter) {
    // A new group is the innermost: its footer comes first among the footers.
    for (int i = 0; i < bands.size(); ++i)
      if (info(bands[i].type).rank >= rank)
        return i;
    return bands.size();
  }
  // In the general case the band goes after the last band whose rank is not higher. For example,
  // with page header (1), master data (4) and page footer (9), a summary (8) goes at index 2.
  int pos = 0;
  for (int i = 0; i < bands.size(); ++i)
    if (info(bands[i].type).rank <= rank)
      pos = i + 1;
  return pos;
}

bool TqyReportTemplate::validate(QString *error) const {
  int groupHeaders = 0, groupFooters = 0, masters = 0;
  bool seenDetail = false, columned = false;
  QSet<QString> names;
  static const QSet<QString> reserved{"page", "totalpages", "pagecount", "line", "date", "time", "now"};
  for (const TqyReportParameter &p : parameters) {
    // Parameter names are compared trimmed and lower-case. They must not be empty, repeat, match a
    // built-in variable, or contain white space, brackets or operator characters.
    const QString key = p.name.trimmed().toLower();
    if (key.isEmpty() || reserved.contains(key) || names.contains(key) ||
        key.contains(QRegularExpression(QStringLiteral("[\\s\\[\\].,()'\"+\\-*/<>=]")))) {
      *error = QStringLiteral("参数名“%1”不可用（空、重复、含空格或符号，或是系统变量）").arg(p.name);
      return false;
    }
    names.insert(key);
    // Number parameters need min ≤ max and 0 to 6 decimals. initialValue relies on min ≤ max when
    // it clamps.
    if (p.type == TqyReportParameter::Number && (p.min > p.max || p.decimals < 0 || p.decimals > 6)) {
      *error = QStringLiteral("参数“%1”的取值范围不合理").arg(p.name);
      return false;
    }
  }
  QHash<int, int> count;
  int lastRank = -1;
  for (const TqyReportBand &b : bands) {
    const int rank = info(b.type).rank;
    // Ranks must never go down from one band to the next. Equal ranks, as among the detail bands,
    // are fine.
    if (rank < lastRank) {
      *error = QStringLiteral("数据带“%1”的位置不对：数据带须按 报表标题、页眉、栏头、分组页眉、主数据、明细、分组页脚、"
                              "栏脚、报表合计、页脚 的顺序排列")
                   .arg(qyBandTypeCaption(b.type));
      return false;
    }
    lastRank = rank;
    if (isUnique(b.type) && ++count[int(b.type)] > 1) {
      *error = QStringLiteral("数据带“%1”只能有一个").arg(qyBandTypeCaption(b.type));
      return false;
    }
    switch (b.type) {
    case TqyBandType::GroupHeader:
      ++groupHeaders;
      if (b.condition.trimmed().isEmpty()) {
        *error = QStringLiteral("分组页眉缺少分组条件");
        return false;
      }
      break;
    case TqyBandType::GroupFooter: ++groupFooters; break;
    case TqyBandType::MasterData:
      ++masters;
      if (b.columns > 1)
        columned = true;
      if (b.columns < 1 || b.columns > 50) {
        *error = QStringLiteral("主数据带的分栏数应在 1 到 50 之间：%1").arg(b.columns);
        return false;
      }
      // The last column's start, pitch × (columns − 1), must fall inside the content width. For
      // example, 3 columns at a pitch of 100 mm give 200, which is rejected for a 180 mm content
      // width.
      if (b.columnWidth < 0 || (b.columns > 1 && b.columnPitch(page.contentWidth()) * (b.columns - 1) >= page.contentWidth())) {
        *error = QStringLiteral("主数据带的栏宽不合理：%1 栏 × %2 毫米超出版心宽度 %3 毫米")
                     .arg(b.columns)
                     .arg(b.columnWidth)
                     .arg(page.contentWidth());
        return false;
      }
      break;
    case TqyBandType::DetailData:
      seenDetail = true;
      if (b.dataSet.isEmpty()) {
        *error = QStringLiteral("明细数据带缺少数据集");
        return false;
      }
      break;
    default: break;
    }
  }
  // Each group footer needs a group header, but a header may have no footer.
  if (groupFooters > groupHeaders) {
    *error = QStringLiteral("分组页脚多于分组页眉");
    return false;
  }
  // A master band printed in several columns can't be combined with groups or details.
  if (columned && (groupHeaders || seenDetail)) {
    *error = QStringLiteral("分栏打印的主数据带不能带分组或明细数据带");
    return false;
  }
  if ((groupHeaders || seenDetail) && !masters) {
    *error = QStringLiteral("分组和明细数据带需要一个主数据带");
    return false;
  }
  return true;
}

// Number is the default spelling, so any other value also reads as "number".
QString TqyReportParameter::typeName(Type t) {
  switch (t) {
  case Text: return QStringLiteral("text");
  case Date: return QStringLiteral("date");
  case Number: break;
  }
  return QStringLiteral("number");
}

// Names are compared exactly, so "Number" with a capital letter is unknown.
bool TqyReportParameter::typeFromName(const QString &name, Type *t) {
  for (Type k : {Number, Text, Date})
    if (name == typeName(k)) {
      *t = k;
      return true;
    }
  return false;
}

// A date default must be ISO text; otherwise the value is today. A number that doesn't parse
// starts at `min`, and the result is clamped to [min, max]. For example, with range 0 to 100, a
// default of "250" gives 100 and "abc" gives 0.
QVariant TqyReportParameter::initialValue() const {
  switch (type) {
  case Text: return defaultValue;
  case Date: {
    const QDate d = QDate::fromString(defaultValue, Qt::ISODate);
    return d.isValid() ? d : QDate::currentDate();
  }
  case Number: break;
  }
  bool ok = false;
  const double v = defaultValue.toDouble(&ok);
  return std::clamp(ok ? v : min, min, max);
}

// The name is the kind's caption followed by the smallest positive number not yet used by any
// object in any band. For example, if only "文本1" exists, the result is "文本2".
QString TqyReportTemplate::uniqueObjectName(TqyReportObject::Kind k) const {
  QSet<QString> used;
  for (const TqyReportBand &b : bands)
    for (const TqyReportObject &o : b.objects)
      used.insert(o.name);
  const QString base = TqyReportObject::kindCaption(k);
  for (int i = 1;; ++i) {
    const QString n = base + QString::number(i);
    if (!used.contains(n))
      return n;
  }
}
