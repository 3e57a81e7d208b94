// Small string and token operations on single-byte texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

void StrTrimRight(std::string& s);  // blanks (0x20) only
void StrTrimLeft(std::string& s);
void StrTrim(std::string& s);
void StrReplaceChar(std::string& s, char a, char b);
void StrRemoveChar(std::string& s, char c);
// Replaces every find by replacement, left to right without rescanning; -1 (s unchanged)
// when find is empty, max is 0 or the result would pass max characters; 0 otherwise.
int StrReplace(std::string& s, std::string_view find, std::string_view replacement, std::size_t max);
// "ON"/"YES" 1, "OFF"/"NO" 0, anything else 2 (any case).
int StrParseOnOff(std::string_view s);
// Skips white space, then takes characters up to white space outside double quotes (the
// quotes are dropped); pos is left at the character that ended the token. False when no
// token was left.
bool StrNextToken(std::string_view text, std::size_t& pos, std::string& out);

// The next token (a null text continues the previous one), as a number; 0 when there is no
// token or delimiters is null.
int TokGetInt(const char* text, const char* delimiters);
long TokGetLong(const char* text, const char* delimiters);
double TokGetReal(const char* text, const char* delimiters);

// n as "%2d" with a leading blank made '0', first two characters only; returns out + 2.
char* FormatTwoDigits(int n, char* out);
// Hour, minute and second of the local time.
std::array<std::uint8_t, 3> GetTimeNow();

// The byte as the C library's tolower gives it in the C locale, the only locale these
// programs run in: 'A' to 'Z' lowered, every other byte as it is. Name lookups fold every
// character they compare, so this is inline, not a library call.
inline constexpr unsigned char StrLowerAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool StrEqualNoCase(std::string_view a, std::string_view b);
// Hash and equality of names that compare without case (StrLowerAscii), for hashed tables
// keyed by such names.
struct NoCaseHash {
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over the lower-case bytes
    for (unsigned char c : s) h = (h ^ StrLowerAscii(c)) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return StrEqualNoCase(a, b); }
};
// Compares at most n characters without case: the difference of the first unequal folded
// characters, 0 when they agree or both texts end.
int StrNCaseCompare(const char* a, const char* b, std::size_t n);
// Copies source with its NUL from the last character backwards: a move within one buffer
// towards a higher address.
void StrMoveRight(char* target, const char* source);
// Sorts ascending by byte comparison.
void StrSortArray(std::span<std::string> array);
// Replaces every find, scanning on after each inserted replacement (a replacement that
// holds find is not searched again); the number of replacements, 0 for an empty find.
int StrReplaceAll(std::string& text, std::string_view find, std::string_view replacement);
// Local time as hours x 3600 + minutes x 60 + seconds.
std::int32_t SecondsSinceMidnight();
// s begins with prefix, in any case (an empty prefix begins every text).
bool StrStartsNoCase(std::string_view s, std::string_view prefix);
