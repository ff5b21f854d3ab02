#pragma once
// The paged list of the goods, client and supplier windows: one page of at
// most P rows of a table in the order of its automatic key, with the names
// of the types joined, filtered by a type of the type tree (the type and all
// its sub-types) and, for partners, by kind.
//
// Pages are cut by key ranges, not by offsets: page c holds the rows at
// positions (c - 1) * P + 1 to c * P, so gaps in the keys left by deleted
// rows never shorten a page. A page turn counts again only when rows may
// have changed since the last count (a change committed by this desk or
// another, as the engine's data version tells), so totals follow what other
// desks add or remove without a full count on every turn.
//
//   TqyPagedList pages(ds, TqyPagedList::goods());
//   pages.setPageSize(60);
//   pages.FirstPage();                      // page 1
//   pages.setPage(7); pages.TurnPage("imgGo");
//   label->setText(pages.countText());      // 总记录数：N条(M页)
//
// Database errors throw TqyDbError.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TqyDataSet;

// What a paged list reads.
struct TqyPagedSource {
  QString table;     // TGoods
  QString key;       // GoodsID: automatic key, orders the rows
  QString typeField; // GoodsType: the type code of a row
  QString typeGroup; // 商品: the DicType group whose names are joined
  QString flagField; // ClientFlag: a fixed condition on every statement (empty: none)
  QString flagValue; // 客户
  QStringList findFields; // columns the find matches (contains, without case)
  int gridID = -1;   // the grid whose PacketRec is the page size
};

class TqyPagedList {
public:
  TqyPagedList(TqyDataSet *ds, const TqyPagedSource &source);

  static TqyPagedSource goods();
  static TqyPagedSource partners(const QString &kind); // "客户" or "供应商"

  const TqyPagedSource &source() const { return m_src; }
  TqyDataSet *dataSet() const { return m_ds; }

  // Page size P (at least 30) and current page c (at least 1).
  void setPageSize(int p);
  int pageSize() const { return m_size; }
  void setPage(int c);
  int page() const { return m_page; }
  // The type whose rows are listed (with its sub-types); empty: all rows.
  void setTypeCode(const QString &code) { m_type = code; }
  QString typeCode() const { return m_type; }

  // Counting (CalcTotalRec / CalcTotalTypeRec): N and M of the last count.
  void CalcTotalRec();
  // Counts again unless nothing changed since the last count of the same
  // type.
  void CalcTotalRecIfChanged();
  int total() const { return m_total; }
  int pages() const { return m_pages; }
  // "总记录数：N条(M页)", or "此类记录数：N条(M页)" while a type is chosen.
  QString countText() const;
  static QString initialCountText() { return QStringLiteral("总记录数：*条(*页)"); }

  // Page 1.
  void FirstPage();
  // The page controls: "imgFirst", "imgPrior", "imgNext", "imgLast", "imgGo";
  // any other name acts as "imgFirst".
  void TurnPage(const QString &control);
  // Every row whose find fields contain `text` (all rows for an empty text),
  // whatever the type and the page; the count and the page stay.
  void Find(const QString &text);

  // --- the statements, for the bench and the tests ---------------------------
  // The columns of a list row: every column of the table but pictures, and
  // the type name.
  QString selectList() const;
  // table left join (types of the group) as b on table.typeField = b.TypeCode
  QString joinSql() const;
  // The conditions of the list (kind, type) and their values.
  QStringList conditions(QVariantList *params) const;
  // The key of the row at `position` (1-based) in key order; the highest key
  // when there are fewer rows; null when there is none.
  QVariant keyAt(int position) const;
  QVariant lastKey() const;
  // The key `count` rows on from the key `from` (itself the first).
  QVariant keyAfter(const QVariant &from, int count) const;
  // Loads the rows whose keys lie between the two keys.
  void loadRange(const QVariant &from, const QVariant &to);

private:
  void loadFirst();
  void countPages();
  void resolve(int start, int end, bool toLast);
  QString where(QVariantList *params) const;
  void load(const QString &sql, const QVariantList &params);

  TqyDataSet *m_ds;
  TqyPagedSource m_src;
  int m_size = 60;
  int m_page = 1;
  int m_total = 0;
  int m_pages = 1;
  bool m_counted = false;
  QString m_type;
  // What the last count counted: the type, and the data version before it.
  QString m_countedType;
  QString m_countedVersion;
  // Keys at every kMarkStep-th position of the last count, read when a
  // page far from both ends is asked for.
  static constexpr int kMarkStep = 1000;
  mutable QVector<QVariant> m_marks;
  mutable bool m_marksRead = false;
};

// The goods with the names of their types, for the goods pickers: "select
// <the columns of a list row> from TGoods left join (types of 商品) as b on
// TGoods.GoodsType=b.TypeCode"; *params receives the group's value, so
// conditions and their values follow.
QString qyGoodsSelect(QVariantList *params);

// A condition that `field` contains `text` literally ("%" and "_" are
// plain characters), without case; *params receives its value.
QString qyContainsLiteral(const QString &field, const QString &text, QVariantList *params);
