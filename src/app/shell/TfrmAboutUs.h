#pragma once
// "关于我们": the program's name, version and data folder. F12 opens the
// access-code dialog that reveals the hidden administration entries.

#include <QDialog>

class TfrmMain;

class TfrmAboutUs : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAboutUs(TfrmMain *main, QWidget *parent = nullptr);

public Q_SLOTS:
  void FormKeyF12();

protected:
  void keyPressEvent(QKeyEvent *e) override;

private:
  TfrmMain *m_main;
};
