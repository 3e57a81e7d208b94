#include "jobdb/wildcard.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The pattern element at p: how many pattern bytes it takes, and whether it matches the
// text character t. A lone trailing '\' is no element at all (0 bytes).
struct Element {
  int length;
  bool any;  // '?'
  char literal;
};

Element ElementAt(const char* p) {
  if (*p == '\\') return p[1] ? Element{2, false, p[1]} : Element{0, false, 0};
  if (*p == '?') return Element{1, true, 0};
  return Element{1, false, *p};
}

bool Matches(const Element& e, char t, bool caseSensitive, bool questionSkipsStar) {
  if (e.any) return !(questionSkipsStar && t == '*');
  return caseSensitive ? e.literal == t : LowerAscii(e.literal) == LowerAscii(t);
}

bool AtPatternEnd(const char* p) { return *p == '\0' || (p[0] == '\\' && p[1] == '\0'); }

}  // namespace

// The star rule (try the rest after the star from every later place, shortest run first)
// is carried out without recursion: only the most recent star matters, because any run
// that an earlier star would have to cover can be covered by the later one instead. So on
// a mismatch the scan goes back to just after the last star and lets it take one more text
// character. That keeps the cost at pattern length times text length, whatever the number
// of stars; a recursive search is exponential on patterns such as "*a*a*a*a*b".
bool WildcardMatch(const char* pattern, const char* text, bool caseSensitive, bool questionSkipsStar) {
  const char* p = pattern;
  const char* t = text;
  const char* starPattern = nullptr;  // just after the last star
  const char* starText = nullptr;     // where the run of that star ends now
  for (;;) {
    if (*p == '*') {
      while (*p == '*') ++p;
      starPattern = p;
      starText = t;
      continue;
    }
    if (AtPatternEnd(p)) {
      if (*t == '\0') return true;
    } else if (*t != '\0') {
      Element e = ElementAt(p);
      if (Matches(e, *t, caseSensitive, questionSkipsStar)) {
        p += e.length;
        ++t;
        continue;
      }
    }
    // Mismatch: let the last star take one more character, if there is one to take.
    if (!starPattern || *starText == '\0') return false;
    ++starText;
    p = starPattern;
    t = starText;
  }
}

bool WildcardCompare(const char* pattern, const char* text, bool caseSensitive) {
  return WildcardMatch(pattern, text, caseSensitive, false);
}
