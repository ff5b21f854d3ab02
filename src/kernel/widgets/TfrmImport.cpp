/*
 * Runs the spreadsheet import for one grid. TqyWorkbook reads the file, the grid's DicGrids rows
 * are shown as a mapping from program field to spreadsheet header, and TqyImporter receives the
 * chosen sheet together with that mapping. ImportFromExcel fixes the order: file chooser, then
 * loadMapping (table name and mapping rows), then openWorkbook (sheet list, with the first sheet
 * read at once), and only after that the modal dialog. m_sheet holds the chosen sheet's rows with
 * the header row first; cboSheetChange refills it, the row count and the header pick list.
 * btnImportClick stores the mapping, imports with a cancellable progress dialog and reports the
 * count or the refused rows.
 */
#include "TfrmImport.h"

#include "qyListDialog.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyImporter.h"
#include "TqyQuery.h"
#include "qyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

TfrmImport::TfrmImport(int gridID, QWidget *parent) : QDialog(parent), m_gridID(gridID) {
  setWindowTitle(QStringLiteral("设置字段映射"));
  resize(620, 480);
  auto *lay = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("表名："), this));
  cboSheet = new QComboBox(this);
  cboSheet->setMinimumWidth(180);
  top->addWidget(cboSheet);
  top->addSpacing(16);
  lblCount = new QLabel(this);
  top->addWidget(lblCount, 1);
  lay->addLayout(top);
  // The mapping in the grid's look: the program field, the spreadsheet
  // header chosen from the sheet's headers, the explanation.
  cdsMap = new TqyDataSet(this);
  cdsMap->setTableName(QStringLiteral("DicGrids"));
  grdMap = new TqyDBGrid(this);
  grdMap->setDataSet(cdsMap);
  qyDrawDBGridEh(grdMap, -1);
  QList<TDicGridColumn> cols;
  for (const auto &[field, caption, width] : {std::tuple{"Caption", "程序字段", 140}, std::tuple{"XLSField", "Excel字段", 180},
                                              std::tuple{"Remark", "说明", 260}}) {
    TDicGridColumn c;
    c.FieldName = QString::fromLatin1(field);
    c.Caption = QString::fromUtf8(caption);
    c.Width = width;
    // Only the spreadsheet-header column is editable; the two read-only columns get button style 0
    // and XLSField gets 2, and its pick list of headers is filled in cboSheetChange.
    c.ReadOnly = c.FieldName != QLatin1String("XLSField");
    c.ButtonStyle = c.ReadOnly ? 0 : 2;
    cols << c;
  }
  grdMap->setColumns(cols);
  grdMap->setEditable(true);
  grdMap->setRowSelect(false);
  lay->addWidget(grdMap, 1);
  auto *bottom = new QHBoxLayout;
  auto *note = new QLabel(QStringLiteral("程序无法预估进度，请耐心等待完成提示。"), this);
  note->setStyleSheet(QStringLiteral("color: #c0504d"));
  bottom->addWidget(note, 1);
  btnImport = new QPushButton(QStringLiteral("导入 (&I)"), this);
  btnQuit = new QPushButton(QStringLiteral("退出 (&Q)"), this);
  bottom->addWidget(btnImport);
  bottom->addWidget(btnQuit);
  lay->addLayout(bottom);
  connect(btnImport, &QPushButton::clicked, this, &TfrmImport::btnImportClick);
  connect(btnQuit, &QPushButton::clicked, this, &TfrmImport::btnQuitClick);
  // openWorkbook blocks this signal while it refills the combo, so each sheet is read once, by its
  // explicit call to cboSheetChange.
  connect(cboSheet, &QComboBox::currentIndexChanged, this, &TfrmImport::cboSheetChange);
}

QString TfrmImport::failureText() {
  return QStringLiteral("导入操作失败，请尝试遵循一下步骤解决问题：\r\n\r\n1、确保“名称”、“编号”等字段的非空性、唯一性；\r\n"
                        "2、确保各个字段的数据类型匹配，避免文本及数字混淆；\r\n3、确保字段映射的设置是合法的；\r\n"
                        "4、联系软件供应商，我们会提供必要的帮助。");
}

