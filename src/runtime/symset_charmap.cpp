// Remembered single-character conversions (see symset_charmap.h). A pair holds a table of
// the 256 one-byte characters and a map of at most 4096 longer ones (UTF-8, double-byte
// sets); at most 64 pairs are held per copy option. Past either limit characters are
// converted as before, only not remembered, so hostile text cannot grow the maps.
#include "runtime/symset_charmap.h"

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "runtime/symset_buffers.h"
#include "runtime/symset_convert.h"
#include "runtime/symset_translation.h"

namespace {

constexpr std::size_t kMaxPairs = 64;
constexpr std::size_t kMaxLonger = 4096;
constexpr std::size_t kLongestKeyed = 7;  // bytes of a character the 64-bit key can hold

struct Converted {
  std::array<char, kSymSetCharBuffer> bytes{};
  bool known = false;
};

struct CharMap {
  std::array<Converted, 256> single{};
  std::unordered_map<uint64_t, Converted> longer;
};

struct CharMaps {
  // By copy option, then by pair; the pair used last is kept at hand, as a field's text
  // asks for the same pair character after character.
  std::array<std::unordered_map<uint64_t, std::unique_ptr<CharMap>>, 2> byPair;
  bool lastValid = false;
  uint64_t lastKey = 0;
  int lastCopy = 0;
  CharMap* last = nullptr;
};

CharMaps g_maps;

uint64_t PairOf(SymSetId from, SymSetId to) {
  return static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32 | static_cast<uint32_t>(to);
}

// The character's bytes and length as one key (the length in the top byte).
uint64_t CharKey(std::string_view ch) {
  uint64_t key = static_cast<uint64_t>(ch.size()) << 56;
  for (std::size_t i = 0; i < ch.size(); ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(ch[i])) << (8 * i);
  return key;
}

CharMap* MapOf(SymSetId from, SymSetId to, bool create) {
  const uint64_t key = PairOf(from, to);
  const int copy = SymSetGetOptions().copyUnchanged != 0 ? 1 : 0;
  if (g_maps.lastValid && g_maps.lastKey == key && g_maps.lastCopy == copy) return g_maps.last;
  auto& maps = g_maps.byPair[static_cast<std::size_t>(copy)];
  auto it = maps.find(key);
  CharMap* map = nullptr;
  if (it != maps.end()) {
    map = it->second.get();
  } else if (create && maps.size() < kMaxPairs) {
    map = (maps[key] = std::make_unique<CharMap>()).get();
  }
  if (!map) return nullptr;
  g_maps.lastValid = true, g_maps.lastKey = key, g_maps.lastCopy = copy, g_maps.last = map;
  return map;
}

}  // namespace

bool SymSetCharMapFind(SymSetId from, SymSetId to, std::string_view ch, char* buffer) {
  if (ch.empty() || ch.size() > kLongestKeyed) return false;
  if (SymSetBufInUse() + kSymSetBufMostPerConversion > kSymSetBufEntries) return false;
  const CharMap* map = MapOf(from, to, false);
  if (!map) return false;
  const Converted* c = nullptr;
  if (ch.size() == 1) {
    c = &map->single[static_cast<unsigned char>(ch[0])];
  } else if (auto it = map->longer.find(CharKey(ch)); it != map->longer.end()) {
    c = &it->second;
  }
  if (!c || !c->known) return false;
  std::memcpy(buffer, c->bytes.data(), kSymSetCharBuffer);
  return true;
}

void SymSetCharMapStore(SymSetId from, SymSetId to, std::string_view ch, const char* buffer) {
  if (ch.empty() || ch.size() > kLongestKeyed || SymSetMissingListFull()) return;
  CharMap* map = MapOf(from, to, true);
  if (!map) return;
  Converted* c = nullptr;
  if (ch.size() == 1) c = &map->single[static_cast<unsigned char>(ch[0])];
  else if (map->longer.size() < kMaxLonger) c = &map->longer[CharKey(ch)];
  if (!c) return;
  std::memcpy(c->bytes.data(), buffer, kSymSetCharBuffer);
  c->known = true;
}

void SymSetCharMapForget() { g_maps = CharMaps{}; }
