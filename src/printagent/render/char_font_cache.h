// The fonts chosen for single characters (GetFontForChar), remembered per form: the first
// 512 choices made; later ones are made again each time they are asked for. A layout asks
// at every character, so a choice is found by hashing its key (font, data set, the
// character's bytes) into a table kept at most half full, never by walking the choices.
// The table starts small, inside the cache, and moves to the heap, doubling, as it
// fills: a one-page job makes a few dozen choices, and a table sized for 512 from the
// start costs it a page fault for each of the pages its hashed keys land on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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
  // The slots of the table now (for tests of its growth).
  std::size_t slots() const { return grown_.empty() ? kFirstSlots : grown_.size(); }

 private:
  // fontWord: the font and the data set; charWord: the character's bytes, its length and
  // a bit that is set in every slot in use (0 marks a free slot).
  struct Slot {
    uint64_t fontWord = 0;
    uint64_t charWord = 0;
    int chosen = 0;
  };
  static constexpr std::size_t kFirstSlots = 256;         // a power of two
  static constexpr std::size_t kMostSlots = 2 * kCapacity;  // never more than half full

  // The slot that holds the key, or the free slot where it would go.
  std::size_t SlotOf(uint64_t fontWord, uint64_t charWord) const;
  // Doubles the table (on the heap), placing every choice kept again.
  void Grow();

  // The table: first_, or grown_ once it outgrew first_. Every member starts as zero, so
  // that a cache at namespace scope lies in .bss, whose pages cost nothing until used.
  const Slot* Table() const { return grown_.empty() ? first_.data() : grown_.data(); }
  Slot* Table() { return grown_.empty() ? first_.data() : grown_.data(); }

  std::array<Slot, kFirstSlots> first_{};
  std::vector<Slot> grown_;
  std::size_t kept_ = 0;     // the choices counted against kCapacity
  std::size_t used_ = 0;     // the slots in use (distinct keys)
  uint64_t clears_ = 0;
};
