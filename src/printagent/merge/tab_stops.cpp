#include "printagent/merge/tab_stops.h"

#include <string>
#include <utility>

#include "printagent/merge/jobstate.h"

namespace {

struct TabState {
  int mode = 0;  // 0 none, 1 default stops, 2 set by the data
  std::vector<int> defaultStops;
  std::vector<int> userStops;
  std::vector<std::pair<std::string, std::pair<int, int>>> savedPositions;
};
TabState g_tabs;

}  // namespace

int CreateTabStructures() {
  g_tabs = TabState{};
  CreateDefaultTabs();
  return 0;
}

void FreeTabStructures() {
  g_tabs.defaultStops = {};
  g_tabs.userStops = {};
  g_tabs.mode = 0;
}

void CreateDefaultTabs() {
  if (g_tabs.mode != 0) return;
  const int xdpi = Job().xdpi;
  g_tabs.defaultStops.assign(1, xdpi > 0 ? -(xdpi / 2) : -1);
  g_tabs.mode = 1;
}

void FreeSavedPositions() { g_tabs.savedPositions = {}; }

int TabMode() { return g_tabs.mode; }
const std::vector<int>& DefaultTabStops() { return g_tabs.defaultStops; }
