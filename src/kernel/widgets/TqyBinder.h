#pragma once
// Ties edit widgets to the fields of a data set's current row: the widgets
// show the row after every move, and what the user types goes into the
// field (the data set enters its edit state by itself).
//
// Text typed into a number field is read as qyShownNumber reads it
// (grouping accepted); text that is no number is not written, and
// checkNumbers() (called by a save before anything is written) names the
// box with "“caption”必须是数字，请重新输入。" and refuses the save.
//
// Supported: QLineEdit, QPlainTextEdit, QTextEdit, QComboBox (its text or,
// with item data, the data), QDateEdit/QDateTimeEdit (an empty date shows
// blank), QCheckBox, QSpinBox, QDoubleSpinBox, QLabel (shows only).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QDateTimeEdit;
class QWidget;
class TqyDataSet;

class TqyBinder : public QObject {
  Q_OBJECT
public:
  explicit TqyBinder(TqyDataSet *ds, QObject *parent = nullptr);
  void bind(QWidget *w, const QString &field);
  QWidget *widget(const QString &field) const;
  QString field(QWidget *w) const;
  QList<QWidget *> widgets() const;
  // Read-only widgets still show the row; they only refuse input.
  void setReadOnly(bool ro);
  void setReadOnly(const QString &field, bool ro);
  // A text box of `field` shows its number with at most `places` decimals,
  // trailing zeros dropped ("0.##" for two); what is typed is stored as typed.
  void setDecimals(const QString &field, int places);
  // Shows the current row in every bound widget.
  void load();
  // False, with the message and the focus in the box, while a box holds
  // text that its number field refused.
  bool checkNumbers();
  static QString numberText(const QString &caption);

  // The null date of a date widget (shown blank).
  static QDate nullDate();
  // The box takes a date typed into it, also while blank, when it is left
  // or Enter is pressed (yyyy-MM-dd, 20261220, 2026/1/5, 2026年1月5日 …).
  // Bound date boxes have it.
  static void acceptTypedDates(QDateTimeEdit *d);

private:
  void loadOne(QWidget *w, const QString &field);
  void store(QWidget *w);
  TqyDataSet *m_ds;
  QList<QPair<QPointer<QWidget>, QString>> m_binds;
  bool m_loading = false;
  QWidget *m_storing = nullptr; // the widget whose input is being stored
  QHash<QString, int> m_decimals; // by lower-case field name
  QSet<QWidget *> m_refused; // boxes whose text the field refused
};
