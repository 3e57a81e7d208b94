// Small blocks kept for reuse: the counted objects of a document's model (its nodes, their
// child lists, their peer list nodes) and short string blocks are made and freed by the
// hundred thousand when a large document is loaded, and the heap is slow at that pattern
// and spends 8 bytes and a 16-byte step on each. A class opts in with
// QV_SMALL_BLOCK_ALLOCATION in its body. Blocks of more than kLargest bytes are the heap's.
//
// Two ways, chosen when built:
//  - Usually the blocks are carved from slabs in 8-byte classes without a header of their
//    own (small_block_slabs.h), and waiting blocks are never returned to the heap: a block
//    freed waits in its thread's lists for the thread's next block of its class (a block
//    freed on another thread than the one that took it joins that thread's), the lists
//    beyond 2 * kListBytes a class, and all of them when a thread ends, go to a store that
//    every thread draws from before it carves more. The memory held is thus the most ever
//    in use at once. A block given back after its thread's pool has closed (an object freed
//    by a later thread-local or static destructor) goes to the store at once. The first
//    thread to take a block (a job's thread, as a rule) finds its lists through a pointer
//    kept for it, without the thread-local lookup that costs a call in a library loaded at
//    run time; other threads look theirs up.
//  - Under the address sanitizer each block is a heap chunk of its own, so that a leak or an
//    overflow is still reported per block: freed blocks wait per size class (16k - 8 bytes,
//    what fills one of the heap's chunks) up to kKeptBytes a class for the thread's next
//    block of that class, poisoned, so that a use after the free is reported too. Beyond
//    that, and once the thread's pool has closed at its end, they go to the heap.
#pragma once

#include <cstddef>

namespace qv_small_blocks {

inline constexpr std::size_t kLargest = 256;
inline constexpr std::size_t kKeptBytes = std::size_t{256} << 10;

// The bytes a block of size bytes (1 to kLargest) takes: its class.
std::size_t ClassBytes(std::size_t size);
// A block of size bytes; never null (std::bad_alloc as operator new). Blocks are 8-byte
// aligned: the classes that opt in hold nothing aligned more strictly.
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
