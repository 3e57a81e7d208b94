// The walk over a date or time picture shared by formatting and parsing. A picture is
// made of letter runs ("MMMM", "D"), literal text between apostrophes (two apostrophes
// inside stand for one) and single separator characters. The visitor is called once per
// step and returns false to stop the walk.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

namespace lc_picture {

enum class Step { kLiteral, kSeparator, kRun };

inline bool IsPatternLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// False when the visitor stopped the walk or the picture ends inside an open quote.
template <class Visit>
bool Walk(const qvString& picture, Visit&& visit) {
  const uint32_t n = picture.Length();
  const char16_t* p = picture;
  uint32_t i = 0;
  while (i < n) {
    const char16_t c = p[i];
    if (c == u'\'') {
      for (++i;; ++i) {
        if (i >= n) return false;
        if (p[i] == u'\'') {
          if (i + 1 < n && p[i + 1] == u'\'') {
            if (!visit(Step::kLiteral, u'\'', 1)) return false;
            ++i;
            continue;
          }
          ++i;
          break;
        }
        if (!visit(Step::kLiteral, p[i], 1)) return false;
      }
    } else if (IsPatternLetter(c)) {
      uint32_t end = i + 1;
      while (end < n && p[end] == c) ++end;
      if (!visit(Step::kRun, c, static_cast<int>(end - i))) return false;
      i = end;
    } else {
      if (!visit(Step::kSeparator, c, 1)) return false;
      ++i;
    }
  }
  return true;
}

// Reads at least one and at most most digits (exact: exactly most) at index; the new
// index, or -1.
inline int ReadDigits(const qvString& text, int index, int most, bool exact, int32_t* value) {
  const int n = static_cast<int>(text.Length());
  int i = index;
  int32_t v = 0;
  while (i < n && i - index < most && text[static_cast<uint32_t>(i)] >= u'0' && text[static_cast<uint32_t>(i)] <= u'9') {
    v = v * 10 + (text[static_cast<uint32_t>(i)] - u'0');
    ++i;
  }
  if (i == index || (exact && i - index != most)) return -1;
  *value = v;
  return i;
}

// Whether text holds s at index, in case or not.
inline bool TextAt(const qvString& text, int index, const qvString& s, bool ignoreCase) {
  if (s.IsEmpty() || index < 0 || static_cast<uint32_t>(index) + s.Length() > text.Length()) return false;
  const qvString part = text.Substring(static_cast<uint32_t>(index), s.Length());
  return ignoreCase ? part.CompareNoCase(s) == 0 : part.Equals(s) != 0;
}

// The text of n as at least width digits.
inline qvString Digits(int32_t n, int width) {
  char16_t buf[24];
  int len = 0;
  uint32_t v = static_cast<uint32_t>(n < 0 ? -static_cast<int64_t>(n) : n);
  do {
    buf[23 - len++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  while (len < width && len < 22) buf[23 - len++] = u'0';
  if (n < 0) buf[23 - len++] = u'-';
  return qvString(buf + 24 - len, static_cast<uint32_t>(len));
}

// A picture written out: each run of letters by subFormat(letter, count), separators as
// they stand ("?" as a blank). Empty when a run has no text (the picture does not fit).
template <class SubFormat>
qvString Format(const qvString& picture, SubFormat&& subFormat) {
  qvString out;
  out.Empty();
  // Room for names and numbers, so that the text is not grown piece by piece.
  out.ReAlloc(picture.Length() * 4 + 16, 0);
  const bool whole = Walk(picture, [&](Step step, char16_t c, int count) {
    if (step == Step::kRun) {
      const qvString piece = subFormat(c, count);
      out += piece;
      return !piece.IsEmpty();
    }
    out += step == Step::kSeparator && c == u'?' ? u' ' : c;
    return true;
  });
  if (!whole) out.Empty();
  return out;
}

}  // namespace lc_picture
