// The fonts chosen for single characters (GetFontForChar), remembered per form: the first
// 512 choices made; later ones are made again each time they are asked for. A layout asks
// at every character, so a choice is found by hashing its key (font, data set, the
// character's bytes) into twice as many slots, never by walking the choices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/symset.h"

class CharFontCache {
 public:
  static constexpr std::size_t kCapacity = 512;
  static constexpr std::size_t kLongestChar = 4;  // bytes of a character that count; the rest do not

  std::optional<int> Find(int font, SymSetId dataSet, std::string_view ch) const;
  // Keeps the choice while fewer than kCapacity were kept. A key kept before keeps its
  // first choice (and the new one still takes its place in the count).
  void Remember(int font, SymSetId dataSet, std::string_view ch, int chosen);
  void Clear();
  std::size_t size() const { return kept_; }
  // Counts the clears: an answer found in the cache stands while this stays the same.
  uint64_t clears() const { return clears_; }

 private:
  // fontWord: the font and the data set; charWord: the character's bytes, its length and
  // a bit that is set in every slot in use (0 marks a free slot).
  struct Slot {
    uint64_t fontWord = 0;
    uint64_t charWord = 0;
    int chosen = 0;
  };
  static constexpr std::size_t kSlots = 2 * kCapacity;  // a power of two, at most half full

  // The slot that holds the key, or the free slot where it would go.
  std::size_t SlotOf(uint64_t fontWord, uint64_t charWord) const;

  std::array<Slot, kSlots> slots_{};
  std::size_t kept_ = 0;
  uint64_t clears_ = 0;
};
