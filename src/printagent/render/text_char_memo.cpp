#include "printagent/render/text_char_memo.h"

#include <array>
#include <cstddef>
#include <vector>

#include "printagent/merge/jobstate.h"
#include "printagent/render/text_measure.h"
#include "runtime/symset.h"

namespace {

// Which bytes are characters of one byte in the set that take room of their own (no
// control character), found once a set and symbol-set epoch (the set's lengths change
// only when the sets are set up again).
const std::array<bool, 256>& PlainChars(SymSetId set) {
  struct Known {
    bool valid = false;
    SymSetId set = 0;
    uint64_t epoch = 0;
    std::array<bool, 256> plain{};
  };
  static Known known;
  if (!known.valid || known.set != set || known.epoch != SymbolSetEpoch()) {
    known.valid = true;
    known.set = set;
    known.epoch = SymbolSetEpoch();
    for (int b = 0; b < 256; ++b)
      known.plain[static_cast<std::size_t>(b)] = b >= 32 && SymSetCharLen(set, static_cast<unsigned char>(b)) == 1;
  }
  return known.plain;
}

// Fonts past this index are asked each time; forms use far fewer.
constexpr std::size_t kMemoFonts = 32;

// 32 bytes, so that a character's entry is found by a shift.
struct alignas(32) MemoEntry {
  uint32_t fontStamp = 0;  // the font's stamp when chosen was found; 0: never
  uint32_t widthStamp = 0;
  int32_t chosen = 0;
  int32_t width = 0;
  bool shift = false;
};

// For each font and byte, the width while the character may be added up by OneFontWidth
// without a question, else -1: [0] it takes room of its own and its width is known and not
// negative, [1] also its font is known to be the font itself. One load and one sign test a
// character, and a sum that only grows, so that it is compared with the limit once at the
// end. They describe the entries under the font's current stamp: every new stamp sets
// them all to -1 (TakeFontAgain) before an entry is read under it.
using ReadyWidths = std::array<std::array<int32_t, 256>, 2>;
constexpr int32_t kNotReady = -1;

// What the answers of every font depend on besides the font.
struct JobPart {
  SymSetId field = 0;
  SymSetId input = 0;
  int utf8 = 0;
  int language = 0;
  int copyUnchanged = 0;
  bool overrideSets = false;
  uint64_t choicesCleared = 0;
  uint64_t epoch = 0;
  bool operator==(const JobPart&) const = default;
};

JobPart CurrentJobPart() {
  const JobState& j = Job();
  return JobPart{j.active.fieldsymbolset,
                 j.active.inputsymbolset,
                 j.UTF8TextConvert,
                 j.OutputLanguage,
                 SymSetGetOptions().copyUnchanged,
                 FormFontSymbolSets().overrideSets.has_value(),
                 CharFontChoicesCleared(),
                 SymbolSetEpoch()};
}

// What the answers of one font depend on: its definition as measuring reads it.
struct FontPart {
  bool exists = false;
  SymSetId symbolSet = 0;
  SymSetId measuring = 0;  // the set its width table is read in
  int32_t charWidth = 0;
  bool ranges = false;     // answers kept for one layout only
  std::vector<int32_t> widths;
};

bool HasRanges(int font) {
  const FontWidthRanges* r = GetWidthRanges(font);
  return r != nullptr && !r->ranges.empty();
}

bool Matches(const FontPart& p, int font) {
  const JobState& j = Job();
  const auto i = static_cast<std::size_t>(font);
  if (i >= j.regularFonts.size()) return !p.exists;
  const FontDef& f = j.regularFonts[i];
  const SymSetId measuring = i < j.regularFontInfo.size() ? j.regularFontInfo[i].symbolSet : f.symbolSet;
  return p.exists && !p.ranges && p.symbolSet == f.symbolSet && p.measuring == measuring && p.charWidth == f.charWidth &&
         p.widths == f.widths && !HasRanges(font);
}

void Take(FontPart& p, int font) {
  const JobState& j = Job();
  const auto i = static_cast<std::size_t>(font);
  p.exists = i < j.regularFonts.size();
  if (!p.exists) return;
  const FontDef& f = j.regularFonts[i];
  p.symbolSet = f.symbolSet;
  p.measuring = i < j.regularFontInfo.size() ? j.regularFontInfo[i].symbolSet : f.symbolSet;
  p.charWidth = f.charWidth;
  p.ranges = HasRanges(font);
  p.widths = f.widths;
}

struct MemoTables {
  std::array<std::array<MemoEntry, 256>, kMemoFonts> entries{};
  std::array<ReadyWidths, kMemoFonts> ready{};
  std::array<FontPart, kMemoFonts> fonts{};
  // The stamp a font's entries carry while they stand (0: none given yet), and the layout
  // in which the font was checked last (0: none).
  std::array<uint32_t, kMemoFonts> stamp{};
  std::array<uint32_t, kMemoFonts> checked{};
  JobPart job;
  bool jobTaken = false;
  uint32_t layout = 0;
  uint32_t lastStamp = 0;
};

// Made at compile time (no guard to ask at every use).
constinit MemoTables g_tables;

MemoTables& Tables() { return g_tables; }

// Kept true after every change to an entry of a one-byte character (the only entries
// there are) of a font with a table, so that the ready widths say what the entry says.
void MarkReady(const MemoEntry& e, unsigned char byte, int font, uint32_t stamp) {
  ReadyWidths& ready = Tables().ready[static_cast<std::size_t>(font)];
  const bool measured = byte >= 32 && e.widthStamp == stamp && e.width >= 0;
  ready[0][byte] = measured ? e.width : kNotReady;
  ready[1][byte] = measured && e.fontStamp == stamp && e.chosen == font ? e.width : kNotReady;
}

// A stamp no entry carries. After the counter wraps every entry is cleared and every font
// checked again, so that an old stamp cannot match.
uint32_t NewStamp(MemoTables& t) {
  if (++t.lastStamp == 0) {
    for (auto& font : t.entries) font.fill(MemoEntry{});
    t.stamp.fill(0);
    t.checked.fill(0);
    t.lastStamp = 1;
  }
  return t.lastStamp;
}

// The font's part taken again and a new stamp given to its entries. Out of line: it runs
// when a font is first used or changed, and its frame (the clearing of every entry when
// the stamps wrap) would otherwise be made at each check.
[[gnu::noinline]] void TakeFontAgain(MemoTables& t, std::size_t f, int font) {
  Take(t.fonts[f], font);
  const uint32_t fresh = NewStamp(t);
  t.stamp[f] = fresh;
  for (auto& widths : t.ready[f]) widths.fill(kNotReady);
}

// The entries of a font with a table, or null; the font's answers checked first in each
// layout. Entries that carry the stamp stand.
MemoEntry* FontTable(int font, uint32_t& stamp) {
  if (font < 0 || static_cast<std::size_t>(font) >= kMemoFonts) return nullptr;
  MemoTables& t = Tables();
  const auto f = static_cast<std::size_t>(font);
  if (t.checked[f] != t.layout) {
    if (t.stamp[f] == 0 || !Matches(t.fonts[f], font)) TakeFontAgain(t, f, font);
    t.checked[f] = t.layout;
  }
  stamp = t.stamp[f];
  return t.entries[f].data();
}

// The entry of a one-byte character in a font with a table, or null.
MemoEntry* EntryOf(int font, std::string_view text, uint32_t& stamp) {
  if (text.empty()) return nullptr;
  const auto byte = static_cast<unsigned char>(text[0]);
  if (SymSetCharLen(Job().active.fieldsymbolset, byte) != 1) return nullptr;
  MemoEntry* table = FontTable(font, stamp);
  return table != nullptr ? &table[byte] : nullptr;
}

// Measuring in a font the job does not have leaves the shift state alone.
bool SetsShift(int font) { return static_cast<std::size_t>(font) < Job().regularFonts.size(); }

}  // namespace

