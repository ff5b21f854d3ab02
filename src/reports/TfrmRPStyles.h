#pragma once
// "样式": the named text styles of the report being designed — added,
// edited, renamed and removed on a copy; the designer takes the copy when
// the dialog is confirmed.

#include "TqyReportTemplate.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmRPStyles : public QDialog {
public:
  TfrmRPStyles(const QList<TqyReportStyle> &styles, const TqyReportFont &reportFont, QWidget *parent = nullptr);

  QList<TqyReportStyle> styles() const { return m_styles; }
  // Old name -> new name of the styles renamed here.
  QHash<QString, QString> renamed() const;

  void addStyle();     // "新增"
  void removeStyle();  // "删除" the selected style
  void select(int row);
  void accept() override; // refuses empty and repeated names

  QListWidget *lstStyles;
  QPushButton *btnAdd, *btnRemove;
  QLineEdit *edtName;
  QComboBox *cbbFont;
  QDoubleSpinBox *spnSize, *spnBorderWidth;
  QCheckBox *chkBold, *chkItalic, *chkUnderline;
  QCheckBox *chkLeft, *chkTop, *chkRight, *chkBottom;
  QComboBox *cbbColor, *cbbFill, *cbbBorderColor, *cbbAlign, *cbbVAlign;
  QLabel *lblSample;

private:
  void load();  // the selected style into the editors
  void store(); // the editors into the selected style
  void paintSample();

  QList<TqyReportStyle> m_styles;
  QList<QString> m_original; // each style's name when the dialog opened; empty for new ones
  TqyReportFont m_reportFont;
  int m_row = -1;
  bool m_loading = false;
};
