// Finding a text in the grid's rows, and the find dialog.
#include "TqyDBGrid.h"
#include "TqyGridModel.h"
#include "TqyDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Searches from the row after the current record and wraps round, so every row is tried once and
// the current row comes last. With recNo 4 of 10 rows, rows 5 to 9 are tried, then 0 to 4. Within
// a row it tests the given column, or with a negative col the visible columns in display order.
// The first case-insensitive substring match becomes both the current record and the current cell.
// With no rows the loop never runs, so the modulo never divides by zero.
bool TqyDBGrid::findNext(const QString &text, int col) {
  if (!m_ds || text.isEmpty())
    return false;
  const int n = m_ds->recordCount();
  const QList<int> cols = col >= 0 ? QList<int>{col} : visibleColumnsInOrder();
  const int start = m_ds->recNo() + 1;
  for (int i = 0; i < n; ++i) {
    const int r = (start + i) % n;
    for (int c : cols)
      if (cellText(r, c).contains(text, Qt::CaseInsensitive)) {
        m_ds->setRecNo(r);
        setCurrentIndex(m_model->index(r, c));
        return true;
      }
  }
  return false;
}

// Keeps one find dialog per grid: a later call only shows, raises and activates the existing one.
// The dialog deletes itself when it is closed.
void TqyDBGrid::showFindDialog() {
  if (m_findDialog) {
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    return;
  }
  auto *dlg = new QDialog(this);
  dlg->setWindowTitle(QStringLiteral("查找"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  auto *lay = new QVBoxLayout(dlg);
  auto *row1 = new QHBoxLayout;
  auto *edt = new QLineEdit(dlg);
  row1->addWidget(new QLabel(QStringLiteral("查找内容："), dlg));
  row1->addWidget(edt);
  auto *row2 = new QHBoxLayout;
  auto *cbo = new QComboBox(dlg);
  // The item data -1 is what findNext reads as all visible columns; each other item carries its
  // logical column index.
  cbo->addItem(QStringLiteral("所有列"), -1);
  for (int c : visibleColumnsInOrder())
    cbo->addItem(m_cols[c].Caption.isEmpty() ? m_cols[c].FieldName : m_cols[c].Caption, c);
  row2->addWidget(new QLabel(QStringLiteral("查找范围："), dlg));
  row2->addWidget(cbo, 1);
  auto *btns = new QHBoxLayout;
  auto *next = new QPushButton(QStringLiteral("查找下一个(&F)"), dlg);
  auto *close = new QPushButton(QStringLiteral("关闭(&C)"), dlg);
  next->setDefault(true);
  btns->addStretch();
  btns->addWidget(next);
  btns->addWidget(close);
  lay->addLayout(row1);
  lay->addLayout(row2);
  lay->addLayout(btns);
  // The lambda reads the text and scope at each click. It uses the dialog as its context, so the
  // connection ends with the dialog.
  connect(next, &QPushButton::clicked, dlg, [this, edt, cbo] {
    if (!findNext(edt->text(), cbo->currentData().toInt()))
      qyInfo(QStringLiteral("没有找到“%1”。").arg(edt->text()));
  });
  connect(close, &QPushButton::clicked, dlg, &QDialog::close);
  m_findDialog = dlg;
  dlg->show();
}
