/*
 * Parses a line-based schema text into tables of typed columns, primary keys and indexes, and
 * answers lookups by table or column name without regard to case. parse() reads the text once. A
 * `table` line starts a new table, `primary`, `unique` and `index` lines add column lists, and any
 * other line defines a column with a type and flags. A second pass per table then settles its
 * primary key and adds a unique index for each unique column, and index() builds the column lookup
 * used by typeOfColumn and canonicalColumn. business() and links() load the compiled-in resources
 * once and stop the program if they fail to parse.
 */
#include "TqySchema.h"

#include <QFile>
#include <QRegularExpression>

// Ordered as the enum, so a name's index is its enum value: the 9 names cover AutoKey to Blob, and
// Unknown (9) falls outside the table.
static const char *const kTypeNames[] = {"autokey", "int", "real", "bool", "text", "memo",
                                         "date", "datetime", "blob"};

QString qyFieldTypeName(TqyFieldType t) {
  int i = int(t);
  return i >= 0 && i < 9 ? QString::fromLatin1(kTypeNames[i]) : QStringLiteral("unknown");
}

TqyFieldType qyFieldTypeFromName(const QString &name) {
  for (int i = 0; i < 9; ++i)
    if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0)
      return TqyFieldType(i);
  return TqyFieldType::Unknown;
}

const TqyColumn *TqyTable::column(const QString &n) const {
  int i = columnIndex(n);
  // The pointer points into `columns` and holds only until that list changes.
  return i < 0 ? nullptr : &columns[i];
}

int TqyTable::columnIndex(const QString &n) const {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(n, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TqyTable::autoKey() const {
  // The first autokey column in column order wins.
  for (const auto &c : columns)
    if (c.type == TqyFieldType::AutoKey)
      return c.name;
  return {};
}

QStringList TqyTable::columnNames() const {
  QStringList r;
  for (const auto &c : columns)
    r << c.name;
  return r;
}

static QStringList parseList(const QString &inner) {
  QStringList r;
  // Empty items are skipped, so "a,,b" gives a and b, and "()" gives an empty list.
  for (const QString &p : inner.split(QLatin1Char(','), Qt::SkipEmptyParts))
    r << p.trimmed();
  return r;
}

TqySchema TqySchema::parse(const QString &text, QString *error) {
  TqySchema s;
  auto fail = [&](int line, const QString &msg) {
    if (error)
      *error = QStringLiteral("line %1: %2").arg(line).arg(msg);
    return TqySchema();
  };
  static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  static const QRegularExpression listRe(QStringLiteral("^(primary|unique|index)\\s*\\(([^)]*)\\)$"));
  const QStringList lines = text.split(QLatin1Char('\n'));
  TqyTable *cur = nullptr;
  for (int ln = 0; ln < lines.size(); ++ln) {
    QString line = lines[ln];
    QString remark;
    // Everything after '#' is a remark, and it is kept only when the same line defines a column.
    int hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
      remark = line.mid(hash + 1).trimmed();
      line = line.left(hash);
    }
    line = line.trimmed();
    if (line.isEmpty())
      continue;
    // The keyword is case-sensitive and needs a following space; other spellings fall through to
    // the checks below.
    if (line.startsWith(QLatin1String("table "))) {
      QString name = line.mid(6).trimmed();
      if (!ident.match(name).hasMatch())
        return fail(ln + 1, QStringLiteral("bad table name '%1'").arg(name));
      if (s.table(name))
        return fail(ln + 1, QStringLiteral("table '%1' defined twice").arg(name));
      // `cur` is taken after the append, since appending may move the tables already stored.
      s.m_tables.append(TqyTable{});
      cur = &s.m_tables.last();
      cur->name = name;
      // The key is lower-cased so that table() ignores case.
      s.m_tableIndex.insert(name.toLower(), s.m_tables.size() - 1);
      continue;
    }
    if (!cur)
      return fail(ln + 1, QStringLiteral("column outside a table"));
    // A list line such as "unique (a, b)" may only name columns defined above it in the same
    // table.
    auto m = listRe.match(line);
    if (m.hasMatch()) {
      QStringList cols = parseList(m.captured(2));
      for (const QString &c : cols)
        if (cur->columnIndex(c) < 0)
          return fail(ln + 1, QStringLiteral("unknown column '%1'").arg(c));
      if (m.captured(1) == QLatin1String("primary")) {
        if (!cur->primaryKey.isEmpty())
          return fail(ln + 1, QStringLiteral("second primary key"));
        for (const QString &c : cols)
          cur->primaryKey << cur->column(c)->name;
      } else {
        cur->indexes.append(TqyIndex{cols, m.captured(1) == QLatin1String("unique")});
      }
      continue;
    }
    // "qty int notnull" splits into the name qty, the type int and the flag notnull.
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
    if (parts.size() < 2)
      return fail(ln + 1, QStringLiteral("column needs a name and a type"));
    TqyColumn c;
    c.name = parts[0];
    c.remark = remark;
    if (!ident.match(c.name).hasMatch())
      return fail(ln + 1, QStringLiteral("bad column name '%1'").arg(c.name));
    if (cur->columnIndex(c.name) >= 0)
      return fail(ln + 1, QStringLiteral("column '%1' defined twice").arg(c.name));
    c.type = qyFieldTypeFromName(parts[1]);
    if (c.type == TqyFieldType::Unknown)
      return fail(ln + 1, QStringLiteral("unknown type '%1'").arg(parts[1]));
    for (int i = 2; i < parts.size(); ++i) {
      if (parts[i] == QLatin1String("key"))
        c.key = true;
      else if (parts[i] == QLatin1String("unique"))
        c.unique = true;
      else if (parts[i] == QLatin1String("notnull"))
        c.notNull = true;
      else
        return fail(ln + 1, QStringLiteral("unknown flag '%1'").arg(parts[i]));
    }
    // An autokey column is always part of the key, even without the `key` flag.
    if (c.type == TqyFieldType::AutoKey)
      c.key = true;
    cur->columns.append(c);
  }
  for (TqyTable &t : s.m_tables) {
    QStringList keyCols;
    for (const auto &c : t.columns)
      if (c.key)
        keyCols << c.name;
    // Key flags and a primary list exclude each other, and a table with neither fails.
    if (!keyCols.isEmpty() && !t.primaryKey.isEmpty())
      return fail(0, QStringLiteral("table %1 has key columns and a primary list").arg(t.name));
    if (t.primaryKey.isEmpty())
      t.primaryKey = keyCols;
    if (t.primaryKey.isEmpty())
      return fail(0, QStringLiteral("table %1 has no key").arg(t.name));
    // Each unique column gets a one-column unique index, placed after the list indexes.
    for (const auto &c : t.columns)
      if (c.unique)
        t.indexes.append(TqyIndex{{c.name}, true});
  }
  s.index();
  if (error)
    error->clear();
  return s;
}

void TqySchema::index() {
  m_columns.clear();
  for (const TqyTable &t : m_tables)
    for (const TqyColumn &c : t.columns) {
      // Autokey columns report Int. A name that occurs in several tables keeps the type of the
      // last one inserted.
      TqyFieldType ty = c.type == TqyFieldType::AutoKey ? TqyFieldType::Int : c.type;
      m_columns.insert(c.name.toLower(), qMakePair(c.name, ty));
    }
}

TqySchema TqySchema::fromFile(const QString &path, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("cannot read %1").arg(path);
    return {};
  }
  return parse(QString::fromUtf8(f.readAll()), error);
}

