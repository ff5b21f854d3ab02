#pragma once
// The window every business module is made of: the standard tool bar, a grid
// of records over a cached data set, a detail area of fields bound to the
// current record, a side group of dictionaries, the record counter and the
// tips line, and the browse and edit states between them.
//
// A module states only what is its own in a TqyModuleDef (table, code and
// date fields, grid and print numbers, numbering, permission codes, list
// statement, required fields and message, defaults, field locks) and adds its
// pages and extra actions; everything else is here.

#include "TqyDocument.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TqyDBGrid;
class TqyRecNo;
class TqyTips;
class TMPonChick;
class QVBoxLayout;
class TqyBinder;
class TqyDataSet;

struct TqyModuleDictionary {
  QString caption;    // shown in the side group, e.g. "寄送类别"
  QString otherType;  // dictionary type of DicOther
  QString permission; // checked with message before opening
  QString group = QStringLiteral("基础资料"); // the side group it stands in
  QString title;      // dictionary window title when not the module's ("企业资料管理")
  QString bracket;    // name in the window caption's brackets when not the caption ("收支类型")
  // Opens something else than a dictionary window (a type window …).
  std::function<void(QWidget *parent)> open;
  // A dictionary whose window caption brackets its type ("收支登记管理 - [收支类型]").
  static TqyModuleDictionary bracketed(const QString &caption, const QString &otherType, const QString &permission);
  // The side bar's "查询单据" in the group "查询汇总": opens the module's search tab, as 查找.
  static TqyModuleDictionary searchEntry();
};

// Lines of the module's records (a document): a detail of the document
// model shown in a grid of its own with a line tool bar, under the detail
// pages. The grid is editable and the line buttons enabled while a record is
// edited.
struct TqyModuleLines {
  TqyDetailDef detail;  // detail.name is the data set name offered to report templates
  int gridID = 0;       // < 0: no grid (lines the module shows in its own way, or not at all)
  QString caption;      // title shown on the line tool bar ("申购明细")
  QString appendCaption = QStringLiteral("新增行");
  QString deleteCaption = QStringLiteral("删除行");
  bool toolBar = true;  // false: the module offers the line actions elsewhere
  // Moves (上移/下移) in the browse state, stored at once, instead of with
  // the record's save; checked with `codeUp`/`codeDown`, with these
  // messages at either end.
  bool movesInBrowse = false;
  QString codeUp, codeDown;
  // Columns whose cell editor offers a dictionary's names (field, DicOther
  // type), read again each time the window is shown.
  QList<QPair<QString, QString>> pickLists;
  QString firstMessage = QStringLiteral("当前选择的行已经显示在首行！");
  QString lastMessage = QStringLiteral("当前选择的行已经显示在最后行！");
};

// One field of a form page: caption, field, kind of editor, the dictionary
// of its pick list, and how many caption-field columns it spans.
struct TqyFormField {
  // DateTime: a date and time with a button that puts the current time in
  // while the field is writable. Distinct: a pick list of the values already
  // stored in the field's own column of the module's table.
  enum Kind { Text, Number, Date, Dictionary, Employee, Memo, DateTime, Distinct };
  QString caption; // "申购部门："
  QString field;   // "SlDept"
  Kind kind = Text;
  QString dictionary; // DicOther type of a Dictionary field ("部门资料")
  int span = 1;
  QWidget *widget = nullptr; // placed as it is, bound by its maker (a partner box …)
};

// A second mark of a record besides the approval: closed (结案), with the
// closing time and, where the table keeps it, who closed. The 结案 / 反结
// button follows it; each direction has its own permission.
struct TqyModuleClose {
  QString dateField; // empty: the module has no closing
  QString manField;  // optional
  QString codeClose, codeReopen;
  // Non-empty: a record that is not approved cannot be closed (this message).
  QString needsAuditMessage;
  bool locks = false; // a closed record can be neither edited nor deleted
};

