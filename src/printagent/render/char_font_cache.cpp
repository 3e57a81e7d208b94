#include "printagent/render/char_font_cache.h"

#include <cstring>

namespace {

std::string_view Keyed(std::string_view ch) { return ch.substr(0, CharFontCache::kLongestChar); }

}  // namespace

std::size_t CharFontCache::SlotOf(int font, SymSetId dataSet, std::string_view ch) const {
  // FNV-1a over the key's parts; open addressing with linear probing.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  mix(static_cast<uint32_t>(font));
  mix(static_cast<uint32_t>(dataSet));
  mix(static_cast<uint32_t>(ch.size()));
  for (char c : ch) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  for (std::size_t i = static_cast<std::size_t>(h ^ (h >> 32)) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    const Slot& s = slots_[i];
    if (!s.used) return i;
    if (s.font == font && s.dataSet == dataSet && s.length == ch.size() &&
        std::memcmp(s.bytes.data(), ch.data(), ch.size()) == 0)
      return i;
  }
}

std::optional<int> CharFontCache::Find(int font, SymSetId dataSet, std::string_view ch) const {
  ch = Keyed(ch);
  const Slot& s = slots_[SlotOf(font, dataSet, ch)];
  if (!s.used) return std::nullopt;
  return s.chosen;
}

void CharFontCache::Remember(int font, SymSetId dataSet, std::string_view ch, int chosen) {
  if (kept_ >= kCapacity) return;
  ++kept_;
  ch = Keyed(ch);
  Slot& s = slots_[SlotOf(font, dataSet, ch)];
  if (s.used) return;
  s.used = true;
  s.length = static_cast<uint8_t>(ch.size());
  std::memcpy(s.bytes.data(), ch.data(), ch.size());
  s.font = font;
  s.dataSet = dataSet;
  s.chosen = chosen;
}

void CharFontCache::Clear() {
  if (kept_ == 0) return;
  slots_.fill(Slot{});
  kept_ = 0;
}
