#pragma once
// "收支登记": money paid out or received, with its summary lines, approved
// (审核) and closed (结案) independently; and its search tab "查询收支".

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QLineEdit;
class TfrmChooseBankForPayAndRec;

class TfrmPayAndRec : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmPayAndRec(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  static QString linesName() { return QStringLiteral("收支登记明细表"); }
  // "增行 &U" / "删行 &I".
  bool btnAddLineClick() { return TfrmModule::btnAddLineClick(linesName()); }
  bool btnDeleteLineClick() { return TfrmModule::btnDeleteLineClick(linesName()); }
  // The bank chooser's answer goes into the current record (while editing).
  void SetBank(const QVariantMap &account);
  QLineEdit *partnerBox() const { return m_partner; }
  QLineEdit *bankBox() const { return m_bank; }

protected:
  void FillDefaults() override;
  void StateChanged() override;

private:
  QLineEdit *m_partner = nullptr;
  QLineEdit *m_bank = nullptr;
};

// "查询收支": one row per line of each record found, limited to the
// operator's department unless he may search every department.
class TfrmSeachPayAndRec : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSeachPayAndRec(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
  enum { ChoicePayOrReceive = 0, ChoiceClosed = 1 };
};
