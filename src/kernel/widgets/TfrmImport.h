#pragma once
// "设置字段映射": maps the column headers of a spreadsheet to the fields of
// the import grid's table, keeps the mapping in DicGrids.XLSField (offered
// again next time) and appends the rows of the chosen sheet. The rows it
// refused are listed after the count, each with its row number and reason.

#include "TqyWorkbook.h"

#include "TqyImporter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TqyDBGrid;
class TqyDataSet;

class TfrmImport : public QDialog {
  Q_OBJECT
public:
  explicit TfrmImport(int gridID, QWidget *parent = nullptr);

  // Reads the workbook and its first sheet and fills the sheet and header
  // choices; shows "无法读取文件“…”：reason" and returns false when the file
  // or that sheet cannot be read (damaged, protected, beyond the reader's
  // budgets).
  bool openWorkbook(const QString &path);
  // The mapping rows of the grid ("select * from DicGrids where GridID=... order by showid").
  bool loadMapping();

  QStringList headerChoices() const; // the empty entry, then the headers
  int mappingRows() const;
  QString fieldOfRow(int row) const;
  QString headerFor(const QString &field) const;
  void setHeaderFor(const QString &field, const QString &header);
  int dataRowCount() const; // rows under the header of the chosen sheet
  int importedCount() const { return m_imported; }
  int skippedCount() const { return m_skipped; }
  QString tableName() const { return m_table; }

  static QString failureText();
  // What an import run tells the user: the failure text when the import as a
  // whole failed (rows of earlier chunks may be stored), else the count.
  static QString resultText(const TqyImporter::Result &res);

  QComboBox *cboSheet;
  QLabel *lblCount;
  TqyDataSet *cdsMap; // the mapping rows of DicGrids
  TqyDBGrid *grdMap;
  QPushButton *btnImport, *btnQuit;

public Q_SLOTS:
  void btnImportClick();
  void btnQuitClick();
  // Reads the chosen sheet; false (with the message) when it cannot be read.
  bool cboSheetChange();

private:
  bool storeMapping();
  static QString unreadableText(const QString &path, const QString &reason);
  bool locateField(const QString &field) const;
  int m_gridID;
  QString m_table;
  TqyWorkbook m_book;
  QList<QStringList> m_sheet; // rows of the chosen sheet, headers first
  int m_imported = 0, m_skipped = 0;
};

// The whole import of a grid: file chooser, mapping window (modal), import.
void ImportFromExcel(int gridID, QWidget *parent = nullptr);
