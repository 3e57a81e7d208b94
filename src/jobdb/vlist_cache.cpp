// The process-wide block cache under every VList (layout and policy: vlist_internal.h).
#include <new>

#include "jobdb/vlist_internal.h"

namespace {

// inUse counts a block from its allocation to its delete, so moving a block between a VList and
// the free list leaves it alone; only allocating or deleting changes it.
struct Cache {
  VLBlockList free;
  VLBlockList prio[kVLPriorities];
  VLBlockList bucket[kVLBuckets];
  std::int64_t budget = kVLDefaultBudget;
  std::int64_t inUse = 0;  // bytes of every allocated block, free ones included

  ~Cache();
};

Cache g;

// L picks which of the block's three link pairs is used, so one block can be on its own, prio and
// hash lists at once. The tail is the most recent end.
template <VLBlockLinks VLCacheBlock::*L>
void Append(VLBlockList& list, VLCacheBlock* b) {
  (b->*L).prev = list.tail;
  (b->*L).next = nullptr;
  if (list.tail)
    (list.tail->*L).next = b;
  else
    list.head = b;
  list.tail = b;
}

// The block must be on this very list: a null neighbour is taken to mean that it is the head or
// tail here, and the list's ends are rewritten accordingly.
template <VLBlockLinks VLCacheBlock::*L>
void Unlink(VLBlockList& list, VLCacheBlock* b) {
  VLBlockLinks& k = b->*L;
  if (k.prev)
    (k.prev->*L).next = k.next;
  else
    list.head = k.next;
  if (k.next)
    (k.next->*L).prev = k.prev;
  else
    list.tail = k.prev;
  k.prev = k.next = nullptr;
}

// Mirrors the six low bits: 1 becomes 32, 6 (000110) becomes 24 (011000).
int Reverse6(std::uint32_t v) {
  int r = 0;
  for (int i = 0; i < 6; ++i)
    if (v & (1u << i)) r |= 1 << (5 - i);
  return r;
}

// Block 3 of serial 1 goes to bucket 3 XOR 32 = 35, so the low blocks of VLists opened one after
// another land far apart. The block number must not be negative.
VLBlockList& BucketOf(const VList* vl, std::int32_t block) {
  return g.bucket[(block % kVLBuckets) ^ Reverse6(vl->serial & 63)];
}

// Unlinks a block from its VList, class and bucket and puts it on the free list.
void CacheFree(VLCacheBlock* b) {
  Unlink<&VLCacheBlock::own>(b->owner->blocks, b);
  Unlink<&VLCacheBlock::prio>(g.prio[b->priority], b);
  Unlink<&VLCacheBlock::hash>(BucketOf(b->owner, b->block), b);
  // Cleared only after the unlinks, because BucketOf needs the owner's serial to find the chain.
  b->owner = nullptr;
  b->changed = false;
  Append<&VLCacheBlock::own>(g.free, b);
}

VLCacheBlock* TakeFree() {
  VLCacheBlock* b = g.free.head;
  if (b) Unlink<&VLCacheBlock::own>(g.free, b);
  return b;
}

// Frees the least recent block of the lowest non-empty class, writing it first when it
// changed. False (last error set) when no class holds a block or the write fails.
bool Steal() {
  for (auto& cls : g.prio) {
    VLCacheBlock* b = cls.head;
    if (!b) continue;
    // A failed write leaves the block cached and still marked as changed, so its data is kept.
    if (b->changed && !VLWriteBlock(b->owner, b->block, b->data)) return false;
    CacheFree(b);
    return true;
  }
  VLSetLastError(kVLErrNoBlock);
  return false;
}

// Discards changed data, so whoever calls this writes first. Going through CacheFree also empties
// the block lists of the VLists.
void ReleaseAll() {
  for (auto& cls : g.prio)
    while (cls.head) CacheFree(cls.head);
  while (VLCacheBlock* b = TakeFree()) delete b;
  g.inUse = 0;
}

// Each block is on one class list or on the free list, so these two walks reach them all without
// touching an owner.
Cache::~Cache() {
  for (auto& cls : prio)
    while (VLCacheBlock* b = cls.head) {
      Unlink<&VLCacheBlock::prio>(cls, b);
      delete b;
    }
  while (VLCacheBlock* b = free.head) {
    Unlink<&VLCacheBlock::own>(free, b);
    delete b;
  }
}

}  // namespace

