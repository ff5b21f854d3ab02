#pragma once
// Amounts and dates in Chinese capital numerals (大写), for cheques, receipts
// and contracts.

#include <QDate>
#include <QString>

QString FloatToCnMoney(double amount);
QString DateToCnYear(const QDate &date);
QString DateToCnMonth(const QDate &date);
QString DateToCnDate(const QDate &date); // the day of the month
