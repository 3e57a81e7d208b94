#include "printagent/render/text_char_memo.h"

#include <array>
#include <cstddef>

#include "printagent/merge/jobstate.h"
#include "printagent/render/text_measure.h"
#include "runtime/symset.h"

namespace {

// Fonts past this index are asked each time; forms use far fewer.
constexpr std::size_t kMemoFonts = 32;

struct MemoEntry {
  uint32_t fontStamp = 0;  // generation in which chosen was found
  uint32_t widthStamp = 0;
  int32_t chosen = 0;
  int32_t width = 0;
  bool shift = false;
};

struct MemoTables {
  std::array<std::array<MemoEntry, 256>, kMemoFonts> entries{};
  uint32_t generation = 0;
};

MemoTables& Tables() {
  static MemoTables tables;
  return tables;
}

// The entry of a one-byte character in a font with a table, or null.
MemoEntry* EntryOf(int font, std::string_view text) {
  if (font < 0 || static_cast<std::size_t>(font) >= kMemoFonts || text.empty()) return nullptr;
  const auto byte = static_cast<unsigned char>(text[0]);
  if (SymSetCharLen(Job().active.fieldsymbolset, byte) != 1) return nullptr;
  return &Tables().entries[static_cast<std::size_t>(font)][byte];
}

}  // namespace

LayoutCharMemo::LayoutCharMemo() {
  MemoTables& t = Tables();
  // Stamp 0 marks an entry never filled; after a wrap, old stamps could match again.
  if (++t.generation == 0) {
    t.entries = {};
    t.generation = 1;
  }
  generation_ = t.generation;
}

int LayoutCharMemo::FontFor(int font, std::string_view text) {
  MemoEntry* e = EntryOf(font, text);
  fontRepeats_ = true;
  if (e != nullptr && e->fontStamp == generation_) return e->chosen;
  bool repeatable = false;
  const int chosen = GetFontForChar(font, text, repeatable);
  fontRepeats_ = repeatable;
  // A choice the cache could not keep is made again, with its message, each time.
  if (e != nullptr && repeatable) {
    e->fontStamp = generation_;
    e->chosen = chosen;
  }
  return chosen;
}

int LayoutCharMemo::Width(std::string_view text, int font) {
  MemoEntry* e = EntryOf(font, text);
  // Measuring in a font the job does not have leaves the shift state alone.
  const bool setsShift = static_cast<std::size_t>(font) < Job().regularFonts.size();
  if (e != nullptr && e->widthStamp == generation_) {
    if (setsShift) SetShiftState(e->shift);
    return e->width;
  }
  const int width = MeasureChar(text, font);
  if (e != nullptr) {
    e->widthStamp = generation_;
    e->width = width;
    e->shift = GetShiftState();
  }
  return width;
}
