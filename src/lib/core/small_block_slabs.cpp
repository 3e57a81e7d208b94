#include "lib/core/small_block_slabs.h"

#include <cstdlib>
#include <utility>

namespace qv_small_blocks {

namespace {

// A slab starts with the link to the slab taken before it; a spare span with the link to
// the next spare and its end. Blocks are carved after that header, 8-byte aligned.
constexpr std::size_t kSlabHeader = 16;
struct SpareSpan {
  SpareSpan* next;
  char* end;
};
static_assert(sizeof(SpareSpan) <= kSlabHeader);

}  // namespace

SlabStore::~SlabStore() {
  while (void* slab = slabs_) {
    slabs_ = *static_cast<void**>(slab);
    std::free(slab);
  }
}

void SlabStore::Hand(std::size_t k, WaitingBlock* head, std::uint32_t count) noexcept {
  if (!head) return;
  std::lock_guard<std::mutex> lock(lock_);
  head->nextBatch = heads_[k];
  head->batchCount = count;
  heads_[k] = head;
  batches_[k].fetch_add(1, std::memory_order_relaxed);
}

WaitingBlock* SlabStore::Draw(std::size_t k, std::uint32_t& count) noexcept {
  std::lock_guard<std::mutex> lock(lock_);
  WaitingBlock* b = heads_[k];
  if (!b) return nullptr;
  heads_[k] = b->nextBatch;
  count = b->batchCount;
  batches_[k].fetch_sub(1, std::memory_order_relaxed);
  return b;
}

void* SlabStore::TakeOne(std::size_t k) {
  std::lock_guard<std::mutex> lock(lock_);
  // The first block of the last batch; the block after it heads the rest of that batch.
  if (WaitingBlock* b = heads_[k]) {
    if (WaitingBlock* rest = b->next) {
      rest->nextBatch = b->nextBatch;
      rest->batchCount = b->batchCount - 1;
      heads_[k] = rest;
    } else {
      heads_[k] = b->nextBatch;
      batches_[k].fetch_sub(1, std::memory_order_relaxed);
    }
    return b;
  }
  const std::size_t bytes = SlabClassBytes(k);
  if (static_cast<std::size_t>(own_.end - own_.next) < bytes) own_ = TakeSpanLocked(bytes);
  void* p = own_.next;
  own_.next += bytes;
  return p;
}

SlabStore::Span SlabStore::TakeSpan(std::size_t atLeast) {
  std::lock_guard<std::mutex> lock(lock_);
  return TakeSpanLocked(atLeast);
}

SlabStore::Span SlabStore::TakeSpanLocked(std::size_t atLeast) {
  while (auto* spare = static_cast<SpareSpan*>(spare_)) {
    spare_ = spare->next;
    char* end = spare->end;
    char* begin = reinterpret_cast<char*>(spare);
    if (static_cast<std::size_t>(end - begin) >= atLeast) return {begin, end};
  }
  void* slab = std::malloc(slabBytes_);
  if (!slab) throw std::bad_alloc();
  *static_cast<void**>(slab) = slabs_;
  slabs_ = slab;
  ++slabCount_;
  char* begin = static_cast<char*>(slab);
  return {begin + kSlabHeader, begin + slabBytes_};
}

void SlabStore::GiveSpan(Span rest) noexcept {
  // Shorter than the largest class, it would serve a few small blocks at one lock each.
  if (static_cast<std::size_t>(rest.end - rest.next) < kSlabLargest) return;
  std::lock_guard<std::mutex> lock(lock_);
  spare_ = new (rest.next) SpareSpan{static_cast<SpareSpan*>(spare_), rest.end};
}

std::size_t SlabStore::Slabs() const {
  std::lock_guard<std::mutex> lock(lock_);
  return slabCount_;
}

void SlabCache::Close(SlabStore& store) noexcept {
  for (std::size_t k = 0; k < kSlabClasses; ++k) {
    store.Hand(k, lists[k].head, lists[k].count);
    store.Hand(k, spares[k].head, spares[k].count);
    lists[k] = spares[k] = List{nullptr, 0};
  }
  store.GiveSpan(rest);
  rest = {nullptr, nullptr};
}

void* SlabCache::Refill(SlabStore& store, std::size_t k) {
  List& list = lists[k];
  if (spares[k].count != 0) {
    std::swap(list, spares[k]);
  } else if (store.HasBatch(k)) {
    list.head = store.Draw(k, list.count);
    if (!list.head) list.count = 0;  // another thread drew it first
  }
  if (WaitingBlock* b = list.head) {
    list.head = b->next;
    --list.count;
    return b;
  }
  // What is left of the slab when a block no longer fits (under 256 bytes) stays unused.
  const std::size_t bytes = SlabClassBytes(k);
  if (static_cast<std::size_t>(rest.end - rest.next) < bytes) rest = store.TakeSpan(bytes);
  void* p = rest.next;
  rest.next += bytes;
  return p;
}

void SlabCache::Spill(SlabStore& store, std::size_t k) noexcept {
  store.Hand(k, spares[k].head, spares[k].count);
  spares[k] = lists[k];
  lists[k] = List{nullptr, 0};
}

}  // namespace qv_small_blocks
