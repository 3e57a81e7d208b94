/*
 * Compares, trims, replaces and splits single-byte texts, and turns tokens and the local clock
 * into numbers. Comparisons that ignore case fold both sides through StrLowerAscii, so they agree
 * with the header's hash. StrNextToken keeps its place in the caller's pos, while the TokGet
 * functions share one stored text through NextTok, so one scan must end before another text is
 * begun.
 */
#include "runtime/strutil.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/clock.h"

bool StrEqualNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are what let the loop index b by a's positions.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (StrLowerAscii(static_cast<unsigned char>(a[i])) != StrLowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool StrStartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && StrEqualNoCase(s.substr(0, prefix.size()), prefix);
}

void StrTrimRight(std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  s.resize(n);
}

void StrTrimLeft(std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  s.erase(0, n);
}

void StrTrim(std::string& s) {
  // Trimming the right end first leaves fewer characters for the left trim to shift; a text of
  // blanks is already empty after this step.
  StrTrimRight(s);
  StrTrimLeft(s);
}

void StrReplaceChar(std::string& s, char a, char b) {
  for (char& c : s)
    if (c == a) c = b;
}

void StrRemoveChar(std::string& s, char c) { std::erase(s, c); }

int StrReplace(std::string& s, std::string_view find, std::string_view replacement, std::size_t max) {
  // An empty s is refused too, so -1 does not always mean that the result was too long.
  if (s.empty() || find.empty() || max == 0) return -1;
  std::string out;
  std::size_t pos = 0;
  // The search runs over s while the result grows in out, so inserted text is never matched: "aaa"
  // with "aa" replaced by "b" gives "ba".
  for (std::size_t hit; (hit = s.find(find, pos)) != std::string::npos; pos = hit + find.size()) {
    out.append(s, pos, hit - pos);
    out.append(replacement);
    if (out.size() > max) return -1;
  }
  out.append(s, pos, std::string::npos);
  if (out.size() > max) return -1;
  s = std::move(out);
  return 0;
}

int StrParseOnOff(std::string_view s) {
  if (StrEqualNoCase(s, "ON") || StrEqualNoCase(s, "YES")) return 1;
  if (StrEqualNoCase(s, "OFF") || StrEqualNoCase(s, "NO")) return 0;
  // The third answer is not zero, so a caller must compare with 1 and not test for truth.
  return 2;
}

// Quotes may open inside a token: a"b c"d gives ab cd. A pair of quotes alone gives an empty token
// and true, and an unclosed quote runs to the end of the text.
bool StrNextToken(std::string_view text, std::size_t& pos, std::string& out) {
  out.clear();
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos >= text.size()) return false;
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && std::isspace(static_cast<unsigned char>(c))) break;
    out += c;
  }
  return true;
}

namespace {

// The C library's tokenizer keeps its place between calls; so does this one, on a copy.
struct TokState {
  std::string text;
  std::size_t pos = 0;
};
TokState g_tok;

bool NextTok(const char* text, const char* delimiters, std::string& token) {
  // A new text is stored before the delimiters are checked, so even a call with null delimiters
  // replaces the scan in progress.
  if (text) g_tok = TokState{text, 0};
  if (!delimiters) return false;
  std::string_view t = g_tok.text, d = delimiters;
  std::size_t start = t.find_first_not_of(d, g_tok.pos);
  if (start == std::string_view::npos) {
    g_tok.pos = t.size();
    return false;
  }
  std::size_t end = t.find_first_of(d, start);
  if (end == std::string_view::npos) end = t.size();
  token.assign(t.substr(start, end - start));
  // Steps over the delimiter that ended the token, so the next call may use other delimiters. With
  // "12,30" and a comma, the first call leaves pos at 3, the second at 5, the end.
  g_tok.pos = end == t.size() ? end : end + 1;
  return true;
}

}  // namespace

int TokGetInt(const char* text, const char* delimiters) {
  long v = TokGetLong(text, delimiters);
  // Clamped because long can be wider than int, where a plain cast would change the value.
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

long TokGetLong(const char* text, const char* delimiters) {
  std::string token;
  // A token that is not a number also gives 0, so callers cannot tell it from a missing one.
  if (!NextTok(text, delimiters, token)) return 0;
  return std::strtol(token.c_str(), nullptr, 10);
}

double TokGetReal(const char* text, const char* delimiters) {
  std::string token;
  if (!NextTok(text, delimiters, token)) return 0;
  return std::strtod(token.c_str(), nullptr);
}

char* FormatTwoDigits(int n, char* out) {
  char tmp[16];
  // 7 is printed as " 7" and becomes "07"; 123 is cut to "12". No NUL is written to out, so the
  // caller ends the text.
  std::snprintf(tmp, sizeof tmp, "%2d", n);
  if (tmp[0] == ' ') tmp[0] = '0';
  out[0] = tmp[0];
  out[1] = tmp[1];
  return out + 2;
}

std::array<std::uint8_t, 3> GetTimeNow() {
  std::tm t = port::LocalTime(port::Now());
  return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
          static_cast<std::uint8_t>(t.tm_sec)};
}

int StrNCaseCompare(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = StrLowerAscii(static_cast<unsigned char>(a[i]));
    const int cb = StrLowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    // Both texts end here, and reading on would pass their NULs; where only one ends, the test
    // above has already returned.
    if (ca == 0) return 0;
  }
  return 0;
}

void StrMoveRight(char* target, const char* source) {
  // The length is taken before any byte moves, since the copy may overwrite the source. The target
  // needs room for the NUL as well.
  std::size_t n = std::strlen(source) + 1;
  while (n-- > 0) target[n] = source[n];
}

void StrSortArray(std::span<std::string> array) { std::sort(array.begin(), array.end()); }

int StrReplaceAll(std::string& text, std::string_view find, std::string_view replacement) {
  if (find.empty()) return 0;
  int count = 0;
  // Works in place, so find and replacement must not be views into text, which each replacement
  // shifts or reallocates.
  for (std::size_t pos = text.find(find); pos != std::string::npos;
       pos = text.find(find, pos + replacement.size())) {
    text.replace(pos, find.size(), replacement);
    ++count;
  }
  return count;
}

std::int32_t SecondsSinceMidnight() {
  // One reading of the clock serves all three parts, so they belong to the same moment: 01:02:03
  // gives 3600 + 120 + 3 = 3723.
  const auto t = GetTimeNow();
  return t[0] * 3600 + t[1] * 60 + t[2];
}
