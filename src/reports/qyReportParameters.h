#pragma once
// The dialog page of a report: asks for the values its template declares
// (the first label of a used sheet, a date …) before the report is prepared.

class QWidget;
class TqyReport;

// Shows the dialog when the loaded template declares parameters and sets
// the values on the report. False when the user cancelled; true at once
// when there is nothing to ask.
bool qyAskReportParameters(TqyReport *report, QWidget *parent = nullptr);
