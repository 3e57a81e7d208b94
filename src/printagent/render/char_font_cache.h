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

 private:
  struct Slot {
    bool used = false;
    uint8_t length = 0;
    std::array<char, kLongestChar> bytes{};
    int font = 0;
    SymSetId dataSet = 0;
    int chosen = 0;
  };
  static constexpr std::size_t kSlots = 2 * kCapacity;  // a power of two, at most half full

  // The slot that holds the key, or the free slot where it would go.
  std::size_t SlotOf(int font, SymSetId dataSet, std::string_view ch) const;

  std::array<Slot, kSlots> slots_{};
  std::size_t kept_ = 0;
};
