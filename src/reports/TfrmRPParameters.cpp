/*
 * Edits a list of report parameters as rows of a table, one column per field, with a type combo
 * box as the widget of the type cell. The table itself is the state: setRow writes a parameter
 * into a row, rowAt reads a row back, and parameters() collects every row in order. The add,
 * remove and move buttons change rows and then call updateButtons to keep the buttons in step with
 * the current row. "试一试" and accept both put the parameters into a template and run its validate
 * first, showing the error and stopping when it fails.
 */
#include "TfrmRPParameters.h"

#include "TqyDialogs.h"
#include "TqyReport.h"
#include "qyReportParameters.h"

#include "qyDesignWidgets.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Twelve significant digits rather than the default six, so 1234567 shows as "1234567" and not
// "1.23457e+06".
QString numberText(double v) { return QString::number(v, 'g', 12); }

// Each item carries the parameter type as int data: setRow finds it with findData, and rowAt reads
// it back with currentData.
QComboBox *typeBox() {
  auto *c = new QComboBox;
  c->addItem(QStringLiteral("数字"), int(TqyReportParameter::Number));
  c->addItem(QStringLiteral("文字"), int(TqyReportParameter::Text));
  c->addItem(QStringLiteral("日期"), int(TqyReportParameter::Date));
  return c;
}
} // namespace

TfrmRPParameters::TfrmRPParameters(const QList<TqyReportParameter> &params, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRPParameters"));
  setWindowTitle(QStringLiteral("对话框"));
  auto *hint = new QLabel(QStringLiteral("打印前先询问的值。报表中用 [名称] 读取，如 [起始标签]；"
                                         "日期的默认值写作 2026-01-31，空着为当天。"),
                          this);
  hint->setWordWrap(true);
  grid = new QTableWidget(0, ColCount, this);
  grid->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("提示文字"), QStringLiteral("类型"),
                                   QStringLiteral("默认值"), QStringLiteral("最小"), QStringLiteral("最大"),
                                   QStringLiteral("小数位")});
  grid->verticalHeader()->setVisible(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
  grid->setColumnWidth(ColName, 110);
  grid->setColumnWidth(ColType, 80);
  grid->setColumnWidth(ColDefault, 100);
  grid->setColumnWidth(ColMin, 70);
  grid->setColumnWidth(ColMax, 90);
  grid->setColumnWidth(ColDecimals, 60);
  for (const TqyReportParameter &p : params) {
    grid->insertRow(grid->rowCount());
    setRow(grid->rowCount() - 1, p);
  }
  btnAdd = new QPushButton(QStringLiteral("新增"), this);
  btnRemove = new QPushButton(QStringLiteral("删除"), this);
  btnUp = new QPushButton(QStringLiteral("上移"), this);
  btnDown = new QPushButton(QStringLiteral("下移"), this);
  btnTry = new QPushButton(QStringLiteral("试一试"), this);
  btnTry->setToolTip(QStringLiteral("显示打印时的询问对话框"));
  connect(btnAdd, &QPushButton::clicked, this, &TfrmRPParameters::addParameter);
  connect(btnRemove, &QPushButton::clicked, this, &TfrmRPParameters::removeParameter);
  connect(btnUp, &QPushButton::clicked, this, [this] { moveParameter(-1); });
  connect(btnDown, &QPushButton::clicked, this, [this] { moveParameter(1); });
  connect(btnTry, &QPushButton::clicked, this, &TfrmRPParameters::tryDialog);
  connect(grid, &QTableWidget::currentCellChanged, this, &TfrmRPParameters::updateButtons);
  auto *side = new QVBoxLayout;
  for (QPushButton *b : {btnAdd, btnRemove, btnUp, btnDown, btnTry})
    side->addWidget(b);
  side->addStretch(1);
  auto *middle = new QHBoxLayout;
  middle->addWidget(grid, 1);
  middle->addLayout(side);
  QDialogButtonBox *buttons = qyOkCancel(this);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(hint);
  lay->addLayout(middle, 1);
  lay->addWidget(buttons);
  // Making the first row current lets updateButtons enable remove and move from the start.
  if (grid->rowCount())
    grid->setCurrentCell(0, ColName);
  updateButtons();
  resize(760, 360);
}

// Replaces every cell of the row, including the combo box, which moveParameter relies on to swap
// rows.
void TfrmRPParameters::setRow(int row, const TqyReportParameter &p) {
  auto text = [&](int col, const QString &t) { grid->setItem(row, col, new QTableWidgetItem(t)); };
  text(ColName, p.name);
  text(ColCaption, p.caption);
  QComboBox *type = typeBox();
  // findData gives -1 for a type with no item, and the max turns that into the first item, "数字".
  type->setCurrentIndex(std::max(0, type->findData(int(p.type))));
  grid->setCellWidget(row, ColType, type);
  text(ColDefault, p.defaultValue);
  text(ColMin, numberText(p.min));
  text(ColMax, numberText(p.max));
  text(ColDecimals, QString::number(p.decimals));
  showNumberCells(row);
  // The lambda looks for the row that holds this combo box instead of capturing the row number,
  // because removing rows shifts the rows below.
  connect(type, &QComboBox::currentIndexChanged, this, [this, type] {
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->cellWidget(r, ColType) == type) {
        // A default that the new type cannot read goes.
        const TqyReportParameter p = rowAt(r);
        bool ok = false;
        p.defaultValue.toDouble(&ok);
        const bool readable = p.type == TqyReportParameter::Text ||
                              (p.type == TqyReportParameter::Date && QDate::fromString(p.defaultValue, Qt::ISODate).isValid()) ||
                              (p.type == TqyReportParameter::Number && ok);
        if (!readable && grid->item(r, ColDefault))
          grid->item(r, ColDefault)->setText(QString());
        showNumberCells(r);
      }
  });
}

