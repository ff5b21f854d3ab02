/*
 * Both dialogs show one grid's DicGrids rows split by a 0/1 flag column (Show or SumField). The
 * left list holds the rows whose flag is null or not 1, and the right list the rows where it is 1.
 * Each public constructor sets the title and calls build, which loads both sides with reload and
 * then sizes the columns to the loaded text. TfrmSetSumField sets m_numbersOnly before build, so
 * reload keeps the table's non-number columns off the left side. Every move writes inside a
 * transaction and then reloads both sides from the database, so the lists always show what is
 * stored.
 */
#include "TfrmSetGridField.h"

#include "TqyDBGrid.h"
#include "TqyDataSet.h"
#include "TqyDialogs.h"
#include "TqyQuery.h"
#include "TqySchema.h"
#include "TqyTransaction.h"
#include "qyGrid.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSetGridField::TfrmSetGridField(int gridID, QWidget *parent) : TfrmSetGridField(gridID, QStringLiteral("Show"), parent) {
  setWindowTitle(QStringLiteral("设置字段显隐性"));
  build(QStringLiteral("隐藏的字段"), QStringLiteral("显示的字段"), true);
}

TfrmSetSumField::TfrmSetSumField(int gridID, QWidget *parent) : TfrmSetGridField(gridID, QStringLiteral("SumField"), parent) {
  setWindowTitle(QStringLiteral("设置合计字段[数字类型]"));
  // Must be set before build, because build calls reload, which reads this flag.
  m_numbersOnly = true;
  build(QStringLiteral("不合计的字段"), QStringLiteral("合计的字段"), false);
}

TfrmSetGridField::TfrmSetGridField(int gridID, const QString &flagField, QWidget *parent)
    : QDialog(parent), m_gridID(gridID), m_flag(flagField) {
  // Only the data sets are created here; grids and buttons stay unset until build runs.
  cdsLeft = new TqyDataSet(this);
  cdsRight = new TqyDataSet(this);
}

void TfrmSetGridField::build(const QString &leftTitle, const QString &rightTitle, bool ordering) {
  // Loaded first, so the column widths below can be measured from the real captions and field
  // names.
  reload();
  // The grid's look only, the columns "标题" and "字段", each as wide as its
  // longest text, so that no name is cut.
  auto makeList = [this](TqyDataSet *ds) {
    auto *g = new TqyDBGrid(this);
    g->setDataSet(ds);
    qyDrawDBGridEh(g, -1);
    g->setRowSelect(true);
    return g;
  };
  lstLeft = makeList(cdsLeft);
  lstRight = makeList(cdsRight);
  const QFontMetrics fm = lstLeft->fontMetrics();
  // Starting from the header texts keeps a column from being narrower than its title.
  int capW = fm.horizontalAdvance(QStringLiteral("标题")), fieldW = fm.horizontalAdvance(QStringLiteral("字段"));
  for (TqyDataSet *ds : {cdsLeft, cdsRight})
    for (int r = 0; r < ds->recordCount(); ++r) {
      capW = qMax(capW, fm.horizontalAdvance(ds->value(r, QStringLiteral("Caption")).toString()));
      fieldW = qMax(fieldW, fm.horizontalAdvance(ds->value(r, QStringLiteral("FieldName")).toString()));
    }
  // A 24 px margin with a 120 px floor: a longest caption of 70 px gives 120, one of 150 px gives
  // 174.
  capW = qMax(120, capW + 24);
  fieldW = qMax(120, fieldW + 24);
  for (TqyDBGrid *g : {lstLeft, lstRight}) {
    g->addColumn(QStringLiteral("Caption"), QStringLiteral("标题"), capW);
    g->addColumn(QStringLiteral("FieldName"), QStringLiteral("字段"), fieldW);
    g->setFitToWidth(true);
    // Room for both columns beside the row numbers and the scroll bar.
    g->setMinimumWidth(capW + fieldW + g->verticalHeader()->sizeHint().width() +
                       g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * g->frameWidth() + 8);
  }
  btnToRight = new QPushButton(QStringLiteral(">"), this);
  btnAllToRight = new QPushButton(QStringLiteral(">>"), this);
  btnToLeft = new QPushButton(QStringLiteral("<"), this);
  btnAllToLeft = new QPushButton(QStringLiteral("<<"), this);
  btnUp = new QPushButton(QStringLiteral("上移"), this);
  btnDown = new QPushButton(QStringLiteral("下移"), this);
  btnOk = new QPushButton(QStringLiteral("确定 (&O)"), this);
  btnCancel = new QPushButton(QStringLiteral("取消 (&C)"), this);
  // Only the show dialog, called with ordering true, offers reordering.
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
  // A double-click moves the current row, the same as the single-arrow buttons.
  connect(lstLeft, &QTableView::doubleClicked, this, &TfrmSetGridField::btnToRightClick);
  connect(lstRight, &QTableView::doubleClicked, this, &TfrmSetGridField::btnToLeftClick);
  resize(qMax(640, sizeHint().width()), 460);
}

