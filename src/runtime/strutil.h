// Small string and token operations on single-byte texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/word_load.h"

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
// Eight bytes with the ASCII capitals made small, each byte as StrLowerAscii makes it: a
// byte of `upper` has its high bit set when the byte lies in 'A' to 'Z' (its low seven
// bits at 'A' or over and not over 'Z', its own high bit clear), and that bit moved down
// to 0x20 makes the letter small. The sums stay within each byte.
inline constexpr std::uint64_t StrLowerAsciiWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = kEveryByteOne, kHigh = kEveryByteHigh;
  const std::uint64_t low7 = w & ~kHigh;
  const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');
  const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
  const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHigh;
  return w | upper >> 2;
}

// A hash of a name that ignores case (texts StrEqualNoCase finds equal hash alike). Names
// are looked up by every message, INI key and field, so the name is taken eight bytes at
// a time, its last one to seven bytes in one word (two four-byte loads that may overlap,
// or its first, middle and last byte), each word mixed in by a multiplication. A product
// carries each bit only upwards: the high bits are brought down at the end (the finish of
// MurmurHash3), so that tables may take low bits and filters high ones.
inline std::uint64_t StrHashNoCase(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t h = n;
  for (; n >= 8; p += 8, n -= 8) h = (h ^ StrLowerAsciiWord(LoadWord8(p))) * kMul;
  if (n >= 4) {
    h = (h ^ StrLowerAsciiWord(LoadWord4(p) | LoadWord4(p + n - 4) << 32)) * kMul;
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    h = (h ^ StrLowerAsciiWord(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kMul;
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Hash and equality of names that compare without case (StrLowerAscii), for hashed tables
// keyed by such names.
struct NoCaseHash {
  std::size_t operator()(std::string_view s) const { return static_cast<std::size_t>(StrHashNoCase(s)); }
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
