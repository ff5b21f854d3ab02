#pragma once
// Makes the windows of the reports subsystem known to the main window:
// "TfrmFr3Mng" (报表配置, a tab) and "TfrmRPDesigner" (报表设计器, modal).

void registerReportWindows();
