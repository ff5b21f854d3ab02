/*
 * Loads a report template from a device, a byte array or a file, keeps the report's user functions
 * and data-set registry, and lays the template out into a paged TqyReportDocument when prepare
 * runs. prepare builds a TqyReportEngine, which compiles every band's expressions once, opens the
 * master rows and checks each detail's data set and key fields. It then walks the master rows,
 * printing group headers, the master band, each detail's header, rows and footer, and the group
 * footers, and starts a new page whenever a band passes the limit left above the column and page
 * footers. The engine is also the TqyExprContext that expressions call back into for fields,
 * variables, user functions and aggregates, all answered from the current State in m_st. Items
 * that read TotalPages are recorded with that state and evaluated again once the last page exists,
 * and keep-together runs are cut off a full page and moved whole to a new one.
 */
#include "TqyReport.h"

#include "TqyBarcode.h"
#include "TqyDataSet.h"
#include "TqyDataSetRegistry.h"
#include "TqyReportExpr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Loading and functions

TqyReport::TqyReport() : m_doc(std::make_shared<TqyReportDocument>()) {}
TqyReport::~TqyReport() = default;

// A null device, or one that is closed and cannot be opened read-only, fails with a message; error
// must point to a string, since it is written without a check.
bool TqyReport::loadFromStream(QIODevice *dev, QString *error) {
  if (!dev || (!dev->isOpen() && !dev->open(QIODevice::ReadOnly))) {
    *error = QStringLiteral("无法读取报表模板");
    return false;
  }
  // Everything left in the device is read at once and parsed through loadFromData, so the device's
  // current position decides where the template starts.
  return loadFromData(dev->readAll(), error);
}

bool TqyReport::loadFromData(const QByteArray &data, QString *error) {
  // Only the template is replaced; m_baseDir stays as it was, so relative picture paths keep
  // resolving against any directory set earlier.
  return TqyReportTemplate::fromXml(data, &m_template, error);
}

bool TqyReport::loadFromFile(const QString &path, QString *error) {
  if (!TqyReportTemplate::fromFile(path, &m_template, error))
    return false;
  // The template's folder becomes the base for relative picture paths only while no base directory
  // is set, so a directory set before loading is kept.
  if (m_baseDir.isEmpty())
    m_baseDir = QFileInfo(path).absolutePath();
  return true;
}

// A declaration that qyParseFunctionDeclaration cannot split into a name and argument count is
// dropped without an error. Names compare case-insensitively, so declaring "Foo" after "FOO"
// replaces the earlier entry in its place instead of adding a second one.
void TqyReport::addFunction(const QString &declaration, const QString &category, const QString &description) {
  TqyReportFunction f;
  f.declaration = declaration;
  f.category = category;
  f.description = description;
  if (!qyParseFunctionDeclaration(declaration, &f.name, &f.argCount))
    return;
  for (TqyReportFunction &g : m_functions)
    if (g.name.compare(f.name, Qt::CaseInsensitive) == 0) {
      g = f;
      return;
    }
  m_functions << f;
}

// Registers every function of qyCnFunctions and installs a handler that replaces any earlier
// m_handler, so functions added with their own handler before this call are answered by this one
// afterwards.
void TqyReport::addCnFunctions() {
  for (const TqyReportFunction &f : qyCnFunctions())
    addFunction(f.declaration, f.category, f.description);
  // The handler passes only the first argument on; args.value(0) gives an invalid QVariant when
  // there are none. Its result is always a string, and an unknown name or a non-empty error
  // message makes the call fail.
  m_handler = [](const QString &name, const QVariantList &args, QVariant *result, QString *error) {
    bool known = false;
    QString err;
    const QString s = qyCallCnFunction(name, args.value(0), &known, &err);
    if (!known || !err.isEmpty()) {
      *error = known ? err : QStringLiteral("未知的函数“%1”").arg(name);
      return false;
    }
    *result = s;
    return true;
  };
}

// Both pointers are only stored; they are read when prepare runs, so they must still be alive
// then.
void TqyReport::setDataSets(const TqyDataSetRegistry *registry, const QObject *owner) {
  m_registry = registry;
  m_owner = owner;
}

// ---------------------------------------------------------------------------
// The layout engine

namespace {

// A list of rows of one data set in print order. rows holds record numbers of ds, while a
// Binding's index counts positions in rows, not records of ds.
struct RowSet {
  QString name;
  TqyDataSet *ds = nullptr;          // where the values come from (null: a band without data)
  // Holds a data set loaded by a registry loader, kept alive for as long as any binding or cache
  // entry shares this set.
  std::shared_ptr<TqyDataSet> owned; // lines loaded for one master row
  QVector<int> rows;                 // visible rows of ds
};
using RowSetPtr = std::shared_ptr<const RowSet>;

// Points an expression at one row: set->rows[index] is the record of set->ds that a field read
// returns.
struct Binding {
  RowSetPtr set;
  int index = 0;
};

// A template object with its expressions parsed once; src points into the template, which must
// outlive the engine.
struct CObject {
  const TqyReportObject *src = nullptr;
  TqyExprText text; // text, picture field, barcode data
  TqyExprText file; // picture file
  std::shared_ptr<const TqyExpr> visible;
  bool deferred = false; // reads TotalPages: evaluated when the page count is known
};

// A template band with its parsed expressions; where is the prefix put before every error message
// about the band.
struct CBand {
  const TqyReportBand *src = nullptr;
  QString where;
  QList<CObject> objects;
  std::shared_ptr<const TqyExpr> visible;
  std::shared_ptr<const TqyExpr> condition;
  std::shared_ptr<const TqyExpr> skip; // master data in columns: cells left empty
};

// A detail data band with the detail header that came before it and the footer after it in the
// template; index is its position in m_details and half of the detail-row cache key.
struct Detail {
  CBand *header = nullptr, *data = nullptr, *footer = nullptr;
  int index = 0;
};

// A group header with the footer paired to it in compile; footer stays null when the template has
// fewer footers than headers.
struct Group {
  CBand *header = nullptr, *footer = nullptr;
};

// What an expression sees while it is evaluated.
struct State {
  QHash<QString, Binding> bind; // lower-case data set name -> row
  TqyBandType band = TqyBandType::ReportTitle;
  int page = 0;
  // Stays -1 until a master row is bound, which makes detail aggregates take no master row at all.
  int master = -1;              // index into the master rows
  // groupFrom and groupTo are a half-open range of master-row positions: rows 3 to 5 give
  // groupFrom 3 and groupTo 6.
  int groupFrom = 0, groupTo = 0;
  bool inGroup = false;
  // One-based row number inside the current group or detail; a detail header sees 0.
  int line = 0;
  int detail = -1; // the detail whose header, rows or footer print
};

// A row printed on one page, kept per page so page and column headers and footers aggregate only
// the rows that landed on their own page.
struct PageRecord {
  QString name; // lower-case data set name
  RowSetPtr set;
  int index = 0;
  int master = 0;
};

// A placed item whose text still reads TotalPages: page and item locate it in the document, and
// state is the whole State it was printed with, replayed when it is evaluated again.
struct Deferred {
  int page, item;
  const CObject *obj;
  State state;
};

} // namespace

// Lays out one TqyReport in a single run and answers the expression evaluator while doing so; it
// keeps references to the report and its template, which must outlive it.
class TqyReportEngine : public TqyExprContext {
public:
  explicit TqyReportEngine(TqyReport &r) : m_r(r), m_t(r.m_template) {
    static TqyDataSetRegistry empty;
    // Without a registry, a default-constructed one shared by all engines is searched, so data-set
    // lookups fail with a message instead of reading through a null pointer.
    m_reg = r.m_registry ? r.m_registry : &empty;
    // The time is fixed once per run, so Date, Time and Now print the same value on every page.
    m_now = r.m_now.isValid() ? r.m_now : QDateTime::currentDateTime();
  }

