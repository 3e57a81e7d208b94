// Character classes of the C locale, for the parsers of INI files, data streams, pictures
// and expressions: they must not change with the process's locale, and they take any
// char (a negative one is simply not in the class, where <cctype> would be undefined).
// Files pull them in with `using ascii::IsSpace;` and so on.
#pragma once

namespace ascii {

// Blank, tab, line feed, vertical tab, form feed and carriage return.
inline constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// Blank or tab: the separators within one line.
inline constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace ascii
