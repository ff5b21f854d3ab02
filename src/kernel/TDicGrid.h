#pragma once
// The layout of a configurable grid: its options (a row of DicGrid) and its
// columns (rows of DicGrids, in ShowID order). The grid widget applies it
// (qyDrawDBGridEh in the widget library); this part only reads and writes
// the tables and holds the rules that need no window.
//
//   TDicGrid g;
//   if (g.AssDicGrid(15)) ... g.Editing, g.EhSumList ...
//   QList<TDicGridColumn> cols = g.loadColumns();   // LoadMode 0: shown only

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

// Colour texts are #rrggbb. Reading ignores "#", runs of three blanks and
// double quotes; a pair that is not hexadecimal counts as 0, missing pairs
// too. Writing gives lower-case digits.
QColor qyTextToColor(const QString &text);
QString qyColorToText(const QColor &c);
// True when the text is a colour as written by qyColorToText (case aside).
bool qyIsColorText(const QString &text);

// Display format of a number column: "0." followed by `dotSize` zeros,
// rounded on the decimal value (qyDecimalText), or the plain value when
// dotSize <= 0. Returns the text shown.
QString qyFormatNumber(const QVariant &value, int dotSize);

// One column of a layout (a DicGrids row).
struct TDicGridColumn {
  int ShowID = 0;
  QString FieldName;
  QString Caption;
  bool Show = true;
  int Width = 80;
  bool SumField = false;
  int DotSize = 0;
  bool TitleButton = false;
  int ButtonStyle = 0; // 1 ellipsis, 2 drop-down list, 18 drop-down panel, 23 pop-up picker
  QString DDPassFieldNames;
  QString DDAssignBackFieldNames;
  bool ReadOnly = false;
  bool TrueField = true;
  QString Color; // #rrggbb or empty
  QString GridUser;
  QString XLSField;
  QString Remark;

  // Width on screen: a title button adds 10 pixels.
  int displayWidth() const { return Width + (TitleButton ? 10 : 0); }
  bool isReadOnly() const { return ReadOnly || !TrueField; }
  // The field lists of a drop-down panel, split at ";" or ",".
  static QStringList splitFields(const QString &text);
  // From a row of "select * from DicGrids" (field names without case).
  static TDicGridColumn fromRecord(const QVariantMap &row);
};

class TDicGrid {
public:
  enum { ModeShown = 0, ModeAll = 1 };
  int LoadMode = ModeShown; // 0: visible columns only; 1: all columns (style editor)
  int GridID = -1;
  QString GridIDStr() const { return QString::number(GridID); }

  // One property per DicGrid column; an integer flag is on only when it is 1.
  QString ShowText, FormName, GridName, TableName;
  int ShowFlag = 0;
  bool FlatFlag = false, Editing = false, RowSelect = false, AutoFitColWidths = false;
  bool EhAutoSortMarking = false, EhMultiSortMarking = false, EhShowRecNo = false, EhSortLocal = false;
  bool EhDrawMemoText = false, EhRowHighlight = false, EhDialogFind = false;
  int EhSumList = -1;
  QString EhFootText;
  QColor EhSumListCol;
  bool EhColumnMove = false;
  int FrozenCols = 0;
  bool STFilter = false, EhFixed3D = false, MultiTitle = false, OneStyle = false;
  QString Formula;
  int PacketRec = 0;

  // Loads the DicGrid row of `gridID` into the properties and remembers the
  // number. A negative number or a missing row leaves everything unchanged
  // and returns false. Throws TqyDbError on a database error.
  bool AssDicGrid(int gridID);
  // Fills the properties from a DicGrid row (field names without case).
  void assign(const QVariantMap &row);
  // The DicGrids rows of GridID in ShowID order: all of them with LoadMode 1,
  // else only those shown. Throws TqyDbError on a database error.
  QList<TDicGridColumn> loadColumns() const;
  // True when AssDicGrid found the row.
  bool exists() const { return m_loaded; }

private:
  bool m_loaded = false;
};

// Formula of the grid (the document editors' calculation formula); empty
// when the grid has no row.
QString qyGridFormula(int gridID);
// Page size of the paged list windows: PacketRec, 60 when it is 0 or the
// row is missing.
int GetPacketRec(int gridID);
bool SetPacketRec(int gridID, int n);
