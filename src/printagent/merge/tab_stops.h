// Tab stops and saved print positions. The ^tab command and the in-line tab and position
// commands come with the in-line text language; this module creates the job's tab
// structures with their default stop.
#pragma once

#include <vector>

// Mode 0 (no stops), both sets empty, then CreateDefaultTabs. 0.
int CreateTabStructures();
void FreeTabStructures();
// In mode 0: the default set gets one stop, -(x resolution / 2) dots (-1 without a
// resolution), and the mode becomes 1.
void CreateDefaultTabs();
void FreeSavedPositions();
// The tab mode and the default stops (form loader and tests).
int TabMode();
const std::vector<int>& DefaultTabStops();
