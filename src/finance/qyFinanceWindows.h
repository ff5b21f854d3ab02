#pragma once
// Makes the finance windows known to the main window.
void registerFinanceWindows();
