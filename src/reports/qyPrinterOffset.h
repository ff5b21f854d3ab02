#pragma once
// The offset each printer adds to what it prints, in millimetres (right and
// down positive), so that forms printed on — cheques above all — line up
// with their pre-printed fields. Kept per printer name in the local settings
// file brevio.ini.

#include <QPointF>
#include <QString>

QPointF qyPrinterOffset(const QString &printerName);
void qySetPrinterOffset(const QString &printerName, const QPointF &mm);
// Asks for the offset of `printerName` ("横向,纵向"); false when cancelled or
// not two numbers (said so).
bool qyAskPrinterOffset(const QString &printerName);