  bool run(TqyReportDocument *doc, QString *error) {
    m_doc = doc;
    // The steps run in this order and stop at the first that fails; fail keeps only the first
    // message, so error names the original cause. A failed run may leave pages in doc.
    if (!compile() || !openMaster() || !layout() || !resolveDeferred()) {
      *error = m_error;
      return false;
    }
    return true;
  }

  // --- TqyExprContext ------------------------------------------------------
  bool fieldValue(const QString &dataSet, const QString &field, QVariant *v, QString *error) override {
    // A data set bound in m_st (the master row or a detail row) is read at the row its binding
    // points to; rows.value returns -1 for a position past the end.
    const auto b = m_st.bind.constFind(dataSet.toLower());
    if (b != m_st.bind.constEnd() && b->set->ds) {
      const RowSet &rs = *b->set;
      const int col = rs.ds->fieldIndex(field);
      if (col < 0) {
        *error = noField(dataSet, field, rs.ds);
        return false;
      }
      *v = rs.ds->value(rs.rows.value(b->index, -1), col);
      return true;
    }
    // An unbound data set is taken from the registry and read at its current record, or yields an
    // invalid QVariant when it has none.
    TqyDataSet *ds = lookup(dataSet, error);
    if (!ds)
      return false;
    const int col = ds->fieldIndex(field);
    if (col < 0) {
      *error = noField(dataSet, field, ds);
      return false;
    }
    *v = ds->recNo() >= 0 ? ds->value(ds->recNo(), col) : QVariant();
    return true;
  }

  bool variable(const QString &name, QVariant *v) override {
    // Built-in names compare case-insensitively and win over parameters, so a parameter named Page
    // is never reached. Before resolveDeferred sets m_totalPages, TotalPages and PageCount report
    // the pages made so far.
    const QString n = name.toLower();
    if (n == QLatin1String("page"))
      *v = double(m_st.page);
    else if (n == QLatin1String("totalpages") || n == QLatin1String("pagecount"))
      *v = double(m_totalPages > 0 ? m_totalPages : m_doc->pageCount());
    else if (n == QLatin1String("line"))
      *v = double(m_st.line);
    else if (n == QLatin1String("date"))
      *v = m_now.date();
    else if (n == QLatin1String("time"))
      *v = m_now.time().toString(QStringLiteral("HH:mm:ss"));
    else if (n == QLatin1String("now"))
      *v = m_now;
    else {
      // Only parameters declared in the template are found, and their value comes from
      // TqyReport::parameter, which prefers a value set on the report over the initial one.
      for (const TqyReportParameter &p : m_t.parameters)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
          *v = m_r.parameter(p.name);
          return true;
        }
      return false;
    }
    return true;
  }

  bool userFunction(const QString &name, const QVariantList &args, QVariant *v, QString *error, bool *known) override {
    // known is set as soon as a name matches, so a wrong argument count or a missing handler is
    // reported as an error of that function, not as an unknown function.
    for (const TqyReportFunction &f : m_r.m_functions)
      if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
        *known = true;
        if (args.size() != f.argCount) {
          *error = QStringLiteral("函数 %1 需要 %2 个参数").arg(f.name).arg(f.argCount);
          return false;
        }
        if (!m_r.m_handler) {
          *error = QStringLiteral("函数 %1 没有处理程序").arg(f.name);
          return false;
        }
        return m_r.m_handler(f.name, args, v, error);
      }
    *known = false;
    return false;
  }

  bool aggregate(const QString &fn, const TqyExpr &arg, QVariant *out, QString *error) override;