LayoutCharMemo::LayoutCharMemo() {
  MemoTables& t = Tables();
  if (++t.layout == 0) {
    t.checked.fill(0);
    t.layout = 1;
  }
  const JobPart now = CurrentJobPart();
  if (!t.jobTaken || !(now == t.job)) {
    // Every font gets a new stamp at its next use.
    t.job = now;
    t.jobTaken = true;
    t.stamp.fill(0);
    t.checked.fill(0);
  }
}

int LayoutCharMemo::FontFor(int font, std::string_view text) {
  uint32_t stamp = 0;
  MemoEntry* e = EntryOf(font, text, stamp);
  fontRepeats_ = true;
  if (e != nullptr && e->fontStamp == stamp) return e->chosen;
  bool repeatable = false;
  const int chosen = GetFontForChar(font, text, repeatable);
  fontRepeats_ = repeatable;
  // A choice the cache could not keep is made again, with its message, each time.
  if (e != nullptr && repeatable) {
    e->fontStamp = stamp;
    e->chosen = chosen;
    MarkReady(*e, static_cast<unsigned char>(text[0]), font, stamp);
  }
  return chosen;
}

int LayoutCharMemo::Width(std::string_view text, int font) {
  uint32_t stamp = 0;
  MemoEntry* e = EntryOf(font, text, stamp);
  if (e != nullptr && e->widthStamp == stamp) {
    if (SetsShift(font)) SetShiftState(e->shift);
    return e->width;
  }
  const int width = MeasureChar(text, font);
  if (e != nullptr) {
    e->widthStamp = stamp;
    e->width = width;
    e->shift = GetShiftState();
    MarkReady(*e, static_cast<unsigned char>(text[0]), font, stamp);
  }
  return width;
}

