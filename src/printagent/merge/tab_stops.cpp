/*
 * Keeps two sets of tab stops in g_tabs and a mode that says which of them is in use.
 * CreateTabStructures has to come first; HatTabStop then replaces a whole set from the words of a
 * command and may switch the mode, and the readers turn the mode into a set index. Stops are whole
 * dots, which SetStops makes from the doubles of the unit arithmetic.
 */
#include "printagent/merge/tab_stops.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "printagent/merge/attribute_runs.h"
#include "printagent/merge/itc_commands.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/font_tables.h"
#include "runtime/log.h"

namespace {

constexpr int kTabGrowth = 4;
constexpr double kInchesPerCm = 0.39370078740157477;

struct TabSet {
  GrowArray<int32_t> stops;
  int count = 0;
};

struct TabState {
  int mode = 0;  // 0 not set up, 1 default set, 2 ^tab set
  TabSet sets[2];
};
TabState g_tabs;

bool SetStops(TabSet& set, const std::vector<double>& values, const char* who) {
  if (!set.stops.Ensure(values.size())) {
    MsgReportStr(-163, who);
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Rounding is downwards: 236.2 gives 236 and -0.5 gives -1. NaN, the one value unequal to
    // itself, becomes 0. The limits are tested before the cast because casting a double that does
    // not fit is undefined.
    const double v = std::floor(values[i]);
    set.stops[i] = v != v ? 0 : v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  }
  set.count = static_cast<int>(values.size());
  return true;
}

int DefaultStop() {
  const int xdpi = Job().xdpi;
  // 600 dpi gives -300, a stop every 300 dots.
  return xdpi > 0 ? -(xdpi / 2) : -1;
}

}  // namespace

int CreateTabStructures() {
  g_tabs.mode = 0;
  for (TabSet& s : g_tabs.sets) {
    ArrayCreate(s.stops, kTabGrowth, 0);
    s.count = 0;
  }
  CreateDefaultTabs();
  return 0;
}

void FreeTabStructures() {
  for (TabSet& s : g_tabs.sets) {
    ArrayFree(&s.stops);
    s.count = 0;
  }
  g_tabs.mode = 0;
}

void CreateDefaultTabs() {
  TabSet& def = g_tabs.sets[0];
  if (g_tabs.mode == 0) {
    SetStops(def, {static_cast<double>(DefaultStop())}, "CreateDefaultTabs()");
    g_tabs.mode = 1;
    return;
  }
  // A default set that begins with any other value, such as one given by HatTabStop, is left
  // alone.
  if (def.count > 0 && def.stops[0] == -1) def.stops[0] = DefaultStop();
}

// The result doubles as the index into sets; StopsOf answers -1 with an empty list.
int GetTabMode() { return g_tabs.mode - 1; }
void SelectDefaultTabs() { g_tabs.mode = 1; }
void SelectUserTabs() { g_tabs.mode = 2; }
int TabMode() { return g_tabs.mode; }

namespace {

std::span<const int> StopsOf(int set) {
  if (set < 0 || set > 1 || g_tabs.sets[set].count <= 0) return {};
  const TabSet& s = g_tabs.sets[set];
  // This views the set's own storage, so it must not be kept across SetStops or FreeTabStructures;
  // TabStopsOf makes a copy.
  return {s.stops.data(), static_cast<std::size_t>(s.count)};
}

}  // namespace

std::vector<int> TabStopsOf(int set) {
  const std::span<const int> stops = StopsOf(set);
  return std::vector<int>(stops.begin(), stops.end());
}

std::vector<int> TabStopsInUse() { return TabStopsOf(GetTabMode()); }
std::span<const int> TabStopsInUseView() { return StopsOf(GetTabMode()); }
std::vector<int> DefaultTabStops() { return TabStopsOf(0); }

// Words are separated by blanks, TAB or ","; a word is a keyword when it begins with one
// (so "INCH" is IN). DEFAULT makes the numbers set the default set and keeps the mode;
// CLEAR alone goes back to the default set; the last unit word (DOTS, CHARS, IN, CM)
// applies to every number. A number after CLEAR reports -159 once.
int HatTabStop(const char* text) {
  const std::string t = text != nullptr ? text : "";
  const JobState& j = Job();
  bool isDefault = false, clear = false, reported = false;
  double factor = 1;
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == ',')) ++i;
    std::size_t e = i;
    while (e < t.size() && t[e] != ' ' && t[e] != '\t' && t[e] != ',') ++e;
    if (e == i) break;
    const std::string w = t.substr(i, e - i);
    i = e;
    if (ItcStartsNoCase(w, "DEFAULT")) {
      isDefault = true;
    } else if (ItcStartsNoCase(w, "CLEAR")) {
      clear = true;
    } else if (ItcStartsNoCase(w, "DOTS")) {
      factor = 1;
    } else if (ItcStartsNoCase(w, "CHARS")) {
      factor = GetFontCharPitch(j.currentFont);
    } else if (ItcStartsNoCase(w, "IN")) {
      factor = j.xdpi;
    } else if (ItcStartsNoCase(w, "CM")) {
      factor = j.xdpi * kInchesPerCm;
    } else {
      if (clear && !reported) {
        MsgReport(-159);
        reported = true;
      }
      // Any word that is not a keyword lands here, and strtod gives 0 for one that does not start
      // with a number.
      numbers.push_back(std::strtod(w.c_str(), nullptr));
    }
  }
  // Numbers win over CLEAR: "CLEAR 5" reports -159 but still stores 5 in the ^tab set and selects
  // it.
  if (!numbers.empty()) {
    // Scaled only now because the unit may follow the numbers: "1 2 CM" at 300 dpi gives 118.1 and
    // 236.2, stored as 118 and 236.
    for (double& n : numbers) n *= factor;
    SetStops(g_tabs.sets[isDefault ? 0 : 1], numbers, "HatTabStop()");
    if (!isDefault) g_tabs.mode = 2;
    return 0;
  }
  if (clear) {
    g_tabs.mode = 1;
    if (isDefault) CreateDefaultTabs();
    return 0;
  }
  // Without numbers or CLEAR only the message results; both sets and the mode stay as they were.
  MsgReport(-158);
  return 0;
}
