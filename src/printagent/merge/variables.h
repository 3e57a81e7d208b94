// Variables in numbered scopes. Names compare without regard to case.
//
//   number  name       value
//   0       GLOBAL     stored; "$" names are system variables, computed when read
//   1       USER       stored; the scope of a name given without one
//   2       LOCALE     stored
//   3       ENV        the process environment; "$n", "$$", "$#" the agent's arguments
//   4       GROUP      stored; group and event actions
//   5       DOCVAR     the compiled form's document variables
//   6       D          the agent's own state by name (agent_state.h); stored, never read back
//   7       FAX        stored
//   8       DATAGROUP  stored
//   9       INI        a look-up in an INI file: key, key!section or key!section!file
//
// Outside data can name ENV and INI references, so both are fenced: ENV is refused while
// SecurityLevel bit 8 is set (the default), and an INI reference that names a file reads
// it only when the file lies in a trusted directory (runtime/trusted.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kScopeGlobal = 0;
inline constexpr int kScopeUser = 1;
inline constexpr int kScopeLocale = 2;
inline constexpr int kScopeEnv = 3;
inline constexpr int kScopeGroup = 4;
inline constexpr int kScopeDocVar = 5;
inline constexpr int kScopeD = 6;
inline constexpr int kScopeFax = 7;
inline constexpr int kScopeDataGroup = 8;
inline constexpr int kScopeIni = 9;
inline constexpr int kStoredScopes = 9;

// The scope's number, -1 for an unknown name or none; the empty name is USER.
int VarScopeFromName(const char* name);
// When text holds the scope separator (the active DictVarPrefixChar), cuts it there and
// gives the scope name in front; text keeps the variable name. Else none.
std::optional<std::string> SplitScopeName(std::string& text);
// The entry's index; -137 when absent and add is false (else it is added without value);
// -99 with message -181 for a scope outside 0 to 8.
int FindVar(int scope, std::string_view name, bool add);
// Sets name to value (an absent or empty value leaves the entry without value); an empty
// name stores nothing. 0; -99 with message -181 for a scope outside 0 to 8.
int SetVar(int scope, std::string_view name, const char* value);
// Appends LF and text to the value of the entry SetVar wrote last. 0; -99 (messages -180
// or -181), -137 (no current entry).
int AppendVarLine(int scope, const char* text);
// 0 and the value (empty when the entry has none), or -99.
int GetVar(int scope, std::string_view name, std::string& value);
// The stored-scope part of GetVar: -137 when the name is not stored.
int GetStoredVar(int scope, std::string_view name, std::string& value);
// "$n", "$$", "$#" and stored ENV names; none after a reported failure.
std::optional<std::string> RetrieveCommandLineDictArg(std::string_view name);
// 0 and the INI value of key, key!section or key!section!file.
int GetIniVar(std::string_view name, std::string& value);
// Empties one scope; scope 0 gets its system variables again. -99 with message -181 for
// a scope outside 0 to 8.
int ClearVarScope(int scope);
// ClearVarScope for scopes 0 to 8, stopping at the first failure.
int ClearAllVarScopes();
// Gives the nine scopes empty stores at job start and creates the system variables.
int InitVarScopes();
// How many variables a stored scope holds (0 outside 0 to 8).
int VarScopeCount(int scope);
// The same operations on GLOBAL.
int SetGlobalVar(std::string_view name, const char* value);
// One variable of SetGlobalVars.
struct NamedValue {
  std::string_view name;
  const char* value = nullptr;
};
// SetGlobalVar of each in turn, with the same result; into an empty GLOBAL (the system
// variables of a job start) in one sort instead of one sorted insertion each.
int SetGlobalVars(const std::vector<NamedValue>& vars);
int FindGlobalVar(std::string_view name);
int GetGlobalVar(std::string_view name, std::string& value);
// Counts the changes of which names GLOBAL holds: each name added, each clearing (values
// set on names it has already do not count). A FindGlobalVar answer kept together with
// the count stays true for as long as the count does.
uint64_t GlobalVarNamesVersion();
// Whether the string pool's text `nameId` (a field's name) is the name of a GLOBAL
// variable, as FindGlobalVar of the text answers it; false for an id up to 0, an id that
// names no text and the empty text. The answers are kept by id while neither the pool
// nor GlobalVarNamesVersion changes.
bool IsGlobalPoolName(int nameId);
