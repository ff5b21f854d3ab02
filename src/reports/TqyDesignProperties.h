#pragma once
// The property panel of the report designer: the selected object's text or
// expression, position and size in millimetres, font, alignment, borders,
// format, colours, style and picture or barcode settings; the selected
// band's height, data set, links and conditions; with nothing selected, the
// report's name, paper, margins and default font. Text objects show the
// look their style gives them; what is changed here becomes their own.
// Lengths show in the unit of the designer options.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
struct TqyReportObject;
class QStackedWidget;
class QToolButton;
class TqyDesignScene;

class TqyDesignProperties : public QWidget {
  Q_OBJECT
public:
  explicit TqyDesignProperties(TqyDesignScene *scene, QWidget *parent = nullptr);
  // Shows what is selected now.
  void reload();
  void setDataSetNames(const QStringList &names);
  void focusText(); // puts the cursor in the text of the selected object

  // Editors (tests set them as a user types).
  QPlainTextEdit *edtText;
  QDoubleSpinBox *spnX, *spnY, *spnW, *spnH;
  QFontComboBox *cbbFont;
  QDoubleSpinBox *spnFontSize;
  QCheckBox *chkBold, *chkItalic, *chkUnderline;
  QComboBox *cbbAlign, *cbbVAlign;
  QCheckBox *chkWrap, *chkCanGrow, *chkStretch;
  QCheckBox *chkLeft, *chkTop, *chkRight, *chkBottom;
  QDoubleSpinBox *spnBorderWidth;
  QComboBox *cbbFormat, *cbbColor, *cbbFill, *cbbBorderColor;
  QComboBox *cbbStyle;      // "" or a style's name
  QToolButton *btnStyleOnly; // drops the object's own look: all from the style
  QCheckBox *chkScreenOnly; // "仅设计与预览显示": never printed
  QDoubleSpinBox *spnLineWidth;
  QComboBox *cbbLineStyle;
  QLineEdit *edtFile;
  QComboBox *cbbFit, *cbbBarcode;
  QCheckBox *chkShowText;
  QLineEdit *edtName, *edtVisible;

  QLineEdit *edtBandName, *edtCondition, *edtKey, *edtMasterKey, *edtBandVisible;
  QDoubleSpinBox *spnBandHeight;
  // Master data in columns (label sheets): count, pitch (0: the width
  // shared equally) and the cells left empty at the start.
  QSpinBox *spnColumns;
  QDoubleSpinBox *spnColumnWidth;
  QLineEdit *edtSkip;
  QComboBox *cbbDataSet, *cbbRange;
  QCheckBox *chkNewPage, *chkRepeat, *chkKeepTogether, *chkKeepWithNext;
  QLabel *lblBandType;

  QLineEdit *edtReportName, *edtDescription;
  QComboBox *cbbPaper, *cbbOrientation;
  QDoubleSpinBox *spnPageW, *spnPageH, *spnLeft, *spnTop, *spnRight, *spnBottom, *spnDefaultSize;
  QFontComboBox *cbbDefaultFont;

private:
  void build();
  void applyObject();
  void applyBand();
  void applyReport();
  QWidget *objectPage();
  QWidget *bandPage();
  QWidget *reportPage();
  void setRow(QFormLayout *f, QWidget *w, bool visible);
  void fillStyles();
  // Marks the captions of the look a styled text sets itself.
  void markOwnLook(const TqyReportObject &obj);
  // Length boxes in the unit of the options.
  void applyUnit();
  void setLength(QDoubleSpinBox *b, double mm);
  double lengthOf(QDoubleSpinBox *b, double mm) const; // `mm` when the box still shows it

  TqyDesignScene *m_scene;
  QStackedWidget *m_pages;
  QFormLayout *m_objectForm, *m_bandForm;
  QToolButton *btnFile;
  QLabel *lblTitle;
  QList<QDoubleSpinBox *> m_lengths;
  QList<QPair<QWidget *, QString>> m_lengthRows; // a row's field and its caption with %1 for the unit
  QString m_unit = QStringLiteral("mm");
  bool m_loading = false;
};
