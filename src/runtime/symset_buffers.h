// The scratch buffer pool of the conversions: 64 entries, each buffer at least 256 bytes,
// reused across conversions until SymSetTerm.
#pragma once

#include <cstddef>

// The first free entry, grown to size bytes (the old content is not kept) and marked in
// use; -1 when all 64 are in use.
int SymSetBufGet(std::size_t size);
char* SymSetBufData(int entry);
void SymSetBufRelease(int entry);
// The entries in use now. A conversion holds at most two at once (a decoded source and
// the UTF-16 before encoding).
std::size_t SymSetBufInUse();
inline constexpr std::size_t kSymSetBufEntries = 64;
inline constexpr std::size_t kSymSetBufMostPerConversion = 2;

// One buffer of the pool for the lifetime of the object.
class SymSetScratch {
 public:
  explicit SymSetScratch(std::size_t size) : entry_(SymSetBufGet(size)) {}
  ~SymSetScratch() {
    if (entry_ >= 0) SymSetBufRelease(entry_);
  }
  SymSetScratch(const SymSetScratch&) = delete;
  SymSetScratch& operator=(const SymSetScratch&) = delete;
  explicit operator bool() const { return entry_ >= 0; }
  char* data() const { return SymSetBufData(entry_); }

 private:
  int entry_;
};