struct TqyModuleDef {
  QString className;  // "TfrmSend"
  QString title;      // "货物寄送管理": dictionary window captions
  QString table;      // "TSend"
  QString codeField, dateField, makerField, auditorField, auditDateField;
  int gridID = 0;
  int printIndex = -1;
  // Numbering: by table name (GetNewBillCode) or by rule number.
  QString numberTable;
  int numberRule = 0;
  // Permission codes; empty means no check.
  QString codeNew, codeEdit, codeCopy, codeDelete, codeAudit, codeExport, codePrint;
  QString codeUnaudit; // withdrawing the approval; empty: codeAudit for both
  // The codes most modules use: <module>B01 新建 and 复制, B02 编辑, B03
  // 删除, B04 审核, B05 导出, B06 打印.
  void standardCodes(const QString &module);
  // The approval button's captions (not approved / approved).
  QString auditOnCaption = QStringLiteral("审核 &A"), auditOffCaption = QStringLiteral("反审 &A");
  TqyModuleClose close;
  // Non-empty: approval and its withdrawal are refused on a closed record.
  QString closedAuditMessage;
  // 编辑 of an approved (or closed) record is refused with this message.
  QString editRefusedMessage = QStringLiteral("单据已经被审核，不能进行编辑！");
  // Non-empty: 删除 of an approved or closed record is refused with it.
  QString deleteRefusedMessage;
  // The window's list; `?` is bound to the operator's name. An operator
  // granted `listAllCode` (checked silently) sees `listAllSql` instead.
  QString listSql;
  QString listAllCode, listAllSql;
  // Lines of the records, parents before their children (empty: records
  // without lines). The lines are saved, cancelled and deleted with their
  // record, in one transaction.
  QList<TqyModuleLines> lines;
  QStringList documentCopyResets; // header fields a whole-document copy leaves empty
  QStringList required;
  QString requiredMessage;
  QStringList locked; // stay read-only while editing (code, date, maker, auditor …)
  QStringList copyFields; // kept by 复制 over the new record's defaults
  bool copyAction = true; // false: 复制 does nothing (its button disabled)
  bool copyChecksOnly = false; // 复制 checks codeCopy and changes nothing
  // Date-time fields a new record starts with the business date in.
  QStringList businessDateFields;
  QString tipsType;
  QString exportTitle;
  QString reportDataSet; // name of the list offered to report templates
  QList<TqyModuleDictionary> dictionaries;
  QString searchClass; // class of the module's search window ("查找")
  // The tool bar's buttons in their order, "|" for a separator; empty: the
  // standard order. Names as button() takes them (btnNew …, btnAddLine,
  // btnDeleteLine, btnLineUp, btnLineDown for the first lines, btnLocate).
  QStringList toolBar;
  bool listVisible = true;     // false: the records are reached by the moves only
  bool refreshReloads = true;  // false: 刷新 only returns to the browse state
  QString codeRefresh;         // checked with message by 刷新
  QString exportLines;         // 导出 exports these lines instead of the list
  bool copyInEdit = false;     // 复制 stays enabled while a record is edited
  // While a record is edited, its row of the list is editable in place (the
  // other rows stay as they are and the list does not move).
  bool listEditsCurrent = false;
  int printMenuLines = -1;     // unused by the skeleton; modules keep their own
};

class TfrmModule : public QWidget {
  Q_OBJECT
public:
  enum Mode { Browse = 0, NewRecord = 1, EditRecord = 2 };

  TfrmModule(const TqyModuleDef &def, QWidget *parent = nullptr);
  ~TfrmModule() override;

  const TqyModuleDef &def() const { return m_def; }
  TqyDataSet *cds() const { return m_cds; }
  TqyBinder *binder() const { return m_binder; }
  TqyDBGrid *grid() const { return m_grid; }
  TqyRecNo *recNo() const { return m_recNo; }
  // The document model of a module with lines (nullptr without).
  TqyDocument *document() const { return m_doc; }
  TqyDBGrid *lineGrid(const QString &name) const;
  // The grid of lines with its tool bar (a module may place it elsewhere).
  QWidget *lineArea(const QString &name) const;
  // The window's menu of a tool button with a drop-down (复制 of a document).
  QMenu *copyMenu() const { return m_copyMenu; }
  int mode() const { return m_mode; }
  bool numberOnSave() const { return m_numberOnSave; }
  bool isEditing() const { return m_mode != Browse; }
  // The window shows its edit state (set before the mode of a new or edited
  // record is; module hooks of StateChanged() read this).
  bool isEditState() const { return m_editState; }

  // Opens the window's list (create and show of the module).
  bool FormShow();
  // Replaces the list by another statement (the search window's 显示).
  bool ShowList(const QString &sql, const QVariantList &params);

  // Standard actions, in the order of the tool bar.
  void btnNewClick();
  void btnCopyClick();
  void btnEditClick();
  void btnDeleteClick();
  bool btnSaveClick();
  void btnCancelClick();
  void btnPrintClick();
  void btnAuditClick();
  void btnCloseCaseClick(); // 结案 / 反结
  void btnExportClick();
  void btnRefreshClick();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnFindClick();
  void btnCloseClick();
  // The time button of a DateTime field: the current date and time, while
  // the field is writable (nothing in the browse state).
  bool btnNowClick(const QString &field);
  // A dictionary of the side group (by its caption).
  void OpenDictionary(const QString &caption);
  // Line tool bar of the lines `name` (enabled while editing).
  bool btnAddLineClick(const QString &name);
  bool btnDeleteLineClick(const QString &name);
  bool btnLineUpClick(const QString &name);
  bool btnLineDownClick(const QString &name);