bool TfrmSetGridField::reload() {
  // The flag column is one of the two the program names (Show, SumField).
  const QString sql = QStringLiteral("select FieldName, Caption, GridUser, ShowID from DicGrids where GridID=? and %1 "
                                     "order by ShowID");
  // Null counts as off, so rows never flagged appear on the left. The flag name is spliced in as
  // text, and the constructors pass only Show or SumField.
  QString off = QStringLiteral("(%1 is null or %1 <> 1)").arg(m_flag);
  const QString on = QStringLiteral("%1 = 1").arg(m_flag);
  QVariantList params{m_gridID};
  if (m_numbersOnly) {
    // Only numbers can be summed: the columns of the grid's table that hold
    // anything else are not offered (a shown field that is no column of the
    // table, a joined one, may be a number and stays).
    QString table;
    qyRunAction([&] { table = qyScalar(QStringLiteral("select TableName from DicGrid where GridID=?"), {m_gridID}).toString(); });
    QStringList marks;
    if (const TqyTable *t = TqySchema::business().table(table))
      for (const TqyColumn &c : t->columns)
        if (c.type != TqyFieldType::Int && c.type != TqyFieldType::Real) {
          // Names are lowercased and compared with lower(FieldName), so case does not matter. One
          // placeholder is added per excluded column: two text columns give "not in (?,?)" with
          // params {gridID, name1, name2}.
          params << c.name.toLower();
          marks << QStringLiteral("?");
        }
    if (!marks.isEmpty())
      off += QStringLiteral(" and lower(FieldName) not in (%1)").arg(marks.join(QLatin1Char(',')));
  }
  bool ok = true;
  // Each side remembers its current FieldName before reopening and locates it again afterwards.
  for (const auto &[ds, cond] : {std::pair{cdsLeft, off}, std::pair{cdsRight, on}}) {
    const QString keep = ds->isEmpty() ? QString() : ds->text(QStringLiteral("FieldName"));
    // Only the left condition carries the extra placeholders, so only it gets the extra
    // parameters.
    if (!ds->open(sql.arg(cond), cond == off ? params : QVariantList{m_gridID})) {
      qyError(ds->lastError());
      ok = false;
      // A side that fails to open shows its error; the other side still loads, and the result is
      // false.
      continue;
    }
    if (!keep.isEmpty())
      ds->locate(QStringLiteral("FieldName"), keep, true);
  }
  return ok;
}

TfrmSetGridField::Field TfrmSetGridField::fieldOf(TqyDataSet *ds, int row) {
  // FieldName and GridUser together identify the row, and every update matches on both.
  return {ds->value(row, QStringLiteral("FieldName")).toString(), ds->value(row, QStringLiteral("GridUser")).toString()};
}

QStringList TfrmSetGridField::leftFields() const {
  QStringList r;
  for (int i = 0; i < cdsLeft->recordCount(); ++i)
    r << fieldOf(cdsLeft, i).name;
  return r;
}

