#pragma once
// Numbers as text, the way a user of a spreadsheet expects them: decimal
// places rounded on the decimal value (1.005 to two places is 1.01, as a
// spreadsheet shows it, not 1.00 as the binary value would give), and
// numbers without a decimal setting written in full.

#include <QString>

// The shortest text that reads back to the same double, without an exponent
// for the magnitudes of business data (9007199254740992, 0.30000000000000004,
// 110101199003075000); very large or small values keep the exponent form.
QString qyNumberText(double v);

// `v` with exactly `places` decimals (0 to 15), rounded half away from zero
// on its decimal value of 15 significant digits, the precision a
// spreadsheet shows. Negative zero is written without the sign.
QString qyDecimalText(double v, int places);

// `v` with at most `places` decimals, trailing zeros dropped (the "0.##"
// pattern for two places): 23.5 is "23.5", 3 is "3", 0.125 is "0.13".
QString qyDecimalTextTrimmed(double v, int places);

// The value of qyDecimalText as a number.
double qyDecimalRound(double v, int places);

// A number as typed or as a spreadsheet shows it: "1,234.5" (grouping),
// "¥1,234,567.89", "-¥12.00", "12.5%" (0.125), "(1,234.00)" (negative),
// "1.5E+3", full-width digits. False when the text is no number (letters).
// The one reading of typed numbers: edit boxes, data sets, the import.
bool qyShownNumber(const QString &text, double *value);
