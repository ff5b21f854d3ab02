#pragma once
// "附加费用设定": the rate sets of the charge sheets (DicCalc, page "费率",
// edited in the grid) and the names, formulas and formula texts of the
// sheet's eleven rows (DicFjCaption, page "公式及界面"). Opened by a sheet's
// "费率 &Y", "选择&R" (or a double-click) hands the current set to the sheet.

#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QTabWidget;
class QTableWidget;
class QToolButton;
class TqyDBGrid;
class TqyDataSet;

class TfrmFjCalc : public QDialog {
  Q_OBJECT
public:
  explicit TfrmFjCalc(QWidget *parent = nullptr);

  void setChooseMode(bool on);
  bool isEditState() const { return m_edit; }

  // 费率
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  bool btnSaveClick();
  // The current set's values for a sheet (qyChosenRateFields()), and closes
  // the window; false without a current set or outside the choose mode.
  bool btnChooseClick();
  QVariantMap chosen() const { return m_chosen; }
  void btnPrintClick();
  void btnExportClick();
  // 公式及界面
  bool btnFormulaOkClick();
  bool btnFormulaDefaultClick();
  void loadFormulas();

  TqyDataSet *rates() const { return m_rates; }
  TqyDBGrid *grid() const { return m_grid; }
  QTableWidget *formulas() const { return m_formulas; }
  QTabWidget *pages() const { return m_pages; }
  QToolButton *button(const QString &name) const { return m_buttons.value(name); }

protected:
  void showEvent(QShowEvent *e) override;

private:
  QWidget *buildRates();
  QWidget *buildFormulas();
  void setEdit(bool on);
  TqyDataSet *m_rates;
  TqyDBGrid *m_grid = nullptr;
  QTableWidget *m_formulas = nullptr;
  QTabWidget *m_pages = nullptr;
  QHash<QString, QToolButton *> m_buttons;
  QVariantMap m_chosen;
  bool m_edit = false, m_choose = false, m_shown = false;
};