// Registers the compiled-in schema resource so the ":/db/" paths can be opened; it runs before
// each load.
static void initSchemaResources() { Q_INIT_RESOURCE(schema); }

static TqySchema loadResource(const char *path) {
  initSchemaResources();
  QString err;
  TqySchema s = TqySchema::fromFile(QString::fromLatin1(path), &err);
  // Any read or parse failure ends the program.
  if (!err.isEmpty())
    qFatal("schema %s: %s", path, qPrintable(err));
  return s;
}

const TqySchema &TqySchema::business() {
  // The schema is loaded on first use, and function-local static initialisation runs only once
  // even across threads.
  static const TqySchema s = loadResource(":/db/brevio.schema");
  return s;
}

const TqySchema &TqySchema::links() {
  static const TqySchema s = loadResource(":/db/links.schema");
  return s;
}

const TqyTable *TqySchema::table(const QString &name) const {
  auto it = m_tableIndex.constFind(name.toLower());
  return it == m_tableIndex.constEnd() ? nullptr : &m_tables[*it];
}

QStringList TqySchema::tableNames() const {
  QStringList r;
  for (const auto &t : m_tables)
    r << t.name;
  return r;
}

TqyFieldType TqySchema::typeOfColumn(const QString &column) const {
  auto it = m_columns.constFind(column.toLower());
  return it == m_columns.constEnd() ? TqyFieldType::Unknown : it->second;
}

QString TqySchema::canonicalColumn(const QString &column) const {
  auto it = m_columns.constFind(column.toLower());
  // Names the schema does not know come back unchanged.
  return it == m_columns.constEnd() ? column : it->first;
}
