#include "printagent/merge/itc_control.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/groups_events.h"
#include "printagent/merge/inline_field.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobcard.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_parsers.h"
#include "printagent/merge/url_refs.h"
#include "printagent/merge/variables.h"
#include "printagent/render/graphic_ref.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

constexpr int kTraceControl = 30;
constexpr std::size_t kMaxFieldName = 50;
constexpr std::size_t kMaxGroupName = 255;
constexpr int kSubformCode = 29;
constexpr int kPageCode = 19;
constexpr int kBottomOfForm = 3;
constexpr double kCmInInches = 0.39370078740157477;

// The command's items joined into one text, each followed by a blank; none without items.
bool JoinItems(std::string_view text, const ITCCommand& c, std::string& joined) {
  std::vector<std::string> items;
  if (ITCArgSplit(c.Argument(text), items) == 0) {
    MsgReportStr(-168, ItcCommandText(text, c).c_str());
    return false;
  }
  joined.clear();
  for (const std::string& item : items) joined += item + ' ';
  return true;
}

// The first item of at most max bytes of the argument, unquoted; false when it is empty.
bool FirstItem(std::string_view arg, std::size_t max, std::string& item) {
  std::vector<std::string> items;
  if (ITCArgSplit(arg.substr(0, max), items) == 0 || items[0].empty()) return false;
  item = items[0];
  return true;
}

// The items of a command that takes one or two: their number, 0 after -168 (none) or -1
// after -161 (more).
int OneOrTwoItems(std::string_view text, const ITCCommand& c, std::vector<std::string>& items) {
  const int n = ITCArgSplit(c.Argument(text), items);
  if (n == 0 || n > 2) {
    MsgReportStr(n == 0 ? -168 : -161, ItcCommandText(text, c).c_str());
    return n == 0 ? 0 : -1;
  }
  return n;
}

int Reserve(std::string_view text, const ITCCommand& c) {
  std::vector<std::string> items;
  const int n = OneOrTwoItems(text, c, items);
  if (n <= 0) return 0;
  const JobState& j = Job();
  double amount = 0, factor = 1;
  if (!StrEqualNoCase(items[0], "subform")) {
    if (std::string_view(".0123456789+-").find(items[0][0]) != std::string_view::npos)
      amount = std::strtod(items[0].c_str(), nullptr);
    if (n == 2) {
      if (StrEqualNoCase(items[1], "IN")) factor = j.ydpi;
      else if (StrEqualNoCase(items[1], "CM")) factor = j.ydpi * kCmInInches;
      else if (StrEqualNoCase(items[1], "DOTS")) factor = 1;
      else {
        MsgReportStr(-161, ItcCommandText(text, c).c_str());
        return 0;
      }
    }
  } else if (n == 2 && !items[1].empty() && items[1][0] >= '0' && items[1][0] <= '9') {
    const long page = std::strtol(items[1].c_str(), nullptr, 10);
    if (page < 1 || page > static_cast<long>(j.formpages.size())) {
      MsgReportStr(-161, ItcCommandText(text, c).c_str());
      return 0;
    }
    amount = j.formpages[static_cast<std::size_t>(page - 1)].pageHeight;
  }
  const double dots = factor * amount + 0.5;
  if (dots < 0) {
    MsgReportStr(-161, ItcCommandText(text, c).c_str());
    return 0;
  }
  long x = 0, y = 0;
  GetCurrentPositionDots(x, y);
  // Whole dots; an amount past any page (or not a number) reaches past its bottom.
  const double whole = dots < 9.0e18 ? static_cast<double>(static_cast<int64_t>(dots)) : 9.0e18;
  const double bottom = static_cast<double>(y) + whole;
  if (bottom > GetPageBottomLimit()) {
    const CurrentFieldInfo f = FormSteps().CurrentField();
    const bool onPage = j.curpage >= 0 && f.exists;
    FireEvent(kBottomOfForm, onPage ? f.name.c_str() : nullptr, nullptr);
  }
  return 0;
}

int DefineResolve(std::string_view text, const ITCCommand& c) {
  std::vector<std::string> items;
  const int n = OneOrTwoItems(text, c, items);
  if (n <= 0) return n == 0 ? 0 : -99;
  std::string name = items[0];
  int scope = kScopeUser;
  if (const std::optional<std::string> s = SplitScopeName(name)) {
    scope = VarScopeFromName(s->c_str());
    if (scope < 0) {
      MsgReportStr(-181, s->c_str());
      return -99;
    }
  }
  if (scope == kScopeEnv || scope == kScopeDocVar) {
    MsgReportStr(-180, name.c_str());
    return -99;
  }
  const std::string value = n == 2 ? items[1] : "";
  const int r = SetVar(scope, name, value.c_str());
  if (r == -4) {
    MsgReport(-4);
    return -99;
  }
  if (r != 0) {
    MsgReportStr(-189, name.c_str());
    return -99;
  }
  return 0;
}