// A hit keeps its place in its class; VLCacheTouch is what makes it recent. The pointer holds only
// until a later load steals the block.
VLCacheBlock* VLCacheLoad(VList* vl, std::int32_t block) {
  VLBlockList& bucket = BucketOf(vl, block);
  for (VLCacheBlock* b = bucket.head; b; b = b->hash.next)
    if (b->owner == vl && b->block == block) return b;

  VLCacheBlock* b = TakeFree();
  if (!b && g.inUse + kVLBlockCost <= g.budget) {
    b = new (std::nothrow) VLCacheBlock;
    if (b)
      g.inUse += kVLBlockCost;
    else
      g.budget = g.inUse;  // no further allocation is tried
  }
  if (!b) {
    if (!Steal()) return nullptr;
    b = TakeFree();
  }
  // The block joins the lists only after a good read, so a failed one leaves no entry with wrong
  // data; the block returns to the free list, still counted in inUse.
  if (!VLReadBlock(vl, block, b->data)) {
    Append<&VLCacheBlock::own>(g.free, b);
    return nullptr;
  }
  b->owner = vl;
  b->block = block;
  b->priority = vl->priority;
  b->changed = false;
  Append<&VLCacheBlock::own>(vl->blocks, b);
  Append<&VLCacheBlock::prio>(g.prio[b->priority], b);
  Append<&VLCacheBlock::hash>(bucket, b);
  return b;
}

void VLCacheTouch(VLCacheBlock* b) {
  Unlink<&VLCacheBlock::prio>(g.prio[b->priority], b);
  b->priority = b->owner->priority;
  Append<&VLCacheBlock::prio>(g.prio[b->priority], b);
}

bool VLCacheWriteBack(VList* vl) {
  for (VLCacheBlock* b = vl->blocks.head; b; b = b->own.next) {
    if (!b->changed) continue;
    // Blocks written before a failure are already unmarked, so another call repeats only the rest.
    if (!VLWriteBlock(vl, b->block, b->data)) return false;
    b->changed = false;
  }
  return true;
}

void VLCacheDrop(VList* vl) {
  while (vl->blocks.head) CacheFree(vl->blocks.head);
}

std::int32_t VLSetCacheSize(std::int32_t bytes) {
  g.budget = bytes < kVLBlockCost ? kVLBlockCost : bytes;
  // Free blocks go first, then stolen ones. A failed write ends the loop with the cache still
  // above the new budget.
  while (g.inUse > g.budget) {
    VLCacheBlock* b = TakeFree();
    if (!b) {
      if (!Steal()) break;
      b = TakeFree();
    }
    delete b;
    g.inUse -= kVLBlockCost;
  }
  return static_cast<std::int32_t>(g.budget);
}

bool VLSetPriority(VList* vl, int cls) {
  if (!VLValid(vl)) return false;
  if (cls < 0 || cls >= kVLPriorities) {
    VLSetLastError(kVLErrBadArgument);
    return false;
  }
  // The walk follows the own links, so relinking prio does not disturb it.
  for (VLCacheBlock* b = vl->blocks.head; b; b = b->own.next) {
    Unlink<&VLCacheBlock::prio>(g.prio[b->priority], b);
    b->priority = cls;
    Append<&VLCacheBlock::prio>(g.prio[cls], b);
  }
  return true;
}

void VLCacheReset() {
  for (auto& cls : g.prio)
    for (VLCacheBlock* b = cls.head; b; b = b->prio.next)
      if (b->changed && VLWriteBlock(b->owner, b->block, b->data)) b->changed = false;
  ReleaseAll();
  // Also undoes the lowered budget that a failed allocation leaves in VLCacheLoad.
  g.budget = kVLDefaultBudget;
}
