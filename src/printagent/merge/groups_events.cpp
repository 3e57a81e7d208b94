#include "printagent/merge/groups_events.h"

#include <optional>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/deferred.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/strutil.h"

namespace {

constexpr const char* kDefaultGroup = "QVDEFGROUP";
constexpr int kTraceEvents = 50;
constexpr int kTraceActions = 40;

struct EventState {
  std::optional<std::string> group;
  std::string lastField;
  std::vector<std::string> running;  // the event run list
};
EventState g_events;

struct EventKind {
  const char* suffix;
  bool group;
  bool field;
};
// Indexed by event number.
constexpr EventKind kEvents[] = {{"", false, false},
                                 {"!OnEntry", false, true},
                                 {"!OnOverflow", false, true},
                                 {"!OnBOF", true, true},
                                 {"!OnTOF", true, true},
                                 {"!FldNotAvail", true, true},
                                 {"!onExit", true, false},
                                 {"!FldUsed", true, true},
                                 {"!OnEntry", true, false},
                                 {"!onExit", false, true},
                                 {"!DuplexFront", true, false},
                                 {"!DuplexBack", true, false},
                                 {"!Simplex", true, false}};

std::string& Group() {
  if (!g_events.group) g_events.group = kDefaultGroup;
  return *g_events.group;
}

bool Trace(int below) { return Job().active.eventtrace < below; }

// Test and update the current field's event state for events 1, 2 and 9.
bool FieldStateAllows(int event) {
  if (event != 1 && event != 2 && event != 9) return true;
  const CurrentFieldInfo f = FormSteps().CurrentField();
  if (!f.exists || f.eventState == nullptr) return false;
  unsigned char& s = *f.eventState;
  if (event == 1 && s == 0) return s = 1, true;
  if (event == 2 && s == 1) return s = 2, true;
  if (event == 9 && s == 1) return s = 9, true;
  return false;
}

// Queues a substituted action under its event name; non-zero when queued.
int QueueAction(const std::string& eventName, const std::string& action, const char* extra, const char* field) {
  if (!EventEnter(eventName.c_str())) {
    return 0;
  }
  if (Trace(kTraceEvents)) {
    MsgReportStr(-202, eventName.c_str());
    if (field != nullptr) MsgReportStr(-190, field);
  }
  if (Trace(kTraceActions)) MsgReportStr(-202, action.c_str());
  std::string queued = action;
  if (extra != nullptr) queued += extra;
  PrependDeferredCommands(queued.c_str());
  return 1;
}

}  // namespace

const std::string& CurrentGroupName() { return Group(); }

void FreeEventRunList() { g_events.running.clear(); }

void ResetGroupsAndEvents() { g_events = EventState{}; }

int EventEnter(const char* name) {
  for (const std::string& n : g_events.running)
    if (StrEqualNoCase(n, name)) {
      if (Trace(kTraceEvents)) MsgReportStr(-200, name);
      return 0;
    }
  g_events.running.emplace_back(name);
  return 1;
}

int GroupCommand(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  Group();
  const std::string eventName = std::string("group:") + name;
  if (Trace(kTraceEvents)) MsgReportStr(-201, eventName.c_str());
  std::string value;
  if (GetVar(kScopeGroup, name, value) != 0 || value.empty()) return 0;
  TextHolder action = value;
  if (SubstituteVars(action) != 0) return -99;
  if (Trace(kTraceEvents)) MsgReportStr(-202, eventName.c_str());
  if (Trace(kTraceActions)) MsgReportStr(-202, action->c_str());
  if (action->empty()) return 0;
  if (EventEnter(eventName.c_str())) PrependDeferredCommands(action->c_str());

  const std::string n = name;
  if (n.size() >= 2 && (n[0] == 'G' || n[0] == 'g') && n[1] == '_' && !Job().SuppressGroupSubDetail) {
    const int page = FindFormPageByName(n.c_str() + 2);
    if (page > 0 && FormSteps().PageBindingMark(page) == 2) {
      if (Trace(kTraceEvents)) MsgReportStr2(-288, name, Group().c_str());
      return 0;
    }
  }
  std::string copy = n.substr(0, n.find('!'));
  if (copy.empty() || StrEqualNoCase(copy, Group())) {
    if (Trace(kTraceEvents)) MsgReportStr(-287, Group().c_str());
    return 0;
  }
  std::string old = Group();
  Group() = copy;
  FireEvent(8, nullptr, nullptr);
  if (Trace(kTraceEvents)) MsgReportStr2(-286, old.c_str(), copy.c_str());
  // The old group's exit is raised after the new group's entry so that, both being put
  // in front of the buffer, the exit runs first.
  Group() = old;
  FireEvent(6, nullptr, nullptr);
  Group() = copy;
  return 0;
}

