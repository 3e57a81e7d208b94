#include "printagent/merge/plain_text_sets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "printagent/merge/jobstate.h"
#include "runtime/printable_lanes.h"
#include "runtime/word_load.h"
#include "runtime/symset_convert.h"

namespace {

// The 95 printable ASCII characters, the probe of a pair.
const std::string& PrintableAscii() {
  static const std::string text = [] {
    std::string s;
    for (char c = 32; c <= 126; ++c) s += c;
    return s;
  }();
  return text;
}

}  // namespace

namespace {

// Whether any of eight bytes is not printable ASCII: under 32, or over 126 (which 1 added
// takes to 128 and over, as a byte at 128 and over already is: the high bit tells).
bool AnyUnprintable(uint64_t w) {
  return (BytesBelow(w, 32) | (((w + kEveryByteOne) | w) & kEveryByteHigh)) != 0;
}

bool Printable(char c) { return c >= 32 && c <= 126; }

// Sixteen bytes at a time where SSE2 is, the last sixteen read again where they overlap
// the ones before, and a text of 8 to 15 bytes as two eight-byte reads in one register;
// elsewhere eight bytes at a time. A text under eight bytes as two four-byte reads that
// may overlap, or byte by byte. Inline in Unchanged, which asks it for nearly every record
// and field text.
[[gnu::always_inline]] inline bool AllPrintable(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 < n; i += 16) any = _mm_or_si128(any, UnprintableLanes(LoadLanes16(p + i)));
    any = _mm_or_si128(any, UnprintableLanes(LoadLanes16(p + n - 16)));
    return _mm_movemask_epi8(any) == 0;
  }
  if (n >= 8) return _mm_movemask_epi8(UnprintableLanes(LoadLanes8x2(p, p + n - 8))) == 0;
#else
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (AnyUnprintable(LoadWord8(p + i))) return false;
    return !AnyUnprintable(LoadWord8(p + n - 8));
  }
#endif
  if (n >= 4) return !AnyUnprintable(LoadWord4(p) | LoadWord4(p + n - 4) << 32);
  return std::all_of(text.begin(), text.end(), Printable);
}

}  // namespace

bool IsPrintableAscii(std::string_view text) { return AllPrintable(text); }

bool PlainTextSets::Unchanged(SymSetId from, SymSetId to, std::string_view text) {
  if (!AllPrintable(text)) return false;
  const uint64_t epoch = SymbolSetEpoch();
  const int copy = SymSetGetOptions().copyUnchanged;
  if (epoch_ != epoch || copyUnchanged_ != copy) {
    pairs_.clear();
    epoch_ = epoch;
    copyUnchanged_ = copy;
  }
  const uint64_t sets = Pair::Sets(from, to);
  for (const Pair& p : pairs_)
    if (p.sets == sets) return p.unchanged;
  return Probe(from, to);
}

// Out of line: its scratch text would otherwise cost every call of Unchanged.
[[gnu::noinline]] bool PlainTextSets::Probe(SymSetId from, SymSetId to) {
  Pair p{Pair::Sets(from, to), false};
  if (SymSetCanConvert(from, to)) {
    // A set of bytes and UTF-8 answer from their table; other pairs convert the probe.
    if (std::optional<bool> keeps = SymSetKeepsPrintableAscii(from, to)) {
      p.unchanged = *keeps;
    } else {
      std::string out;
      const std::string& probe = PrintableAscii();
      p.unchanged = SymSetConvertAlloc(from, to, probe.data(), probe.size(), out) == 0 && out == probe;
    }
  }
  pairs_.push_back(p);
  return p.unchanged;
}

int ConvertJobText(SymSetId from, SymSetId to, std::string_view text, std::string& out) {
  if (!text.empty() && Job().plainTextSets.Unchanged(from, to, text)) {
    out.assign(text);
    return 0;
  }
  return SymSetConvertAlloc(from, to, text.data(), text.size(), out) == 0 ? 0 : -99;
}
