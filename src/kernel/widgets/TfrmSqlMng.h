#pragma once
// "数据库后台" (tab "后台管理"): an administrator types a statement and runs it
// on the business database. The tables of the grid layouts and of the schema
// are listed with their fields (from the schema definition), keyword buttons
// insert text at the cursor, and a library of reference statements
// (TStatement) is kept beside.
//
// Running typed SQL is this window's job; the main window lets in only
// operators granted its permission code. Each run is one transaction: a
// statement that fails changes nothing and leaves the connection usable.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

class TfrmSqlMng : public QWidget {
  Q_OBJECT
public:
  // A select shows at most this many rows.
  static constexpr int MaxResultRows = 10000;

  explicit TfrmSqlMng(QWidget *parent = nullptr);

  TqyDataSet *cdsTables, *cdsFields, *cdsResult, *cdsStatement;
  TqyDBGrid *dbgTables, *dbgFields, *dbgResult, *dbgStatement;
  QPlainTextEdit *memSql;     // 【待执行查询语句】
  QPlainTextEdit *memContent; // 【供参考查询语句】 (SmContent)
  QLineEdit *edtTitle;        // SmTitle
  QPlainTextEdit *memMemo;    // SmMemo
  QLabel *lblResult;
  QToolButton *btnRun, *btnClear, *btnNew, *btnEdit, *btnCopy, *btnDelete, *btnSave, *btnClose;
  QList<QPushButton *> keywordButtons;

  bool isEditState() const { return m_editing; }

public Q_SLOTS:
  void FormShow();
  // The fields of the current table (cdsTables), or the message about a
  // table name that exists only for layouts.
  void cdsTablesAfterScroll();
  void dbgTablesDblClick();  // inserts the table name
  void dbgFieldsDblClick();  // inserts the field name and ","
  void memContentDblClick(); // the reference statement replaces the one being edited
  // Inserts text at the cursor of the statement being edited, replacing a
  // selection.
  void insertText(const QString &text);
  // Runs the statement; true when it ran (and committed).
  bool btnRunClick();
  void btnClearClick();
  void btnNewClick();
  void btnEditClick();
  void btnCopyClick();
  bool btnDeleteClick();
  bool btnSaveClick();
  void btnCloseClick();

Q_SIGNALS:
  void closeRequested();

protected:
  void showEvent(QShowEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void SetDefault();
  void SetEdit();
  TqyBinder *m_binder;
  bool m_editing = false;
  bool m_shown = false;
};
