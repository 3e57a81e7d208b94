#include "runtime/symset_buffers.h"

#include <array>
#include <vector>

#include "runtime/symset_internal.h"

namespace {

constexpr std::size_t kEntries = kSymSetBufEntries;
constexpr std::size_t kMinimum = 256;

struct Entry {
  std::vector<char> buffer;
  bool inUse = false;
};

std::array<Entry, kEntries> g_pool;
std::size_t g_inUse = 0;

}  // namespace

int SymSetBufGet(std::size_t size) {
  for (std::size_t i = 0; i < kEntries; ++i) {
    Entry& e = g_pool[i];
    if (e.inUse) continue;
    std::size_t want = size < kMinimum ? kMinimum : size;
    if (e.buffer.size() < want) {
      e.buffer.clear();  // the old content is not kept, so nothing is copied
      e.buffer.resize(want);
    }
    e.inUse = true;
    ++g_inUse;
    return static_cast<int>(i);
  }
  return -1;
}

char* SymSetBufData(int entry) { return entry >= 0 ? g_pool[static_cast<std::size_t>(entry)].buffer.data() : nullptr; }

void SymSetBufRelease(int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= kEntries) return;
  Entry& e = g_pool[static_cast<std::size_t>(entry)];
  if (e.inUse) --g_inUse;
  e.inUse = false;
}

std::size_t SymSetBufInUse() { return g_inUse; }

void SymSetBufFreeAll() {
  for (Entry& e : g_pool) {
    // Buffers still held by a live conversion stay; the rest are given back.
    if (!e.inUse) std::vector<char>().swap(e.buffer);
  }
}
