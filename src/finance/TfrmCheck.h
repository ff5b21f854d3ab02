#pragma once
// "票据打印" (window caption "票据管理"): bank papers to fill in and print —
// payer and payee with their accounts, the amount in figures and in
// capitals, purpose and subjects; and its search tab "查询票据打印记录".
//
// The paper's payment code is masked in the window and left out of the
// search's result; only the window's own list carries it to the cheque
// templates.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QComboBox;
class QLineEdit;

class TfrmCheck : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmCheck(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  QComboBox *payerBox() const { return m_payer; }
  QComboBox *payeeBox() const { return m_payee; }
  QLineEdit *amountBox() const { return m_amount; }
  QLineEdit *capitalsBox() const { return m_capitals; }
  QLineEdit *passwordBox() const { return m_password; }
  // A payer or payee name was entered: completed from the partners; a name
  // that is exactly one partner's brings that partner's bank and account
  // into empty fields of the same side.
  void CompleteParty(bool payer);

protected:
  void StateChanged() override;

private:
  void amountChanged();
  QComboBox *partyBox(const QString &field, bool payer);
  QComboBox *m_payer = nullptr;
  QComboBox *m_payee = nullptr;
  QLineEdit *m_amount = nullptr;
  QLineEdit *m_capitals = nullptr;
  QLineEdit *m_password = nullptr;
  QLineEdit *m_payerAccount = nullptr;
  bool m_completing = false;
};

class TfrmSearchCheck : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchCheck(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
  // Typed payer (or payee) text: one matching partner fills the name and
  // that side's bank and account criteria; otherwise those two are emptied.
  void PartyChanged(bool payer);
};