  // State and captions, as the user sees them.
  QToolButton *button(const QString &name) const; // "btnNew" … "btnClose"
  QString auditCaption() const;
  QString closeCaption() const;
  bool isApproved() const;
  bool isClosed() const;
  // Entries a pick list shows at once for a dictionary of `count` names.
  static int pickListRows(int count);
  QString counterText() const;
  QString tipText() const;
  TqyTips *tips() const { return m_tipsRotor; }

Q_SIGNALS:
  void closeRequested();
  void stateChanged();

protected:
  void showEvent(QShowEvent *e) override;
  // The detail area: modules add their pages here.
  QTabWidget *pages() const { return m_pages; }
  QToolBar *toolBar() const { return m_toolBar; }
  // Adds a widget to the body under the detail pages (and the lines).
  void addBodyWidget(QWidget *w, int stretch = 1);
  // The 复制 button drops this menu down instead of copying one record.
  void setCopyMenu(QMenu *menu);
  // A widget bound to a field of the current record.
  void bind(QWidget *w, const QString &field);
  // A page of bound fields, `perRow` caption-field pairs to a row, in the
  // order given (the tab order follows it). Editors are named after their field.
  // With `binder`, the fields are bound to that binder's data set (a page of
  // the current line) instead of the record.
  QWidget *formPage(const QList<TqyFormField> &fields, int perRow = 4, TqyBinder *binder = nullptr);
  // Adds a module button to the tool bar (after the standard ones); it is
  // enabled in the given state only.
  QToolButton *addAction(const QString &name, const QString &caption, bool editOnly, std::function<void()> fn);

  // Module hooks.
  virtual void FillDefaults() {}             // after date, code and maker of a new record
  virtual bool ValidateSave() { return true; } // after the required fields
  virtual bool ValidateAudit() { return true; } // before 审核/反审 changes anything
  virtual void AfterSave() {}                  // after a save was committed
  virtual void AfterEditStarted() {}           // 编辑 put the record into its edit state
  // Runs inside the save's transaction after the record was written (lines
  // of a document …); throws TqyDbError to undo the whole save.
  virtual void SaveExtra() {}
  virtual void AfterScroll() {}
  // A line was appended to the lines `name` (the current row of `lines`).
  virtual void NewLine(const QString &name, TqyDataSet *lines) {
    Q_UNUSED(name);
    Q_UNUSED(lines);
  }
  virtual void StateChanged() {}
  // Insert and Ctrl+Del in the grid of the lines `name`: add a line or
  // delete the current one where the window allows it (by default while
  // the record is edited, as the line buttons do).
  virtual void LineInsertKey(const QString &name);
  virtual void LineDeleteKey(const QString &name);
  // Puts the focus on the current line of `name`, in its first editable column.
  void focusLine(const QString &name);

  void SetDefault();
  void SetEdit();

private:
  void buildUi();
  void fitDetail();
  void refreshCaptions();
  bool checkDenied(const QString &code) const;
  void updateCounter();
  bool requiredFilled() const;
  QString newCode(const QDate &date);
  bool applyOrRestore(const QString &what);
  void checkAuditMark(); // throws when another desk audited the record meanwhile
  void buildLines();
  void setLinesEditable(bool on);
  void commitGridEdits();
  void lockListToCurrent();
  QString listStatement(QVariantList *params) const;

  struct LineArea {
    QString name;
    QWidget *area = nullptr;
    TqyDBGrid *grid = nullptr;
    QList<QToolButton *> buttons;
  };
  QList<LineArea> m_lineAreas;
  TqyDocument *m_doc = nullptr;
  QSplitter *m_right = nullptr;
  QMenu *m_copyMenu = nullptr;
  QString m_shownCode; // the code a new record showed, kept by the save unless taken meanwhile
  bool lineMove(const QString &name, int delta);
  const TqyModuleLines *linesDef(const QString &name) const;

  TqyModuleDef m_def;
  TqyDataSet *m_cds;
  TqyBinder *m_binder;
  TqyDBGrid *m_grid = nullptr;
  TqyRecNo *m_recNo = nullptr;
  TqyTips *m_tipsRotor = nullptr;
  TMPonChick *m_print = nullptr;
  QMenu *m_printMenu = nullptr;
  QTabWidget *m_pages = nullptr;
  QToolBar *m_toolBar = nullptr;
  QTreeWidget *m_side = nullptr;
  QLabel *m_counter = nullptr;
  QLabel *m_tips = nullptr;
  QHash<QString, QToolButton *> m_buttons;
  QList<QPair<QToolButton *, bool>> m_extra; // module buttons, edit-only flag
  int m_mode = Browse;
  bool m_numberOnSave = false;
  bool m_printAllowed = false;
  bool m_shown = false;
  bool m_editState = false;
  // Writes a change of a mark (approval, closing) after reading the stored
  // mark again in the same transaction: when another desk changed or
  // deleted the record meanwhile, nothing is written and the list is read
  // again. `shown` are the mark's fields as the window showed them.
  bool applyMark(const QVariantMap &shown);

};
