// A program's built-in message texts: the [Messages] section of the INI file the build
// ships with the program, compiled in (the build generates the registration from the same
// message fragments it writes into the INI file). MsgGetText falls back on it for a number
// that the INI file in use lacks, so a site's older INI given with -aii never hides what
// happened behind a "not in .ini file" text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The program's table: section text in INI syntax ("[Messages]" and "MsgN=level text"
// lines), kept as a view, so it must outlive every look-up (the build's is a literal).
void MsgSetBuiltinTexts(std::string_view section);
// The built-in text of message |n| (level and text, as the INI value reads), or none.
std::optional<std::string> MsgBuiltinText(int n);

// Registers the table when the program starts (one object in the generated source).
struct BuiltinMessagesRegistration {
  explicit BuiltinMessagesRegistration(std::string_view section) { MsgSetBuiltinTexts(section); }
};

// The [Usage] section of the INI file the build ships with the program, compiled in the
// same way, for "--help" (program_info.h), which answers before any INI file is read.
void MsgSetBuiltinUsage(std::string_view section);
// Its Usage1, Usage2 ... lines with their parameters substituted, each ending in a line
// feed; "usage: <program> [options]" when the program ships none.
std::string MsgBuiltinUsage(std::string_view program);
struct BuiltinUsageRegistration {
  explicit BuiltinUsageRegistration(std::string_view section) { MsgSetBuiltinUsage(section); }
};