namespace {

// OneFontWidth for a text with a character not known to be ready: what is missing is
// asked (a plain text of the font's own characters is measured and remembered), what is
// not plain or not in the font refused. Out of line: nearly every text takes the one pass
// of OneFontWidth alone.
[[gnu::noinline]] bool OneFontWidthAsking(std::string_view text, int font, bool autoFonts, int64_t limit,
                                          MemoEntry* table, uint32_t stamp, int64_t& result) {
  const std::array<bool, 256>& plain = PlainChars(Job().active.fieldsymbolset);
  for (const char c : text)
    if (!plain[static_cast<unsigned char>(c)]) return false;
  int64_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view at = text.substr(i);
    if (table == nullptr) {
      if (autoFonts && FontForCharQuietly(font, at) != font) return false;
      width += MeasureChar(at, font);
    } else {
      const auto byte = static_cast<unsigned char>(text[i]);
      MemoEntry& e = table[byte];
      if (autoFonts && e.fontStamp != stamp) {
        const std::optional<int> known = FontForCharQuietly(font, at);
        if (!known) return false;
        e.fontStamp = stamp;
        e.chosen = *known;
        MarkReady(e, byte, font, stamp);
      }
      if (autoFonts && e.chosen != font) return false;
      if (e.widthStamp != stamp) {
        e.width = MeasureChar(at, font);
        e.shift = GetShiftState();
        e.widthStamp = stamp;
        MarkReady(e, byte, font, stamp);
      }
      width += e.width;
    }
    if (width > limit) return false;
  }
  // The state the last character's measuring leaves.
  if (table != nullptr && !text.empty() && SetsShift(font))
    SetShiftState(table[static_cast<unsigned char>(text.back())].shift);
  result = width;
  return true;
}

}  // namespace

bool LayoutCharMemo::OneFontWidth(std::string_view text, int font, bool autoFonts, int64_t limit, int64_t& result) {
  uint32_t stamp = 0;
  MemoEntry* table = FontTable(font, stamp);
  // Nearly always every answer was given before: then one pass adds the widths and asks
  // nothing, and the way that asks for what is missing is not needed.
  if (table != nullptr) {
    // A character not ready (-1) ends the pass, and the text then goes the other way from
    // its start.
    const int32_t* ready = Tables().ready[static_cast<std::size_t>(font)][autoFonts ? 1 : 0].data();
    int64_t width = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    for (; p != end; ++p) {
      const int32_t w = ready[*p];
      if (w < 0) break;
      width += w;
    }
    if (p == end) {
      // No width is negative: the sum passed the limit only if it ends past it.
      if (width > limit) return false;
      if (!text.empty() && SetsShift(font)) SetShiftState(table[static_cast<unsigned char>(text.back())].shift);
      result = width;
      return true;
    }
  }
  return OneFontWidthAsking(text, font, autoFonts, limit, table, stamp, result);
}
