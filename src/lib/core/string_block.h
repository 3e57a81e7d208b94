// The text block behind qvString and the cache that recycles blocks (internal to the
// string files).
//
//   OFFSET  SIZE          FIELD
//   0       8             cached 8-bit form (new[]'d), or none
//   8       4             count: > 0 plain sharers, < 0 minus the sharers of a thread-safe
//                         block; 0 gives the block back
//   12      4             (padding)
//   16      2*(cap + 3)   UCS-2 text, 0-terminated
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

struct qvStringBlock {
  char* cached;
  int32_t count;
};

inline char16_t* qvBlockText(qvStringBlock* b) { return reinterpret_cast<char16_t*>(b + 1); }

// Scope lock on the string cache's lock word (string_block.cpp). Given a lock the caller
// already holds it takes nothing.
class qvStringCacheLock {
 public:
  explicit qvStringCacheLock(const qvStringCacheLock* held);
  ~qvStringCacheLock();
  qvStringCacheLock(const qvStringCacheLock&) = delete;
  qvStringCacheLock& operator=(const qvStringCacheLock&) = delete;

 private:
  bool taken_ = false;
};

namespace qv_string_cache {

// The capacity of the size class that holds n units (n rounded up to a multiple of 8 up to
// 64, then 64 doubled while below n); throws qvExMemory beyond the largest class.
uint32_t ClassCapacity(uint32_t n);
// A block of a class capacity, count and cached form cleared. Takes the cache lock.
qvStringBlock* Take(uint32_t capacity, const qvStringCacheLock* held);
// Back to its class's free list, or to the heap when caching is off.
void GiveBack(qvStringBlock* b, uint32_t capacity, const qvStringCacheLock* held);

}  // namespace qv_string_cache
