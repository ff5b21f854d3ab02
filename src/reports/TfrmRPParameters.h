#pragma once
// "对话框": the dialog page of the report being designed — the values the
// report asks for before it is prepared (TqyReportParameter), listed one a
// row, added, edited, moved and removed on a copy that the designer takes
// when the dialog is confirmed.

#include "TqyReportTemplate.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TfrmRPParameters : public QDialog {
public:
  TfrmRPParameters(const QList<TqyReportParameter> &params, QWidget *parent = nullptr);

  // The rows as they stand (an unfinished row as typed).
  QList<TqyReportParameter> parameters() const;

  void addParameter();    // "新增"
  void removeParameter(); // "删除" the current row
  void moveParameter(int by); // "上移" -1, "下移" +1
  void tryDialog();       // "试一试": the dialog as it will be shown
  void accept() override; // refuses names the template cannot take

  QTableWidget *grid;
  QPushButton *btnAdd, *btnRemove, *btnUp, *btnDown, *btnTry;

private:
  enum Column { ColName, ColCaption, ColType, ColDefault, ColMin, ColMax, ColDecimals, ColCount };
  void setRow(int row, const TqyReportParameter &p);
  TqyReportParameter rowAt(int row) const;
  void showNumberCells(int row);
  void updateButtons();
};
