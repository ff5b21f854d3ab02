#pragma once
// "货物寄送": parcels sent or received through a carrier, with the
// recipient's and the sender's address blocks.

#include "TfrmModule.h"
#include "TfrmSearchRecord.h"

class QComboBox;

class TfrmSend : public TfrmModule {
  Q_OBJECT
public:
  explicit TfrmSend(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  // "交换 &O": the recipient's block and the sender's change places.
  void btnSwapClick();
  static const QStringList &recipientFields();
  static const QStringList &senderFields();

protected:
  void FillDefaults() override;

private:
  QComboBox *partnerCombo(const QString &field);
  QComboBox *dictionaryCombo(const QString &field, const QString &otherType);
};

// "查询货物寄送记录".
class TfrmSearchSend : public TfrmSearchRecord {
  Q_OBJECT
public:
  explicit TfrmSearchSend(QWidget *parent = nullptr);
  static TqySearchDef searchDef();
};

// Makes the shipment windows known to the main window.
void registerOfficeWindows();