private:
  QString noField(const QString &dataSet, const QString &field, TqyDataSet *ds) const {
    // The message lists at most the first 40 field names of the data set.
    return QStringLiteral("数据集“%1”中没有字段“%2”（有：%3）")
        .arg(dataSet, field, ds->fieldNames().mid(0, 40).join(QStringLiteral("、")));
  }

  // Results are cached under the lower-case name; only data sets that were found are cached, so a
  // missing one is searched again and reported again on each call.
  TqyDataSet *lookup(const QString &name, QString *error) {
    const QString key = name.toLower();
    auto it = m_lookups.constFind(key);
    if (it != m_lookups.constEnd() && *it)
      return *it;
    TqyDataSet *ds = m_reg->find(name, m_r.m_owner).dataSet;
    if (!ds) {
      const QStringList names = m_reg->names(m_r.m_owner);
      *error = QStringLiteral("找不到数据集“%1”（现有的数据集：%2）")
                   .arg(name, names.isEmpty() ? QStringLiteral("无") : names.join(QStringLiteral("、")));
      return nullptr;
    }
    m_lookups.insert(key, ds);
    return ds;
  }

  // Always returns false, so a caller can return fail(...) directly; only the first message is
  // kept, prefixed with where and a full-width colon when where is not empty.
  bool fail(const QString &where, const QString &msg) {
    if (m_error.isEmpty())
      m_error = where.isEmpty() ? msg : where + QStringLiteral("：") + msg;
    return false;
  }

  // --- compiling -------------------------------------------------------------
  bool compile() {
    // Role, Detail and Group pointers are taken into m_bands after this loop, so the list is
    // filled once here and never grows afterwards.
    m_bands.reserve(m_t.bands.size());
    for (const TqyReportBand &b : m_t.bands) {
      CBand cb;
      cb.src = &b;
      cb.where = QStringLiteral("数据带“%1”").arg(b.name.isEmpty() ? qyBandTypeCaption(b.type) : b.name);
      QString err;
      // Visibility, group conditions and skip counts are whole expressions, so stripBrackets takes
      // away one pair of outer brackets before parsing.
      if (!b.visible.trimmed().isEmpty() && !(cb.visible = TqyExpr::parse(stripBrackets(b.visible), &err)))
        return fail(cb.where, err);
      // A group header's condition is always parsed, so a group header fails here when its
      // condition does not parse.
      if (b.type == TqyBandType::GroupHeader && !(cb.condition = TqyExpr::parse(stripBrackets(b.condition), &err)))
        return fail(cb.where, err);
      if (b.type == TqyBandType::MasterData && !b.skip.trimmed().isEmpty() &&
          !(cb.skip = TqyExpr::parse(stripBrackets(b.skip), &err)))
        return fail(cb.where, err);
      for (const TqyReportObject &o : b.objects) {
        CObject co;
        co.src = &o;
        const QString where = cb.where + QStringLiteral("，对象“%1”").arg(o.name.isEmpty() ? TqyReportObject::kindCaption(o.kind) : o.name);
        if (o.kind == TqyReportObject::Text || o.kind == TqyReportObject::Barcode ||
            o.kind == TqyReportObject::Picture) {
          // A picture's field is one expression, with or without brackets.
          const QString src = o.kind == TqyReportObject::Picture && !o.text.trimmed().isEmpty() &&
                                      !o.text.trimmed().startsWith(QLatin1Char('['))
                                  ? QLatin1Char('[') + o.text + QLatin1Char(']')
                                  : o.text;
          if (!TqyExprText::parse(src, &co.text, &err))
            return fail(where, err);
        }
        if (o.kind == TqyReportObject::Picture && !TqyExprText::parse(o.file, &co.file, &err))
          return fail(where, err);
        if (!o.visible.trimmed().isEmpty() && !(co.visible = TqyExpr::parse(stripBrackets(o.visible), &err)))
          return fail(where, err);
        // Only the object's text is checked for TotalPages and PageCount; a file or visibility
        // expression reading them is not deferred.
        co.deferred = co.text.usesVariable(QStringLiteral("TotalPages")) || co.text.usesVariable(QStringLiteral("PageCount"));
        cb.objects << co;
      }
      m_bands << cb;
    }
    // Roles of the bands.
    QList<CBand *> groupHeaders, groupFooters;
    // For the title, page header, column header, column footer, page footer and master band, a
    // later band of the same type replaces an earlier one; summaries pile up and print in template
    // order.
    for (CBand &b : m_bands) {
      switch (b.src->type) {
      case TqyBandType::ReportTitle: m_title = &b; break;
      case TqyBandType::PageHeader: m_pageHeader = &b; break;
      case TqyBandType::ColumnHeader: m_columnHeader = &b; break;
      case TqyBandType::ColumnFooter: m_columnFooter = &b; break;
      case TqyBandType::Summary: m_summaries << &b; break;
      case TqyBandType::PageFooter: m_pageFooter = &b; break;
      case TqyBandType::MasterData: m_master = &b; break;
      case TqyBandType::GroupHeader: groupHeaders << &b; break;
      case TqyBandType::GroupFooter: groupFooters << &b; break;
      // A detail header waits for the next detail data band; a second header before it replaces
      // the first.
      case TqyBandType::DetailHeader:
        m_pendingDetailHeader = &b;
        break;
      case TqyBandType::DetailData: {
        Detail d;
        d.data = &b;
        d.header = m_pendingDetailHeader;
        d.index = int(m_details.size());
        m_pendingDetailHeader = nullptr;
        m_details << d;
        break;
      }
      case TqyBandType::DetailFooter:
        // A detail footer belongs to the last detail data band, so a footer before any detail, or
        // a second footer for the same detail, fails.
        if (m_details.isEmpty() || m_details.last().footer)
          return fail(b.where, QStringLiteral("明细页脚前面没有明细数据带"));
        m_details.last().footer = &b;
        break;
      }
    }
    if (m_pendingDetailHeader)
      return fail(m_pendingDetailHeader->where, QStringLiteral("明细页眉后面没有明细数据带"));
    // Footers pair with headers from the inside out: with headers H0, H1, H2 and one footer F0,
    // footerIndex is 2, 1 and 0, so only the innermost H2 gets F0 and the outer groups have no
    // footer.
    for (int i = 0; i < groupHeaders.size(); ++i) {
      Group g;
      g.header = groupHeaders[i];
      // Footers are listed innermost first.
      const int footerIndex = int(groupHeaders.size()) - 1 - i;
      if (footerIndex < groupFooters.size())
        g.footer = groupFooters[footerIndex];
      m_groups << g;
    }
    return true;
  }

  // Removes one pair of outer brackets only when they enclose the whole text: "[a+b]" becomes
  // "a+b", but "[a]+[b]" is kept because the depth drops to 0 at its third character, before the
  // end.
  static QString stripBrackets(const QString &s) {
    const QString t = s.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      // Only when the outer brackets enclose the whole expression.
      int depth = 0;
      for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('['))
          ++depth;
        else if (t[i] == QLatin1Char(']') && --depth == 0 && i != t.size() - 1)
          return t;
      }
      return t.mid(1, t.size() - 2);
    }
    return t;
  }

  // Builds the master row set: with range "current" only the data set's current record, or no rows
  // when it has none; otherwise every record in order. A master band without a data set prints
  // once with row 0, and without a master band there are no rows.
  bool openMaster() {
    auto rs = std::make_shared<RowSet>();
    if (m_master && !m_master->src->dataSet.isEmpty()) {
      QString err;
      TqyDataSet *ds = lookup(m_master->src->dataSet, &err);
      if (!ds)
        return fail(m_master->where, err);
      rs->name = m_master->src->dataSet;
      rs->ds = ds;
      if (m_master->src->range == QLatin1String("current")) {
        if (ds->recNo() >= 0)
          rs->rows << ds->recNo();
      } else {
        rs->rows.reserve(ds->recordCount());
        for (int i = 0; i < ds->recordCount(); ++i)
          rs->rows << i;
      }
    } else if (m_master) {
      rs->rows << 0; // a master band without data prints once
    }
    m_masterRows = rs;
    // Every detail's data set must be found; under a master with data, the detail key must be
    // named, exist in an active detail data set, and its master-side field must exist in the
    // master data set.
    for (const Detail &d : m_details) {
      QString err;
      TqyDataSet *ds = lookup(d.data->src->dataSet, &err);
      if (!ds)
        return fail(d.data->where, err);
      if (!m_masterRows->ds)
        continue; // under a master without data, a detail lists all its rows
      if (d.data->src->key.trimmed().isEmpty())
        return fail(d.data->where, QStringLiteral("明细数据带须指明与主数据关联的字段（key）"));
      if (ds->isActive() && ds->fieldIndex(d.data->src->key) < 0)
        return fail(d.data->where, noField(d.data->src->dataSet, d.data->src->key, ds));
      const QString mk = masterKey(d);
      if (m_masterRows->ds && m_masterRows->ds->fieldIndex(mk) < 0)
        return fail(d.data->where, noField(m_masterRows->name, mk, m_masterRows->ds));
    }
    return true;
  }

  // A blank masterKey falls back to the detail key, so a field with the same name on both sides
  // links the two.
  static QString masterKey(const Detail &d) {
    const TqyReportBand &b = *d.data->src;
    return b.masterKey.trimmed().isEmpty() ? b.key : b.masterKey;
  }

  // The lines of detail `d` that belong to master row `m`.
  RowSetPtr detailRows(const Detail &d, int m, QString *error) {
    const auto cacheKey = qMakePair(d.index, m);
    const auto c = m_detailCache.constFind(cacheKey);
    if (c != m_detailCache.constEnd())
      return *c;
    const TqyReportBand &b = *d.data->src;
    auto rs = std::make_shared<RowSet>();
    rs->name = b.dataSet;
    const TqyDataSetRegistry::Entry e = m_reg->find(b.dataSet, m_r.m_owner);
    if (!e.dataSet) {
      lookup(b.dataSet, error);
      return nullptr;
    }
    QVariant key;
    if (m_masterRows->ds) {
      const int col = m_masterRows->ds->fieldIndex(masterKey(d));
      key = m_masterRows->ds->value(m_masterRows->rows.value(m), col);
    }
    // The window's own lines when they belong to this master row (they show
    // its unsaved changes too), else the lines read for the key.
    TqyDataSet *live = e.dataSet;
    rs->ds = live;
    // Under a master without data, every record of the registry's data set belongs to every master
    // row.
    if (!m_masterRows->ds) {
      for (int i = 0; i < live->recordCount(); ++i)
        rs->rows << i;
      m_detailCache.insert(cacheKey, rs);
      return rs;
    }
    const int kc = live->fieldIndex(b.key);
    // Registry records match when sameKey holds; a missing key field matches none, which sends the
    // search on to the loader.
    if (kc >= 0)
      for (int i = 0; i < live->recordCount(); ++i)
        if (sameKey(live->value(i, kc), key))
          rs->rows << i;
    rs->ds = live;
    // The loader is asked only when no registry record matched; it fills a new data set of its
    // own, and when that set has no key field every loaded row is kept.
    if (rs->rows.isEmpty() && e.loader) {
      rs->owned = std::make_shared<TqyDataSet>(b.dataSet);
      if (!e.loader(key, rs->owned.get(), error)) {
        *error = QStringLiteral("读取“%1”的明细失败：%2").arg(b.dataSet, *error);
        return nullptr;
      }
      rs->ds = rs->owned.get();
      const int oc = rs->ds->fieldIndex(b.key);
      for (int i = 0; i < rs->ds->recordCount(); ++i)
        if (oc < 0 || sameKey(rs->ds->value(i, oc), key))
          rs->rows << i;
    }
    m_detailCache.insert(cacheKey, rs);
    return rs;
  }

  // A null on either side never matches, so a master row with a null key gets no detail rows.
  // Numbers compare numerically unless either side is a string: int 5 matches double 5.0; a string
  // "05" against int 5 compares as text "05" and "5" and does not match.
  static bool sameKey(const QVariant &a, const QVariant &b) {
    if (a.isNull() || b.isNull())
      return false;
    double x = 0, y = 0;
    bool na = false, nb = false;
    x = a.toDouble(&na);
    y = b.toDouble(&nb);
    if (na && nb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
      return x == y;
    return a.toString().trimmed() == b.toString().trimmed();
  }

  // The master position is stored even without a data set, because group ranges and aggregates
  // work with positions, not records.
  void bindMaster(int m) {
    m_st.master = m;
    if (m_masterRows->ds)
      m_st.bind.insert(m_masterRows->name.toLower(), Binding{m_masterRows, m});
  }

  // --- layout ----------------------------------------------------------------
  double contentTop() const { return m_t.page.top; }
  double contentBottom() const { return m_t.page.height - m_t.page.bottom; }
  // The lowest y a body band may reach: the page footer's height is always kept free, the column
  // footer's only while the data part is printing.
  double limit() const {
    double l = contentBottom();
    if (m_pageFooter)
      l -= m_pageFooter->src->height;
    if (m_inData && m_columnFooter)
      l -= m_columnFooter->src->height;
    return l;
  }

  // A font without family or size takes the template's, and a template without a size gives 10.
  TqyReportFont resolveFont(const TqyReportFont &f) const {
    TqyReportFont r = f;
    if (r.family.isEmpty())
      r.family = m_t.font.family;
    if (r.size <= 0)
      r.size = m_t.font.size > 0 ? m_t.font.size : 10;
    return r;
  }

  // Strings are false when empty, "false" in any case, or exactly "0", so "0.0" is true; booleans
  // count as they are, a null is false, and anything else is true when it converts to a non-zero
  // number.
  bool truthOf(const std::shared_ptr<const TqyExpr> &e, const QString &where, bool *result) {
    QVariant v;
    QString err;
    if (!e->eval(*this, &v, &err))
      return fail(where, err);
    double d = 0;
    if (v.typeId() == QMetaType::QString)
      *result = !(v.toString().isEmpty() || v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                  v.toString() == QLatin1String("0"));
    else
      *result = !v.isNull() && (v.typeId() == QMetaType::Bool ? v.toBool() : (qyToNumber(v, &d) && d != 0));
    return true;
  }

  // Evaluates one object into an item placed relative to its band's top-left.
  bool renderObject(const CBand &band, const CObject &co, TqyReportItem *it, bool *skip) {
    const TqyReportObject &o = *co.src;
    const QString where = band.where + QStringLiteral("，对象“%1”").arg(o.name.isEmpty() ? TqyReportObject::kindCaption(o.kind) : o.name);
    *skip = false;
    if (co.visible) {
      bool show = true;
      if (!truthOf(co.visible, where, &show))
        return false;
      if (!show) {
        *skip = true;
        return true;
      }
    }
    it->rect = o.rect.translated(m_t.page.left, 0);
    it->font = resolveFont(o.font);
    it->color = o.color;
    it->fill = o.fill;
    it->borders = o.borders;
    it->borderWidth = o.borderWidth;
    it->borderColor = o.borderColor;
    it->align = o.align;
    it->wrap = o.wrap;
    it->padding = o.padding;
    it->lineWidth = o.lineWidth;
    it->lineStyle = o.lineStyle;
    it->fit = o.fit;
    it->screenOnly = !o.printable;
    QString err;
    switch (o.kind) {
    case TqyReportObject::Text: {
      it->kind = TqyReportItem::Text;
      if (!co.text.eval(*this, o.format, &it->text, &err))
        return fail(where, err);
      // The text is measured at the box width less both paddings, plus 0.2. With padding 2 and t =
      // 10, 10 >= 4 so H = 14; with padding 6 and t = 10, H = 20, so each padding shrinks to H / 4
      // = 5.
      if (o.canGrow && !it->text.isEmpty()) { // an empty text keeps its box
        // The grown box H holds the text and the padding drawn inside it,
        // min(padding, H / 4) above and below.
        const double t = TqyReportDocument::textHeight(it->text, it->font, o.rect.width() - 2 * o.padding, o.wrap,
                                                       o.align) +
                         0.2;
        // Growth only ever lengthens the box; a shorter text keeps the designed height.
        const double h = t >= 2 * o.padding ? t + 2 * o.padding : 2 * t;
        if (h > it->rect.height())
          it->rect.setHeight(h);
      }
      break;
    }
    case TqyReportObject::Line: it->kind = TqyReportItem::Line; break;
    case TqyReportObject::Rect: it->kind = TqyReportItem::Rect; break;
    case TqyReportObject::Picture: {
      it->kind = TqyReportItem::Image;
      // A file path is tried first, resolved against the base directory when relative; images are
      // cached by resolved path, so each file is read once per run.
      if (!co.file.parts.isEmpty()) {
        QString path;
        if (!co.file.eval(*this, QString(), &path, &err))
          return fail(where, err);
        path = path.trimmed();
        if (!path.isEmpty()) {
          if (QFileInfo(path).isRelative() && !m_r.m_baseDir.isEmpty())
            path = QDir(m_r.m_baseDir).filePath(path);
          // A missing optional file is not cached and not read, so the lookup below returns a null
          // image and the picture is skipped.
          if (!m_images.contains(path) && !(o.optional && !QFileInfo::exists(path))) {
            QImageReader rd(path);
            QImage img = rd.read();
            if (img.isNull())
              return fail(where, QFileInfo::exists(path) ? QStringLiteral("无法读取图片文件“%1”：%2").arg(path, rd.errorString())
                                                         : QStringLiteral("找不到图片文件“%1”").arg(path));
            m_images.insert(path, img);
          }
          it->image = m_images.value(path); // null: an optional picture that is not there
        }
      }
      // The field's bytes are used only when no file gave an image; decoded images are cached by
      // the SHA-1 of the bytes, so the same content on many rows decodes once.
      if (!co.text.parts.isEmpty() && it->image.isNull()) {
        QVariant v;
        if (!co.text.evalValue(*this, &v, &err))
          return fail(where, err);
        const QByteArray bytes = v.toByteArray();
        if (!bytes.isEmpty()) {
          const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
          if (!m_blobImages.contains(key)) {
            const QImage img = QImage::fromData(bytes);
            if (img.isNull())
              return fail(where, QStringLiteral("图片字段的内容不是可以识别的图片"));
            m_blobImages.insert(key, img);
          }
          it->image = m_blobImages.value(key);
        }
      }
      if (it->image.isNull())
        *skip = true; // an empty picture field prints nothing
      break;
    }
    case TqyReportObject::Barcode: {
      it->kind = TqyReportItem::Barcode;
      QString data;
      if (!co.text.eval(*this, o.format, &data, &err))
        return fail(where, err);
      data = data.trimmed();
      if (data.isEmpty()) {
        *skip = true;
        break;
      }
      // The barcode cache key joins type, data, text flag and size with the \x1f separator, so
      // neighbouring parts cannot run together into another key.
      const QString key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4x%5")
                              .arg(o.barcode, data)
                              .arg(o.showText)
                              .arg(o.rect.width())
                              .arg(o.rect.height());
      if (!m_barcodes.contains(key)) {
        auto bc = TqyBarcode::encode(o.barcode, data, o.showText, o.rect.size(), &err);
        if (!bc)
          return fail(where, err);
        m_barcodes.insert(key, bc);
      }
      it->barcode = m_barcodes.value(key);
      break;
    }
    }
    return true;
  }

  // deferred and deferredIndex run in parallel: deferredIndex[k] is the position in items of the
  // item made from deferred[k].
  struct Rendered {
    QList<TqyReportItem> items;
    QList<const CObject *> deferred; // objects whose item is filled in later, by index in items
    QList<int> deferredIndex;
    double height = 0;
  };

  // Height starts at the designed height and grows to the bottom of any growing object; after
  // growing boxes push objects below them down, each stretching object is extended to the final
  // height and never shortened.
  bool renderBand(const CBand &b, Rendered *r) {
    r->items.clear();
    r->deferred.clear();
    r->deferredIndex.clear();
    r->height = b.src->height;
    QList<int> stretch;
    QList<const CObject *> from; // the object of each item
    for (const CObject &co : b.objects) {
      TqyReportItem it;
      bool skip = false;
      if (!renderObject(b, co, &it, &skip))
        return false;
      if (skip)
        continue;
      if (co.deferred) {
        r->deferred << &co;
        r->deferredIndex << int(r->items.size());
      }
      if (co.src->stretch)
        stretch << int(r->items.size());
      if (co.src->canGrow)
        r->height = std::max(r->height, it.rect.bottom());
      r->items << it;
      from << &co;
    }
    shiftBelowGrown(b, from, r);
    for (int i : stretch)
      r->items[i].rect.setBottom(std::max(r->items[i].rect.bottom(), r->height));
    return true;
  }

  // Objects that lie below a text that grew move down with it (by the most
  // that any object above them, overlapping them sideways, grew or moved),
  // keeping the space under them: paragraphs of any length push the lines
  // that follow them down instead of covering them.
  void shiftBelowGrown(const CBand &b, const QList<const CObject *> &from, Rendered *r) const {
    const int n = int(r->items.size());
    QVector<double> grow(n, 0), shift(n, 0);
    QVector<QRectF> orig(n);
    bool any = false;
    for (int i = 0; i < n; ++i) {
      orig[i] = from[i]->src->rect.translated(m_t.page.left, 0);
      if (from[i]->src->canGrow)
        grow[i] = std::max(0.0, r->items[i].rect.height() - orig[i].height());
      any = any || grow[i] > 1e-6;
    }
    if (!any)
      return;
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
      order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return orig[a].top() < orig[c].top(); });
    constexpr double eps = 0.01;
    for (int oi = 0; oi < n; ++oi) {
      const int i = order[oi];
      // Stretching objects neither move nor push, since their bottom is set to the band's height
      // afterwards.
      if (from[i]->src->stretch)
        continue; // reaches the band's bottom anyway
      for (int oj = 0; oj < oi; ++oj) {
        const int j = order[oj];
        const bool above = orig[j].bottom() <= orig[i].top() + eps;
        const bool sideways = orig[j].left() < orig[i].right() - eps && orig[i].left() < orig[j].right() - eps;
        if (above && sideways)
          shift[i] = std::max(shift[i], shift[j] + grow[j]);
      }
    }
    for (int i = 0; i < n; ++i)
      if (shift[i] > 0) {
        r->items[i].rect.translate(0, shift[i]);
        // The band grows to at least its designed height plus the object's shift and own growth.
        r->height = std::max(r->height, b.src->height + shift[i] + grow[i]);
      }
  }

  // Adds the items at vertical offset top to the last page; each deferred item is recorded with
  // its page and item index and a copy of the whole State, so its evaluation later sees the same
  // page, band and rows.
  void place(const Rendered &r, double top) {
    TqyReportPage &page = m_doc->pages.last();
    for (int i = 0; i < r.items.size(); ++i) {
      TqyReportItem it = r.items[i];
      it.rect.translate(0, top);
      const int di = int(r.deferredIndex.indexOf(i));
      if (di >= 0)
        m_deferred << Deferred{m_doc->pageCount() - 1, int(page.items.size()), r.deferred[di], m_st};
      page.items << it;
    }
  }

  // Column footers, group bands, the master band, details and summaries count as body; a page with
  // only title and headers on it never breaks for a band that does not fit.
  bool isBody(TqyBandType t) const {
    return t != TqyBandType::PageHeader && t != TqyBandType::ColumnHeader && t != TqyBandType::PageFooter &&
           t != TqyBandType::ReportTitle;
  }

  // Prints a band at the current position; a band that does not fit starts a
  // new page unless the page holds nothing but headers.
  bool printBand(const CBand &b, bool allowBreak = true, bool repeated = false) {
    const TqyBandType saved = m_st.band;
    m_st.band = b.src->type;
    bool ok = printBandNow(b, allowBreak, repeated);
    m_st.band = saved;
    return ok;
  }

  // Hidden bands print nothing. A band breaks the page only when body already stands on it, so a
  // band taller than the page prints below the headers instead of starting pages forever.
  bool printBandNow(const CBand &b, bool allowBreak, bool repeated) {
    if (b.visible) {
      bool show = true;
      if (!truthOf(b.visible, b.where, &show))
        return false;
      if (!show)
        return true;
    }
    Rendered r;
    if (!renderBand(b, &r))
      return false;
    const bool body = isBody(b.src->type) && !repeated;
    if (allowBreak && m_bodyOnPage && m_y + r.height > limit() + 1e-6) {
      // The band type is kept across the page change, whose headers print with their own types.
      const TqyBandType t = m_st.band;
      // A run that must stay together goes along to the new page, when
      // something else stands above it on this page.
      Keep *k = movable(m_block) ? &m_block : movable(m_next) ? &m_next : nullptr;
      if (!(k ? moveToNewPage(*k) : newPage()))
        return false;
      m_st.band = t;
      // The band is rendered again on the new page, because page numbers and page-scoped
      // aggregates changed.
      if (!renderBand(b, &r))
        return false;
    }
    // A keepWithNext band opens a chain unless one is running; every band printed while a run is
    // open is noted so that headers in it are not repeated when it moves.
    if (body && b.src->keepWithNext && !m_next.active)
      openKeep(&m_next);
    for (Keep *k : {&m_block, &m_next})
      if (k->active)
        k->bands.insert(&b);
    place(r, m_y);
    m_y += r.height;
    // A body band without keepWithNext closes the chain: it is the band the kept ones had to stay
    // with.
    if (body && !b.src->keepWithNext)
      m_next.active = false; // the band after the kept ones has printed
    // The pending row is counted on a page only once its band has printed, so after a break it
    // counts on the page it landed on; a hidden band leaves it pending until the next record call
    // replaces it.
    if (m_pending.set && m_pendingBand == &b) {
      m_pageRecords.last() << m_pending;
      m_pending = PageRecord{};
      m_pendingBand = nullptr;
    }
    if (isBody(b.src->type) && !repeated)
      m_bodyOnPage = true;
    return true;
  }

  // The title prints on page 1 only, above the page header. Inside the data part, the column
  // header, repeating headers of open groups and the active detail's header repeat, except headers
  // that arrive with a moved run. None of them may break the page.
  bool startPage() {
    TqyReportPage p;
    p.size = QSizeF(m_t.page.width, m_t.page.height);
    m_doc->pages << p;
    m_pageRecords << QList<PageRecord>();
    m_st.page = m_doc->pageCount();
    m_y = contentTop();
    m_bodyOnPage = false;
    m_columnFooterDone = false;
    if (m_st.page == 1 && m_title && !printBand(*m_title, false))
      return false;
    if (m_pageHeader && !printBand(*m_pageHeader, false))
      return false;
    if (m_inData) {
      if (m_columnHeader && !printBand(*m_columnHeader, false))
        return false;
      for (int g = 0; g < m_openGroups; ++g)
        if (m_groups[g].header->src->repeatOnNewPage && !m_moving.contains(m_groups[g].header) &&
            !printBand(*m_groups[g].header, false, true))
          return false;
      if (m_activeDetail && m_activeDetail->header && m_activeDetail->header->src->repeatOnNewPage &&
          !m_moving.contains(m_activeDetail->header) && !printBand(*m_activeDetail->header, false, true))
        return false;
    }
    return true;
  }

  // The column footer prints once per page, at the current y; the page footer is pinned to the
  // page's bottom by its own height, outside printBand, so the limit does not apply to it and it
  // does not count as body.
  bool finishPage() {
    if (m_doc->pages.isEmpty())
      return true;
    if (m_inData && m_columnFooter && !m_columnFooterDone) {
      m_columnFooterDone = true;
      if (!printBand(*m_columnFooter, false))
        return false;
    }
    if (m_pageFooter) {
      const TqyBandType saved = m_st.band;
      m_st.band = TqyBandType::PageFooter;
      Rendered r;
      bool show = true;
      bool ok = (!m_pageFooter->visible || truthOf(m_pageFooter->visible, m_pageFooter->where, &show));
      if (ok && show) {
        ok = renderBand(*m_pageFooter, &r);
        if (ok)
          place(r, contentBottom() - r.height);
      }
      m_st.band = saved;
      if (!ok)
        return false;
    }
    return true;
  }

  // The run stops after 100000 pages. m_st is saved because the headers of the new page change it;
  // only the new page number is kept afterwards, so bindings, line and group state go on as
  // before.
  bool newPage() {
    if (++m_pageGuard > 100000)
      return fail(QString(), QStringLiteral("报表超过 100000 页，已停止"));
    const State saved = m_st;
    if (!finishPage())
      return false;
    if (!startPage())
      return false;
    const int page = m_st.page;
    m_st = saved;
    m_st.page = page;
    return true;
  }

  // --- keeping bands together ----------------------------------------------------
  // A run of bands that should print on one page: where it starts on its
  // page, so that a page break inside it can take it along to the new page.
  struct Keep {
    bool active = false;
    int page = 0, item = 0, records = 0, deferred = 0;
    double y = 0;
    bool bodyAbove = false; // body printed above the run on its page
    // A run taller than the room of an empty page is not moved, since it would not fit there
    // either.
    bool fits = true;       // the run fits on a page of its own
    QSet<const CBand *> bands;
  };

  // Height of master row `m` with its detail bands, as they would print.
  bool measureBlock(int m, double *height) {
    const State saved = m_st;
    double h = 0;
    auto add = [&](const CBand &b) {
      m_st.band = b.src->type;
      bool show = true;
      if (b.visible && !truthOf(b.visible, b.where, &show))
        return false;
      Rendered r;
      if (show && !renderBand(b, &r))
        return false;
      h += show ? r.height : 0;
      return true;
    };
    bool ok = true;
    bindMaster(m);
    ok = add(*m_master);
    for (const Detail &d : m_details) {
      if (!ok)
        break;
      QString err;
      RowSetPtr rows = detailRows(d, m, &err);
      if (!rows) {
        ok = fail(d.data->where, err);
        break;
      }
      if (rows->rows.isEmpty())
        continue;
      const QString key = rows->name.toLower();
      m_st.bind.insert(key, Binding{rows, 0});
      m_st.line = 0;
      m_st.detail = d.index;
      ok = !d.header || add(*d.header);
      for (int i = 0; ok && i < rows->rows.size(); ++i) {
        m_st.bind.insert(key, Binding{rows, i});
        m_st.line = i + 1;
        ok = add(*d.data);
      }
      ok = ok && (!d.footer || add(*d.footer));
    }
    m_st = saved;
    *height = h;
    return ok;
  }

  // The room for body bands on the next page, below its headers.
  bool roomOfNextPage(double *room) {
    const State saved = m_st;
    m_st.page += 1;
    double top = contentTop();
    bool ok = true;
    auto add = [&](const CBand *b) {
      if (!b || !ok)
        return;
      m_st.band = b->src->type;
      bool show = true;
      Rendered r;
      ok = (!b->visible || truthOf(b->visible, b->where, &show)) && (!show || renderBand(*b, &r));
      top += ok && show ? r.height : 0;
    };
    add(m_pageHeader);
    add(m_columnHeader);
    for (int g = 0; g < m_openGroups; ++g)
      if (m_groups[g].header->src->repeatOnNewPage)
        add(m_groups[g].header);
    m_st = saved;
    *room = limit() - top;
    return ok;
  }

  void openKeep(Keep *k) {
    k->active = true;
    k->page = m_doc->pageCount() - 1;
    k->item = int(m_doc->pages.last().items.size());
    k->records = int(m_pageRecords.last().size());
    k->deferred = int(m_deferred.size());
    k->y = m_y;
    k->bodyAbove = m_bodyOnPage;
    k->fits = true;
    k->bands.clear();
  }

  // A run moves only when it fits on a page, is still on the current page and body stands above
  // it; otherwise a new page gains nothing.
  bool movable(const Keep &k) const {
    return k.active && k.fits && k.bodyAbove && k.page == m_doc->pageCount() - 1;
  }

  // Takes the run of `k` off the current page, starts a new page and puts
  // the run back at its top, with the rows it counts for page totals.
  bool moveToNewPage(Keep &k) {
    TqyReportPage &from = m_doc->pages[k.page];
    const QList<TqyReportItem> items = from.items.mid(k.item);
    from.items.resize(k.item);
    QList<PageRecord> &fromRecords = m_pageRecords[k.page];
    const QList<PageRecord> records = fromRecords.mid(k.records);
    fromRecords.resize(k.records);
    const QList<Deferred> deferred = m_deferred.mid(k.deferred);
    m_deferred.resize(k.deferred);
    const double runHeight = m_y - k.y;
    m_y = k.y; // what closes the page (column footer) goes where the run was
    m_moving = k.bands;
    const bool ok = newPage();
    m_moving.clear();
    if (!ok)
      return false;
    const double dy = m_y - k.y;
    TqyReportPage &to = m_doc->pages.last();
    const int base = int(to.items.size());
    for (TqyReportItem it : items) {
      it.rect.translate(0, dy);
      to.items << it;
    }
    // Deferred items of the run point to their new page and item index, and will print the new
    // page number.
    for (Deferred d : deferred) {
      d.page = m_doc->pageCount() - 1;
      d.item = base + (d.item - k.item);
      d.state.page = m_st.page;
      m_deferred << d;
    }
    const int recordBase = int(m_pageRecords.last().size());
    m_pageRecords.last() << records;
    // A chain inside the moved run moves with it.
    for (Keep *o : {&m_block, &m_next})
      if (o != &k && o->active && o->page == k.page && o->item >= k.item) {
        o->page = m_doc->pageCount() - 1;
        o->item = base + (o->item - k.item);
        o->records = recordBase + (o->records - k.records);
        o->y += dy;
        o->bodyAbove = o->item > base;
      }
    k.page = m_doc->pageCount() - 1;
    k.item = base;
    k.records = recordBase;
    k.y = m_y;
    k.bodyAbove = false; // at the top now: it flows on from here
    m_y += runHeight;
    m_bodyOnPage = true;
    return true;
  }

  // The row that the next print of `band` shows, counted on the page it lands on.
  void record(const CBand *band, const RowSetPtr &set, int index, int master) {
    m_pending = set && set->ds ? PageRecord{set->name.toLower(), set, index, master} : PageRecord{};
    m_pendingBand = m_pending.set ? band : nullptr;
  }

  // Evaluates group g's condition for master row m with band type GroupHeader, restoring m_st
  // afterwards; a failed evaluation is reported through fail.
  bool groupValue(int g, int m, QVariant *v) {
    const State saved = m_st;
    bindMaster(m);
    m_st.band = TqyBandType::GroupHeader;
    QString err;
    const bool ok = m_groups[g].header->condition->eval(*this, v, &err);
    m_st = saved;
    return ok || fail(m_groups[g].header->where, err);
  }

  bool closeGroups(int downTo, int lastRow, int endRow) {
    for (int g = m_openGroups - 1; g >= downTo; --g) {
      if (m_groups[g].footer) {
        bindMaster(lastRow);
        m_st.inGroup = true;
        m_st.groupFrom = m_groupStart[g];
        m_st.groupTo = endRow;
        m_st.line = lastRow - m_groupStart[g] + 1;
        if (!printBand(*m_groups[g].footer))
          return false;
      }
      m_openGroups = g;
    }
    setInnermostGroup(endRow);
    return true;
  }

  // Master-band aggregates cover the innermost open group, or every master row when no group is
  // open.
  void setInnermostGroup(int row) {
    if (m_openGroups > 0) {
      m_st.inGroup = true;
      m_st.groupFrom = m_groupStart[m_openGroups - 1];
      m_st.groupTo = m_groupEnd[m_openGroups - 1];
    } else {
      m_st.inGroup = false;
      m_st.groupFrom = 0;
      m_st.groupTo = int(m_masterRows->rows.size());
    }
    Q_UNUSED(row)
  }

  // Prints the title and headers, every master row with its groups and details, the column footer,
  // the summaries, and finishes the last page.
  bool layout() {
    m_st = State();
    if (!startPage())
      return false;
    m_inData = true;
    if (m_columnHeader && !printBand(*m_columnHeader, false))
      return false;
    int n = m_master ? int(m_masterRows->rows.size()) : 0;
    const int rows = n;
    // Group values of every row, so that a group knows where it ends.
    QVector<QVariantList> values(n);
    for (int m = 0; m < n; ++m)
      for (int g = 0; g < m_groups.size(); ++g) {
        QVariant v;
        if (!groupValue(g, m, &v))
          return false;
        values[m] << v;
      }
    m_groupStart.fill(0, m_groups.size());
    m_groupEnd.fill(0, m_groups.size());
    if (m_master && m_master->src->columns > 1) {
      if (!layoutColumns(n))
        return false;
      n = 0; // every row is printed
    }
    // changed is the outermost group whose value differs from the row above: for rows (A,x),
    // (A,y), (B,y), row 1 gives changed 1 and reopens only the inner group, row 2 gives 0 and
    // closes and reopens both.
    for (int m = 0; m < n; ++m) {
      int changed = int(m_groups.size());
      for (int g = 0; g < m_groups.size(); ++g)
        if (m == 0 || qyReportText(values[m][g]) != qyReportText(values[m - 1][g])) {
          changed = g;
          break;
        }
      if (m > 0 && !closeGroups(changed, m - 1, m))
        return false;
      for (int g = changed; g < m_groups.size(); ++g) {
        int end = m + 1;
        // A group ends where its own value or any outer value changes: rows (A,x) and (B,x) give
        // the inner group one row, although x repeats.
        while (end < n) {
          bool same = true;
          for (int h = 0; h <= g && same; ++h)
            same = qyReportText(values[end][h]) == qyReportText(values[m][h]);
          if (!same)
            break;
          ++end;
        }
        m_groupStart[g] = m;
        m_groupEnd[g] = end;
        m_openGroups = g + 1;
        bindMaster(m);
        m_st.inGroup = true;
        m_st.groupFrom = m;
        m_st.groupTo = end;
        m_st.line = 1;
        if (m_groups[g].header->src->startNewPage && m_bodyOnPage && !newPage())
          return false;
        // While its own header prints, the group is not counted as open, so a page break inside
        // the header does not repeat the header above itself.
        m_openGroups = g; // the header prints itself: it must not repeat above itself
        if (!printBand(*m_groups[g].header))
          return false;
        m_openGroups = g + 1;
      }
      setInnermostGroup(m);
      bindMaster(m);
      // line counts rows inside the innermost open group, starting at 1.
      m_st.line = m - (m_openGroups > 0 ? m_groupStart[m_openGroups - 1] : 0) + 1;
      if (m_master->src->startNewPage && m > 0 && m_bodyOnPage && !newPage())
        return false;
      // The room is measured with roomOfNextPage; a block taller than that is not moved and flows
      // across pages from where it starts.
      if (m_master->src->keepTogether) {
        // A row longer than a page flows on from where it starts.
        double need = 0, room = 0;
        if (!measureBlock(m, &need) || !roomOfNextPage(&room))
          return false;
        openKeep(&m_block);
        m_block.fits = need <= room + 1e-6;
      }
      // The master row is counted on the page the master band lands on.
      record(m_master, m_masterRows, m, m);
      if (!printBand(*m_master))
        return false;
      for (const Detail &d : m_details) {
        QString err;
        RowSetPtr rows = detailRows(d, m, &err);
        if (!rows)
          return fail(d.data->where, err);
        if (rows->rows.isEmpty())
          continue;
        const QString key = rows->name.toLower();
        const State saved = m_st;
        m_st.bind.insert(key, Binding{rows, 0});
        m_st.line = 0;
        m_st.detail = d.index;
        if (d.header && !printBand(*d.header))
          return false;
        m_activeDetail = &d;
        for (int i = 0; i < rows->rows.size(); ++i) {
          m_st.bind.insert(key, Binding{rows, i});
          m_st.line = i + 1;
          record(d.data, rows, i, m);
          if (!printBand(*d.data))
            return false;
        }
        m_activeDetail = nullptr;
        if (d.footer && !printBand(*d.footer))
          return false;
        // The page number survives the restore, because the detail lines may have run on to later
        // pages.
        const int page = m_st.page; // the lines may have gone on to further pages
        m_st = saved;
        m_st.page = page;
      }
      // The master block ends with its last detail, so the next master row starts a new run.
      m_block.active = false;
    }
    if (n > 0 && !closeGroups(0, n - 1, n))
      return false;
    // Marked done first, so finishPage of the last page does not print the column footer a second
    // time.
    if (m_columnFooter) {
      m_columnFooterDone = true;
      if (!printBand(*m_columnFooter, false))
        return false;
    }
    m_inData = false;
    m_st.inGroup = false;
    // Summaries see the last master row bound and, outside any group, aggregate over every master
    // row.
    if (rows > 0)
      bindMaster(rows - 1);
    for (const CBand *b : m_summaries)
      if (!printBand(*b))
        return false;
    return finishPage();
  }

  // Master rows in columns (label sheets): cells of the band's height, left
  // to right and then down, after the cells the skip expression leaves
  // empty. A row of cells that does not fit starts a new page.
  bool layoutColumns(int n) {
    const CBand &b = *m_master;
    const int cols = b.src->columns;
    const double pitch = b.src->columnPitch(m_t.page.contentWidth());
    const double rowHeight = b.src->height;
    int skip = 0;
    if (b.skip) {
      m_st.band = TqyBandType::MasterData;
      QVariant v;
      QString err;
      if (!b.skip->eval(*this, &v, &err))
        return fail(b.where, err);
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (!v.isNull() && !ok)
        return fail(b.where, QStringLiteral("跳过的格数不是数字：%1").arg(v.toString()));
      // A null skip gives 0, a negative or zero count gives 0, and a large one is held at 100000
      // cells.
      skip = ok && d > 0 ? int(std::min(d, 100000.0)) : 0;
    }
    for (int c = 0; c < skip + n; ++c) {
      const int col = c % cols;
      if (col == 0) {
        if (c > 0)
          m_y += rowHeight; // the row above is complete
        if (m_bodyOnPage && m_y + rowHeight > limit() + 1e-6 && !newPage())
          return false;
        // Marking body before the first cell lets a line that is taller than the page print rather
        // than break again.
        m_bodyOnPage = true;
      }
      if (c < skip)
        continue;
      const int m = c - skip;
      bindMaster(m);
      m_st.line = m + 1;
      m_st.band = TqyBandType::MasterData;
      bool show = true;
      if (b.visible && !truthOf(b.visible, b.where, &show))
        return false;
      if (!show)
        continue; // the cell stays empty
      Rendered r;
      if (!renderBand(b, &r))
        return false;
      for (TqyReportItem &it : r.items)
        it.rect.translate(col * pitch, 0);
      record(&b, m_masterRows, m, m);
      place(r, m_y);
      // Cells are placed directly, not through printBand, so the pending row is added to the page
      // here.
      if (m_pending.set) {
        m_pageRecords.last() << m_pending;
        m_pending = PageRecord{};
        m_pendingBand = nullptr;
      }
    }
    if (skip + n > 0)
      m_y += rowHeight;
    return true;
  }

  // m_totalPages is set first, so variable now reports the final count; each deferred item's text
  // is evaluated again with the state it was printed with and written into the placed item.
  bool resolveDeferred() {
    m_totalPages = m_doc->pageCount();
    for (const Deferred &d : m_deferred) {
      m_st = d.state;
      m_st.band = d.state.band;
      TqyReportItem &it = m_doc->pages[d.page].items[d.item];
      QString err;
      if (!d.obj->text.eval(*this, d.obj->src->format, &it.text, &err))
        return fail(QString(), err);
    }
    return true;
  }

  // The rows an aggregate of the current band covers, as (set, row, master).
  bool scopeRows(const QString &target, const Detail *detail, QList<PageRecord> *rows, QString *error) {
    auto addMaster = [&](int m) -> bool {
      if (!detail) {
        rows->append(PageRecord{target, m_masterRows, m, m});
        return true;
      }
      RowSetPtr set = detailRows(*detail, m, error);
      if (!set)
        return false;
      for (int i = 0; i < set->rows.size(); ++i)
        rows->append(PageRecord{target, set, i, m});
      return true;
    };
    const int all = int(m_masterRows->rows.size());
    switch (m_st.band) {
    case TqyBandType::PageHeader:
    case TqyBandType::PageFooter:
    case TqyBandType::ColumnHeader:
    case TqyBandType::ColumnFooter:
      for (const PageRecord &r : m_pageRecords.value(m_st.page - 1))
        if (r.name == target)
          rows->append(r);
      return true;
    case TqyBandType::GroupHeader:
    case TqyBandType::GroupFooter:
      for (int m = m_st.groupFrom; m < m_st.groupTo; ++m)
        if (!addMaster(m))
          return false;
      return true;
    case TqyBandType::DetailHeader:
    case TqyBandType::DetailData:
    case TqyBandType::DetailFooter: return m_st.master < 0 || addMaster(m_st.master);
    case TqyBandType::MasterData:
      if (detail)
        return addMaster(m_st.master);
      for (int m = m_st.inGroup ? m_st.groupFrom : 0; m < (m_st.inGroup ? m_st.groupTo : all); ++m)
        if (!addMaster(m))
          return false;
      return true;
    default:
      for (int m = 0; m < all; ++m)
        if (!addMaster(m))
          return false;
      return true;
    }
  }

  TqyReport &m_r;
  const TqyReportTemplate &m_t;
  const TqyDataSetRegistry *m_reg;
  QDateTime m_now;
  TqyReportDocument *m_doc = nullptr;
  QString m_error;

  QList<CBand> m_bands;
  CBand *m_title = nullptr, *m_pageHeader = nullptr, *m_columnHeader = nullptr, *m_columnFooter = nullptr,
        *m_pageFooter = nullptr, *m_master = nullptr, *m_pendingDetailHeader = nullptr;
  QList<Group> m_groups;
  QList<Detail> m_details;
  QList<const CBand *> m_summaries; // printed one after another, each where it fits

  QHash<QString, TqyDataSet *> m_lookups;
  RowSetPtr m_masterRows;
  QHash<QPair<int, int>, RowSetPtr> m_detailCache;
  QHash<QString, QImage> m_images;
  QHash<QByteArray, QImage> m_blobImages;
  QHash<QString, std::shared_ptr<const TqyBarcode>> m_barcodes;

  State m_st;
  double m_y = 0;
  bool m_inData = false, m_bodyOnPage = false, m_columnFooterDone = false;
  int m_openGroups = 0;
  QVector<int> m_groupStart, m_groupEnd;
  const Detail *m_activeDetail = nullptr;
  QList<QList<PageRecord>> m_pageRecords;
  PageRecord m_pending{};
  const CBand *m_pendingBand = nullptr;
  QList<Deferred> m_deferred;
  Keep m_block; // a master row with its details (keepTogether)
  Keep m_next;  // bands kept with the band after them (keepWithNext)
  QSet<const CBand *> m_moving; // headers that move with a run: not repeated on its new page
  int m_totalPages = 0;
  int m_pageGuard = 0;
};

