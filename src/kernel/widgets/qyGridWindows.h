#pragma once
// Makes the grid windows known to the main window: "网格风格" opens as the
// tab module TfrmGridStyle, and the command "ImportGridData" (grid number)
// imports a workbook through that grid's mapping. Called once at start-up.
void registerGridWindows();
