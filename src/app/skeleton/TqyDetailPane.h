#pragma once
// A page of a document window that keeps rows of one detail of the
// document model with its own tool bar and its own browse/edit state, apart
// from the header's (a contract's payment records and warnings): a grid of
// the rows (read-only) beside the fields of the current row (writable only
// while the page is edited). 保存 writes the page's rows in one transaction
// and nothing else; 取消 reads them again. New rows only for a stored
// document.
//
// The owner builds the fields (its formPage over the pane's binder) and
// locks the rest of its window while editingChanged(true) is in force.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;
class QToolBar;
class QToolButton;
class TMPonChick;
class TfrmModule;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

struct TqyDetailPaneDef {
  QString detail;  // detail name in the owner's document model (also the report data set)
  int gridID = 0;  // grid layout of the rows
  QString what;    // the rows in messages: "收付记录", "预警记录"
  QStringList locked; // fields read-only while edited
  // New rows: code from `numberRule` for the business date, date and maker.
  int numberRule = 0;
  QString codeField, dateField, makerField;
  // Set when a row is edited (empty: none).
  QString updaterField, updateDateField;
  // 审核 toggles these (empty: no audit button).
  QString auditorField, auditDateField;
  QString exportTitle;
  int printIndex = 0; // 0: the page has no print menu of its own
};

class TqyDetailPane : public QWidget {
  Q_OBJECT
public:
  TqyDetailPane(TfrmModule *owner, const TqyDetailPaneDef &def, QWidget *parent = nullptr);

  const TqyDetailPaneDef &def() const { return m_def; }
  TqyDataSet *rows() const;
  TqyBinder *binder() const { return m_binder; }
  TqyDBGrid *grid() const { return m_grid; }
  // Places the fields of the current row beside the grid (built by the owner over binder()).
  void setFields(QWidget *fields);
  QToolButton *button(const QString &name) const { return m_buttons.value(name); }
  bool isEditing() const { return m_editing; }

  bool btnNewClick();
  bool btnEditClick();
  bool btnDeleteClick();
  void btnCancelClick();
  bool btnSaveClick();
  bool btnAuditClick();
  void btnExportClick();
  void btnPriorClick();
  void btnNextClick();
  // Buttons as the states of the pane and of the owner allow.
  void updateButtons();

Q_SIGNALS:
  void editingChanged(bool editing);

private:
  bool documentStored() const;
  void setEditing(bool on);
  // Writes the page's pending rows in one transaction; throws TqyDbError.
  void saveRows();
  QString businessDateText() const;

  TfrmModule *m_owner;
  TqyDetailPaneDef m_def;
  TqyBinder *m_binder = nullptr;
  TqyDBGrid *m_grid = nullptr;
  QToolBar *m_bar = nullptr;
  QWidget *m_fieldsHolder = nullptr;
  QHash<QString, QToolButton *> m_buttons;
  TMPonChick *m_print = nullptr;
  QMenu *m_printMenu = nullptr;
  bool m_editing = false;
};
