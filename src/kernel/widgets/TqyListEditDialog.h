#pragma once
// The small list windows (dictionary, bank accounts, postal areas): the
// tool strip, edit boxes above a read-only grid of the list, the record
// counter "记录总数：n 条", and two states.
//
// Browse state: "新建" and "编辑" enabled, "删除" and "保存" disabled, the
// boxes read-only; edit state the reverse, so a row is deleted from the
// edit state. "删除" removes the current row and writes at once without a
// question; "保存" writes every change and returns to the browse state (a
// failed write is shown and leaves the input as typed, still editing).
// Closing or Esc drops what was not saved.
//
// A window says what its list is (openList), who may change it (mayNew,
// mayEdit, mayDelete) and what a new row carries (newRecord).

#include "qyToolButtons.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TqyBinder;
class TqyDBGrid;
class TqyDataSet;

// The tool buttons btnNew, btnEdit, btnDelete, btnSave, btnHelp, btnClose
// come from TqyEditButtons.
class TqyListEditDialog : public QDialog, public TqyEditButtons {
  Q_OBJECT
public:
  TqyListEditDialog(const QString &table, QWidget *parent = nullptr);

  TqyDataSet *cds;
  TqyDBGrid *grid;
  TqyBinder *binder;
  QLabel *lblCount;
  bool isEditState() const { return m_editState; }
  // The edit box of `field` (any case), or null.
  QWidget *box(const QString &field) const;

public Q_SLOTS:
  // Loads the list, shows the counter, browse state. Runs on the first show.
  virtual void FormShow();
  void btnNewClick();
  void btnEditClick();
  void btnDeleteClick();
  bool btnSaveClick();
  void btnCloseClick();
  // Esc: closes, dropping what was not saved.
  void reject() override;

protected:
  // Opens `cds` on the window's rows; false when that failed (cds->lastError()).
  virtual bool openList() = 0;
  // Whether the action may run now; a refusal has been shown to the user.
  virtual bool mayNew() { return true; }
  // By default only an existing row is edited.
  virtual bool mayEdit();
  virtual bool mayDelete() { return true; }
  // Whether "保存" may write now (required fields …); a refusal has been shown.
  virtual bool maySave() { return true; }
  // The window entered its browse (false) or edit state (true).
  virtual void editStateChanged(bool /*editing*/) {}
  // Fills the row just appended by "新建".
  virtual void newRecord() {}
  // After "删除": the browse state (true) or still editing (false, the default).
  bool m_browseAfterDelete = false;

  QLineEdit *addText(const QString &caption, const QString &field);
  QComboBox *addCombo(const QString &caption, const QString &field);
  QFormLayout *form() const { return m_form; }
  // The whole window's layout below the tool strip, and the strip's row.
  QVBoxLayout *mainLayout() const { return m_main; }
  QHBoxLayout *toolBar() const { return m_bar; }
  void showCount();
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  void addBox(const QString &caption, const QString &field, QWidget *box);
  void SetDefault();
  void SetEdit();
  QFormLayout *m_form;
  QVBoxLayout *m_main;
  QHBoxLayout *m_bar;
  QWidget *m_first = nullptr;
  QHash<QString, QWidget *> m_boxes;
  bool m_editState = false, m_shown = false;
};
