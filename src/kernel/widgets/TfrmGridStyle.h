/*
 * Declares the grid-style editor widget, which holds the chosen grid's id, an editing flag, three
 * data sets (the grid list, that grid's column rows and the preview rows) and three colours with
 * getters and setters. Options travel between a TDicGrid and the check boxes and spin boxes
 * through loadOptions and optionsFromControls. Columns are built from the rows by columnsFromRows.
 * saveOptions reports through two out-pointers, an error text and a conflict flag, and
 * showConflict is the private step that presents a conflict. The public slots mirror the buttons
 * and the colour batch menu, and runBatch receives its statements as a callable that returns an
 * int.
 */
#pragma once
// "网格风格": an administrator chooses a grid, changes its options, its
// columns (visibility, order, sums, widths, formats, colours) and previews
// it. Changes apply to every user: there is one layout per grid.

#include "TDicGrid.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TqyTips;
class QToolButton;
class TfrmChooseGridID;
class TqyDBGrid;
class TqyDataSet;

class TfrmGridStyle : public QWidget {
  Q_OBJECT
public:
  explicit TfrmGridStyle(QWidget *parent = nullptr);
  ~TfrmGridStyle() override;

  static QString caption() { return QStringLiteral("网格风格"); }
  int currentGridID() const { return m_gridID; }
  bool isEditing() const { return m_editing; }
  TqyDataSet *gridList() const { return m_list; }
  TqyDataSet *columnRows() const { return m_columns; }
  TqyDataSet *previewRows() const { return m_preview; }
  QColor color1() const { return m_color1; }
  QColor color2() const { return m_color2; }
  void setColor1(const QColor &c);
  void setColor2(const QColor &c);
  void setFooterColor(const QColor &c);
  QColor footerColor() const { return m_footerColor; }
  QStringList tips() const;

  // The option controls ("Flat风格" ...), one per DicGrid flag.
  QCheckBox *chkFlat, *chkEditing, *chkRowSelect, *chkAutoFit, *chkAutoSort, *chkMultiSort, *chkShowRecNo,
      *chkSortLocal, *chkMemo, *chkRowHighlight, *chkFind, *chkColumnMove, *chkFilter, *chkFixed3D, *chkMultiTitle,
      *chkOneStyle, *chkFooter;
  // Two spin boxes, named for the sum list and the frozen columns, sit beside the check boxes;
  // loadOptions and optionsFromControls are the declared pair that moves option values into and
  // out of the controls.
  QSpinBox *spnSumList, *spnFrozen;
  QLineEdit *edtFootText;
  QPlainTextEdit *edtFormula;
  QLabel *lblShowText, *lblFormName, *lblGridName, *lblTableName, *lblFooterColor, *lblColor1, *lblColor2, *lblTips;
  QPushButton *btnChoose, *btnEdit, *btnSave, *btnShow, *btnSum, *btnPreview, *btnUnify, *btnAdmin, *btnClose,
      *btnFooterColor, *btnColor1, *btnColor2;
  QToolButton *btnBatch;
  QMenu *mnuBatch;
  TqyDBGrid *dbgColumns, *dbgPreview;
  TfrmChooseGridID *frmChoose;

public Q_SLOTS:
  // Loads the grid as if chosen in the drop-down.
  bool chooseGrid(int gridID);
  void btnChooseClick();
  void btnEditClick();
  bool btnSaveClick();
  void btnShowClick();
  void btnSumClick();
  void btnPreviewClick();
  void mniSaveWidthsClick();
  void btnUnifyClick();
  void btnAdminClick();
  void toggleAdmin(); // F12
  void btnCloseClick();
  // The colour batch menu.
  void mniColor1ReadOnlyClick();
  void mniColor1WritableClick();
  void mniReplace1With2Click();
  void mniClear1Click();
  void mniClearAllClick();
  void mniRestoreBillClick();

protected:
  // Overridden next to toggleAdmin, whose declaration ties that slot to F12.
  void keyPressEvent(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

private:
  void loadList(bool all);
  void loadOptions(const TDicGrid &g);
  TDicGrid optionsFromControls() const;
  QList<TDicGridColumn> columnsFromRows(bool shownOnly) const;
  // The error text and the conflict flag come back through the two pointers, so a caller can tell
  // a conflict apart from other failures and hand it to showConflict.
  bool saveOptions(QString *error, bool *conflict);
  void setEditState(bool on);
  // The statements arrive as a callable returning an int, so the caller decides what is executed;
  // the bool is this method's own outcome.
  bool runBatch(const std::function<int()> &statements);
  void reloadColumns();
  void showConflict();

  // Starts at -1, which is what currentGridID reports before any grid has been set.
  int m_gridID = -1;
  bool m_editing = false;
  // These back gridList, columnRows and previewRows; the getters hand out the raw pointers, so
  // callers must not delete them.
  TqyDataSet *m_list, *m_columns, *m_preview;
  // Held by value: color1, color2 and footerColor return copies, and only the declared setters
  // change them.
  QColor m_color1, m_color2, m_footerColor;
  TqyTips *m_tips;
};
