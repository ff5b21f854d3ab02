#pragma once
// The sales document editor: "报价管理" (TfrmQuote) and, with the
// differences of contracts, "合同管理" (TfrmPact, the same class for the
// other kind). A header of several pages, the project items (项目清单) with
// their detail page and pictures, and the pane of the current item's
// components (项目构件) with its own tool bar and edit state, which locks the
// rest of the editor while it is edited.
//
// The document, its items, components and charge sheets are one document
// of the document model: the header and its items are saved together in one
// transaction with the line formula; the components are saved by their pane
// with the line formula and then recalculate their item (quotations).

#include "TfrmModule.h"
#include "qyQuoModel.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class TMPonChick;
class TqyDetailPane;

class TfrmQuote : public TfrmModule, public TqyGoodsLineTarget {
  Q_OBJECT
public:
  explicit TfrmQuote(QWidget *parent = nullptr) : TfrmQuote(TqyQuoKind::Quote, parent) {}
  TfrmQuote(TqyQuoKind kind, QWidget *parent);
  ~TfrmQuote() override;
  static TqyModuleDef moduleDef(TqyQuoKind kind);

  TqyQuoKind kind() const { return m_kind; }
  const TqyQuoKindInfo &info() const { return TqyQuoKindInfo::of(m_kind); }
  TqyDataSet *items() const;
  TqyDataSet *parts() const;
  TqyDBGrid *itemGrid() const;
  TqyDBGrid *partGrid() const;

  // The component pane ("项目构件").
  void btnPartNewClick();
  void btnPartEditClick();
  void btnPartDeleteClick();
  void btnPartCancelClick();
  bool btnPartSaveClick();
  bool btnPartUpClick();
  bool btnPartDownClick();
  void btnPartExportClick();
  bool isPartEditing() const { return m_partEditing; }
  QToolButton *partButton(const QString &name) const;
  // "汇算 &S" of the item detail page: the current item from its components.
  bool btnRecalcClick();
  // 复制 of the document shown into a new stored document of kind `target`
  // (with its components: quotations only). Nothing for an unsaved document.
  bool copyBill(TqyQuoKind target, bool withComponents);
  // The additional-charge sheet of the current project item ("附加费用",
  // quotations): its own tool bar and edit state, which locks the rest of
  // the editor while it is edited.
  TqyDataSet *charge() const;
  void btnChargeNewClick();
  void btnChargeEditClick();
  void btnChargeDeleteClick();
  void btnChargeCancelClick();
  bool btnChargeSaveClick();
  void btnChargeRateClick();   // "费率 &Y": the rate-set window to choose from
  bool btnChargeCalcClick();   // "汇算 &S"
  void btnHousingClick();      // the housing box's button: the housing window to choose from
  // A rate set chosen for the sheet (qyChosenRateFields()), applied at once.
  bool applyRateSet(const QVariantMap &set);
  // A housing chosen for the sheet: the box's text and row (4)'s amount.
  void applyHousing(const QString &text, double price);
  bool isChargeEditing() const { return m_chargeEditing; }
  QToolButton *chargeButton(const QString &name) const { return m_chargeButtons.value(name); }
  QWidget *chargeField(const QString &field) const;
  // The row names and formula texts of the sheet as configured.
  void FitFjCaption();
  QString chargeRowCaption(int row) const;
  QString chargeRowSource(int row) const;
  // "定位 &F" (no button shows it): the locate dialog of the kind.
  void btnLocateClick();
  // The partner chosen for the document (the chooser's answer).
  void SetPartner(const QVariantMap &values);
  // Reads the partner's address, bank and tax columns for the partner code
  // of the document (shown by the printed forms). Throws TqyDbError.
  void readPartnerColumns();
  // The captions of the delivery and payment fields as configured (grid 12 or 14).
  QString fieldCaption(const QString &field) const;

  // Where a goods picker appends: the project items while the header is
  // edited, the components while the pane is edited.
  bool addGoodsLine(const QVariantMap &goods) override;
  // Which lines take goods now (project items or components), or empty.
  QString goodsTarget() const;
  // "选择存货" for the project items or the components (the cell button of a
  // goods code, F4 on a goods cell); false when those lines take no goods now.
  bool openGoodsPicker(bool components);
  // The picker's target for the lines: "UsedForQuoteTQuoItem" …
  QString goodsPickerMode(bool components) const;
  // A contract's pages 收付记录 and 预警 (nullptr in quotations).
  TqyDetailPane *payPane() const { return m_payPane; }
  TqyDetailPane *warningPane() const { return m_warningPane; }

protected:
  void showEvent(QShowEvent *e) override;
  void FillDefaults() override;
  bool ValidateSave() override;
  void SaveExtra() override;
  void AfterSave() override;
  bool ValidateAudit() override;
  void AfterEditStarted() override;
  void StateChanged() override;
  void AfterScroll() override;
  void LineInsertKey(const QString &name) override;
  void LineDeleteKey(const QString &name) override;

private:
  void buildHeader();
  void buildLines();
  void buildContractPages();
  void buildGoodsPickers();
  // Locks the rest of the editor while one of its own panes is edited.
  void lockForPane(bool on);
  QWidget *buildItemDetail();
  QWidget *buildPictures();
  QWidget *buildPartPane();
  void setPartEditing(bool on);
  QWidget *buildChargePage();
  void setChargeEditing(bool on);
  void updateChargeBar();
  bool saveCharge(const std::function<void()> &before, const std::function<void()> &after = {});
  void updatePartBar();
  void openAttachment(const QString &field);
  void loadPicture(const QString &field);
  void showPictures();
  bool stored(const QVariant &key) const;

  TqyQuoKind m_kind;
  TqyBinder *m_itemBinder = nullptr;
  QTabWidget *m_lineTabs = nullptr;
  QTabWidget *m_paramTabs = nullptr;
  QWidget *m_partPane = nullptr;
  QToolBar *m_partBar = nullptr;
  QToolBar *m_itemBar = nullptr;
  QHash<QString, QToolButton *> m_partButtons;
  QLineEdit *m_partner = nullptr;
  QLabel *m_pictures[2] = {nullptr, nullptr};
  TMPonChick *m_partPrint = nullptr;
  QMenu *m_partPrintMenu = nullptr;
  TqyDetailPane *m_payPane = nullptr;
  TqyDetailPane *m_warningPane = nullptr;
  TqyBinder *m_chargeBinder = nullptr;
  QToolBar *m_chargeBar = nullptr;
  QHash<QString, QToolButton *> m_chargeButtons;
  QList<QLabel *> m_chargeNames, m_chargeSources;
  QToolButton *m_housingButton = nullptr;
  bool m_chargeEditing = false;
  bool m_partEditing = false;
  bool m_partPrintAllowed = false;
};

// Makes the sales windows known to the main window.
void registerSalesWindows();
