#pragma once
// The numbering rules window "单据设置": every DicBill row in a list that
// "编辑 &E" makes editable in place and "保存 &S" stores (a failed save is
// shown and the list stays editable with the typed values). The menu button
// "修改选货模式" switches how goods are picked in document line grids.
//
// The list is the configurable grid laid out as grid BillSetGridID;
// "导出 &E" exports it ("单据配置列表"), "打印 &P" previews it for printing
// ("单据设置列表").

#include <QDialog>

class QAction;
class QLabel;
class QTabWidget;
class QToolButton;
class TqyDBGrid;
class TqyDataSet;

class TfrmBillSet : public QDialog {
  Q_OBJECT
public:
  static constexpr int BillSetGridID = 45;

  explicit TfrmBillSet(QWidget *parent = nullptr);

  TqyDataSet *cdsBill;
  QTabWidget *pgcBill;
  TqyDBGrid *grdBill;
  QLabel *lblWarning;
  QToolButton *btnEdit, *btnSave, *btnExport, *btnPrint, *btnGoodsMode, *btnClose;
  QAction *mniDropDownMode, *mniPopupMode;

  bool isEditing() const { return m_editing; }
  // Asked when the window closes (关闭, Esc) with edited rules not saved:
  // 是 saves (a refused save keeps the window open), 否 drops them,
  // 取消 stays.
  static QString unsavedQuestion() { return QStringLiteral("单据设置已经修改，要保存吗？"); }

public Q_SLOTS:
  void FormShow();
  void btnEditClick();
  void btnSaveClick();
  void btnExportClick();
  void btnPrintClick();
  void btnCloseClick();
  void mniDropDownModeClick(); // 修改为下拉选货模式
  void mniPopupModeClick();    // 修改为弹窗选货模式

  void reject() override;

protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  void setEditing(bool on);
  void setGoodsMode(int style, const QString &caption, const QString &message);
  bool checkRules();
  bool confirmClose();
  bool m_editing = false;
  bool m_shown = false;
};
