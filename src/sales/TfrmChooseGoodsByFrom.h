#pragma once
// "选择存货": the catalogue picker of the quotation and contract editors. A
// modal window with the goods type tree, the goods page by page (grid 81,
// pages cut by key ranges as in the goods list) and a detailed search over
// ten goods fields and the type; "选择 F4" (or a double-click) appends the
// current goods as a new line of its target — the project items or the
// components of the open editor — and the window stays open. Goods already
// added since the window opened no longer show.
//
//   TfrmChooseGoodsByFrom w(editor, QStringLiteral("UsedForQuoteTQuoItem"), editor);
//   w.exec();
//
// F2 (新建), F3 (编辑), F4 (选择) and F5 (查询) work anywhere in the window;
// Enter in a search field searches, Enter in "当前页：" turns to that page.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class TqyDBGrid;
class TqyDataSet;
class TqyGoodsLineTarget;
class TqyPageBar;
class TqyPagedList;
class TqyTV;

class TfrmChooseGoodsByFrom : public QDialog {
  Q_OBJECT
public:
  // `mode` names the target: "UsedForQuoteTQuoItem", "UsedForQuoteTQuoItems",
  // "UsedForPactTQuoItem" or "UsedForPactTQuoItems".
  TfrmChooseGoodsByFrom(TqyGoodsLineTarget *target, const QString &mode, QWidget *parent = nullptr);
  ~TfrmChooseGoodsByFrom() override;

  QString ChooseGoodsByFromMode;
  TqyDataSet *cdsGoods;
  TqyPagedList *pages;
  TqyDBGrid *grdGoods;
  TqyTV *tv;
  QTreeWidget *tvType;
  QTabWidget *pgcGoods;
  TqyPageBar *pageBar;
  QLabel *lblCount, *lblTime;
  QToolButton *btnClose, *btnChoose, *btnSearch, *btnFirst, *btnPrior, *btnNext, *btnLast, *btnClear, *btnNew, *btnEdit;
  // The search fields by their field: GoodsCode, GoodsName, GoodsModel,
  // GoodsSpec, GoodsBarcode, GoodsSupplier, GoodsProduct, GoodsClientCode,
  // GoodsMemo, GRichView.
  QLineEdit *edit(const QString &field) const;
  QLineEdit *edtType; // "存货类别⊕": the chosen type's name
  QString typeCode() const { return m_typeCode; }
  void setTypeCode(const QString &code, const QString &name);

  // The goods added since the window opened (they no longer show).
  QStringList excluded() const { return m_excluded; }

  // The search statement for the boxes as filled now, with its values.
  QString searchSql(QVariantList *params) const;

public Q_SLOTS:
  void FormShow();
  bool btnChooseClick();
  void btnSearchClick();
  void btnClearClick();
  void btnNewClick();
  void btnEditClick();
  void tvTypeClick(QTreeWidgetItem *item);
  void TurnPage(const QString &control);
  // The drop-down type tree of "存货类别⊕".
  void showTypePanel();

protected:
  void showEvent(QShowEvent *e) override;

private:
  void openEditor(int editMode);
  void applyExclusion();

  TqyGoodsLineTarget *m_target;
  QList<QPair<QString, QLineEdit *>> m_fields; // in the order of the search
  QStringList m_excluded;
  QString m_typeCode;
  QFrame *m_typePanel = nullptr;
  QTreeWidget *m_typeTree = nullptr;
  bool m_shown = false;
};
