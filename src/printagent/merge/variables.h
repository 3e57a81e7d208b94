// Variables in numbered scopes: the store of the nine stored scopes (0 to 8) and the
// scope names. Names compare without regard to case.
//
//   0 GLOBAL  1 USER  2 LOCALE  3 ENV  4 GROUP  5 DOCVAR  6 D  7 FAX  8 DATAGROUP  9 INI
//
// This module holds the store and its writers. Reading computed scopes (ENV, DOCVAR, D,
// INI), the system variables of GLOBAL and @-substitution come with the variable
// substitution engine; until then GetStoredVar reads the stored scopes only.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kScopeGlobal = 0;
inline constexpr int kScopeUser = 1;
inline constexpr int kScopeEnv = 3;
inline constexpr int kScopeGroup = 4;
inline constexpr int kStoredScopes = 9;

// The scope's number, -1 for an unknown name or none; the empty name is USER.
int VarScopeFromName(const char* name);
// Sets name to value (an absent or empty value leaves the entry without value); an empty
// name stores nothing. 0; -99 with message -181 for a scope outside 0 to 8.
int SetVar(int scope, std::string_view name, const char* value);
int SetGlobalVar(std::string_view name, const char* value);
// 0 and the value (empty when the entry has none); -137 when the name is not stored; -99
// with message -181 for a scope outside 0 to 8.
int GetStoredVar(int scope, std::string_view name, std::string& value);
// Empties one scope; -99 with message -181 for a scope outside 0 to 8.
int ClearVarScope(int scope);
// ClearVarScope for scopes 0 to 8, stopping at the first failure.
int ClearAllVarScopes();
// Gives the nine scopes empty stores at job start. 0.
int InitVarScopes();
