#pragma once
// What the goods editor and the partner editors share: a modal dialog that
// edits the current row of its list window's data set directly (moves in the
// editor move the list), boxes bound to the row's fields, number boxes that
// are parsed before anything is written, a type tree dropped down under the
// type box, and the view / edit states with EditMode 0 (view), 1 (new) and
// 2 (edit).
//
// The editor writes its row itself with explicit statements in one
// transaction and then keeps the row in the list as edited, without reading
// the list again.

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TqyBinder;
class TqyDataSet;
class TqyTV;
class TqyTips;

class TqyMasterEditor : public QDialog {
  Q_OBJECT
public:
  TqyMasterEditor(TqyDataSet *list, int editMode, QWidget *parent = nullptr);

  int EditMode = 0;
  TqyDataSet *cds; // the list's rows
  TqyBinder *binder;
  TqyTips *tips;
  QLabel *lblTips;

  bool isEditState() const { return m_editState; }
  // The box bound to a field (text, combo, memo or number box).
  QWidget *box(const QString &field) const;
  QLineEdit *numberBox(const QString &field) const { return m_numbers.value(field.toLower()); }
  QStringList numberFields() const { return m_numberOrder; }

  // The type tree dropped down under the type box (created on first use).
  QFrame *typePanel() const { return m_typePanel; }
  QTreeWidget *typeTree() const { return m_typeTree; }
  // The drop-down button of the type box (edit state only).
  void dropDownTypes();
  // A double-click on a type of the dropped-down tree.
  void tvTypeDblClick(QTreeWidgetItem *item);

  // Number text typed by the user: grouping accepted, empty gives 0; false
  // when it is not a number.
  static bool parseNumber(const QString &text, double *value);
  // The display format of prices and quantities, "0.##".
  static QString formatNumber(const QVariant &v);

Q_SIGNALS:
  // Rows were added to or removed from the list (its count label changes).
  void listRowsChanged();

protected:
  // --- building the pages -------------------------------------------------------
  QLineEdit *addText(QGridLayout *g, int row, int col, const QString &caption, const QString &field);
  QComboBox *addCombo(QGridLayout *g, int row, int col, const QString &caption, const QString &field);
  QLineEdit *addNumber(QGridLayout *g, int row, int col, const QString &caption, const QString &field);
  QPlainTextEdit *addMemo(const QString &field);
  QLabel *caption(const QString &text);

  // Shows the number fields of the current row in their boxes.
  void loadNumbers();
  // Reads every number box; on a box that holds no number shows which one
  // and returns false. `values` receives field -> double.
  bool readNumbers(QHash<QString, double> *values);
  // A text field of the row as written: never null (an empty box is "").
  QString textOf(const QString &field) const;

  // The type box with its drop-down button; the tree of `group` drops down
  // under it, `size` big, in the edit state only.
  void setTypeBox(QLineEdit *box, const QString &group, const QSize &size);
  virtual void typeChosen(const QString &code, const QString &name) = 0;

  // State helpers.
  void setEditState(bool editing) { m_editState = editing; }
  // The delete question of every window; true on OK.
  static bool askDelete();
  // Permission test with message; true when granted.
  static bool granted(const QString &code);

  void closeEvent(QCloseEvent *e) override;
  void reject() override;

  QHash<QString, QWidget *> m_boxes;     // lower-case field -> box
  QHash<QString, QLineEdit *> m_numbers; // lower-case field -> number box
  QStringList m_numberOrder;
  QHash<QLineEdit *, QString> m_numberCaptions;

private:
  QLineEdit *m_typeBox = nullptr;
  QString m_typeGroup;
  QSize m_typeSize;
  QFrame *m_typePanel = nullptr;
  QTreeWidget *m_typeTree = nullptr;
  TqyTV *m_tv = nullptr;
  bool m_editState = false;
};
