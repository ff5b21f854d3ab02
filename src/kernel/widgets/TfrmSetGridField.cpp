#include "TfrmSetGridField.h"

#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqyTransaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSetGridField::TfrmSetGridField(int gridID, QWidget *parent) : TfrmSetGridField(gridID, QStringLiteral("Show"), parent) {
  setWindowTitle(QStringLiteral("设置字段显隐性"));
  build(QStringLiteral("隐藏的字段"), QStringLiteral("显示的字段"), true);
}

TfrmSetSumField::TfrmSetSumField(int gridID, QWidget *parent) : TfrmSetGridField(gridID, QStringLiteral("SumField"), parent) {
  setWindowTitle(QStringLiteral("设置合计字段[数字类型]"));
  build(QStringLiteral("不合计的字段"), QStringLiteral("合计的字段"), false);
}

TfrmSetGridField::TfrmSetGridField(int gridID, const QString &flagField, QWidget *parent)
    : QDialog(parent), m_gridID(gridID), m_flag(flagField) {}

void TfrmSetGridField::build(const QString &leftTitle, const QString &rightTitle, bool ordering) {
  resize(640, 440);
  auto makeList = [this] {
    auto *t = new QTableWidget(0, 2, this);
    t->setHorizontalHeaderLabels({QStringLiteral("标题"), QStringLiteral("字段")});
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setColumnWidth(0, 120);
    return t;
  };
  lstLeft = makeList();
  lstRight = makeList();
  btnToRight = new QPushButton(QStringLiteral(">"), this);
  btnAllToRight = new QPushButton(QStringLiteral(">>"), this);
  btnToLeft = new QPushButton(QStringLiteral("<"), this);
  btnAllToLeft = new QPushButton(QStringLiteral("<<"), this);
  btnUp = new QPushButton(QStringLiteral("上移"), this);
  btnDown = new QPushButton(QStringLiteral("下移"), this);
  btnOk = new QPushButton(QStringLiteral("确定 (&O)"), this);
  btnCancel = new QPushButton(QStringLiteral("取消 (&C)"), this);
  btnUp->setVisible(ordering);
  btnDown->setVisible(ordering);
  auto *grid = new QGridLayout;
  grid->addWidget(new QLabel(leftTitle, this), 0, 0);
  grid->addWidget(new QLabel(rightTitle, this), 0, 2);
  grid->addWidget(lstLeft, 1, 0);
  auto *mid = new QVBoxLayout;
  mid->addStretch();
  for (QPushButton *b : {btnToRight, btnAllToRight, btnToLeft, btnAllToLeft})
    mid->addWidget(b);
  mid->addStretch();
  grid->addLayout(mid, 1, 1);
  grid->addWidget(lstRight, 1, 2);
  auto *side = new QVBoxLayout;
  side->addStretch();
  side->addWidget(btnUp);
  side->addWidget(btnDown);
  side->addStretch();
  grid->addLayout(side, 1, 3);
  auto *lay = new QVBoxLayout(this);
  lay->addLayout(grid, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  lay->addLayout(bottom);
  connect(btnToRight, &QPushButton::clicked, this, &TfrmSetGridField::btnToRightClick);
  connect(btnAllToRight, &QPushButton::clicked, this, &TfrmSetGridField::btnAllToRightClick);
  connect(btnToLeft, &QPushButton::clicked, this, &TfrmSetGridField::btnToLeftClick);
  connect(btnAllToLeft, &QPushButton::clicked, this, &TfrmSetGridField::btnAllToLeftClick);
  connect(btnUp, &QPushButton::clicked, this, &TfrmSetGridField::btnUpClick);
  connect(btnDown, &QPushButton::clicked, this, &TfrmSetGridField::btnDownClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmSetGridField::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSetGridField::btnCancelClick);
  connect(lstLeft, &QTableWidget::cellDoubleClicked, this, &TfrmSetGridField::btnToRightClick);
  connect(lstRight, &QTableWidget::cellDoubleClicked, this, &TfrmSetGridField::btnToLeftClick);
  reload();
}

bool TfrmSetGridField::reload() {
  return qyRunAction([this] {
    m_items.clear();
    TqyQuery q;
    q.execOrThrow(QStringLiteral("select * from DicGrids where GridID=? order by ShowID"), {m_gridID});
    while (q.next())
      m_items << Item{q.value("FieldName").toString(), q.value("Caption").toString(), q.value("GridUser").toString(),
                      q.value("ShowID").toInt(), q.value(m_flag).toInt() == 1};
    fill();
  });
}

void TfrmSetGridField::fill() {
  auto put = [this](QTableWidget *t, bool on) {
    const int keep = currentItem(t);
    t->setRowCount(0);
    for (int i = 0; i < m_items.size(); ++i) {
      if (m_items[i].on != on)
        continue;
      const int r = t->rowCount();
      t->insertRow(r);
      auto *cap = new QTableWidgetItem(m_items[i].caption);
      cap->setData(Qt::UserRole, i);
      t->setItem(r, 0, cap);
      t->setItem(r, 1, new QTableWidgetItem(m_items[i].field));
      if (i == keep)
        t->setCurrentCell(r, 0);
    }
    if (t->currentRow() < 0 && t->rowCount())
      t->setCurrentCell(0, 0);
  };
  put(lstLeft, false);
  put(lstRight, true);
}

int TfrmSetGridField::currentItem(QTableWidget *list) const {
  const int r = list->currentRow();
  if (r < 0 || !list->item(r, 0))
    return -1;
  return list->item(r, 0)->data(Qt::UserRole).toInt();
}

QStringList TfrmSetGridField::leftFields() const {
  QStringList r;
  for (int i = 0; i < lstLeft->rowCount(); ++i)
    r << lstLeft->item(i, 1)->text();
  return r;
}

QStringList TfrmSetGridField::rightFields() const {
  QStringList r;
  for (int i = 0; i < lstRight->rowCount(); ++i)
    r << lstRight->item(i, 1)->text();
  return r;
}

bool TfrmSetGridField::selectField(const QString &field) {
  for (QTableWidget *t : {lstLeft, lstRight})
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->item(r, 1)->text().compare(field, Qt::CaseInsensitive) == 0) {
        t->setCurrentCell(r, 0);
        return true;
      }
  return false;
}

