#pragma once
// What the goods editor and the partner editors share: a modal dialog that
// edits the current row of its list window's data set directly (moves in the
// editor move the list), boxes bound to the row's fields, number boxes that
// are parsed before anything is written, a type tree dropped down under the
// type box, the tool bar with the view / edit states, and EditMode 0 (view),
// 1 (new) and 2 (edit).
//
// The editor writes its row through the list's data set (a new row, or the
// changed columns of the row found by its code), in one transaction with
// what else the save writes; the list keeps the row as stored without
// reading it again.

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TMPonChick;
class TqyBinder;
class TqyDataSet;
class TqyTV;
class TqyTips;

// The permission codes of an editor.
struct TqyEditorCodes {
  QString add, edit, copy, remove, print;
};

class TqyMasterEditor : public QDialog {
  Q_OBJECT
public:
  TqyMasterEditor(TqyDataSet *list, int editMode, QWidget *parent = nullptr);

  int EditMode = 0;
  TqyDataSet *cds; // the list's rows
  TqyBinder *binder;
  TqyTips *tips;
  QLabel *lblTips;
  // The tool bar; btnCopy only where the editor copies.
  TMPonChick *mpPrint = nullptr; // the print menu of "打印"
  QToolButton *btnNew, *btnEdit, *btnCopy = nullptr, *btnDelete, *btnSave, *btnCancel, *btnFirst, *btnPrior,
      *btnNext, *btnLast, *btnPrint, *btnClose;

  bool isEditState() const { return m_editState; }
  // The box bound to a field (text, combo, memo or number box).
  QWidget *box(const QString &field) const;
  QLineEdit *numberBox(const QString &field) const { return m_numbers.value(field.toLower()); }
  // The caption before a field's box.
  QLabel *captionLabel(const QString &field) const { return m_captionLabels.value(field.toLower()); }
  QStringList numberFields() const { return m_numberOrder; }

  // The type tree dropped down under the type box (created on first use).
  QFrame *typePanel() const { return m_typePanel; }
  QTreeWidget *typeTree() const { return m_typeTree; }

  // Number text typed by the user: grouping accepted, empty gives 0; false
  // when it is not a number.
  static bool parseNumber(const QString &text, double *value);
  // The display format of prices and quantities, "0.##".
  static QString formatNumber(const QVariant &v);

public Q_SLOTS:
  // On show (once): tips, settings, view state, then "新建" in EditMode 1 and
  // "编辑" in EditMode 2.
  void FormShow();
  void btnNewClick();
  void btnEditClick();
  // The drop-down button of the type box (edit state only).
  void dropDownTypes();
  // A type of the dropped-down tree chosen (a click, Enter or a double
  // click on it): the box takes it and the tree closes.
  void tvTypeDblClick(QTreeWidgetItem *item);
  void btnCancelClick();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnCloseClick();

Q_SIGNALS:
  // Rows were added to or removed from the list (its count label changes).
  void listRowsChanged();

protected:
  // --- building --------------------------------------------------------------------
  // The window's layout with the tool bar; *bar gets the row for extras.
  QVBoxLayout *createToolBar(bool withCopy, QHBoxLayout **bar);
  // A caption and its box at pair `col` of `row`, the box spanning `span` pairs.
  QLineEdit *addText(QGridLayout *g, int row, int col, const QString &caption, const QString &field, int span = 1);
  QComboBox *addCombo(QGridLayout *g, int row, int col, const QString &caption, const QString &field);
  QLineEdit *addNumber(QGridLayout *g, int row, int col, const QString &caption, const QString &field);
  QPlainTextEdit *addMemo(const QString &field);
  QLabel *caption(const QString &text);
  void placeBox(QGridLayout *g, int row, int col, const QString &caption, const QString &field, QWidget *box,
                int span = 1);
  static QGridLayout *formGrid(QWidget *page, int pairs);
  void setCodes(const TqyEditorCodes &c) { m_codes = c; }
  // Window captions of the view, new and edit states, and the tips type.
  void setCaptions(const QString &view, const QString &add, const QString &edit, const QString &tipsType);
  // The code and name boxes: in edit mode the code stays read-only and the
  // name is editable only when the setting `nameSetting` is on.
  void setKeyBoxes(QLineEdit *code, QLineEdit *name, const QString &nameSetting, QWidget *focusOnNew);
  // The print menu `index` on "打印"; the list's rows are offered to its
  // templates as `dataSetName` first.
  void setPrintMenu(int index, const QString &dataSetName);
  const TqyEditorCodes &codes() const { return m_codes; }

