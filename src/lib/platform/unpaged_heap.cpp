// qvMsUnpagedHeap: page-locked memory for secrets. Blocks come from private anonymous
// mappings (kept out of core dumps) so that a locked page holds nothing but such blocks.
// Each page carries a count of the live blocks on it: the first block locks the page, the
// last one to go unlocks it.
//
//   block:  | size asked (4 bytes) | 12 bytes unused | caller's bytes ... |
//           ^ header (16 bytes keep the caller's address 16-byte aligned)
//
// Spans are handed out first fit in units of 16 bytes; freed spans join their neighbours.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"

namespace {

constexpr size_t kUnit = 16;
constexpr size_t kRegionBytes = 64 * 1024;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

qvMsUnpagedHeap::qvMsUnpagedHeap() : pageSize_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))) {}

qvMsUnpagedHeap::~qvMsUnpagedHeap() {
  for (const auto& [page, count] : locks_) ::munlock(reinterpret_cast<void*>(page * pageSize_), pageSize_);
  for (const Region& r : regions_) ::munmap(r.base, r.length);
}

char* qvMsUnpagedHeap::Carve(size_t bytes) {
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < bytes) continue;
    char* block = it->first;
    const size_t left = it->second - bytes;
    free_.erase(it);
    if (left) free_[block + bytes] = left;
    return block;
  }
  const size_t length = RoundUp(std::max(bytes, kRegionBytes), pageSize_);
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  ::madvise(base, length, MADV_DONTDUMP);
  regions_.push_back({static_cast<char*>(base), length});
  Return(static_cast<char*>(base), length);
  return Carve(bytes);
}

void qvMsUnpagedHeap::Return(char* block, size_t bytes) {
  auto [it, inserted] = free_.emplace(block, bytes);
  auto next = std::next(it);
  if (next != free_.end() && it->first + it->second == next->first) {
    it->second += next->second;
    free_.erase(next);
  }
  if (it != free_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == it->first) {
      prev->second += it->second;
      free_.erase(it);
    }
  }
}

bool qvMsUnpagedHeap::LockPage(uintptr_t page) {
  uint32_t& count = locks_[page];
  if (count++ > 0) return true;
  return ::mlock(reinterpret_cast<void*>(page * pageSize_), pageSize_) == 0;
}

bool qvMsUnpagedHeap::UnlockPage(uintptr_t page) {
  auto it = locks_.find(page);
  if (it == locks_.end()) return false;
  if (--it->second > 0) return true;
  locks_.erase(it);
  return ::munlock(reinterpret_cast<void*>(page * pageSize_), pageSize_) == 0;
}

// A page that fails is unlocked again with every page below it, so nothing stays counted.
bool qvMsUnpagedHeap::LockRange(const char* a, size_t n) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(a) / pageSize_;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(a) + n - 1) / pageSize_;
  for (uintptr_t p = first; p <= last; ++p) {
    if (LockPage(p)) continue;
    for (uintptr_t q = p + 1; q-- > first;) UnlockPage(q);
    return false;
  }
  return true;
}

void qvMsUnpagedHeap::UnlockRange(const char* a, size_t n) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(a) / pageSize_;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(a) + n - 1) / pageSize_;
  for (uintptr_t p = first; p <= last; ++p) UnlockPage(p);
}

void* qvMsUnpagedHeap::Allocate(uint32_t size) {
  const size_t bytes = RoundUp(size_t{size} + kHeader, kUnit);
  char* block = nullptr;
  {
    std::lock_guard hold(mutex_);
    block = Carve(bytes);
    if (block && !LockRange(block, size_t{size} + kHeader)) {
      Return(block, bytes);
      block = nullptr;
    }
  }
  if (!block) throw qvExMemory();
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void qvMsUnpagedHeap::Free(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  uint32_t size = 0;
  std::memcpy(&size, block, sizeof size);
  ::explicit_bzero(p, size);
  std::lock_guard hold(mutex_);
  Return(block, RoundUp(size_t{size} + kHeader, kUnit));
  UnlockRange(block, size_t{size} + kHeader);
}

uint32_t qvMsUnpagedHeap::LockCount(const void* address) const {
  std::lock_guard hold(mutex_);
  const auto it = locks_.find(reinterpret_cast<uintptr_t>(address) / pageSize_);
  return it == locks_.end() ? 0 : it->second;
}
