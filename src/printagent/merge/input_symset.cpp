#include "printagent/merge/input_symset.h"

#include <cstdio>
#include <string>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

std::vector<int> g_stack;  // saved input symbol sets, bottom first

void SelectInput(int set) {
  JobState& j = Job();
  j.job.inputsymbolset = set;
  j.active.inputsymbolset = set;
}

}  // namespace

int SymbolSetCommand(int code, const char* name) {
  SymSetId s = SymSetFromName(name != nullptr ? name : "");
  if (s < 0) {
    MsgReportStr(-161, name);
    return 0;
  }
  JobState& j = Job();
  SelectInput(s);
  if (code != 0) j.symbolSetLine = true;
  const int field = j.UTF8TextConvert && SymSetCanConvert(s, kSymSetUTF8) ? kSymSetUTF8 : s;
  j.job.fieldsymbolset = field;
  j.active.fieldsymbolset = field;
  char text[160];
  std::snprintf(text, sizeof text, "Input data symbolset switch to (%d:%s).", s, SymSetGetDescription(s));
  MsgReportStr(-700, text);
  return 0;
}

void SetInputSymbolSet(int n) { SymbolSetCommand(0, std::to_string(n).c_str()); }

int PushSymbolSet() {
  g_stack.push_back(Job().active.inputsymbolset);
  return 0;
}

int PopSymbolSet(const char* argument) {
  std::string_view arg = argument != nullptr ? argument : "";
  if (StrEqualNoCase(arg, "all")) {
    if (g_stack.empty()) {
      MsgReportStr(-221, argument);
      return 0;
    }
    SelectInput(g_stack.front());
    g_stack.clear();
  } else if (arg.empty()) {
    if (g_stack.empty()) {
      MsgReportStr(-221, "");
      return 0;
    }
    SelectInput(g_stack.back());
    g_stack.pop_back();
  }
  return 0;
}

int CreateSymSetStructures() {
  g_stack.clear();
  g_stack.reserve(10);
  return 0;
}

void FreeSymSetStructures() { g_stack = {}; }