QStringList TfrmSetGridField::rightFields() const {
  QStringList r;
  for (int i = 0; i < cdsRight->recordCount(); ++i)
    r << fieldOf(cdsRight, i).name;
  return r;
}

bool TfrmSetGridField::selectField(const QString &field) {
  for (TqyDataSet *ds : {cdsLeft, cdsRight})
    if (ds->locate(QStringLiteral("FieldName"), field, true))
      return true;
  return false;
}

bool TfrmSetGridField::setFlag(const QList<Field> &fields, bool on) {
  // An empty list stores nothing, reports success and skips the reload.
  if (fields.isEmpty())
    return true;
  // All updates share one transaction, so a move-all changes every row or none.
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    for (const Field &f : fields)
      q.execOrThrow(QStringLiteral("update DicGrids set %1=? where GridID=? and FieldName=? and GridUser=?").arg(m_flag),
                    {on ? 1 : 0, m_gridID, f.name, f.user});
  });
  // Reloads even after a failure, so the lists show what is actually stored.
  reload();
  return ok;
}

void TfrmSetGridField::moveCurrent(TqyDataSet *from, bool on) {
  // A negative recNo means the side has no current row, for example when it is empty.
  if (from->recNo() < 0)
    return;
  const Field f = fieldOf(from, from->recNo());
  if (setFlag({f}, on))
    (on ? cdsRight : cdsLeft)->locate(QStringLiteral("FieldName"), f.name, true);
}

void TfrmSetGridField::moveAll(TqyDataSet *from, bool on) {
  QList<Field> all;
  for (int i = 0; i < from->recordCount(); ++i)
    all << fieldOf(from, i);
  // The result is not used; the reload inside setFlag shows whatever was stored.
  setFlag(all, on);
}

void TfrmSetGridField::btnToRightClick() { moveCurrent(cdsLeft, true); }
void TfrmSetGridField::btnToLeftClick() { moveCurrent(cdsRight, false); }
void TfrmSetGridField::btnAllToRightClick() { moveAll(cdsLeft, true); }
void TfrmSetGridField::btnAllToLeftClick() { moveAll(cdsRight, false); }

// Reorders by swapping ShowID values with the neighbour: -1 moves up, 1 moves down.
void TfrmSetGridField::move(int direction) {
  const int r = cdsRight->recNo();
  if (r < 0)
    return;
  if (direction < 0 && r == 0) {
    qyInfo(QStringLiteral("当前选择的字段已经显示在第一位！"));
    return;
  }
  if (direction > 0 && r == cdsRight->recordCount() - 1) {
    qyInfo(QStringLiteral("当前选择的字段已经显示在最后！"));
    return;
  }
  // For example, r = 2 with direction -1 takes rows 2 and 1. Their ShowIDs, say 30 and 20, are
  // exchanged, so the field sorts one place earlier.
  const Field a = fieldOf(cdsRight, r), b = fieldOf(cdsRight, r + direction);
  const QVariant showA = cdsRight->value(r, QStringLiteral("ShowID"));
  const QVariant showB = cdsRight->value(r + direction, QStringLiteral("ShowID"));
  // Both updates run in one transaction, so the order is never half swapped.
  const bool ok = qyRunTransaction([&] {
    TqyQuery q;
    const QString sql = QStringLiteral("update DicGrids set ShowID=? where GridID=? and FieldName=? and GridUser=?");
    q.execOrThrow(sql, {showB, m_gridID, a.name, a.user});
    q.execOrThrow(sql, {showA, m_gridID, b.name, b.user});
  });
  if (!ok)
    return;
  reload(); // the moved field stays the current one
}

void TfrmSetGridField::btnUpClick() { move(-1); }
void TfrmSetGridField::btnDownClick() { move(1); }
void TfrmSetGridField::btnOkClick() { accept(); }
void TfrmSetGridField::btnCancelClick() { reject(); }
