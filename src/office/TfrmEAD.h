#pragma once
// Two plain list windows whose purpose is printing: "工卡打印" (staff badge
// records) and "标签打印" (free label records with configurable captions).
// No number, maker, approval or search: rows are typed in or imported from
// a spreadsheet and printed through the print menu.

#include "TfrmModule.h"

// A record list with "导入 &I": the spreadsheet import of the module's grid
// into its table, then the list read again.
class TfrmPrintList : public TfrmModule {
  Q_OBJECT
public:
  TfrmPrintList(const TqyModuleDef &def, const QString &codeImport, QWidget *parent = nullptr);
  void btnImportClick();

private:
  QString m_codeImport;
};

class TqyPictureField;

class TfrmEAD : public TfrmPrintList {
  Q_OBJECT
public:
  explicit TfrmEAD(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  TqyPictureField *photo() const { return m_photo; }

private:
  TqyPictureField *m_photo = nullptr;
};

class TfrmLabel : public TfrmPrintList {
  Q_OBJECT
public:
  explicit TfrmLabel(QWidget *parent = nullptr);
  static TqyModuleDef moduleDef();
  // The built-in caption of a label column ("文本0001：" …).
  static QString builtInCaption(const QString &field);
  static QStringList fields();
};

void registerPrintListWindows();
