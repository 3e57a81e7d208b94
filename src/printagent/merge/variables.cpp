#include "printagent/merge/variables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "printagent/merge/agent_state.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/nocase.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/system_vars.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

struct VarEntry {
  std::string name;
  std::optional<std::string> value;
};

// The two bits of a 1024-bit filter for a hash: its top bits, which the multiplications
// mix best.
uint32_t FirstBit(uint64_t h) { return static_cast<uint32_t>(h >> 54); }
uint32_t SecondBit(uint64_t h) { return static_cast<uint32_t>(h >> 44) & 1023u; }

// Kept sorted by name in case-insensitive order, as the binary search needs. Every page
// asks the global scope about each of its fields, which are mostly not there: the filter
// of the names ever added answers those without the search.
struct VarScope {
  std::vector<VarEntry> entries;
  int current = -1;  // the entry SetVar wrote last
  std::array<uint64_t, 16> added{};

  void NoteName(std::string_view name) {
    const uint64_t h = StrHashNoCase(name);
    for (uint32_t bit : {FirstBit(h), SecondBit(h)}) added[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  bool MayHold(std::string_view name) const {
    const uint64_t h = StrHashNoCase(name);
    const uint32_t a = FirstBit(h), b = SecondBit(h);
    return (added[a / 64] >> (a % 64) & added[b / 64] >> (b % 64) & 1u) != 0;
  }
};

std::array<VarScope, kStoredScopes> g_scopes;
std::string g_iniValue;  // the last INI look-up
// Bumped at every change of the set of names GLOBAL holds (see GlobalVarNamesVersion).
uint64_t g_globalNamesVersion = 0;

// Which pool texts (field names) are GLOBAL names, by pool id: 0 not yet asked, 1 no, 2
// yes. Every page asks it of each of its fields up to three times, and GLOBAL rarely
// gains a name once the job runs, so the answers are kept for as long as neither the
// names of GLOBAL nor the pool change.
struct PoolNameAnswers {
  uint64_t globalNames = 0;
  unsigned poolGeneration = 0;
  std::vector<uint8_t> byId;
};
PoolNameAnswers g_poolNameAnswers;

// GLOBAL as DefineSystemVars fills an empty store: the same names and values each time
// (none is computed when it is defined), so the store made at the first definition is
// copied at every later one, instead of 55 names sorted in one by one again.
std::optional<VarScope> g_systemGlobals;

constexpr const char* kScopeNames[] = {"GLOBAL", "USER", "LOCALE", "ENV",       "GROUP",
                                       "DOCVAR", "D",    "FAX",    "DATAGROUP", "INI"};
constexpr std::size_t kIniValueSize = 512;

VarScope* Scope(int scope) {
  if (scope < 0 || scope >= kStoredScopes) {
    MsgReportInt(-181, scope);
    return nullptr;
  }
  return &g_scopes[static_cast<std::size_t>(scope)];
}

std::vector<VarEntry>::iterator LowerBound(VarScope& s, std::string_view name) {
  return std::lower_bound(s.entries.begin(), s.entries.end(), name,
                          [](const VarEntry& e, std::string_view n) { return CompareNoCase(e.name, n) < 0; });
}

bool Matches(const VarScope& s, std::vector<VarEntry>::iterator it, std::string_view name) {
  return it != s.entries.end() && CompareNoCase(it->name, name) == 0;
}

// FindVar past the filter. Kept out of line so that the filter's answer, the common one,
// costs no more than the filter.
[[gnu::noinline]] int SearchOrAdd(VarScope& s, std::string_view name, bool add) {
  auto it = LowerBound(s, name);
  if (!Matches(s, it, name)) {
    if (!add) return -137;
    it = s.entries.insert(it, VarEntry{std::string(name), std::nullopt});
    s.NoteName(name);
    if (&s == &g_scopes[kScopeGlobal]) ++g_globalNamesVersion;
  }
  return static_cast<int>(it - s.entries.begin());
}

}  // namespace

int VarScopeFromName(const char* name) {
  if (name == nullptr) return -1;
  if (*name == '\0') return kScopeUser;
  for (int i = 0; i < 10; ++i)
    if (CompareNoCase(name, kScopeNames[i]) == 0) return i;
  return -1;
}

std::optional<std::string> SplitScopeName(std::string& text) {
  const char sep = Job().active.DictVarPrefixChar != 0 ? Job().active.DictVarPrefixChar : ':';
  const std::size_t at = text.find(sep);
  if (at == std::string::npos) return std::nullopt;
  std::string scope = text.substr(0, at);
  text.erase(0, at + 1);
  return scope;
}

int FindVar(int scope, std::string_view name, bool add) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  if (!add && (s->entries.empty() || !s->MayHold(name))) return -137;
  return SearchOrAdd(*s, name, add);
}

