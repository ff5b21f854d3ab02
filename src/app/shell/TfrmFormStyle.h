#pragma once
// The style window ("皮肤"): the styles of Skins; choosing one applies it and
// keeps it for the next start.

#include <QDialog>

class QListWidget;

class TfrmFormStyle : public QDialog {
  Q_OBJECT
public:
  explicit TfrmFormStyle(QWidget *parent = nullptr);
  QListWidget *lstSkins;

public Q_SLOTS:
  void btnOKClick();
};
