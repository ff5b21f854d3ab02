#pragma once
// The sales document: quotations and contracts in one header table (TQuo,
// told apart by QuoFlag) with two levels of lines in TQuos — project items
// (ItemID 0) and, under each item, its components (ItemID = the item's
// QuosItemID) — and, for a quotation's project item, one additional-charge
// sheet (TPlusCharge). Most arithmetic on lines is SQL kept in the
// configuration; this file fixes where it comes from and how it runs.
//
// Routines that read or write the database throw TqyDbError.

#include "TqyDocument.h"

#include <QString>
#include <QVariantMap>

class TqyDataSet;

enum class TqyQuoKind { Quote, Pact };

// What differs between the two kinds of documents.
struct TqyQuoKindInfo {
  TqyQuoKind kind;
  QString flag;     // QuoFlag and the numbering rule's caption: "报价单" / "合同"
  int rule;         // numbering rule: 2 / 3
  QString setting;  // settings prefix: "Y01" / "Y02"
  int captionGrid;  // captions of the delivery and payment fields: 12 / 14
  int itemGrid;     // project items: 15 / 17 (its formula is the header formula, not run)
  int partGrid;     // components: 16 / 18 (its formula is the line formula)
  static const TqyQuoKindInfo &of(TqyQuoKind kind);
};

// Names of the lines offered to report templates (and of the details of
// the document model), by kind.
inline QString qyQuoItemsName(TqyQuoKind kind = TqyQuoKind::Quote) {
  return kind == TqyQuoKind::Quote ? QStringLiteral("报价项目") : QStringLiteral("合同项目");
}
inline QString qyQuoPartsName(TqyQuoKind kind = TqyQuoKind::Quote) {
  return kind == TqyQuoKind::Quote ? QStringLiteral("报价项目构件") : QStringLiteral("合同项目构件");
}
// A contract's payment and receipt records and its warnings.
inline QString qyPactPayName() { return QStringLiteral("合同收付款列表"); }
inline QString qyPactWarningName() { return QStringLiteral("预警明细表"); }
inline QString qyQuoChargeName() { return QStringLiteral("项目参数"); }

// The lines of a document of `kind` for the document model: project items
// (joined with their goods and, in quotations, the goods' type), components
// under them (joined with their goods) and, in quotations, the charge sheet
// of each item. Items and components are numbered 1..n by QuosShowID.
QList<TqyDetailDef> qyQuoDetails(TqyQuoKind kind);

// True when a document with code `code` is stored.
bool CheckQuoACode(const QString &code);

// Runs the line formula of `kind` (the formula of its component grid) over
// the project items (components false) or the components of document
// `code`. An empty formula skips the step; a formula that is not a plain
// assignment list (a ";" or a comment) is refused before it runs.
void qyApplyLineFormula(TqyQuoKind kind, const QString &code, bool components);

// Recalculation of a quotation's project item ("汇算") from its components:
// the select list of setting Y01QP003 gives the unit price (QuosPrice) and
// unit cost (QuosCost); the item's price := that price, amount := price ×
// quantity, cost := unit cost × quantity, QuosInPrice := unit cost, all
// stored at full precision. Returns what was stored.
struct TqyProjectRecalc {
  double price = 0, money = 0, cost = 0, unitCost = 0;
};
TqyProjectRecalc qyRecalcProjectItem(const QString &code, const QVariant &itemId, double quantity);

// The component total of a project item for its charge sheet (setting
// Y01QP005, an expression on the item's own row).
double ProjCost(const QVariant &itemId);

// The price-range check of a quotation's project items, in their shown
// order: the first item priced below its goods' lowest or above their
// highest quotation price gives the message; empty when all pass.
QString CheckPrice(const TqyDataSet &items);

// A new line made from a goods row (TGoods joined with its type): goods
// code, name and display columns, default price, unit cost, tax rate,
// quantity 1 and the discount (1 for a project item when the kind's
// setting "仅项目构件跟随折扣" is on, else the header's discount). Sets the
// values of the current row of `line` (appended by the caller).
void qyFillLineFromGoods(TqyDataSet *line, const QVariantMap &goods, TqyQuoKind kind, bool projectItem,
                         double headerDiscount);

// Copies the stored document `sourceCode` of the editor's document model
// `doc` into a new, stored, unaudited document of kind `target` ("CopyBill"):
// a new code from the target kind's rule for the business date, the kind,
// date and maker of the copy, no original code, no dates of validity, no
// audit and no change marks; its project items (with their components when
// `withComponents`) under new keys, components re-linked to the new items;
// never the charge sheets, the lines' unit costs nor the items' detail
// columns. One transaction; a code another desk takes meanwhile is taken
// again. Returns the new code. Throws TqyDbError (nothing is written then).
class TqyRecNo;
QString CopyBill(TqyDocument &doc, TqyQuoKind target, const QString &sourceCode, bool withComponents, TqyRecNo &recNo);

// The shortest decimal text of a number (as messages print prices).
QString qyShortestNumber(double v);

// Where a goods picker puts what the user picks: the editor's project
// items or components. The picker appends one line per goods.
class TqyGoodsLineTarget {
public:
  virtual ~TqyGoodsLineTarget() = default;
  // Appends and posts a line made from `goods` (a row of TGoods joined with
  // its type); false when the target takes no lines now.
  virtual bool addGoodsLine(const QVariantMap &goods) = 0;
};

// --- additional charges (the sheet of a quotation's project item) ---------

// One of the eleven rows of the sheet: its name, the formula of its amount
// (an SQL expression over the sheet) and the text describing that formula.
struct TqyFjRow {
  QString name, formula, source;
};
// The rows as delivered ("默认").
const QList<TqyFjRow> &qyFjDefaults();
// The rows as configured (DicFjCaption; rows of a missing setting are empty).
QList<TqyFjRow> qyFjCaptions();
// Writes `rows` (eleven) into the configuration row, creating it when missing.
void qySaveFjCaptions(const QList<TqyFjRow> &rows);

// A charge formula ready to run on TPlusCharge: the amount codes pc1 … pc11
// become the stored amounts (QuosCost, PP2Money … PP11Money) and the rate
// codes pp2 … pp11 the rates (PP2 … PP11), each read as 0 when empty, in any
// letter case. A code of no row (pc0, pc12, pp1 …) or a formula that is not
// a single expression (";" or a comment) is refused with a message naming
// row `row`. Throws TqyDbError.
QString qyResolveChargeFormula(const QString &formula, int row);

// "汇算" of sheet `pcId` after its row (1) was set: the amounts of rows 2 …
// 11 whose flag IsCalcN is on and whose formula is not empty are computed
// top to bottom, each seeing those before it; rows whose flag is off keep
// their amount. Every formula is checked before the first one runs; one
// transaction. Throws TqyDbError.
void qyCalcPlusCharge(const QVariant &pcId);

// The default rate set (DicCalc with Tdefault, the first by CID): PP2 …
// PP11 and IsCalc2 … IsCalc11 by field name; 0 and false for each when
// there is none.
QVariantMap qyDefaultRates();
// The fields a chosen rate set gives a sheet: the rates of rows 2, 3, 6, 7,
// 9, 10 and every flag.
const QStringList &qyChosenRateFields();
