#pragma once
// The partner editors "编辑客户资料" (TfrmClientEdit) and "编辑供应商资料"
// (TfrmSupplierEdit): view, add, edit and delete the clients or suppliers of
// the list's page. Codes and names are unique over both kinds together.

#include "TqyMasterEditor.h"

class QLineEdit;
class QTabWidget;

class TfrmClientEdit : public TqyMasterEditor {
  Q_OBJECT
public:
  TfrmClientEdit(TqyDataSet *list, int editMode, QWidget *parent = nullptr);

  QString kind() const { return m_kind; } // "客户" or "供应商"
  QTabWidget *pgcClient;
  QLineEdit *edtCode, *edtName, *edtType;
  // The caption shown before a field's box.
  QString captionOf(const QString &field) const;

  // Messages of the save.
  static QString duplicateCodeText();
  static QString duplicateNameText() { return QStringLiteral("客户名称或供应商名称不能重复！"); }
  static QStringList insertColumns(); // ClientFlag ... ClientNumber06, in table order

public Q_SLOTS:
  void btnDeleteClick();
  bool btnSaveClick();

protected:
  // The supplier editor: another kind, its own captions and codes.
  TfrmClientEdit(const QString &kind, TqyDataSet *list, int editMode, QWidget *parent);
  void typeChosen(const QString &code, const QString &name) override;
  void loadSettings() override;

private:
  void build();
  QString m_kind;
  bool m_salesmanRequired = false;
};

class TfrmSupplierEdit : public TfrmClientEdit {
  Q_OBJECT
public:
  TfrmSupplierEdit(TqyDataSet *list, int editMode, QWidget *parent = nullptr);
};