  // --- values -----------------------------------------------------------------------
  // Shows the number fields of the current row in their boxes.
  void loadNumbers();
  // Reads every number box; on a box that holds no number shows which one
  // and returns false. `values` receives field -> double.
  bool readNumbers(QHash<QString, double> *values);
  // A text field of the row as written: never null (an empty box is "").
  QString textOf(const QString &field) const;

  // --- the type box -----------------------------------------------------------------
  // The type box with its drop-down button; the tree of `group` drops down
  // under it, `size` big (wider when the box or a name is wider), in the
  // edit state only, by the button or a click into the box; with `onEntry`
  // also when the box is entered by key.
  void setTypeBox(QLineEdit *box, const QString &group, const QSize &size, bool onEntry = false);
  virtual void typeChosen(const QString &code, const QString &name) = 0;

  // --- states -----------------------------------------------------------------------
  // View state: the browsing buttons on, save and cancel off, boxes read-only.
  void SetDefault();
  // Edit state: the reverse; the type box stays read-only.
  void SetEdit();
  // Called when the state changes.
  virtual void stateSet() {}
  // Reads the editor's own settings on show.
  virtual void loadSettings() {}
  // After the first showing settled the state.
  virtual void shown() {}
  // A new row was appended; `before` is the row shown until then.
  virtual void newRowStarted(const QVariantMap &before) { Q_UNUSED(before) }
  void doNew();
  void doEdit();
  void showEvent(QShowEvent *e) override;
  // Called after "取消" restored the row.
  virtual void rowRestored() {}

  // --- writing ----------------------------------------------------------------------
  // Stores the row: insert (EditMode 1) of `columns` or update (EditMode 2)
  // of the columns but `codeField`, whose value identifies the row; values
  // from `valueOf`. `more` runs in the same transaction afterwards. On
  // success the row stays in the list as stored (numbers, the new key of
  // `keyField`), view state, EditMode 0. A unique index refusing the code
  // shows `duplicateText`. False (edit state kept) on any refusal or error.
  bool saveRow(const QString &table, const QString &keyField, const QString &codeField, const QStringList &columns,
               const std::function<QVariant(const QString &)> &valueOf, const QHash<QString, double> &numbers,
               const QString &duplicateText, const std::function<void()> &more = {});
  // Deletes the current row after the permission test and the question,
  // unless `usedTable`.`usedField` holds its code (then `usedText`).
  bool deleteRow(const QString &table, const QString &codeField, const QString &usedTable, const QString &usedField,
                 const QString &usedText);
  // The delete question of every window; true on OK.
  static bool askDelete();
  // Permission test with message; true when granted.
  static bool granted(const QString &code);

  void closeEvent(QCloseEvent *e) override;
  void reject() override;
  bool eventFilter(QObject *o, QEvent *e) override;

  QHash<QString, QWidget *> m_boxes;     // lower-case field -> box
  QHash<QString, QLineEdit *> m_numbers; // lower-case field -> number box
  QStringList m_numberOrder;
  QHash<QLineEdit *, QString> m_numberCaptions;
  QHash<QString, QLabel *> m_captionLabels; // lower-case field -> caption

private:
  TqyEditorCodes m_codes;
  QString m_viewCaption, m_newCaption, m_editCaption, m_tipsType, m_nameSetting;
  QLineEdit *m_codeBox = nullptr, *m_nameBox = nullptr;
  QWidget *m_focusOnNew = nullptr;
  bool m_nameEditable = false, m_shown = false;
  QLineEdit *m_typeBox = nullptr;
  QString m_typeGroup;
  QSize m_typeSize;
  bool m_typeOnEntry = false;
  QFrame *m_typePanel = nullptr;
  QTreeWidget *m_typeTree = nullptr;
  TqyTV *m_tv = nullptr;
  bool m_editState = false;
};
