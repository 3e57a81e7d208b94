// Small blocks carved from slabs: what the small-block pool (small_blocks.h) serves its
// blocks from outside the address sanitizer's builds. A block has no header of its own:
// its class (24, 32, 40 ... 256 bytes) is its size rounded up to 8 bytes, where a heap chunk
// costs 8 bytes more and steps by 16 (a 104-byte node takes a 112-byte chunk there, 104
// bytes here).
//
// A block never goes back to the heap by itself, so every block once carved waits for reuse
// when freed:
//  - A thread's SlabCache keeps, per class, two lists of up to ListBlocks(k) blocks (the one
//    taken from and given to, and a full or empty spare). Blocks move without a lock while
//    the two absorb the difference; one more block given to a full pair hands the spare
//    over to the SlabStore as a batch, one more taken from an empty pair draws a batch, so
//    that a lock is taken at most once for every ListBlocks(k) blocks.
//  - A block freed by another thread than the one that took it joins that other thread's
//    lists: the slabs belong to no thread.
//  - When a thread ends its lists and the rest of its slab go to the store, where every
//    thread looks before it carves more.
//  - Slabs are never returned while the process runs: the memory held is the most ever in
//    use at once per class, plus what waits in the threads' lists (at most 2 *
//    kListBytes a class a thread).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace qv_small_blocks {

inline constexpr std::size_t kSlabStep = 8;
// The smallest class holds the three words of a batch's first block (below).
inline constexpr std::size_t kSlabSmallest = 24;
inline constexpr std::size_t kSlabLargest = 256;
inline constexpr std::size_t kSlabClasses = (kSlabLargest - kSlabSmallest) / kSlabStep + 1;
// The bytes of one of a thread's two lists of a class.
inline constexpr std::size_t kListBytes = std::size_t{64} << 10;

// The class of a block of 1 to kSlabLargest bytes, and the bytes every block of it has.
constexpr std::size_t SlabClassOf(std::size_t size) {
  return size <= kSlabSmallest ? 0 : (size - kSlabSmallest + kSlabStep - 1) / kSlabStep;
}
constexpr std::size_t SlabClassBytes(std::size_t k) { return kSlabSmallest + k * kSlabStep; }
// The blocks one list of class k holds at most.
constexpr std::uint32_t ListBlocks(std::size_t k) {
  return static_cast<std::uint32_t>(kListBytes / SlabClassBytes(k));
}
// ListBlocks of every class, so that a block given back is counted against a number
// rather than a division.
inline constexpr auto kListBlocks = [] {
  std::array<std::uint32_t, kSlabClasses> n{};
  for (std::size_t k = 0; k < kSlabClasses; ++k) n[k] = ListBlocks(k);
  return n;
}();
static_assert(SlabClassBytes(SlabClassOf(kSlabLargest)) == kSlabLargest);
static_assert(SlabClassOf(kSlabLargest) + 1 == kSlabClasses);

// A waiting block, chained through its first word. The first block of a batch in the store
// also holds the next batch and its batch's count.
struct WaitingBlock {
  WaitingBlock* next;
  WaitingBlock* nextBatch;
  std::uint32_t batchCount;
};
static_assert(sizeof(WaitingBlock) <= kSlabSmallest);

// The slabs and the blocks that threads have handed over, shared by all threads under one
// lock. Its destructor frees the slabs (a store of a test); the pool's own store is never
// destroyed, since blocks are given back until the process's very end.
class SlabStore {
 public:
  // slabBytes: the size of each slab taken from the heap (at least a page).
  constexpr explicit SlabStore(std::size_t slabBytes) : slabBytes_(slabBytes) {}
  ~SlabStore();
  SlabStore(const SlabStore&) = delete;
  SlabStore& operator=(const SlabStore&) = delete;

  // Whether a batch of class k waits; read without the lock, so that a thread finding none
  // carves on without taking it.
  bool HasBatch(std::size_t k) const noexcept { return batches_[k].load(std::memory_order_relaxed) != 0; }
  // Takes count blocks of class k chained from head (null-terminated) as one batch.
  void Hand(std::size_t k, WaitingBlock* head, std::uint32_t count) noexcept;
  // The batch of class k handed over last and its count, or null.
  WaitingBlock* Draw(std::size_t k, std::uint32_t& count) noexcept;
  // One block of class k, for a thread whose own lists have closed: a waiting one, else one
  // carved under the lock. Throws std::bad_alloc.
  void* TakeOne(std::size_t k);

  // Room to carve from: the rest of a slab that an ended thread left, else a new slab.
  // Throws std::bad_alloc.
  struct Span {
    char* next;
    char* end;
  };
  Span TakeSpan(std::size_t atLeast);
  // The rest of a thread's slab, for another thread (dropped when too small to matter).
  void GiveSpan(Span rest) noexcept;

  // The slabs taken so far (tests).
  std::size_t Slabs() const;

 private:
  Span TakeSpanLocked(std::size_t atLeast);

  mutable std::mutex lock_;
  const std::size_t slabBytes_;
  WaitingBlock* heads_[kSlabClasses] = {};
  std::atomic<std::uint32_t> batches_[kSlabClasses] = {};
  // Slabs and spare spans chained through their first words.
  void* slabs_ = nullptr;
  std::size_t slabCount_ = 0;
  void* spare_ = nullptr;
  Span own_ = {nullptr, nullptr};  // what TakeOne carves from
};

// One thread's blocks: its lists and the rest of its slab. Plain data, so that a thread
// can keep one in its thread-local storage from the start; used by its thread alone.
struct SlabCache {
  struct List {
    WaitingBlock* head;
    std::uint32_t count;
  };
  List lists[kSlabClasses];
  List spares[kSlabClasses];  // empty or holding ListBlocks blocks
  SlabStore::Span rest;

  // A block of class k: a waiting one, else from Refill.
  void* Take(SlabStore& store, std::size_t k) {
    List& list = lists[k];
    if (WaitingBlock* b = list.head) {
      list.head = b->next;
      --list.count;
      return b;
    }
    return Refill(store, k);
  }
  // Gives back a block of class k (taken by any thread's cache of the same store).
  void Give(SlabStore& store, std::size_t k, void* p) noexcept {
    if (GiveIfRoom(k, p)) return;
    Spill(store, k);
    GiveIfRoom(k, p);
  }
  // Gives back a block of class k unless its list is full (then false, and nothing done).
  // Only the chain word is written: the batch fields matter in a batch's first block
  // alone, and Hand sets them there.
  bool GiveIfRoom(std::size_t k, void* p) noexcept {
    List& list = lists[k];
    if (list.count == kListBlocks[k]) [[unlikely]] return false;
    auto* b = new (p) WaitingBlock;
    b->next = list.head;
    list.head = b;
    ++list.count;
    return true;
  }
  // Hands every waiting block and the rest of the slab to the store; the cache is empty
  // after.
  void Close(SlabStore& store) noexcept;

  // The list of class k is empty: the spare list, else a waiting batch of the store, else
  // a block carved from the rest of the slab (a new span when that is too short).
  void* Refill(SlabStore& store, std::size_t k);
  // The list of class k is full: it becomes the spare, a full spare goes to the store.
  // Apart, so that Give's common path saves no registers.
  [[gnu::noinline]] void Spill(SlabStore& store, std::size_t k) noexcept;
};

}  // namespace qv_small_blocks
