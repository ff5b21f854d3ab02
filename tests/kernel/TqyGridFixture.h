#pragma once
// A small grid layout over TSend for the grid, export and style editor
// tests, written into the test database, and rows to show in it.

#include "TqyQuery.h"
#include "TqyShots.h"

#include <QDate>

namespace gridfixture {

constexpr int kGrid = 901;

struct Col {
  const char *field;
  const char *caption;
  int show, width, sum, dots, titleButton, buttonStyle, readOnly, trueField;
  const char *color;
};

// Columns in ShowID order; SendMaker is hidden.
inline const Col kCols[] = {
    {"SendCode", "单据编号", 1, 100, 0, 0, 0, 0, 0, 1, ""},
    {"SendDate", "单据日期", 1, 90, 0, 0, 0, 0, 0, 1, ""},
    {"SendGoods", "包裹货物", 1, 120, 0, 0, 1, 1, 0, 1, "#E1FFD7"},
    {"SendNumber", "包裹数量", 1, 70, 1, 0, 0, 0, 0, 1, ""},
    {"SendPrice", "单价", 1, 80, 1, 2, 0, 0, 1, 1, ""},
    {"SendMaker", "制单人", 0, 80, 0, 0, 0, 0, 0, 1, ""},
    {"SendComp", "寄送单位", 1, 100, 0, 0, 0, 2, 0, 1, ""},
    {"SendShipping", "运费", 1, 80, 1, 2, 0, 0, 0, 0, ""},
};

// The layout row and its columns (ShowIDs 10, 20 ... so that renumbering shows).
inline void writeLayout(int gridID = kGrid, int sumList = 2, const QString &footText = QStringLiteral("合计")) {
  TqyQuery q;
  q.execOrThrow("delete from DicGrids where GridID=?", {gridID});
  q.execOrThrow("delete from DicGrid where GridID=?", {gridID});
  q.execOrThrow(
      "insert into DicGrid (GridID, ShowText, FormName, GridName, TableName, ShowFlag, FlatFlag, Editing, RowSelect,"
      " AutoFitColWidths, EhAutoSortMarking, EhMultiSortMarking, EhShowRecNo, EhSortLocal, EhDrawMemoText,"
      " EhRowHighlight, EhDialogFind, EhSumList, EhFootText, EhSumListCol, EhColumnMove, FrozenCols, STFilter,"
      " EhFixed3D, MultiTitle, OneStyle, Formula, PacketRec)"
      " values (?, '货物寄送测试', 'TfrmSend', 'dbgrdhSend', 'TSend', 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, ?, ?,"
      " '#FFF2CC', 1, 1, 1, 0, 0, 0, 'x=1', 25)",
      {gridID, sumList, footText});
  int showID = 10;
  for (const Col &c : kCols) {
    q.execOrThrow("insert into DicGrids (GridID, ShowID, FieldName, Caption, Show, Width, SumField, DotSize,"
                  " TitleButton, ButtonStyle, ReadOnly, TrueField, Color, GridUser, XLSField, Remark)"
                  " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {gridID, showID, QString::fromUtf8(c.field), QString::fromUtf8(c.caption), c.show, c.width, c.sum,
                   c.dots, c.titleButton, c.buttonStyle, c.readOnly, c.trueField, QString::fromUtf8(c.color),
                   QStringLiteral("系统默认"), QString(), QStringLiteral("说明") + QString::fromUtf8(c.caption)});
    showID += 10;
  }
}

// n shipments: code S0001.., goods alternating 电缆/开关/"阀门, 大号", number i, price i*1.5.
inline void writeRows(int n) {
  TqyQuery q;
  for (int i = 1; i <= n; ++i) {
    const QString goods = i % 3 == 0 ? QStringLiteral("阀门, \"大号\"") : (i % 2 ? QStringLiteral("电缆") : QStringLiteral("开关"));
    q.execOrThrow("insert into TSend (SendCode, SendDate, SendGoods, SendNumber, SendPrice, SendShipping, SendMaker,"
                  " SendComp) values (?,?,?,?,?,?,?,?)",
                  {QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2024, 3, i % 28 + 1), goods, i,
                   i * 1.5, 10.0, QStringLiteral("张三"), i % 2 ? QStringLiteral("顺丰") : QStringLiteral("邮政")});
  }
}

// Test hook: with BREVIO_SHOT_DIR set, saves a picture of the widget there.
inline void shot(QWidget *w, const QString &name) { qyShot(w, name); }

} // namespace gridfixture
