#include "printagent/merge/plain_text_sets.h"

#include <algorithm>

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
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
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
