// Small blocks kept for reuse: the counted objects of a document's model (its nodes, their
// child lists, their peer list nodes) are made and freed by the hundred thousand when a
// large document is loaded record by record, and the heap is slow at that pattern. A class
// opts in with QV_SMALL_BLOCK_ALLOCATION in its body; blocks up to kLargest bytes freed by
// a thread wait, per size class (16k - 8 bytes, what fills one of the heap's chunks) and
// up to kKeptBytes a class, for that thread's next block of the same class. Larger
// blocks, and every block once the thread's
// pool has closed at its end, go to the heap as before. Under the address sanitizer a
// waiting block is poisoned, so that a use after its free is still reported.
#pragma once

#include <cstddef>

namespace qv_small_blocks {

inline constexpr std::size_t kLargest = 256;
inline constexpr std::size_t kKeptBytes = std::size_t{256} << 10;

// A block of size bytes; never null (std::bad_alloc as operator new).
void* Take(std::size_t size);
// Gives back a block Take made with the same size.
void Give(void* p, std::size_t size) noexcept;

}  // namespace qv_small_blocks

// In a class body (with a virtual destructor where derived classes opt in through it, so
// that the size given back is the object's own).
#define QV_SMALL_BLOCK_ALLOCATION                                                                       \
  static void* operator new(std::size_t size) { return qv_small_blocks::Take(size); }                   \
  static void operator delete(void* p, std::size_t size) noexcept { qv_small_blocks::Give(p, size); } \
  static_assert(true, "")
