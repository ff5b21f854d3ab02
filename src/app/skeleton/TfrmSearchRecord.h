#pragma once
// The record search window every office and finance module has: criteria
// from the record's text columns, the maker, a date range (the last 30 days
// at first), the data scope of the operator, and the result in the module's
// grid with row removal, 显示, 导出, 打印 and navigation.
//
// A module states its table, fields and codes in a TqySearchDef; the
// statement is built by buildSql() with every typed value bound.

#include <QDate>
#include <QHash>
#include <QWidget>

class QComboBox;
class QMenu;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class TMPonChick;
class TqyDBGrid;
class TqyDataSet;

struct TqySearchCriterion {
  QString caption; // "单据编号："
  QString field;   // column of the record
  bool memo = false;
  bool asTyped = false; // matched as typed (the user's own "%" signs), not as a part
  bool number = false;  // a number column: equal to the figure typed (figures only)
};

// A choice among fixed conditions ("付款 / 收款 / 全部"), shown as radio
// buttons; an option without a condition adds nothing.
struct TqySearchOption {
  QString caption;
  QString condition; // program text over b.* with at most one "?" ("b.POrR = ?")
  QVariant value;    // bound to the "?"
};
struct TqySearchChoice {
  QString name; // object name of its box
  QList<TqySearchOption> options;
  int defaultIndex = 0;
};

// A date range criterion on one column.
struct TqySearchDates {
  QString field;
  QString fromCaption = QStringLiteral("日期始于："), toCaption = QStringLiteral("日期止于：");
  bool lastMonth = false; // starts as the last 30 days; otherwise without dates
};

// The fields of an address block whose company completes from partners.
struct TqySearchBlock {
  QString comp, person, mobile, tel, address, zip, country, province, city;
  QStringList fields() const { return {comp, person, mobile, tel, address, zip, country, province, city}; }
};

struct TqySearchDef {
  QString className;    // "TfrmSearchSend"
  QString table;        // "TSend"
  QString keyField;     // results are ordered by it
  QString codeField;    // what 显示 shows
  QString dateField;
  QString makerField;
  QString moduleClass;  // module window that 显示 opens ("TfrmSend")
  int gridID = 0;
  int printIndex = -1;
  QString exportTitle;  // "货物寄送记录查询结果"
  QString dataSetName = QStringLiteral("货物寄送查询结果");
  // Further names of the result: the print menu is the module's, and its
  // templates read the module's list by the module's name (the result has
  // the same fields), also when the module's window is not open.
  QStringList moduleDataSetNames;
  QString scopeCode;    // e.g. "O02Y02A1B10": B1 显示, B2 导出, B3 print, B4 department, B5 all
  // What stands between scopeCode and the figure ("O01Y02A1" + "B0" + "1").
  QString scopeStep = QStringLiteral("B");
  QString scopeRight(int n) const { return scopeCode + scopeStep + QString::number(n); }
  // Which records an operator may find: his own, his department's (B4) or
  // all (B5), by the maker's operator row (ByMaker); his department's by a
  // column of the record unless B4 grants every department (ByDeptField);
  // every record (NoScope).
  enum Scope { ByMaker, ByDeptField, NoScope } scope = ByMaker;
  QString deptField;
  bool makerBox = true; // the "制单人：" box (matched as typed)
  // Columns of a joined table shown with the record (one result row per
  // joined row): "left join TPayAndRecs as l on l.PrCode=b.PrCode" and
  // "l.PrsID, l.PrsSummary"; the order of the result ("b.PrID, l.PrsID").
  QString joins, joinColumns, orderBy;
  // Columns of the record never read into the result (a secret code).
  QStringList hiddenFields;
  QList<TqySearchChoice> choices;
  // The date ranges; empty: one on dateField, the last 30 days at first.
  QList<TqySearchDates> dates;
  QList<TqySearchDates> dateRanges() const;
  QList<TqySearchCriterion> criteria;
  // Two address blocks whose company fields complete from partners (both empty: none).
  TqySearchBlock recipient, sender;
  // Lines of the selected record, shown under the result (linesSql empty:
  // none): `linesSql` has one `?` bound to the result's `linesKey`;
  // `linesLink` is the lines' field that holds that value.
  QString linesSql, linesKey, linesLink;
  int linesGridID = 0;
  QString linesDataSetName;
};

class TfrmSearchRecord : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSearchRecord(const TqySearchDef &def, QWidget *parent = nullptr);
  const TqySearchDef &def() const { return m_def; }

  // What a search asks for, and the statement that answers it.
  struct Query {
    QHash<QString, QString> texts; // field -> typed text
    QString maker;
    QDate from, to;                // invalid: not set (the first date range)
    QList<QPair<QDate, QDate>> moreDates; // the further ranges, in their order
    QList<int> choices;            // chosen option of each choice
    bool allRecords = false;       // B5
    bool ownDepartment = false;    // B4
    QString operatorName, operatorDept;
  };
  static QString buildSql(const TqySearchDef &def, const Query &q, const QString &likeOp, QVariantList *params);

  void FormShow();
  bool btnQueryClick();
  void btnDeleteRowClick();   // 删行: the row leaves the result only
  bool btnShowClick();        // 显示: opens the module on the current record
  void btnExportClick();
  void btnPrintClick();
  void btnSwapClick();        // 交换: the two blocks' criteria change places
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  // A company criterion changed: completes the block from the partners.
  void CompanyChanged(const QString &compField);

  QLineEdit *criterion(const QString &field) const { return m_edits.value(field); }
  QPlainTextEdit *memoCriterion(const QString &field) const { return m_memos.value(field); }
  QComboBox *maker() const { return m_maker; }
  QDateEdit *dateFrom() const { return m_from; }
  QDateEdit *dateTo() const { return m_to; }
  QDateEdit *dateFrom(int range) const { return m_dateEdits.value(range * 2); }
  QDateEdit *dateTo(int range) const { return m_dateEdits.value(range * 2 + 1); }
  void setChoice(int choice, int option);
  int choice(int choice) const;
  TqyDataSet *result() const { return m_result; }
  TqyDBGrid *grid() const { return m_grid; }
  TqyDataSet *lines() const { return m_lines; }       // nullptr without lines
  TqyDBGrid *linesGrid() const { return m_linesGrid; }
  QToolButton *button(const QString &name) const { return m_buttons.value(name); }
  QMenu *printMenu() const { return m_printMenu; } // nullptr without a print menu
  TMPonChick *printer() const { return m_print; }
  // The query as the window's fields and the operator's rights give it.
  Query currentQuery() const;

protected:
  void showEvent(QShowEvent *e) override;

private:
  QString text(const QString &field) const;
  void setText(const QString &field, const QString &value);
  TqySearchDef m_def;
  void loadLines();
  TqyDataSet *m_result;
  TqyDBGrid *m_grid;
  TqyDataSet *m_lines = nullptr;
  TqyDBGrid *m_linesGrid = nullptr;
  TMPonChick *m_print = nullptr;
  QMenu *m_printMenu = nullptr;
  QHash<QString, QLineEdit *> m_edits;
  QHash<QString, QPlainTextEdit *> m_memos;
  QHash<QString, QToolButton *> m_buttons;
  QComboBox *m_maker;
  QDateEdit *m_from, *m_to;
  QList<QDateEdit *> m_dateEdits; // from and to of each range
  QList<QList<QRadioButton *>> m_choices;
  bool m_shown = false;
  bool m_completing = false;
};
