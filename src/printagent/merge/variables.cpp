#include "printagent/merge/variables.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "printagent/merge/nocase.h"
#include "runtime/log.h"

namespace {

struct VarEntry {
  std::string name;
  std::optional<std::string> value;
};

// Kept sorted by name in case-insensitive order, as the binary search needs.
struct VarScope {
  std::vector<VarEntry> entries;
  int current = -1;  // the entry SetVar wrote last
};

std::array<VarScope, kStoredScopes> g_scopes;

constexpr const char* kScopeNames[] = {"GLOBAL", "USER", "LOCALE", "ENV",       "GROUP",
                                       "DOCVAR", "D",    "FAX",    "DATAGROUP", "INI"};

int Compare(std::string_view a, std::string_view b) { return CompareNoCase(a, b); }

VarScope* Scope(int scope) {
  if (scope < 0 || scope >= kStoredScopes) {
    MsgReportInt(-181, scope);
    return nullptr;
  }
  return &g_scopes[static_cast<std::size_t>(scope)];
}

std::vector<VarEntry>::iterator LowerBound(VarScope& s, std::string_view name) {
  return std::lower_bound(s.entries.begin(), s.entries.end(), name,
                          [](const VarEntry& e, std::string_view n) { return Compare(e.name, n) < 0; });
}

}  // namespace

int VarScopeFromName(const char* name) {
  if (name == nullptr) return -1;
  if (*name == '\0') return kScopeUser;
  for (int i = 0; i < 10; ++i)
    if (CompareNoCase(name, kScopeNames[i]) == 0) return i;
  return -1;
}

int SetVar(int scope, std::string_view name, const char* value) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  s->current = -1;
  if (name.empty()) return 0;
  auto it = LowerBound(*s, name);
  if (it == s->entries.end() || Compare(it->name, name) != 0)
    it = s->entries.insert(it, VarEntry{std::string(name), std::nullopt});
  if (value != nullptr && *value != '\0')
    it->value = std::string(value);
  else
    it->value.reset();
  s->current = static_cast<int>(it - s->entries.begin());
  return 0;
}

int SetGlobalVar(std::string_view name, const char* value) { return SetVar(kScopeGlobal, name, value); }

int GetStoredVar(int scope, std::string_view name, std::string& value) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
  auto it = LowerBound(*s, name);
  if (it == s->entries.end() || Compare(it->name, name) != 0) return -137;
  value = it->value.value_or("");
  return 0;
}

int ClearVarScope(int scope) {
  VarScope* s = Scope(scope);
  if (s == nullptr) return -99;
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
  return 0;
}