bool TfrmSetGridField::setFlag(const QList<int> &items, bool on) {
  if (items.isEmpty())
    return true;
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    for (int i : items)
      q.execOrThrow(QStringLiteral("update DicGrids set %1=? where GridID=? and FieldName=? and GridUser=?").arg(m_flag),
                    {on ? 1 : 0, m_gridID, m_items[i].field, m_items[i].user});
  });
  if (ok)
    for (int i : items)
      m_items[i].on = on;
  fill();
  return ok;
}

void TfrmSetGridField::moveCurrent(QTableWidget *from, QTableWidget *to, bool on) {
  const int i = currentItem(from);
  if (i >= 0 && setFlag({i}, on))
    for (int r = 0; r < to->rowCount(); ++r)
      if (to->item(r, 0)->data(Qt::UserRole).toInt() == i)
        to->setCurrentCell(r, 0);
}

void TfrmSetGridField::moveAll(bool on) {
  QList<int> all;
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].on != on)
      all << i;
  setFlag(all, on);
}

void TfrmSetGridField::btnToRightClick() { moveCurrent(lstLeft, lstRight, true); }
void TfrmSetGridField::btnToLeftClick() { moveCurrent(lstRight, lstLeft, false); }
void TfrmSetGridField::btnAllToRightClick() { moveAll(true); }
void TfrmSetGridField::btnAllToLeftClick() { moveAll(false); }

void TfrmSetGridField::move(int direction) {
  const int r = lstRight->currentRow();
  if (r < 0)
    return;
  if (direction < 0 && r == 0) {
    qyInfo(QStringLiteral("当前选择的字段已经显示在第一位！"));
    return;
  }
  if (direction > 0 && r == lstRight->rowCount() - 1) {
    qyInfo(QStringLiteral("当前选择的字段已经显示在最后！"));
    return;
  }
  const int a = lstRight->item(r, 0)->data(Qt::UserRole).toInt();
  const int b = lstRight->item(r + direction, 0)->data(Qt::UserRole).toInt();
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    const QString sql = QStringLiteral("update DicGrids set ShowID=? where GridID=? and FieldName=? and GridUser=?");
    q.execOrThrow(sql, {m_items[b].showID, m_gridID, m_items[a].field, m_items[a].user});
    q.execOrThrow(sql, {m_items[a].showID, m_gridID, m_items[b].field, m_items[b].user});
  });
  if (!ok)
    return;
  std::swap(m_items[a].showID, m_items[b].showID);
  m_items.swapItemsAt(a, b); // keep the list in ShowID order
  fill();
  for (int i = 0; i < lstRight->rowCount(); ++i)
    if (lstRight->item(i, 0)->data(Qt::UserRole).toInt() == b)
      lstRight->setCurrentCell(i, 0);
}

void TfrmSetGridField::btnUpClick() { move(-1); }
void TfrmSetGridField::btnDownClick() { move(1); }
void TfrmSetGridField::btnOkClick() { accept(); }
void TfrmSetGridField::btnCancelClick() { reject(); }