bool TfrmImport::loadMapping() {
  return qyRunAction([this] {
    // When the grid has no TableName this leaves m_table empty; ImportFromExcel checks for that
    // after the workbook is open.
    m_table = qyScalar(QStringLiteral("select TableName from DicGrid where GridID = ?"), {m_gridID}).toString();
    // Ordered by showid, so the mapping rows follow the grid's display order.
    cdsMap->openOrThrow(QStringLiteral("select * from DicGrids where GridID=? order by showid"), {m_gridID});
  });
}

bool TfrmImport::openWorkbook(const QString &path) {
  QString error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = m_book.open(path, &error);
  // The normal cursor comes back before any error box is shown.
  QApplication::restoreOverrideCursor();
  if (!ok) {
    qyError(unreadableText(path, error));
    return false;
  }
  {
    // Without the blocker, clear, addItems and setCurrentIndex would each fire cboSheetChange. A
    // workbook with no sheets leaves the index at -1.
    const QSignalBlocker b(cboSheet);
    cboSheet->clear();
    cboSheet->addItems(m_book.sheetNames());
    cboSheet->setCurrentIndex(m_book.sheetNames().isEmpty() ? -1 : 0);
  }
  // The preselected sheet is read at once: a file whose first sheet is
  // damaged or too large is refused as a whole.
  if (!cboSheetChange()) {
    // A failed first sheet empties the combo and closes the workbook, so no half-opened file is
    // left behind; m_sheet was already cleared by cboSheetChange.
    const QSignalBlocker b(cboSheet);
    cboSheet->clear();
    m_book.close();
    return false;
  }
  return true;
}

QString TfrmImport::unreadableText(const QString &path, const QString &reason) {
  return QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), reason);
}

