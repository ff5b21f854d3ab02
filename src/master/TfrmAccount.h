#pragma once
// "帐套属性": the settings of this database (SysConfig), one control per
// setting on four pages. 确定 writes every setting back; Esc writes nothing.

#include <QDialog>
#include <QHash>

class QCheckBox;
class QPlainTextEdit;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class TfrmAccount : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAccount(QWidget *parent = nullptr);
  // Loads every control from its setting (on show).
  void FormShow();
  // Writes every setting back and closes; false (window stays) on a database error.
  bool btnOKClick();

  QCheckBox *check(const QString &code) const { return m_checks.value(code); }
  QPlainTextEdit *memo(const QString &code) const { return m_memos.value(code); }
  QLineEdit *text(const QString &code) const { return m_texts.value(code); }
  QSpinBox *goodsCodeLength() const { return m_length; }
  QTabWidget *pages() const { return m_tabs; }

private:
  QCheckBox *addCheck(const QString &code, const QString &caption);
  QPlainTextEdit *addMemo(const QString &code);
  QTabWidget *m_tabs;
  QHash<QString, QCheckBox *> m_checks;
  QHash<QString, QPlainTextEdit *> m_memos;
  QHash<QString, QLineEdit *> m_texts;
  QSpinBox *m_length;
};
