#pragma once
// "数据初始化": one check-list entry per row of DicClearData (ticked as the
// row says); "清除(&D)" runs the statements of the ticked entries in one
// transaction, so that a statement that fails leaves every table as it was.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmClearData : public QDialog {
  Q_OBJECT
public:
  explicit TfrmClearData(QWidget *parent = nullptr);

  QLabel *lblWarning;
  QListWidget *lstActions;
  QPushButton *btnClear, *btnExit;

  // Ticks the entry with this caption (as a click on its box does).
  void setTicked(const QString &caption, bool on);

public Q_SLOTS:
  // Fills the check list; runs on the first show.
  void FormShow();
  // Asks, then clears what is ticked. True when something ran and committed.
  bool btnClearClick();

protected:
  void showEvent(QShowEvent *e) override;

private:
  bool m_shown = false;
};