// A graphic named by the data is printed only from a trusted directory.
int Graph(std::string_view text, const ITCCommand& c) {
  std::string joined;
  if (!JoinItems(text, c, joined)) return 0;
  GraphicSpec spec;
  if (int parsed = ParseGraphicSpec(joined, spec); parsed != 1) return parsed < 0 ? parsed : 0;
  const OptText& base = Job().active.zLogoFilePath;
  const OptText resolved = ResolveFileOrURL(spec.fileName.c_str(), IsUnsetText(base) ? nullptr : base->c_str());
  if (!resolved) {
    MsgReportStr(-259, "\\graph");
    return 0;
  }
  if (!IsTrustedFile(*resolved) && !IsFetchedCopy(*resolved)) {
    TrustedReportRefusal(*resolved, "\\graph");
    return 0;
  }
  // A graphic that cannot be printed fails the field; nothing printed is not a failure.
  const int r = FormSteps().PrintGraph(joined.c_str());
  return r < 0 ? r : 0;
}

int CheckSurface() {
  const JobState& j = Job();
  if (j.duplexmode > 0) {
    if (j.numdpxpagesprinted == 0) return 0;
    FireEvent(j.numdpxpagesprinted % 2 == 1 ? 10 : 11, nullptr, nullptr);
  } else {
    FireEvent(12, nullptr, nullptr);
  }
  return 0;
}

int Verbosity(std::string_view text, const ITCCommand& c) {
  std::vector<std::string> items;
  const int n = ITCArgSplit(c.Argument(text), items);
  if (n == 0) MsgReportStr(-168, ItcCommandText(text, c).c_str());
  else if (n > 1) MsgReportStr(-161, ItcCommandText(text, c).c_str());
  else SetVerbosity(items[0].c_str(), nullptr);
  return 0;
}

}  // namespace

int SetVerbosity(const char* text, MergeOptions* layer) {
  const int v = text != nullptr && *text != '\0' ? ParseInt(text) : 0;
  JobState& j = Job();
  if (v >= 40) j.nobanner = 1;
  if (layer != nullptr) {
    layer->verbose = v;
  } else {
    j.job.verbose = v;
    j.active.verbose = v;
  }
  LogSetVerbosity(v);
  return 0;
}

int ITCExecuteControl(std::string_view text, const ITCCommand& c) {
  JobState& j = Job();
  if (j.active.eventtrace < kTraceControl) MsgReportStr(-425, ItcCommandText(text, c).c_str());
  const std::string_view arg = c.Argument(text);
  std::string joined;
  switch (c.code) {
    case kItcOn:
    case kItcOff:
      if (!arg.empty()) {
        MsgReportStr(-161, ItcCommandText(text, c).c_str());
        return -99;
      }
      SetITCOffFlag(c.code == kItcOff);
      return 0;
    case kItcField: {
      std::string name;
      if (!arg.empty() && !FirstItem(arg, kMaxFieldName, name)) return -99;
      if (!name.empty() && !FormSteps().FormIsOpen())
        if (int r = FormSteps().EnsureFormStarted(nullptr, 1); r != 0) return r;
      const int r = FormSteps().SelectField(name.c_str());
      return r == -108 ? 0 : r;
    }
    case kItcSubform:
      if (!JoinItems(text, c, joined)) return 0;
      return FormSteps().PlaceSubform(kSubformCode, joined.c_str());
    case kItcPosition:
      if (!JoinItems(text, c, joined)) return 0;
      return PositionCommand(joined.c_str());
    case kItcReserve:
      return Reserve(text, c);
    case kItcPage:
      if (!JoinItems(text, c, joined)) return 0;
      return FormSteps().DoPageCommand(kPageCode, joined.c_str(), 1);
    case kItcGroup: {
      if (arg.empty()) {
        MsgReportStr(-161, ItcCommandText(text, c).c_str());
        return -99;
      }
      std::string name;
      if (!FirstItem(arg, kMaxGroupName, name)) return -99;
      return GroupCommand(name.c_str());
    }
    case kItcForm:
      if (!JoinItems(text, c, joined)) return 0;
      return ProcessHatForm(joined.c_str(), 0);
    case kItcTrace: {
      std::vector<std::string> items;
      ITCArgSplit(arg, items);
      TraceWrite(items.empty() ? "" : items[0].c_str());
      return 0;
    }
    case kItcGraph:
      return Graph(text, c);
    case kItcDefineResolve:
      return DefineResolve(text, c);
    case kItcCheckSurface:
      return CheckSurface();
    case kItcDollarPage: {
      const int n = static_cast<int>(std::strtol(std::string(arg.substr(0, 12)).c_str(), nullptr, 10));
      j.active.dollarpagenum = n;
      j.printedpagenum = n;
      return 0;
    }
    case kItcFreset:
    case kItcNofreset:
      j.active.ITCNewFieldReset = j.command.ITCNewFieldReset = c.code == kItcFreset ? 1 : 0;
      return 0;
    case kItcV:
      return Verbosity(text, c);
    default:
      MsgReportStr(-162, ItcCommandText(text, c).c_str());
      return -99;
  }
}

int ITCExecuteControlText(std::string_view text) {
  ITCCommand c;
  if (ITCParseCommand(text, 0, c) <= kItcDoublePrefix) return -99;
  return ITCExecuteControl(text, c);
}
