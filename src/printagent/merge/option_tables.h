// The switch table and the INI key table: how a command-line switch or an INI key
// becomes an OptionCode.
//
// A switch is an argument "-NAME<value>": the name is looked up without regard to case and
// the rest of the argument right after it is the value (never a blank between). No name
// of the table is the beginning of another, so an argument matches at most one entry.
// Both tables are sorted when the program is compiled and searched by binary search.
#pragma once

#include <span>
#include <string_view>

struct SwitchEntry {
  const char* name;
  int code;
};

struct IniKeyEntry {
  const char* section;
  const char* key;
  int code;
};

// 0 when the argument does not begin with "-" (a positional argument); 1 when no entry
// matches; else the entry's code, with value set just behind the switch name.
int FindSwitch(const char* argument, const char** value);
// The option code of [section] key, or 1 when the pair is not in the table.
int FindIniOption(std::string_view section, std::string_view key);

// The tables as the program holds them, sorted.
std::span<const SwitchEntry> SwitchTable();
std::span<const IniKeyEntry> IniKeyTable();
