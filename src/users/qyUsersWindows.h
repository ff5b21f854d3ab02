#pragma once
// Makes the windows of the users subsystem known to the main window.

void registerUsersWindows();
