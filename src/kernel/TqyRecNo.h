#pragma once
// Document numbering: turns a rule of `DicBill` and a date into the next code
// of a numbered record, e.g. BJ-20240131-0007.
//
//   TqyRecNo recNo;                        // each window keeps its own
//   recNo.ADate = record's date;           // normally the business date
//   QString code = recNo.GetNewBillCodeByID(2);   // or GetNewBillCode("TSend")
//
// A code is  prefix "-" date part "-" running number  (without a date part:
// prefix "-" running number). The prefix is Prefix1, or Prefix2 when Prefix1
// is empty, or Prefix1 "-" Prefix2 when both are set; an empty prefix still
// gives the leading "-". The running number is the highest number stored so
// far plus one, filled with zeros to NumLenght digits and never cut; it never
// restarts (not per day, not per month). The number of a stored code is the
// text after its last "-" (the whole code when it has none).
//
// GetNewBillCode takes every code of the rule's table into account; a code
// whose number part is not a whole number stops the numbering with an error
// naming the code. GetNewBillCodeByID reads only the codes that contain Prefix2 (so that
// quotations and contracts, which share one table, count separately) and
// counts such a code as 0. Stored codes that are empty or null are no codes
// and are passed over by both.
//
// Neither reads every code each time: the highest number of each numbering
// is kept in SysRecNo with the automatic key of a row holding it and the
// highest key read, so only rows added since are read (in the save's
// transaction when there is one). A kept number is used while its row
// still holds it; when that row was removed or renumbered, when the
// numbering was never kept, or after the unique index refused a code, every
// code is read again. Tables without an automatic key are always read in
// full.
//
// Every routine that reads the database throws TqyDbError (no rule, a rule
// whose table or code column is not a plain name, a database error, a code
// that is not a number); the action that called it shows the text
// (qyRunAction) and stops.
//
// Saving a numbered record: two desks that start records at the same time
// are shown the same code. Save through saveWithNewCode(), which takes the
// code again inside the save's transaction and, when the unique index of the
// code column refuses the row because another desk stored that code
// meanwhile, rolls back, takes a fresh code and writes again:
//
//   QString code = recNo.saveWithNewCode(
//       [&](int attempt) { return recNo.GetNewBillCode("TSend"); },
//       [&](const QString &code) {           // runs inside the transaction
//         ds.setValue("SendCode", code);
//         ds.applyOrThrow();                  // joins the transaction
//       });
//
// `takeCode` gets the attempt number (0 first) so that a window that must
// keep a code the user already saw can return it on attempt 0 (quotations
// keep the shown code unless it has been used meanwhile). `write` must throw
// TqyDbError on failure and must write on the TqyRecNo's connection
// (TqyDataSet and TqyQuery do, when both use the shared connection or the
// same named one). A failed write other than a unique-index refusal, or a
// refusal that repeats after `maxAttempts` codes, or a fresh code equal to
// the one just refused (the index refusing another column), is thrown to the
// caller; nothing of any attempt stays written. Inside a caller's transaction
// each attempt is a savepoint, so the retry works there too. The window then
// stays in its edit state with the user's input: a data set whose apply is
// rolled back returns to its state before the apply.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class TqyRecNo {
public:
  TqyRecNo();                               // on the shared connection
  explicit TqyRecNo(const QSqlDatabase &db); // on another connection (another desk, a bench)

  // The rule read last (columns of DicBill) and the date to number for.
  QString BillCaption; // BillCaption
  QString Prefix1;     // BillPrefix1
  QString Prefix2;     // BillPrefix2
  int Digital = 0;     // BillDigital (decimals of the document; only carried)
  int DateLenght = 0;  // BillDateLenght: date part style 0..8, others give no date part
  QDateTime ADate;     // set by the caller; the current date and time until then
  int NumLenght = 0;   // BillNumLenght: minimum digits of the running number
  QString TableName;   // BillTableName
  QString RecNoField;  // BillRecNoField

  // Next code of the rule whose BillTableName equals `tableName`.
  QString GetNewBillCode(const QString &tableName);
  // Next code of rule number `billID`.
  QString GetNewBillCodeByID(int billID);

  // Saves a numbered record, see above. Returns the code stored.
  QString saveWithNewCode(const std::function<QString(int attempt)> &takeCode,
                          const std::function<void(const QString &code)> &write, int maxAttempts = 10);

  QSqlDatabase database() const;
  // Codes refused by the unique index (another desk took them) and taken
  // again by saveWithNewCode since this object was made.
  int retries() const { return m_retries; }

  // --- the parts of a code, for the numbering and its tests ---------------
  // The prefix of a code from the two prefixes.
  static QString composePrefix(const QString &prefix1, const QString &prefix2);
  // The date part of `date` in style `style` (0..8); empty for any other style.
  static QString datePart(const QDate &date, int style);
  // `n` in decimal, filled with zeros to `width` digits (never cut).
  static QString zeroFill(qlonglong n, int width);
  // The text after the last "-" (the whole text when there is none).
  static QString lastPart(const QString &code);
  // The whole number in `text` (ASCII digits only, at most 18 of them after
  // leading zeros); false when it is not one.
  static bool wholeNumber(QStringView text, qlonglong *n);
  // prefix "-" [date part "-"] zero-filled number.
  static QString composeCode(const QString &prefix, const QString &datePart, qlonglong number, int width);

private:
  void readRule(const QString &where, const QVariant &key, const QString &what);
  QString nextCode(bool byID);

  QString m_connection; // empty: the shared connection
  int m_retries = 0;
  bool m_fullRead = false; // the next code reads every code (a kept number failed)
};

// The next goods code within a type: `prefix` (the type code) followed by a
// running number of GetConfigInt("G01QP004") digits (5 when that is
// negative). The number continues from the goods added last (highest
// GoodsID) among the codes of exactly that length that begin with the
// prefix; the first is 1. A result that reads as the number 0 gives
// "指定类别后生成" (shown until a type is chosen). `table` and `codeField`
// must be plain names; throws TqyDbError.
QString qyGetNewGoodsCode(const QString &prefix, const QString &table, const QString &codeField);
QString qyGetNewGoodsCode(const QSqlDatabase &db, const QString &prefix, const QString &table,
                          const QString &codeField);

// A like pattern that matches `text` literally (%, _ and \ escaped); use it
// with " escape '\'".
QString qyLikeLiteral(const QString &text);
