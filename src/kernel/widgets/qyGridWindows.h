#pragma once
// Makes the grid windows known to the main window: "网格风格" opens as the
// tab module TfrmGridStyle. Called once at start-up.
void registerGridWindows();
