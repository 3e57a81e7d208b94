// Tab stops of the line layout: a default set (one stop every half inch) and the set of
// the ^tab command, and which of them is in use.
//
// A negative stop stands for a repeating interval of that many dots (the line layout's
// reading); the default set holds the one stop -(x resolution / 2), or -1 while the
// resolution is not known (recomputed once it is).
#pragma once

#include <span>
#include <vector>

// Mode 0 (not set up), both sets empty, then CreateDefaultTabs. 0, or -99 after message
// -163.
int CreateTabStructures();
void FreeTabStructures();
// In mode 0: the default set and mode 1; a default stop of -1 is recomputed from the now
// known resolution.
void CreateDefaultTabs();
// -1 not set up, 0 the default set, 1 the ^tab set.
int GetTabMode();
void SelectDefaultTabs();
void SelectUserTabs();
// The stops of set 0 (default) or 1 (^tab), and of the set in use (empty when none).
std::vector<int> TabStopsOf(int set);
std::vector<int> TabStopsInUse();
// The stops of the set in use as they are kept, until the sets change.
std::span<const int> TabStopsInUseView();
// ^tab: [DEFAULT] [CLEAR] numbers [DOTS|CHARS|IN|CM] (see tab_stops.cpp). 0.
int HatTabStop(const char* text);

// The saved print positions of the job (inline_position.h) are freed with the tab sets.
void FreeSavedPositions();

// The raw mode (0 none, 1 default, 2 ^tab) and the default stops (form loader and tests).
int TabMode();
std::vector<int> DefaultTabStops();