bool EventsMayFire() { return Job().active.ITCReformat == 1; }

int FireEvent(int event, const char* field, const char* extra) {
  const MergeOptions& a = Job().active;
  if (!EventsMayFire()) return 0;
  if (event < 1 || event > 12) return 0;
  Group();
  const EventKind& kind = kEvents[event];
  const bool targetsAllowed = FieldStateAllows(event);
  const bool fieldEvent = event == 1 || event == 2 || event == 5 || event == 7 || event == 9;

  std::optional<std::string> savedEventField;
  if (fieldEvent) {
    std::string v;
    savedEventField = GetVar(kScopeGroup, "$EventField", v) == 0 ? v : std::string();
    if (SetVar(kScopeGroup, "$EventField", field) != 0) return 0;
  }

  int result = 0;
  if (targetsAllowed) {
    for (int t = 0; t < 2; ++t) {
      std::string target;
      if (t == 0) {
        if (!kind.group) continue;
        target = Group();
      } else {
        if (!kind.field) continue;
        if (field != nullptr) g_events.lastField = field;
        target = g_events.lastField;
      }
      if (a.VariableSubstAllowed == 0 || target.empty()) continue;
      const std::string eventName = "group:" + target + kind.suffix;
      // The action is the variable's text with its own references expanded once
      // (quietly: an undefined variable is no action, and a reference inside is dropped).
      std::string value;
      TextHolder action = std::string();
      if (GetVar(kScopeGroup, target + kind.suffix, value) == 0) action = value;
      if (SubstituteVarsQuiet(action) != 0) continue;
      if (Trace(kTraceEvents)) MsgReportStr(-201, eventName.c_str());
      if (action->empty()) {
        if (Trace(kTraceEvents)) MsgReportStr(-204, eventName.c_str());
        continue;
      }
      bool running = false;
      for (const std::string& n : g_events.running) running = running || StrEqualNoCase(n, eventName);
      if (running) {
        if (Trace(kTraceEvents)) MsgReportStr(-203, eventName.c_str());
        result = 0;
        continue;
      }
      result = QueueAction(eventName, *action, extra, fieldEvent ? field : nullptr);
    }
  }
  if (savedEventField && result == 0) SetVar(kScopeGroup, "$EventField", savedEventField->c_str());
  return result;
}

int HasEventVar(const std::string& name, const char* suffix) {
  std::string v;
  return GetStoredVar(kScopeGroup, name + suffix, v) == 0 ? 1 : 0;
}

int HasFldUsedEvent(const char* field) {
  Group();
  return (field != nullptr && *field != '\0' && HasEventVar(field, "!FldUsed")) || HasEventVar(Group(), "!FldUsed");
}

int HasFldNotAvailEvent(const char* field) {
  Group();
  return (field != nullptr && *field != '\0' && HasEventVar(field, "!FldNotAvail")) ||
         HasEventVar(Group(), "!FldNotAvail");
}

int DataGroupSwitch(const char* item, const char* name, const char* next) {
  Group();
  if (item != nullptr && StrEqualNoCase(item, "END")) {
    if (name != nullptr && *name != '\0') Group() = name;
    FireEvent(6, nullptr, nullptr);
    Group() = next != nullptr && *next != '\0' ? next : kDefaultGroup;
    return 0;
  }
  if (name == nullptr || *name == '\0') return 0;
  std::string value;
  if (GetVar(kScopeGroup, name, value) != 0 || value.empty()) return 0;
  TextHolder action = value;
  if (SubstituteVars(action) != 0) return -99;
  if (EventEnter((std::string("group:") + name).c_str())) PrependDeferredCommands(action->c_str());
  Group() = name;
  FireEvent(8, nullptr, nullptr);
  return 0;
}