bool TfrmImport::cboSheetChange() {
  // Headers, count and data all come from the chosen sheet.
  m_sheet.clear();
  const int i = cboSheet->currentIndex();
  bool ok = true;
  // An index of -1 (no sheets) is not treated as a failure: ok stays true and m_sheet stays empty.
  if (i >= 0) {
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ok = m_book.readSheet(i, &m_sheet, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
      qyError(unreadableText(m_book.path(), error));
  }
  lblCount->setText(QStringLiteral("Excel中共有 %1 条数据。").arg(dataRowCount()));
  // A stored header that this sheet lacks stays in its cell; it maps nothing.
  grdMap->setPickList(QStringLiteral("XLSField"), headerChoices());
  return ok;
}

// The header row is not data: 5 rows read give 4. An empty sheet gives 0 rather than -1 because of
// qMax.
int TfrmImport::dataRowCount() const { return qMax(0, int(m_sheet.size()) - 1); }

QStringList TfrmImport::headerChoices() const {
  // The leading empty entry lets a field stay unmapped. Blank and repeated headers are skipped, so
  // "Name", "", "Code", "Name" give "", "Name", "Code".
  QStringList r{QString()};
  if (!m_sheet.isEmpty())
    for (const QString &h : m_sheet.first())
      if (!h.isEmpty() && !r.contains(h))
        r << h;
  return r;
}

int TfrmImport::mappingRows() const { return cdsMap->recordCount(); }
QString TfrmImport::fieldOfRow(int row) const { return cdsMap->value(row, QStringLiteral("FieldName")).toString(); }

// Case-insensitive, and the first match wins. Although the method is const it moves cdsMap's
// current record, and it returns setRecNo's result.
bool TfrmImport::locateField(const QString &field) const {
  for (int r = 0; r < cdsMap->recordCount(); ++r)
    if (fieldOfRow(r).compare(field, Qt::CaseInsensitive) == 0)
      return cdsMap->setRecNo(r);
  return false;
}

QString TfrmImport::headerFor(const QString &field) const {
  // Uses the same match as locateField but reads by row without moving the current record; no
  // match gives an empty string, the same as an unmapped field.
  for (int r = 0; r < cdsMap->recordCount(); ++r)
    if (fieldOfRow(r).compare(field, Qt::CaseInsensitive) == 0)
      return cdsMap->value(r, QStringLiteral("XLSField")).toString();
  return {};
}

void TfrmImport::setHeaderFor(const QString &field, const QString &header) {
  // post runs only when the field was found and the value was accepted.
  if (locateField(field) && cdsMap->setValue(QStringLiteral("XLSField"), header))
    cdsMap->post();
}

bool TfrmImport::storeMapping() {
  // commitEdit comes first, so a header still open in the grid's editor reaches the data set
  // before post and applyUpdates.
  grdMap->commitEdit();
  if (cdsMap->isEditing())
    cdsMap->post();
  QString error;
  if (cdsMap->applyUpdates(&error))
    return true;
  qyError(error);
  return false;
}

void TfrmImport::btnImportClick() {
  m_imported = m_skipped = 0;
  // Storing happens before the sheet check, so the mapping entered is kept even when no sheet is
  // chosen; the result is not used here.
  storeMapping();
  if (cboSheet->currentIndex() < 0) {
    qyInfo(QStringLiteral("请选择对应的数据表后再试"));
    return;
  }
  QList<QPair<QString, QString>> pairs;
  for (int r = 0; r < cdsMap->recordCount(); ++r)
    pairs << qMakePair(fieldOfRow(r), cdsMap->value(r, QStringLiteral("XLSField")).toString());
  const QStringList headers = m_sheet.isEmpty() ? QStringList() : m_sheet.first();
  // The headers come from the sheet's first row, and mapHeaders matches each stored header against
  // them.
  const QList<TqyImporter::Mapping> mapping = TqyImporter::mapHeaders(pairs, headers);

  // Long imports show their progress and may be cancelled; the window keeps
  // answering between chunks. The rows stored until then stay stored.
  const int total = dataRowCount();
  // With no data rows the range is 0..1 instead of 0..0, so the dialog still has a finite range.
  QProgressDialog progress(QStringLiteral("正在导入数据..."), QStringLiteral("取消"), 0, qMax(1, total), this);
  progress.setWindowTitle(QStringLiteral("提示"));
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only once a run has lasted about 400 ms, so short imports show nothing.
  progress.setMinimumDuration(400);
  // processEvents in the callback lets clicks through during the run; the disabled button keeps a
  // second import from starting inside the first.
  btnImport->setEnabled(false);
  TqyImporter imp(m_table);
  // Called as rows are done. Returning false once Cancel was pressed asks the importer to stop,
  // and rows stored up to then are kept.
  const TqyImporter::Result res = imp.run(m_sheet, mapping, [&progress](int done, int) {
    progress.setValue(done);
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  progress.reset();
  btnImport->setEnabled(true);
  m_imported = res.stored;
  m_skipped = res.skipped;
  // A failed run, or one with no refused rows, gets the plain message from resultText; otherwise
  // the refused rows are listed.
  if (res.failed || res.refused.isEmpty()) {
    qyInfo(resultText(res));
    return;
  }
  // The refused rows with their reasons, as a list the user can keep.
  QList<QStringList> rows;
  for (const TqyImporter::Refusal &f : res.refused)
    rows << QStringList{QString::number(f.row), f.reason};
  qyShowList(
      QStringLiteral("提示"),
      QStringLiteral("导入数据：%1条\n未导入：%2条，行号和原因见下表。").arg(res.stored).arg(res.refused.size()),
      {QStringLiteral("行号"), QStringLiteral("原因")}, rows);
}

QString TfrmImport::resultText(const TqyImporter::Result &res) {
  return res.failed ? failureText() : QStringLiteral("导入数据：%1条").arg(res.stored);
}

void TfrmImport::btnQuitClick() {
  // The workbook is closed before the dialog closes, so the file is released.
  m_book.close();
  close();
}

void ImportFromExcel(int gridID, QWidget *parent) {
  const QString path = TqyDialogs::instance().getOpenFileName(
      QStringLiteral("请选择要导入的Excel文件"), QString(),
      QStringLiteral("Microsoft Excel Workbook (*.xlsx *.XLSX *.xls *.XLS);;Comma separated values (*.csv *.CSV);;"
                     "Text files (*.txt *.TXT)"));
  // An empty path means the chooser was cancelled, and nothing else happens.
  if (path.isEmpty())
    return;
  // Built on the stack: each step that fails returns before exec, and the dialog is destroyed on
  // return.
  TfrmImport frm(gridID, parent);
  if (!frm.loadMapping())
    return;
  if (!frm.openWorkbook(path))
    return;
  // Checked only after the workbook has opened; a grid without a table gets the general failure
  // text.
  if (frm.tableName().isEmpty()) {
    qyInfo(TfrmImport::failureText());
    return;
  }
  frm.exec();
}
