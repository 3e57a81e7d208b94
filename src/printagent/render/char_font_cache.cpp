#include "printagent/render/char_font_cache.h"

#include <algorithm>
#include <bit>

namespace {

// The character's bytes (at most kLongestChar) and its length in one word, and the high
// bit that marks a slot in use.
uint64_t CharWord(std::string_view ch) {
  ch = ch.substr(0, CharFontCache::kLongestChar);
  uint64_t word = uint64_t{1} << 63 | static_cast<uint64_t>(ch.size()) << 32;
  for (std::size_t i = 0; i < ch.size(); ++i) word |= static_cast<uint64_t>(static_cast<unsigned char>(ch[i])) << (8 * i);
  return word;
}

uint64_t FontWord(int font, SymSetId dataSet) {
  return static_cast<uint64_t>(static_cast<uint32_t>(font)) << 32 | static_cast<uint32_t>(dataSet);
}

}  // namespace

std::size_t CharFontCache::SlotOf(uint64_t fontWord, uint64_t charWord) const {
  // Multiplicative hashing of both words (the top bits pick the slot); open addressing
  // with linear probing (the table is at most half full, so a free slot ends every search).
  const uint64_t h = (fontWord * 0x9E3779B97F4A7C15ull) ^ (charWord * 0xC2B2AE3D27D4EB4Full);
  const Slot* const table = Table();
  const std::size_t size = slots(), mask = size - 1;
  const int shift = 64 - std::countr_zero(size);
  for (std::size_t i = static_cast<std::size_t>(h >> shift);; i = (i + 1) & mask) {
    const Slot& s = table[i];
    if (s.charWord == 0 || (s.charWord == charWord && s.fontWord == fontWord)) return i;
  }
}

std::optional<int> CharFontCache::Find(int font, SymSetId dataSet, std::string_view ch) const {
  const Slot& s = Table()[SlotOf(FontWord(font, dataSet), CharWord(ch))];
  if (s.charWord == 0) return std::nullopt;
  return s.chosen;
}

void CharFontCache::Grow() {
  std::vector<Slot> bigger(2 * slots());
  // The old table (first_, or the heap one, which the swap leaves in bigger) lives on
  // while its choices move.
  const Slot* const old = Table();
  const std::size_t oldSize = slots();
  bigger.swap(grown_);
  Slot* const table = Table();
  for (std::size_t i = 0; i < oldSize; ++i)
    if (old[i].charWord != 0) table[SlotOf(old[i].fontWord, old[i].charWord)] = old[i];
}

void CharFontCache::Remember(int font, SymSetId dataSet, std::string_view ch, int chosen) {
  if (kept_ >= kCapacity) return;
  ++kept_;
  // At most kCapacity keys are ever kept, so kMostSlots keeps the table at most half full.
  if (2 * (used_ + 1) > slots() && slots() < kMostSlots) Grow();
  const uint64_t fontWord = FontWord(font, dataSet), charWord = CharWord(ch);
  Slot& s = Table()[SlotOf(fontWord, charWord)];
  if (s.charWord != 0) return;
  s.fontWord = fontWord;
  s.charWord = charWord;
  s.chosen = chosen;
  ++used_;
}

void CharFontCache::Clear() {
  ++clears_;
  if (kept_ == 0) return;
  // The table keeps its size: a form that needed it is followed by more of the same.
  std::fill(Table(), Table() + slots(), Slot{});
  kept_ = 0;
  used_ = 0;
}
