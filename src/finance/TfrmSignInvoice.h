#pragma once
// "发票签收": batches of invoices sent to a client, one line per invoice,
// approved when checked; and its search tab "查询发票签收记录".

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QComboBox;

class TfrmSignInvoice : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmSignInvoice(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  static QString linesName() { return QStringLiteral("发票签收明细表"); }
  // The fields "增号复制" repeats in the new line.
  static const QStringList &copiedLineFields();
  bool btnAddLineClick() { return TfrmModule::btnAddLineClick(linesName()); }
  bool btnDeleteLineClick() { return TfrmModule::btnDeleteLineClick(linesName()); }
  // "增号复制": a new line repeating the current one, for the user to change.
  bool mniCopyLineClick();
  QComboBox *clientBox() const { return m_client; }
  // The client name completion on the client box (its button, or a change
  // of its text while editing).
  void CompleteClient();

protected:
  void FillDefaults() override;
  bool ValidateSave() override;
  void NewLine(const QString &name, TqyDataSet *lines) override;
  void StateChanged() override;

private:
  QComboBox *m_client = nullptr;
  bool m_completing = false;
};

// "查询发票签收记录": batches found with the lines of the selected one.
class TfrmSearchSignInvoice : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchSignInvoice(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};
