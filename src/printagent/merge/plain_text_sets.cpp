#include "printagent/merge/plain_text_sets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "printagent/merge/jobstate.h"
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

bool IsPrintableAscii(std::string_view text) {
  // Eight bytes at a time: the high bit of a byte of `below` is set for a byte under 32
  // (or at 128 and over), of `above` for a byte over 126.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    const uint64_t below = (w - kOnes * 32) & ~w;
    const uint64_t above = (w + kOnes * (127 - 126)) | w;
    if (((below | above) & kHigh) != 0) return false;
  }
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     [](char c) { return c >= 32 && c <= 126; });
}

bool PlainTextSets::Unchanged(SymSetId from, SymSetId to, std::string_view text) {
  if (!IsPrintableAscii(text)) return false;
  if (epoch_ != SymbolSetEpoch()) {
    pairs_.clear();
    epoch_ = SymbolSetEpoch();
  }
  const int copy = SymSetGetOptions().copyUnchanged;
  for (const Pair& p : pairs_)
    if (p.from == from && p.to == to && p.copyUnchanged == copy) return p.unchanged;
  Pair p{from, to, copy, false};
  if (SymSetCanConvert(from, to)) {
    std::string out;
    const std::string& probe = PrintableAscii();
    p.unchanged = SymSetConvertAlloc(from, to, probe.data(), probe.size(), out) == 0 && out == probe;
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
