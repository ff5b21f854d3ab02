#pragma once
// "操作日志": the operation log filtered by operator code and name,
// department, permission (picked from the permission tree) and a range of
// whole days; 查询, 删除, 清空, 打印, 导出, 关闭.
//
// The log may hold millions of entries: the grid shows one page of them
// (grid 47's page size) in LogID order, with the number of matching
// entries and the page's place among them; 首页 / 上页 / 下页 / 末页 move by
// key. Export and print take every matching entry (up to a limit that keeps
// the file or the printout usable).

#include "TqyLogQuery.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class TfrmChooseAuthorityForLog;
class TqyDBGrid;
class TqyDataSet;

class TfrmLog : public QDialog {
  Q_OBJECT
public:
  static constexpr int GridID = 47;
  static constexpr int ExportLimit = 200000;
  static constexpr int PrintLimit = 20000;

  explicit TfrmLog(QWidget *parent = nullptr);

  QLineEdit *edtOCode, *edtACode, *edtAName;
  QComboBox *cbbOName, *cbbODept;
  QDateEdit *dtpBegin, *dtpEnd;
  QToolButton *btnPick;
  QToolButton *btnQuery, *btnDelete, *btnClear, *btnPrint, *btnExport, *btnClose;
  QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast;
  QLabel *lblCount, *lblPage;
  TqyDataSet *cdsLog;
  TqyDBGrid *dbgLog;
  TfrmChooseAuthorityForLog *picker;

  // The criteria as the fields hold them.
  TqyLogCriteria criteria() const;
  // An empty date field.
  static QDate noDate();
  const TqyLogQuery &query() const { return m_query; }

public Q_SLOTS:
  void FormShow();
  // 查询 (checks S01M05E01): the first page of what matches.
  bool btnQueryClick();
  bool btnDeleteClick();
  bool btnClearClick();
  void btnPrintClick();
  bool btnExportClick();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  // The permission picker below the name field.
  void btnPickClick();
  // Takes what the picker chose into the code and name fields.
  void pickerAccepted();

protected:
  void showEvent(QShowEvent *e) override;

private:
  bool showPage(TqyLogQuery::Page p);
  // A grid with every matching entry for export and print (the grid on view
  // when it already holds them all); nullptr when there are more than
  // `limit` (the message has been shown).
  TqyDBGrid *gridWithAll(int limit, const QString &what);
  void fillOperators();
  TqyLogQuery m_query;
  bool m_queried = false;
  bool m_shown = false;
};
