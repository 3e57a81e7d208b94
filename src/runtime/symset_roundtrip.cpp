// Round-trip tables of pairs of sets (see symset_roundtrip.h). At most 64 pairs are
// decided; past that, round trips go through the conversion as before, so that data naming
// many sets cannot grow the list.
#include "runtime/symset_roundtrip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset_buffers.h"
#include "runtime/symset_codecs.h"
#include "runtime/symset_internal.h"
#include "runtime/symset_translation.h"

namespace {

constexpr std::size_t kMaxTabledPairs = 64;

struct PairTable {
  SymSetId from;
  SymSetId to;
  bool made;           // false: the pair was looked at and has no table
  std::size_t count;   // the characters held: bytes 0 to count - 1
  std::array<bool, 256> survives;
};

struct Tables {
  std::vector<PairTable> pairs;
  std::size_t last = 0;  // the pair asked for last: the search asks for one pair a while
};

Tables g_tables;

const PairTable* TableOf(SymSetId from, SymSetId to) {
  if (g_tables.last < g_tables.pairs.size()) {
    const PairTable& p = g_tables.pairs[g_tables.last];
    if (p.from == from && p.to == to) return &p;
  }
  for (std::size_t i = 0; i < g_tables.pairs.size(); ++i)
    if (g_tables.pairs[i].from == from && g_tables.pairs[i].to == to) {
      g_tables.last = i;
      return &g_tables.pairs[i];
    }
  return nullptr;
}

// The record of a set, when looking it up reads nothing: a set that is not built in is
// looked for among the user-defined sets, which the first such lookup loads from the key
// file (with its messages); that is left to the conversion.
const SymSetInfo* RecordOf(SymSetId set) {
  if (!SymSetGetState().userSetsLoaded) {
    bool builtin = false;
    for (const SymSetInfo& s : SymSetBuiltins()) builtin = builtin || s.number == set;
    if (!builtin) return nullptr;
  }
  return SymSetGet(set);
}

bool IsSingleByte(SymSetId set) {
  const SymSetInfo* s = set >= 0 ? RecordOf(set) : nullptr;
  return s && s->encodingClass == kSymSetClassSingle && !SymSetIsUnicodeForm(set);
}

// The pair's direct descriptor when it was looked up and loaded before and is usable.
SymSetTranslation* Settled(SymSetId from, SymSetId to) {
  SymSetTranslation* t = SymSetFindTranslation(from, to);
  return t && t->loaded && !t->failed ? t : nullptr;
}

// Runs the descriptor over text; nothing when it does not give exactly `want` bytes.
std::optional<std::string> TranslateAll(SymSetTranslation& t, std::string_view text, std::size_t want) {
  std::string out(want + 8, '\0');  // room past want, so that a longer result shows
  SymSetSink sink(out.data(), out.size());
  SymSetTranslate(t, reinterpret_cast<const uint8_t*>(text.data()), text.size(), sink);
  if (sink.used() != want) return std::nullopt;
  out.resize(want);
  return out;
}

// The answers for the characters of a pair that may have a table, or nothing. Each step is
// the one the conversion takes for one character, run over all of them: the source
// decoded when it is UTF-8, the forward translation, the backward one, and the result
// encoded into UTF-8 again (a character at a time, as its length varies).
bool MakeTable(SymSetId from, SymSetId to, PairTable& p) {
  const bool utf8 = from == kSymSetUTF8;
  if (!IsSingleByte(to) || (!utf8 && !IsSingleByte(from))) return false;
  const SymSetId pivot = utf8 ? kSymSetUnicode : from;
  SymSetTranslation* forward = Settled(pivot, to);
  SymSetTranslation* backward = forward ? Settled(to, pivot) : nullptr;
  if (!backward) return false;

  p.count = utf8 ? 128 : 256;
  std::string chars(p.count, '\0');
  for (std::size_t b = 0; b < p.count; ++b) chars[b] = static_cast<char>(b);
  const std::size_t width = utf8 ? 2 : 1;  // bytes of a character in the pivot set
  std::string source = chars;
  if (utf8) {
    source.assign(2 * p.count, '\0');
    SymSetSink sink(source.data(), source.size());
    SymSetUtf8Decode(chars, sink);
    if (sink.used() != source.size()) return false;
  }
  std::optional<std::string> there = TranslateAll(*forward, source, p.count);
  std::optional<std::string> back = there ? TranslateAll(*backward, *there, width * p.count) : std::nullopt;
  if (!back) return false;
  for (std::size_t b = 0; b < p.count; ++b) {
    if (!utf8) {
      p.survives[b] = (*back)[b] == chars[b];
      continue;
    }
    char encoded[8];
    SymSetSink sink(encoded, sizeof encoded);
    SymSetUtf8Encode(std::string_view(back->data() + 2 * b, 2), sink);
    p.survives[b] = sink.used() == 1 && encoded[0] == chars[b];
  }
  return true;
}

}  // namespace

std::optional<bool> SymSetRoundTripFind(SymSetId from, SymSetId to, unsigned char byte) {
  const PairTable* p = TableOf(from, to);
  if (!p || !p->made || byte >= p->count) return std::nullopt;
  // The conversion could fail for want of scratch buffers; it is left to do so.
  if (SymSetBufInUse() + kSymSetBufMostPerConversion > kSymSetBufEntries) return std::nullopt;
  return p->survives[byte];
}

void SymSetRoundTripLearn(SymSetId from, SymSetId to) {
  if (TableOf(from, to) || g_tables.pairs.size() >= kMaxTabledPairs) return;
  PairTable p{from, to, false, 0, {}};
  p.made = MakeTable(from, to, p);
  g_tables.pairs.push_back(p);
}

bool SymSetRoundTripHasTable(SymSetId from, SymSetId to) {
  const PairTable* p = TableOf(from, to);
  return p && p->made;
}

void SymSetRoundTripForget() { g_tables = Tables{}; }
