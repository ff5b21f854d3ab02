#pragma once
// The partner chooser: a panel dropped down under a partner box (the
// document editors' partner name, the registers' and search tabs' partner
// criteria). It searches clients and suppliers by name, legal person or
// contact; a double-click accepts the row and hands back six values:
//
//   ClientName         <- ClientName
//   BillClientCode     <- ClientCode
//   QuoClientContact   <- ClientContact
//   QuoClientTel       <- ClientTel
//   QuoClientContactMP <- ClientContactMP
//   QuoClientFax       <- ClientFax
//
// An operator holding S03B02B08 is offered only the clients whose dedicated
// operator he is; S03B03B08 does the same for suppliers.
//
// One chooser serves the whole program: it is created once and kept.
//
//   qyAttachPartnerChooser(edtClient, [this](const QVariantMap &v) {
//     cdsQuo->setValue("BillClientCode", v.value("BillClientCode")); ...
//   });

#include "TqyDBGrid.h"

#include <QVariantMap>
#include <functional>

class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class TqyDataSet;

class TfrmChooseClientOrSupplier : public TqyDropDownPicker {
  Q_OBJECT
public:
  explicit TfrmChooseClientOrSupplier(QWidget *parent = nullptr);

  // The program's chooser (created on first use).
  static TfrmChooseClientOrSupplier *instance();
  // The names of the values handed back, in this order.
  static QStringList resultNames();

  TqyDataSet *cdsClient;
  TqyDBGrid *grdClient;
  QLineEdit *edtSearch;
  QPushButton *btnSearch;
  QMenu *pmClient;

  // Drops the chooser down under `anchor`; `done` receives the values when a
  // row is accepted. The rows are read again each time.
  void popup(QWidget *anchor, std::function<void(const QVariantMap &)> done);
  QFrame *panel() const { return ownPanel(); }
  // The values of the current row by the names above.
  QVariantMap result() const;

  // The condition of the own-partner restriction for the current operator
  // (S03B02B08, S03B03B08), with its values; empty when none applies.
  static QString restriction(QVariantList *params);

  void setPassValues(const QVariantList &values, const QString &cellText) override;

public Q_SLOTS:
  void FormShow();
  void btnSearchClick();
  // Accepts the current row; on an empty grid says so and returns false.
  bool grdClientDblClick();
  void mniMergeKeyClick();     // "合并往来[关键字]"
  void mniMergeCurrentClick(); // "合并往来[当前项]"

Q_SIGNALS:
  void accepted(const QVariantMap &values);

private:
  std::function<void(const QVariantMap &)> m_done;
};

// Gives `box` a drop-down button that opens the chooser under it; an
// accepted partner's name goes into the box, and `assign` (if given)
// receives all six values. The box must be writable for the button to act.
void qyAttachPartnerChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign = {});
