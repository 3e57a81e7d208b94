#include <cwchar>
#include <string>

#include "lib/core/charconv.h"
#include "lib/core/string_block.h"
#include "lib/core/wide_locale.h"

namespace {

// The case folding of CompareNoCase and FindNoCase: ASCII letters directly, everything
// else through the wide lower-case mapping.
inline char16_t Fold(char16_t c) {
  if (c < 128) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return qvCharConverter::ToLower(c);
}

std::wstring Wide(const char16_t* p, uint32_t n) { return std::wstring(p, p + n); }

}  // namespace

int qvString::CompareNoCase(const qvString& s) const {
  if (IsEmpty() || s.IsEmpty()) return IsEmpty() == s.IsEmpty() ? 0 : IsEmpty() ? 1 : -1;
  const char16_t* a = Text();
  const char16_t* b = s.Text();
  const uint32_t n = length_ < s.length_ ? length_ : s.length_;
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    char16_t fa = Fold(a[i]), fb = Fold(b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return length_ == s.length_ ? 0 : length_ < s.length_ ? -1 : 1;
}

int qvString::CompareCase(const char16_t* p) const {
  if (IsEmpty()) return (!p || !*p) ? 0 : -1;
  if (!p) return -1;
  const char16_t* a = Text();
  uint32_t i = 0;
  for (; i < length_ && p[i]; ++i)
    if (a[i] != p[i]) return a[i] < p[i] ? -1 : 1;
  if (i == length_ && !p[i]) return 0;
  return i == length_ ? -1 : 1;
}

int qvString::CompareCollate(const qvString& s) const {
  if (IsEmpty() || s.IsEmpty()) return IsEmpty() == s.IsEmpty() ? 0 : IsEmpty() ? -1 : 1;
  int r = std::wcscoll(Wide(Text(), length_).c_str(), Wide(s.Text(), s.length_).c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int qvString::Equals(const qvString& s) const {
  if (IsNull() || s.IsNull()) return IsNull() && s.IsNull();
  return CompareCase(s.Text()) == 0;
}

int qvString::Equals(const char16_t* p) const {
  if (IsNull()) return p == nullptr;
  return p && CompareCase(p) == 0;
}

int qvString::MatchesResource(uint16_t id) const { return *this == qvString(id); }

// Texts of different lengths never compare equal: they are told apart without comparing.
bool operator==(const qvString& a, const qvString& b) { return a.Length() == b.Length() && a.CompareNoCase(b) == 0; }
bool operator!=(const qvString& a, const qvString& b) { return !(a == b); }
bool operator<(const qvString& a, const qvString& b) { return a.CompareNoCase(b) < 0; }
bool operator<=(const qvString& a, const qvString& b) { return a.CompareNoCase(b) <= 0; }
bool operator>(const qvString& a, const qvString& b) { return a.CompareNoCase(b) > 0; }
bool operator>=(const qvString& a, const qvString& b) { return a.CompareNoCase(b) >= 0; }

int qvString::CharInString(char16_t ch) const {
  uint32_t pos = 0;
  return CharInString(ch, pos, 0);
}

int qvString::CharInString(char16_t ch, uint32_t& pos, uint32_t start) const {
  const char16_t* t = Text();
  for (uint32_t i = start; i < length_; ++i) {
    if (t[i] == ch) {
      pos = i;
      return 1;
    }
  }
  pos = length_;
  return 0;
}

namespace {

// The first p >= start at which w (n units) matches t (length units), units matching
// when equal or equal under key; pos = length when there is none. The key of w's first
// unit is taken once, as most positions fail on it.
template <class Key>
int FindUnits(const char16_t* t, uint32_t length, const char16_t* w, uint32_t n, uint32_t start, uint32_t& pos,
              Key key) {
  if (start <= length && n <= length - start) {
    const char16_t first = n ? key(w[0]) : 0;
    for (uint32_t p = start; p + n <= length; ++p) {
      if (n && t[p] != w[0] && key(t[p]) != first) continue;
      uint32_t k = 1;
      while (k < n && (t[p + k] == w[k] || key(t[p + k]) == key(w[k]))) ++k;
      if (k >= n) {
        pos = p;
        return 1;
      }
    }
  }
  pos = length;
  return 0;
}

}  // namespace

int qvString::FindCase(const qvString& s, uint32_t& pos, uint32_t start) const {
  return FindUnits(Text(), length_, s.Text(), s.length_, start, pos, [](char16_t c) { return c; });
}

int qvString::FindNoCase(const qvString& s, uint32_t& pos, uint32_t start) const {
  return FindUnits(Text(), length_, s.Text(), s.length_, start, pos, [](char16_t c) { return Fold(c); });
}