void TfrmRPParameters::showNumberCells(int row) {
  const auto *type = qobject_cast<QComboBox *>(grid->cellWidget(row, ColType));
  // A row with no combo box counts as a number. Clearing ItemIsEnabled greys the cell but leaves
  // its text.
  const bool number = !type || type->currentData().toInt() == int(TqyReportParameter::Number);
  for (int col : {ColMin, ColMax, ColDecimals})
    if (QTableWidgetItem *it = grid->item(row, col)) {
      // Range and decimals belong to numbers: kept, but greyed for the others.
      it->setFlags(number ? it->flags() | Qt::ItemIsEditable | Qt::ItemIsEnabled
                          : it->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsEnabled));
    }
}

// A missing item reads as an empty string, and text is trimmed. Min, max and decimals replace the
// defaults only when they parse, so a cell reading "abc" keeps the default of TqyReportParameter.
TqyReportParameter TfrmRPParameters::rowAt(int row) const {
  TqyReportParameter p;
  auto text = [&](int col) {
    const QTableWidgetItem *it = grid->item(row, col);
    return it ? it->text().trimmed() : QString();
  };
  p.name = text(ColName);
  p.caption = text(ColCaption);
  if (auto *type = qobject_cast<QComboBox *>(grid->cellWidget(row, ColType)))
    p.type = TqyReportParameter::Type(type->currentData().toInt());
  p.defaultValue = text(ColDefault);
  bool ok = false;
  if (const double v = text(ColMin).toDouble(&ok); ok)
    p.min = v;
  if (const double v = text(ColMax).toDouble(&ok); ok)
    p.max = v;
  if (const int v = text(ColDecimals).toInt(&ok); ok)
    p.decimals = v;
  // For text and date rows, the greyed range and decimals are not returned; the defaults of
  // TqyReportParameter take their place.
  if (p.type != TqyReportParameter::Number) { // range and decimals belong to numbers
    const TqyReportParameter d;
    p.min = d.min;
    p.max = d.max;
    p.decimals = d.decimals;
  }
  return p;
}

QList<TqyReportParameter> TfrmRPParameters::parameters() const {
  QList<TqyReportParameter> r;
  for (int i = 0; i < grid->rowCount(); ++i)
    r << rowAt(i);
  return r;
}

// Picks the first free name, so with 参数1 and 参数3 in use the new row gets 参数2. It then starts
// editing the name cell.
void TfrmRPParameters::addParameter() {
  TqyReportParameter p;
  QStringList used;
  for (const TqyReportParameter &x : parameters())
    used << x.name;
  for (int i = 1;; ++i) {
    p.name = QStringLiteral("参数%1").arg(i);
    if (!used.contains(p.name))
      break;
  }
  p.defaultValue = QStringLiteral("1");
  p.min = 1;
  p.max = 9999;
  const int row = grid->rowCount();
  grid->insertRow(row);
  setRow(row, p);
  grid->setCurrentCell(row, ColName);
  grid->editItem(grid->item(row, ColName));
  updateButtons();
}

void TfrmRPParameters::removeParameter() {
  const int row = grid->currentRow();
  if (row < 0)
    return;
  grid->removeRow(row);
  // The row that moved up into the removed row's place becomes current, or the new last row if the
  // last was removed: removing index 4 of 5 selects index 3.
  if (grid->rowCount())
    grid->setCurrentCell(std::min(row, grid->rowCount() - 1), ColName);
  updateButtons();
}

// by is -1 or 1. Both rows are read out before either is rewritten, and the current column stays
// the same.
void TfrmRPParameters::moveParameter(int by) {
  const int row = grid->currentRow(), to = row + by;
  if (row < 0 || to < 0 || to >= grid->rowCount())
    return;
  const TqyReportParameter a = rowAt(row), b = rowAt(to);
  setRow(row, b);
  setRow(to, a);
  grid->setCurrentCell(to, grid->currentColumn());
  updateButtons();
}

void TfrmRPParameters::updateButtons() {
  const int row = grid->currentRow();
  btnRemove->setEnabled(row >= 0);
  // Up needs a row above, down needs a row below, and "试一试" needs at least one row.
  btnUp->setEnabled(row > 0);
  btnDown->setEnabled(row >= 0 && row + 1 < grid->rowCount());
  btnTry->setEnabled(grid->rowCount() > 0);
}

// A throwaway template named 试一试 that holds only these parameters is validated, then given to a
// TqyReport so that qyAskReportParameters shows the dialog that asks for the values at print time.
void TfrmRPParameters::tryDialog() {
  TqyReportTemplate t;
  t.name = QStringLiteral("试一试");
  t.parameters = parameters();
  QString error;
  if (!t.validate(&error)) {
    qyInfo(error);
    return;
  }
  TqyReport r;
  r.setTemplate(t);
  qyAskReportParameters(&r, this);
}

void TfrmRPParameters::accept() {
  TqyReportTemplate t;
  t.parameters = parameters();
  QString error;
  // On failure the dialog stays open with the message shown, so the caller only ever reads
  // parameters that passed validate.
  if (!t.validate(&error)) {
    qyInfo(error);
    return;
  }
  QDialog::accept();
}