// The data sets the argument reads decide what is aggregated: a matching detail, the last one
// found, wins over the master. Null or invalid values are skipped and not counted, AVG of no
// values is null, and MIN and MAX compare strings as text, so MAX of "9" and "10" is "9".
bool TqyReportEngine::aggregate(const QString &fn, const TqyExpr &arg, QVariant *out, QString *error) {
  // The band whose rows are summed: a detail when the argument reads one,
  // else the master.
  const QStringList sets = arg.dataSets();
  const Detail *detail = nullptr;
  bool master = false;
  for (const QString &s : sets) {
    for (const Detail &d : m_details)
      if (d.data->src->dataSet.compare(s, Qt::CaseInsensitive) == 0)
        detail = &d;
    if (m_masterRows && m_masterRows->ds && m_masterRows->name.compare(s, Qt::CaseInsensitive) == 0)
      master = true;
  }
  // COUNT() in a detail's bands counts that detail's rows.
  if (sets.isEmpty() && m_st.detail >= 0 &&
      (m_st.band == TqyBandType::DetailHeader || m_st.band == TqyBandType::DetailData ||
       m_st.band == TqyBandType::DetailFooter))
    detail = &m_details[m_st.detail];
  // An aggregate must read the master or a detail, unless it reads no data set and a master band
  // exists, in which case it counts master rows.
  if (!detail && !master && !(sets.isEmpty() && m_master)) {
    *error = QStringLiteral("%1(%2) 须引用主数据带或明细数据带的字段").arg(fn, arg.text());
    return false;
  }
  const QString target = detail ? detail->data->src->dataSet.toLower() : m_masterRows->name.toLower();
  QList<PageRecord> rows;
  if (!scopeRows(target, detail, &rows, error))
    return false;
  const State saved = m_st;
  double sum = 0;
  int count = 0;
  QVariant best;
  bool ok = true;
  for (const PageRecord &r : rows) {
    // Each row is bound as the band would bind it, so the argument reads the right master and
    // detail row; m_st is restored after the loop.
    bindMaster(r.master);
    if (detail)
      m_st.bind.insert(target, Binding{r.set, r.index});
    QVariant v;
    if (!arg.eval(*this, &v, error)) {
      ok = false;
      break;
    }
    if (v.isNull() || !v.isValid())
      continue;
    ++count;
    if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
      double d = 0;
      if (!qyToNumber(v, &d)) {
        *error = QStringLiteral("%1 需要数字，得到“%2”").arg(fn, v.toString());
        ok = false;
        break;
      }
      sum += d;
    } else if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
      double a = 0, b = 0;
      // Numbers compare numerically only when the value is not a string and both it and the best
      // so far convert; dates compare as dates.
      const bool numbers = v.typeId() != QMetaType::QString && qyToNumber(v, &a) && qyToNumber(best, &b);
      const int c = !best.isValid() ? 0
                    : numbers       ? (a < b ? -1 : (a > b ? 1 : 0))
                    : (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                        ? (qyToDate(v) < qyToDate(best) ? -1 : (qyToDate(best) < qyToDate(v) ? 1 : 0))
                        : QString::compare(qyReportText(v), qyReportText(best));
      if (!best.isValid() || (fn == QLatin1String("MIN") ? c < 0 : c > 0))
        best = v;
    }
  }
  m_st = saved;
  if (!ok)
    return false;
  if (fn == QLatin1String("SUM"))
    *out = sum;
  else if (fn == QLatin1String("COUNT"))
    *out = double(count);
  else if (fn == QLatin1String("AVG"))
    *out = count ? QVariant(sum / count) : QVariant();
  else
    *out = best;
  return true;
}

// A value set on the report, stored under a lower-case name, wins over the template's initial
// value; an unknown name gives an invalid QVariant.
QVariant TqyReport::parameter(const QString &name) const {
  const auto it = m_parameters.constFind(name.toLower());
  if (it != m_parameters.constEnd())
    return *it;
  for (const TqyReportParameter &p : m_template.parameters)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0)
      return p.initialValue();
  return QVariant();
}

// Every call lays out into a new document; m_doc is replaced only when the run succeeds, so a
// failed run leaves the previous document in place.
bool TqyReport::prepare(QString *error) {
  auto doc = std::make_shared<TqyReportDocument>();
  doc->title = m_template.name;
  TqyReportEngine e(*this);
  if (!e.run(doc.get(), error))
    return false;
  m_doc = doc;
  return true;
}
