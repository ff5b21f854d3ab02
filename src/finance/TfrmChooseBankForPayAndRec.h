#pragma once
// The bank-account chooser: a panel dropped down under a bank box that lists
// the company's bank accounts (read again each time it opens). 确定 (or a
// double-click) hands back the chosen account's bank, account name and
// number; 取消 closes it.
//
//   qyAttachBankChooser(edtBank, [this](const QVariantMap &v) {
//     cds()->setValue("PrBankName", v.value("BaBankName")); ...
//   });

#include "TqyDBGrid.h"

#include <QVariantMap>
#include <functional>

class QAction;
class QFrame;
class QLineEdit;
class QPushButton;
class TqyDataSet;

class TfrmChooseBankForPayAndRec : public TqyDropDownPicker {
  Q_OBJECT
public:
  explicit TfrmChooseBankForPayAndRec(QWidget *parent = nullptr);

  TqyDataSet *cdsBank;
  TqyDBGrid *grdBank;
  QPushButton *btnOK;
  QPushButton *btnCancel;

  // Drops the chooser down under `anchor`; `done` receives BaBankName,
  // BaBankAccount and BaBankNo of the accepted account.
  void popup(QWidget *anchor, std::function<void(const QVariantMap &)> done);
  QFrame *panel() const { return m_panel; }

public Q_SLOTS:
  // Reads the accounts again.
  bool FormShow();
  // Accepts the current account. An account deleted meanwhile at another
  // desk is refused with a message and the list is read again.
  bool btnOKClick();
  void btnCancelClick();

Q_SIGNALS:
  void accepted(const QVariantMap &values);

private:
  QFrame *m_panel = nullptr;
  std::function<void(const QVariantMap &)> m_done;
};

// Gives `box` a drop-down button (the action returned) that opens a chooser
// under it while the box is writable; `assign` receives the chosen account.
QAction *qyAttachBankChooser(QLineEdit *box, std::function<void(const QVariantMap &)> assign);