int SetVar(int scope, std::string_view name, const char* value) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  s->current = -1;
  if (name.empty()) return 0;
  const int index = FindVar(scope, name, true);
  if (index < 0) return index;
  VarEntry& e = s->entries[static_cast<std::size_t>(index)];
  if (value != nullptr && *value != '\0')
    e.value = std::string(value);
  else
    e.value.reset();
  s->current = index;
  return 0;
}

int AppendVarLine(int scope, const char* text) {
  if (scope == kScopeEnv || scope == kScopeDocVar || scope == kScopeD || scope == kScopeIni) {
    MsgReportInt(-180, scope);
    return -99;
  }
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  if (s->current < 0 || s->current >= static_cast<int>(s->entries.size())) return -137;
  VarEntry& e = s->entries[static_cast<std::size_t>(s->current)];
  if (e.value) {
    e.value->push_back('\n');
    e.value->append(text != nullptr ? text : "");
  } else {
    e.value = std::string(text != nullptr ? text : "");
  }
  return 0;
}

int GetStoredVar(int scope, std::string_view name, std::string& value) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  if (s->entries.empty() || !s->MayHold(name)) return -137;
  auto it = LowerBound(*s, name);
  if (!Matches(*s, it, name)) return -137;
  if (scope == kScopeGlobal && !name.empty() && name[0] == '$') {
    // A system variable: its value is computed now; an unknown "$" name keeps its own.
    std::string computed;
    if (SysVarValue(it->name, computed) == 0) it->value = computed.empty() ? std::nullopt : std::optional(computed);
  }
  value = it->value.value_or("");
  return 0;
}

int GetVar(int scope, std::string_view name, std::string& value) {
  value.clear();
  if (scope == kScopeEnv) {
    if (Job().SecurityLevel & kSecurityNoEnvScope) {
      MsgReportStr(-259, "@ENV: variables");
      return 0;
    }
    if (!name.empty() && name[0] == '$') {
      value = RetrieveCommandLineDictArg(name).value_or("");
      return 0;
    }
    const std::string n(name);
    if (const char* v = std::getenv(n.c_str())) value = v;
    return 0;
  }
  if (scope == kScopeD) {
    value = JobStateText(name);
    return 0;
  }
  if (scope == kScopeIni) return GetIniVar(name, value);
  if (scope < 0 || scope >= kStoredScopes) {
    MsgReportInt(-181, scope);
    return -99;
  }
  if (scope == kScopeDocVar) return FormSteps().GetDocVar(std::string(name).c_str(), value) == 0 ? 0 : -99;
  return GetStoredVar(scope, name, value) == 0 ? 0 : -99;
}

std::optional<std::string> RetrieveCommandLineDictArg(std::string_view name) {
  const JobState& j = Job();
  const std::string n(name);
  if (n.size() >= 2 && n[1] >= '0' && n[1] <= '9') {
    const long k = std::strtol(n.c_str() + 1, nullptr, 10);
    if (k >= j.argc || j.argv == nullptr) {
      MsgReportStr(-184, n.c_str());
      return std::nullopt;
    }
    return std::string(j.argv[k] != nullptr ? j.argv[k] : "");
  }
  if (n == "$$" || n == "$#") {
    std::string v;
    if (n == "$#") {
      v = std::to_string(j.argc);
    } else {
      for (int i = 0; i < j.argc && j.argv != nullptr; ++i) {
        if (i > 0) v += ' ';
        v += j.argv[i] != nullptr ? j.argv[i] : "";
      }
    }
    SetVar(kScopeEnv, n, v.c_str());
    return v;
  }
  std::string v;
  if (GetStoredVar(kScopeEnv, n, v) != 0) {
    MsgReportStr(-179, n.c_str());
    return std::nullopt;
  }
  return v;
}

int GetIniVar(std::string_view name, std::string& value) {
  const char sep = Job().active.EventNamePrefixChar != 0 ? Job().active.EventNamePrefixChar : '!';
  std::string parts[3];
  int count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const std::size_t at = count < 2 ? name.find(sep, start) : std::string_view::npos;
    parts[count++] = std::string(name.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  const std::string section = count >= 2 ? parts[1] : "User";
  const char* file = nullptr;
  if (count == 3) {
    // An INI file named from the data is read only inside the trusted directories.
    if (!IsTrustedFile(parts[2])) {
      TrustedReportRefusal(parts[2], "@INI:");
      value.clear();
      return 0;
    }
    file = parts[2].c_str();
  }
  char buffer[kIniValueSize];
  ProfileGetString(section, parts[0].c_str(), "", buffer, sizeof buffer, file);
  g_iniValue = buffer;
  value = g_iniValue;
  return 0;
}

namespace {

// GLOBAL emptied and given its system variables.
int FreshGlobals() {
  VarScope& g = g_scopes[kScopeGlobal];
  ++g_globalNamesVersion;
  if (g_systemGlobals) {
    g = *g_systemGlobals;
    return 0;
  }
  g = VarScope{};
  if (int r = DefineSystemVars(); r != 0) return r;
  g_systemGlobals = g;
  return 0;
}

}  // namespace

int ClearVarScope(int scope) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  if (scope == kScopeGlobal) return FreshGlobals();
  *s = VarScope{};
  return 0;
}

