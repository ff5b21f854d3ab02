#pragma once
// The one definition of every table: parsed from db/*.schema (compiled in as
// resources) and turned into DDL by the dialects.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class TqyFieldType { AutoKey, Int, Real, Bool, Text, Memo, Date, DateTime, Blob, Unknown };

QString qyFieldTypeName(TqyFieldType t);
TqyFieldType qyFieldTypeFromName(const QString &name);

struct TqyColumn {
  QString name;
  TqyFieldType type = TqyFieldType::Text;
  bool key = false;     // part of the primary key
  bool unique = false;  // unique index of its own
  bool notNull = false;
  QString remark;
};

struct TqyIndex {
  QStringList columns;
  bool unique = false;
};

struct TqyTable {
  QString name;
  QList<TqyColumn> columns;
  QStringList primaryKey;  // filled from `key` columns, an autokey or `primary (...)`
  QList<TqyIndex> indexes; // unique and plain indexes besides the primary key

  const TqyColumn *column(const QString &name) const; // case-insensitive
  int columnIndex(const QString &name) const;         // case-insensitive, -1 if none
  QString autoKey() const;                            // empty if the table has none
  QStringList columnNames() const;
};

class TqySchema {
public:
  // Parses the schema text; on a syntax error returns an empty schema and sets *error.
  static TqySchema parse(const QString &text, QString *error = nullptr);
  static TqySchema fromFile(const QString &path, QString *error = nullptr);

  // The compiled-in schemas of the business database and of the profile store.
  static const TqySchema &business();
  static const TqySchema &links();

  const QList<TqyTable> &tables() const { return m_tables; }
  const TqyTable *table(const QString &name) const; // case-insensitive
  QStringList tableNames() const;

  // Type of a column name anywhere in this schema (column names carry their
  // table's prefix, so one name has one type); Unknown when not found.
  TqyFieldType typeOfColumn(const QString &column) const;
  // The spelling the schema uses for a column name, or the name as given.
  QString canonicalColumn(const QString &column) const;

private:
  void index();
  QList<TqyTable> m_tables;
  QHash<QString, int> m_tableIndex;            // lower-case name -> table
  QHash<QString, QPair<QString, TqyFieldType>> m_columns; // lower-case column -> spelling, type
};
