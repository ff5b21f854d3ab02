/*
 * A popup list of the DicGrid rows held in a caller's dataset, narrowed by a search line and
 * closed by a choice. Typing installs a named filter on that shared dataset. Up and Down in the
 * search line move the dataset's current row. Enter or a double-click reads the current GridID,
 * hides the popup and emits chosen. The filter stays on the dataset after the popup hides.
 */
#include "TfrmChooseGridID.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "qyGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmChooseGridID::TfrmChooseGridID(TqyDataSet *list, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_list(list) {
  setFrameShape(QFrame::StyledPanel);
  auto *lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("查找："), this));
  edtSearch = new QLineEdit(this);
  edtSearch->setClearButtonEnabled(true);
  top->addWidget(edtSearch, 1);
  lay->addLayout(top);
  dbgList = new TqyDBGrid(this);
  dbgList->setDataSet(list);
  qyDrawDBGridEh(dbgList, -1);
  dbgList->setRowSelect(true);
  dbgList->addColumn(QStringLiteral("GridID"), QStringLiteral("表格ID"), 60);
  dbgList->addColumn(QStringLiteral("ShowText"), QStringLiteral("功能或模块"), 140);
  dbgList->addColumn(QStringLiteral("FormName"), QStringLiteral("窗体名称"), 130);
  dbgList->addColumn(QStringLiteral("GridName"), QStringLiteral("网格名称"), 120);
  dbgList->addColumn(QStringLiteral("TableName"), QStringLiteral("表格名称"), 100);
  lay->addWidget(dbgList, 1);
  resize(600, 320);
  connect(edtSearch, &QLineEdit::textChanged, this, &TfrmChooseGridID::search);
  connect(dbgList, &QTableView::doubleClicked, this, [this] { choose(); });
  // Both filters see key presses before the grid and the search line handle them, so Enter chooses
  // from either one.
  dbgList->installEventFilter(this);
  edtSearch->installEventFilter(this);
}

void TfrmChooseGridID::popup(QWidget *anchor) {
  // The popup's top-left corner goes under the anchor's bottom-left corner. Without an anchor it
  // stays where it last was.
  if (anchor)
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
  edtSearch->setFocus();
}

void TfrmChooseGridID::search(const QString &text) {
  // Blank or all-space text removes the "search" filter. Any other text replaces it under the same
  // name, so at most one search filter is active at a time.
  if (text.trimmed().isEmpty()) {
    m_list->setNamedFilter(QStringLiteral("search"), nullptr);
    return;
  }
  const QString t = text.trimmed();
  // A row is kept when any of the five shown columns contains the trimmed text, ignoring case. For
  // example, " ord " keeps a row whose FormName is "TfrmOrder".
  m_list->setNamedFilter(QStringLiteral("search"), [t](const TqyDataSet &ds, int src) {
    for (const char *f : {"GridID", "ShowText", "FormName", "GridName", "TableName"})
      if (ds.sourceValue(src, ds.fieldIndex(QString::fromLatin1(f))).toString().contains(t, Qt::CaseInsensitive))
        return true;
    return false;
  });
}

void TfrmChooseGridID::choose() {
  // With no current row (recNo below zero, for example when the search hides every row) nothing is
  // chosen and the popup stays open.
  if (m_list->recNo() < 0)
    return;
  const int id = m_list->value(QStringLiteral("GridID")).toInt();
  // The popup hides before the signal, so a receiver already sees it closed.
  hide();
  Q_EMIT chosen(id);
}

bool TfrmChooseGridID::eventFilter(QObject *o, QEvent *e) {
  if (e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      choose();
      return true;
    }
    // Only in the search line do Up and Down move the dataset's row, and focus stays there for
    // more typing.
    if (o == edtSearch && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
      if (k->key() == Qt::Key_Down)
        m_list->next();
      else
        m_list->prior();
      return true;
    }
  }
  return QFrame::eventFilter(o, e);
}

void TfrmChooseGridID::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    choose();
    return;
  }
  QFrame::keyPressEvent(e);
}
