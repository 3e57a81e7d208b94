// The text block behind qvString and the cache that recycles blocks (internal to the
// string files).
//
//   OFFSET  SIZE          FIELD
//   0       4             count: > 0 plain sharers, < 0 minus the sharers of a thread-safe
//                         block; 0 gives the block back
//   4       4             1 when an 8-bit form of the text is cached (kept beside the cache,
//                         few blocks are ever asked for one), else 0
//   8       2*(cap + 3)   UCS-2 text, 0-terminated
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

static_assert(sizeof(qvStringBlock) == 8, "the text starts 8 bytes into the block");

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

// The capacity of the size class that holds n units (4, 8, 12 ... 64, each a small block
// 8 bytes larger than the one below; then 128 doubled while below n); throws qvExMemory
// beyond the largest class.
uint32_t ClassCapacity(uint32_t n);
// A block of a class capacity, count and cached form cleared. Takes the cache lock for a
// block of more than 64 units; a shorter one is one of the thread's small blocks.
qvStringBlock* Take(uint32_t capacity, const qvStringCacheLock* held);
// Back to its class's free list, or to the heap when caching is off; a block of at most
// 64 units back to the thread's small blocks.
void GiveBack(qvStringBlock* b, uint32_t capacity, const qvStringCacheLock* held);
// The block's cached 8-bit form, or null.
char* CachedForm(const qvStringBlock* b);
// Keeps form (new[]'d) as the cached 8-bit form of a block that has none.
void KeepForm(qvStringBlock* b, char* form);
// Frees the block's cached form, if it has one.
void DropForm(qvStringBlock* b);

}  // namespace qv_string_cache
