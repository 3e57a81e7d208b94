#include "lib/core/basic_words.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "lib/core/charconv.h"

extern const char16_t* const kQvBasicReservedWords[];
extern const size_t kQvBasicReservedWordCount;

namespace {

const qvThreadSafeString& BasicPrefix() {
  static const qvThreadSafeString s(u"QV_");
  return s;
}

// Units compared as unsigned 16-bit values with only A to Z folded to a to z; a text that
// ends first is smaller.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
int CompareWords(const char16_t* a, uint32_t an, const char16_t* b, uint32_t bn) {
  for (uint32_t i = 0; i < an && i < bn; ++i) {
    const char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return an == bn ? 0 : an < bn ? -1 : 1;
}

struct Word {
  const char16_t* text;
  uint32_t length;
};

// The words sorted once, with their lengths, by whichever thread checks first.
const std::vector<Word>& SortedWords() {
  static const std::vector<Word> words = [] {
    std::vector<Word> w;
    w.reserve(kQvBasicReservedWordCount);
    for (size_t i = 0; i < kQvBasicReservedWordCount; ++i)
      w.push_back({kQvBasicReservedWords[i], qvString::StringLength(kQvBasicReservedWords[i])});
    std::sort(w.begin(), w.end(),
              [](const Word& a, const Word& b) { return CompareWords(a.text, a.length, b.text, b.length) < 0; });
    return w;
  }();
  return words;
}

// Which lengths and folded first units the words have: most names share neither with any
// word, and are told apart without a search.
constexpr uint32_t kShapeLengths = 32;
struct Shapes {
  bool longer = false;                 // a word of kShapeLengths units or more
  bool seen[kShapeLengths][128] = {};  // [length][folded first unit], for ASCII first units
  bool otherFirst[kShapeLengths] = {}; // [length]: a first unit from 0x80 up
};

const Shapes& WordShapes() {
  static const Shapes shapes = [] {
    Shapes s;
    for (const Word& w : SortedWords()) {
      if (w.length >= kShapeLengths) {
        s.longer = true;
        continue;
      }
      const char16_t first = w.length ? FoldAscii(w.text[0]) : 0;
      if (first < 128) s.seen[w.length][first] = true;
      else s.otherFirst[w.length] = true;
    }
    return s;
  }();
  return shapes;
}

int IsReservedWord(const qvString& name) {
  const std::vector<Word>& words = SortedWords();
  const char16_t* text = name;
  const uint32_t n = name.Length();
  const Shapes& shapes = WordShapes();
  if (n >= kShapeLengths) {
    if (!shapes.longer) return 0;
  } else if (n > 0) {
    const char16_t first = FoldAscii(text[0]);
    if (first < 128 ? !shapes.seen[n][first] : !shapes.otherFirst[n]) return 0;
  }
  auto at = std::lower_bound(words.begin(), words.end(), 0,
                             [&](const Word& w, int) { return CompareWords(w.text, w.length, text, n) < 0; });
  return at != words.end() && CompareWords(at->text, at->length, text, n) == 0;
}

int HasPrefix(const qvString& s) {
  return s.Length() >= 3 && (s[0] == u'Q' || s[0] == u'q') && (s[1] == u'V' || s[1] == u'v') && s[2] == u'_';
}

int BasicHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

int QVVBReservedWordCompare(const qvString& a, const qvString& b) {
  return CompareWords(a, a.Length(), b, b.Length());
}

void QVVBReservedWordCheck(qvString& name) {
  if (HasPrefix(name)) return;
  const qvCharConverter* conv = qvCharConverter::Default();
  // ASCII by itself (the wide locale's classes agree with it there), the rest by the
  // converter.
  const auto legal = [conv](char16_t c) {
    if (c < 0x80) return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return conv->IsAlnum(c) != 0;
  };
  uint32_t firstIllegal = 0;
  while (firstIllegal < name.Length() && legal(name[firstIllegal])) ++firstIllegal;
  // A name of legal characters only (most are) is kept as it is, not spelled out again.
  if (name.IsEmpty() || firstIllegal < name.Length()) {
    qvString out(u"");
    for (uint32_t i = 0; i < name.Length(); ++i) {
      const char16_t c = name[i];
      if (legal(c)) {
        out += c;
        continue;
      }
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(c));
      out += qvString(hex);
    }
    name = out;
    if (name.IsEmpty()) return;
  }
  if (!conv->IsAlpha(name[0]) || IsReservedWord(name)) name = BasicPrefix() + name;
}

qvString QVVBReservedWordRevert(const qvString& identifier) {
  qvString c = identifier;
  const qvString marker(u"0x");
  uint32_t from = 0, p = 0;
  while (c.FindNoCase(marker, p, from)) {
    const int hi = p + 2 < c.Length() ? BasicHexDigit(c[p + 2]) : -1;
    const int lo = p + 3 < c.Length() ? BasicHexDigit(c[p + 3]) : -1;
    if (hi >= 0 && lo >= 0) {
      const char16_t one[2] = {static_cast<char16_t>(hi * 16 + lo), 0};
      c.Replace(qvString(one, 1), p, 4);
      from = p + 1;
    } else {
      from = p + 2;
    }
  }
  if (c.Length() < 3 || c.Substring(0, 3).CompareNoCase(BasicPrefix()) != 0) return c;
  qvString rest = c.Substring(3, c.Length() - 3);
  qvString again = rest;
  QVVBReservedWordCheck(again);
  return again.CompareNoCase(identifier) == 0 ? rest : c;
}