int ClearAllVarScopes() {
  for (int i = 0; i < kStoredScopes; ++i)
    if (int r = ClearVarScope(i); r != 0) return r;
  return 0;
}

int InitVarScopes() {
  for (VarScope& s : g_scopes) s = VarScope{};
  return FreshGlobals();
}

int VarScopeCount(int scope) {
  if (scope < 0 || scope >= kStoredScopes) return 0;
  return static_cast<int>(g_scopes[static_cast<std::size_t>(scope)].entries.size());
}

int SetGlobalVar(std::string_view name, const char* value) { return SetVar(kScopeGlobal, name, value); }
int SetGlobalVars(const std::vector<NamedValue>& vars) {
  VarScope& g = g_scopes[kScopeGlobal];
  if (vars.empty()) return 0;
  if (!g.entries.empty()) {
    for (const NamedValue& v : vars)
      if (int r = SetGlobalVar(v.name, v.value); r != 0) return r;
    return 0;
  }
  // The order the insertions would give, stable: of names equal but for case, the first
  // set keeps its spelling and the last its value, as SetVar leaves them.
  std::vector<std::size_t> order;
  order.reserve(vars.size());
  for (std::size_t i = 0; i < vars.size(); ++i)
    if (!vars[i].name.empty()) order.push_back(i);  // an empty name stores nothing
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return CompareNoCase(vars[a].name, vars[b].name) < 0;
  });
  g.entries.reserve(order.size());
  int current = -1;
  for (const std::size_t i : order) {
    const NamedValue& v = vars[i];
    if (g.entries.empty() || CompareNoCase(g.entries.back().name, v.name) != 0) {
      g.entries.push_back(VarEntry{std::string(v.name), std::nullopt});
      g.NoteName(v.name);
      ++g_globalNamesVersion;
    }
    VarEntry& e = g.entries.back();
    if (v.value != nullptr && *v.value != '\0')
      e.value = std::string(v.value);
    else
      e.value.reset();
    // SetVar leaves the entry of the last variable current (none when its name is empty).
    if (i + 1 == vars.size()) current = static_cast<int>(g.entries.size()) - 1;
  }
  g.current = current;
  return 0;
}

int FindGlobalVar(std::string_view name) { return FindVar(kScopeGlobal, name, false); }
int GetGlobalVar(std::string_view name, std::string& value) { return GetVar(kScopeGlobal, name, value); }

uint64_t GlobalVarNamesVersion() { return g_globalNamesVersion; }

namespace {

// IsGlobalPoolName past its kept answers: the answers dropped when the names or the pool
// changed, and the name looked up. Out of line, so that the kept answer, asked several
// times a field, costs only its reading.
[[gnu::noinline]] bool LookUpGlobalPoolName(int nameId, unsigned pool) {
  PoolNameAnswers& a = g_poolNameAnswers;
  if (a.globalNames != g_globalNamesVersion || a.poolGeneration != pool) {
    a.globalNames = g_globalNamesVersion;
    a.poolGeneration = pool;
    std::fill(a.byId.begin(), a.byId.end(), uint8_t{0});
  }
  if (nameId <= 0) return false;
  const auto id = static_cast<std::size_t>(nameId);
  if (id < a.byId.size() && a.byId[id] != 0) return a.byId[id] == 2;
  const char* name = StrPoolGet(nameId);
  const bool global = name != nullptr && *name != '\0' && FindGlobalVar(name) >= 0;
  // An id past the pool's pages names no text and is not kept; a pool page's ids come
  // in at once.
  if (name != nullptr) {
    if (id >= a.byId.size()) a.byId.resize((id | 0xFFu) + 1, 0);
    a.byId[id] = global ? 2 : 1;
  }
  return global;
}

}  // namespace

bool IsGlobalPoolName(int nameId) {
  const PoolNameAnswers& a = g_poolNameAnswers;
  const unsigned pool = StrPoolGeneration();
  const auto id = static_cast<std::size_t>(nameId);
  if (nameId > 0 && id < a.byId.size() && a.byId[id] != 0 && a.globalNames == g_globalNamesVersion &&
      a.poolGeneration == pool)
    return a.byId[id] == 2;
  return LookUpGlobalPoolName(nameId, pool);
}
