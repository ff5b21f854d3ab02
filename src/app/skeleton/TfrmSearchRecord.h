#pragma once
// The record search window every office, finance and sales module has:
// criteria from the record's text columns, the maker, a date range (the last
// 30 days at first), the data scope of the operator, and the result in the
// module's grid with row removal, 显示, 导出, 打印 and navigation. A search
// of documents may add a page with the lines of every document found.
//
// A module states its table, fields and codes in a TqySearchDef; the
// statement is built by buildSql() with every typed value bound.

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QTabWidget;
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
  // The box drops down a pick list, refilled each time it is entered: a
  // dictionary of DicOther, the enabled operators' names, or the values
  // stored in a column (`dictionary` names "Table.Column": the company's
  // banks "TBankAccount.BaBankName"). Any text may still be typed.
  enum Pick { None, Dictionary, Operators, Distinct };
  Pick pick = None;
  QString dictionary;
  bool linesOnly = false; // restricts the lines page only (goods criteria)
  bool startsRow = false; // the box starts a row of the criteria (a group: payer, payee)
  // A criterion on a column of a joined table may be answered through that
  // table's key: "b.<inKey> in (<inSelect>)", the condition on `field` in
  // place of %1 ("select GoodsCode from TGoods where %1"), so that the
  // search starts from the few matching rows of that table.
  QString inKey, inSelect;
  // Gives the box more (a chooser dropped down under it …).
  std::function<void(QLineEdit *)> decorate;
  // A partner criterion: the box drops down the partner chooser (clients and
  // suppliers); the name picked fills the box. Typed text searches as typed
  // in any other box.
  bool partner = false;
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

// A second result on a page of its own: every line of every record found,
// by the same criteria and those marked linesOnly.
struct TqySearchLinesPage {
  QString source;      // select of the lines with their record's columns
  QString keyField;    // order of the lines
  int gridID = 0;
  QString dataSetName;
  QString caption;     // "明细"
};

// The fields of an address block whose company completes from partners.
struct TqySearchBlock {
  QString comp, person, mobile, tel, address, zip, country, province, city;
  QStringList fields() const { return {comp, person, mobile, tel, address, zip, country, province, city}; }
};

struct TqySearchDef {
  QString className;    // "TfrmSearchSend"
  QString table;        // "TSend"
  // A select searched in place of `table` (records joined with what the
  // criteria name); its columns carry the criteria's names.
  QString source;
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
  // Which records an operator may find: his own, his department's (B4) or
  // all (B5), by the maker's operator row (ByMaker); his department's by a
  // column of the record unless B4 grants every department (ByDeptField);
  // every record (NoScope).
  // OwnUnlessB4: his own records, every record with B4 (no department step).
  enum Scope { ByMaker, ByDeptField, NoScope, OwnUnlessB4 } scope = ByMaker;
  QString deptField;
  bool makerBox = true; // the "制单人：" box (matched as typed)
  bool makerContains = false; // the maker box matches a part of the name
  // Criteria (fields) whose Enter runs 查询, besides the recipient's company.
  QStringList queryOnEnter;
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
  bool twoDigitCodes = false; // the codes end in B01 … B05
  // The permission code of action n (1 显示 … 5 all records).
  QString code(int n) const {
    return scopeCode + (twoDigitCodes ? QStringLiteral("B0%1") : QStringLiteral("B%1")).arg(n);
  }
  QList<TqySearchCriterion> criteria;
  // Appends a criterion (with its pick list) and gives it for more settings.
  TqySearchCriterion &addCriterion(const QString &caption, const QString &field,
                                   TqySearchCriterion::Pick pick = TqySearchCriterion::None,
                                   const QString &dictionary = {});
  // Two address blocks whose company fields complete from partners (both empty: none).
  TqySearchBlock recipient, sender;
  // Lines of the selected record, shown under the result (linesSql empty:
  // none): `linesSql` has one `?` bound to the result's `linesKey`;
  // `linesLink` is the lines' field that holds that value.
  QString linesSql, linesKey, linesLink;
  int linesGridID = 0;
  QString linesDataSetName;
  // Lines of every record found on a page of their own (source empty: none);
  // the records' page is then called `resultCaption`.
  TqySearchLinesPage linesPage;
  QString resultCaption = QStringLiteral("表头");
  bool exportLinesPage = false; // 导出 exports the lines page
  // 显示's statement for the module's list, one `?` bound to the code
  // (empty: the table's row of that code).
  QString showSql;
  bool literal = false;     // criteria text matched as it stands (no wildcards)
  bool enterQueries = false; // Enter in any criterion searches
  int perRow = 3;           // criteria to a row
  // The tool bar's buttons in order (empty: all) and captions of their own.
  QStringList buttons;
  QHash<QString, QString> captions;
  // "查询 &F" and "显示 &V" in place of "查询 &Q" and "显示 &S".
  void findAndViewCaptions() {
    captions.insert(QStringLiteral("btnQuery"), QStringLiteral("查询 &F"));
    captions.insert(QStringLiteral("btnShow"), QStringLiteral("显示 &V"));
  }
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
  // The statement of the records, or with `linesPage` of the lines page.
  static QString buildSql(const TqySearchDef &def, const Query &q, const QString &likeOp, QVariantList *params,
                          bool linesPage = false);
  // A pattern matching `text` anywhere, every character as it stands (%, _
  // and the backslash escaped by a backslash), and what follows the bound
  // pattern: "GoodsName like ? escape '\\'".
  static QString literalPattern(const QString &text);
  static QString likeEscape() { return QStringLiteral(" escape '\\'"); }
  // A date criterion that may be empty ("（不限）"), empty at first.
  static QDateEdit *nullableDateEdit(const QString &name);
  // The command (TqyModuleRegistry) that gives a box the partner chooser,
  // run with the box as its widget; registered by the partner windows.
  static QString partnerChooserCommand() { return QStringLiteral("AttachPartnerChooser"); }
  static void attachPartnerChooser(QLineEdit *box);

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
  // The lines page (nullptr without) and the pages of both results.
  TqyDataSet *pageLines() const { return m_pageLines; }
  TqyDBGrid *pageLinesGrid() const { return m_pageLinesGrid; }
  QTabWidget *resultPages() const { return m_pages; }
  // The list on the visible page.
  TqyDataSet *visibleList() const;
  QComboBox *pickBox(const QString &field) const { return m_picks.value(field); }
  QString countText() const;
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
  QHash<QString, QComboBox *> m_picks;
  TqyDataSet *m_pageLines = nullptr;
  TqyDBGrid *m_pageLinesGrid = nullptr;
  QTabWidget *m_pages = nullptr;
  QLabel *m_count = nullptr;
  void updateCount();
  QComboBox *m_maker = nullptr;
  QDateEdit *m_from, *m_to;
  QList<QDateEdit *> m_dateEdits; // from and to of each range
  QList<QList<QRadioButton *>> m_choices;
  bool m_shown = false;
  bool m_completing = false;
};
