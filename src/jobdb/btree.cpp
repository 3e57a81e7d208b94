// B-tree files, nodes, cursors and the read-only walks (find, first, next, prev).
// Insertion is in btree_insert.cpp, deletion in btree_delete.cpp.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "jobdb/btree_internal.h"
#include "jobdb/byte_order.h"
#include "jobdb/vlist.h"
#include "runtime/log.h"

namespace {

// Every cursor ever made; they are recycled through the free list, never given back to
// the heap while the process runs.
struct CursorPool {
  // Holds each cursor through its own pointer, so addresses kept in rings, in the free list and by
  // callers stay valid when the vector grows.
  std::vector<std::unique_ptr<BTreeCursor>> all;
  BTreeCursor* free = nullptr;
};
CursorPool& Pool() {
  static CursorPool pool;
  return pool;
}

using dbbytes::Get32;
using dbbytes::Put32;

// The node image is the struct itself, word for word, in little-endian order.
static_assert(sizeof(BTNode) == kBTNodeSize, "a node is 4 words and 84 entries of 3 words");

// Swapping twice restores the words, so Encode and Decode share this. On a little-endian machine
// the body compiles to nothing.
void SwapWords(BTNode& n) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* w = reinterpret_cast<std::uint32_t*>(&n);
    for (std::size_t i = 0; i < kBTNodeSize / 4; ++i)
      w[i] = (w[i] >> 24) | ((w[i] >> 8) & 0xFF00u) | ((w[i] << 8) & 0xFF0000u) | (w[i] << 24);
  }
}

void Encode(const BTNode& n, unsigned char* b) {
  // Works on a copy because the swap is done in place and callers go on using their node.
  BTNode image = n;
  // Entries past the count are written as zeros.
  for (int i = std::max(0, n.count); i < kBTMaxEntries; ++i) image.e[i] = BTEntry{};
  SwapWords(image);
  std::memcpy(b, &image, kBTNodeSize);
}

// For neighbour links: 0 means no neighbour, and the root can't be one. With highest 5, the
// accepted values are 0 and 2 to 5.
bool LinkOk(const BTreeIndex* ix, std::int32_t n) { return n == 0 || (n > kBTRoot && n <= ix->highest); }

// Decodes a node, refusing what no tree node of this index can hold, so that a damaged
// file cannot send a walk out of bounds or round in a circle through the root.
bool Decode(const BTreeIndex* ix, const unsigned char* b, BTNode& n) {
  std::memcpy(&n, b, kBTNodeSize);
  SwapWords(n);
  if (n.count < 0 || n.count > kBTMaxEntries || (n.branch != 0 && n.branch != 1) || !LinkOk(ix, n.next) ||
      !LinkOk(ix, n.prev))
    return false;
  // Child links may not be 0, unlike neighbour links. Leaf links are not checked, since they hold
  // whatever value was given to btinsert.
  if (n.branch)
    for (int i = 0; i < n.count; ++i)
      if (n.e[i].link <= kBTRoot || n.e[i].link > ix->highest) return false;
  return true;
}

void ReportNode(const char* what, const BTreeIndex* ix, int site, std::int32_t node) {
  char text[160];
  std::snprintf(text, sizeof text, "%s failed: list %p line_num %d node_num %ld", what, static_cast<const void*>(ix->list),
                site, static_cast<long>(node));
  MsgReportStr(-400, text);
}

// Reads the whole of node 0. The word at byte 8 is the number of the first freed node, or 0 when
// there is none.
bool ReadHeaderWord(BTreeIndex* ix, int site, unsigned char* header) { return btget(ix, site, 0, header); }

BTreeCursor* NewCursor(BTreeIndex* ix, std::int32_t node, std::int32_t slot) {
  BTreeCursor* c = BTCursorTake(ix);
  if (!c) return nullptr;
  c->node = node;
  c->slot = slot;
  return c;
}

// Zeros are enough for both: the header then has an empty free list, and the root decodes as a
// leaf with no entries or neighbours.
bool BTInit(BTreeIndex* ix) {
  unsigned char zero[kBTNodeSize] = {};
  return btput(ix, kSiteInit, 0, zero) && btput(ix, kSiteInit, kBTRoot, zero);
}

}  // namespace

bool btget(BTreeIndex* ix, int site, std::int32_t node, unsigned char* buffer) {
  if (VLGet(ix->list, node, buffer)) return true;
  ReportNode("btget", ix, site, node);
  return false;
}

bool btput(BTreeIndex* ix, int site, std::int32_t node, const unsigned char* buffer) {
  if (VLPut(ix->list, node, buffer)) return true;
  ReportNode("btput", ix, site, node);
  return false;
}

bool BTRead(BTreeIndex* ix, int site, std::int32_t n, BTNode& node) {
  unsigned char b[kBTNodeSize];
  // The header, node 0, is refused here; code that needs it goes through btget. A number out of
  // range fails without a report.
  if (n < kBTRoot || n > ix->highest || !btget(ix, site, n, b)) return false;
  if (Decode(ix, b, node)) return true;
  ReportNode("btget", ix, site, n);
  return false;
}

bool BTWrite(BTreeIndex* ix, int site, std::int32_t n, const BTNode& node) {
  unsigned char b[kBTNodeSize];
  Encode(node, b);
  return btput(ix, site, n, b);
}

// Takes the first freed node, or else extends the file by one. If the header names 7 and node 7
// holds 4, the header becomes 4 and 7 is returned. The node is handed over zeroed, as an unlinked
// empty leaf; 0 means failure.
std::int32_t BTNewNode(BTreeIndex* ix) {
  unsigned char header[kBTNodeSize];
  if (!ReadHeaderWord(ix, kSiteNewNode, header)) return 0;
  std::int32_t n = Get32(header + 8);
  unsigned char zero[kBTNodeSize] = {};
  if (n != 0) {
    unsigned char freed[kBTNodeSize];
    // Keeps a damaged header from handing out the header or the root as a new node.
    if (n <= kBTRoot || n > ix->highest) {
      ReportNode("btget", ix, kSiteNewNode, n);
      return 0;
    }
    if (!btget(ix, kSiteNewNode, n, freed)) return 0;
    std::memcpy(header + 8, freed + 8, 4);
    if (!btput(ix, kSiteNewNode, 0, header)) return 0;
  } else {
    n = ix->highest + 1;
  }
  if (!btput(ix, kSiteNewNode, n, zero)) return 0;
  // Raised only after the write has succeeded, because highest bounds every link check.
  if (n > ix->highest) ix->highest = n;
  return n;
}

// Puts n at the front of the free list. The 'F' filling leaves a count or branch value that Decode
// refuses, so a stale link to n fails to read.
bool BTFreeNode(BTreeIndex* ix, std::int32_t n) {
  unsigned char header[kBTNodeSize];
  if (!ReadHeaderWord(ix, kSiteFreeNode, header)) return false;
  unsigned char freed[kBTNodeSize];
  std::memset(freed, 'F', sizeof freed);
  std::memcpy(freed + 8, header + 8, 4);
  Put32(header + 8, n);
  // Cursors still on n lose their place, and reads through them return false. Callers that want to
  // keep them must move them first, as Dissolve and Collapse do.
  BTForEachCursor(ix, [n](BTreeCursor* c) {
    if (c->node == n) c->node = 0;
  });
  // The node goes first: if its write fails, the header still names the old list.
  return btput(ix, kSiteFreeNode, n, freed) && btput(ix, kSiteFreeNode, 0, header);
}

BTSearch BTSearchNode(BTreeIndex* ix, const BTNode& node, std::int32_t key, std::int32_t row) {
  // Seven probes cover slots 0..126: 63 +- 32 +- 16 +- 8 +- 4 +- 2 +- 1, the last probe at
  // step 0 (no move). The last probe stands next to the first entry not below the searched.
  BTSearch s;
  s.slot = 63;
  int step = 64;
  for (int i = 0; i < 7; ++i) {
    step /= 2;
    // Slots past the count act as entries above the searched one, which drives the probe down and
    // keeps it from reading them. In an empty node this ends at slot 0 with cmp 1.
    if (s.slot >= node.count) {
      s.cmp = 1;
    } else {
      int c = ix->compare(node.e[s.slot].key, key, node.e[s.slot].row, row);
      // Tested before the sign is taken, since 2 would otherwise pass for "above".
      if (c == 2) {
        s.ok = false;
        return s;
      }
      s.cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Leaves before the move, so slot is the equal entry itself.
    if (s.cmp == 0) break;
    s.slot += s.cmp < 0 ? step : -step;
  }
  return s;
}

// A separator is the first entry of its child, so an entry between two separators belongs to the
// earlier child. With 10, 20, 30 and 25 searched, the search ends at slot 2 with cmp 1, giving
// child 1. Anything below 10 goes to child 0.
int BTBranchSlot(const BTSearch& s) { return (s.cmp > 0 && s.slot > 0) ? s.slot - 1 : s.slot; }

BTreeCursor* BTCursorTake(BTreeIndex* ix) {
  CursorPool& pool = Pool();
  BTreeCursor* c = pool.free;
  if (c) {
    pool.free = c->next;
  } else {
    try {
      pool.all.push_back(std::make_unique<BTreeCursor>());
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    c = pool.all.back().get();
  }
  // Saved across the reset below, which would otherwise set the count back to 0 and make a reused
  // cursor look like the earlier one.
  std::uint32_t generation = c->generation + 1;
  *c = BTreeCursor{};
  c->generation = generation;
  c->index = ix;
  // Links the cursor in just before the head, that is, at the end of the ring; the head stays as
  // it is.
  if (ix->cursors) {
    c->next = ix->cursors;
    c->prev = ix->cursors->prev;
    c->prev->next = c;
    c->next->prev = c;
  } else {
    c->next = c->prev = c;
    ix->cursors = c;
  }
  return c;
}

void BTCursorGive(BTreeCursor* c) {
  BTreeIndex* ix = c->index;
  if (!ix) return;  // already on the free list
  if (c->next == c) {
    ix->cursors = nullptr;
  } else {
    c->prev->next = c->next;
    c->next->prev = c->prev;
    if (ix->cursors == c) ix->cursors = c->next;
  }
  // The null index marks the cursor as given back: the cursor calls test it and fail, and a second
  // give does nothing.
  c->index = nullptr;
  c->prev = nullptr;
  c->next = Pool().free;
  Pool().free = c;
}

BTreeIndex* btopen(const char* name, int flags, BTreeCompare compare) {
  VList* list = VLOpen(name, kBTNodeSize, flags, kBTPriority);
  if (!list) return nullptr;
  auto* ix = new (std::nothrow) BTreeIndex;
  if (!ix) {
    VLClose(list);
    return nullptr;
  }
  ix->list = list;
  ix->compare = compare;
  std::int32_t count = VLCount(list);
  if (count == 0) {
    ix->highest = kBTRoot;
    if (!BTInit(ix)) {
      VLClose(list);
      delete ix;
      return nullptr;
    }
  } else if (count < 2) {
    ReportNode("btget", ix, kSiteInit, kBTRoot);
    VLClose(list);
    delete ix;
    return nullptr;
  } else {
    // Nodes are numbered from 0, so a file of 5 records has 4 as its highest node.
    ix->highest = count - 1;
  }
  return ix;
}

void btclose(BTreeIndex* ix) {
  if (!ix) return;
  while (ix->cursors) BTCursorGive(ix->cursors);
  VLClose(ix->list);
  delete ix;
}

bool btflush(BTreeIndex* ix) { return ix && VLFlush(ix->list); }

BTreeCursor* btfind(BTreeIndex* ix, std::int32_t key, std::int32_t row, bool* equal) {
  if (equal) *equal = false;
  std::int32_t n = kBTRoot;
  BTNode node;
  for (int depth = 0;; ++depth) {
    // The depth limit ends the descent when damaged child links form a circle.
    if (depth > kBTMaxDepth || !BTRead(ix, kSiteFind, n, node)) return nullptr;
    BTSearch s = BTSearchNode(ix, node, key, row);
    if (!s.ok) return nullptr;
    if (node.branch) {
      if (node.count == 0) return nullptr;
      n = node.e[BTBranchSlot(s)].link;
      continue;
    }
    // With cmp below 0 the search stopped on the last smaller entry, so the gap wanted is one
    // further on.
    int slot = s.cmp < 0 ? s.slot + 1 : s.slot;
    int status = s.cmp == 0 ? 1 : 0;
    // Example: leaves 10, 20 and 30, 40 with 25 searched. The separators lead to the first leaf,
    // slot 2, and the cursor is placed on 30 in the second.
    if (slot >= node.count && node.next != 0) {
      // The searched entry lies past this leaf: the same gap as slot 0 of the next one.
      n = node.next;
      slot = 0;
      if (!BTRead(ix, kSiteFind, n, node)) return nullptr;
      status = 0;
      if (node.count > 0) {
        int c = ix->compare(node.e[0].key, key, node.e[0].row, row);
        if (c == 2) return nullptr;
        status = c == 0 ? 1 : 0;
      }
    }
    BTreeCursor* c = NewCursor(ix, n, slot);
    if (!c) return nullptr;
    c->key = key;
    c->row = row;
    c->status = status;
    // At the end of the index there is no entry to copy, and the copies stay 0.
    if (slot < node.count) {
      c->entryKey = node.e[slot].key;
      c->entryRow = node.e[slot].row;
      c->entryLink = node.e[slot].link;
    }
    if (equal) *equal = status == 1;
    return c;
  }
}

// Follows child 0 down to the leftmost leaf. An empty index still gives a cursor, at slot 0 of the
// root; null means failure.
BTreeCursor* btfirst(BTreeIndex* ix) {
  std::int32_t n = kBTRoot;
  BTNode node;
  for (int depth = 0;; ++depth) {
    if (depth > kBTMaxDepth || !BTRead(ix, kSiteFirst, n, node)) return nullptr;
    if (!node.branch) break;
    if (node.count == 0) return nullptr;
    n = node.e[0].link;
  }
  BTreeCursor* c = NewCursor(ix, n, 0);
  if (c && node.count > 0) {
    c->entryKey = node.e[0].key;
    c->entryRow = node.e[0].row;
    c->entryLink = node.e[0].link;
  }
  return c;
}

namespace {

// The caller must have checked the slot against the count. Each output pointer may be null.
bool TakeEntry(BTreeCursor* c, const BTNode& node, std::int32_t* key, std::int32_t* row, std::int32_t* link) {
  const BTEntry& e = node.e[c->slot];
  c->entryKey = e.key;
  c->entryRow = e.row;
  c->entryLink = e.link;
  if (key) *key = e.key;
  if (row) *row = e.row;
  if (link) *link = e.link;
  return true;
}

}  // namespace

bool btcurrent(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link) {
  if (!c || !c->index || c->node == 0) return false;
  BTNode node;
  if (!BTRead(c->index, kSiteCurrent, c->node, node)) return false;
  if (node.count == 0 || c->slot < 0 || c->slot >= node.count) return false;
  return TakeEntry(c, node, key, row, link);
}

// Returns the entry after the gap, then steps over it, so the first call after btfind yields the
// entry found. On a last leaf of 3 entries the slot ends at 3, and the next call returns false.
bool btnext(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link) {
  if (!c || !c->index || c->node == 0) return false;
  BTNode node;
  if (!BTRead(c->index, kSiteNext, c->node, node)) return false;
  if (node.count == 0 || c->slot < 0 || c->slot >= node.count) return false;
  TakeEntry(c, node, key, row, link);
  // Moves on to the next leaf at once, so the cursor rests at its slot 0, the same form btfind
  // uses for that gap.
  if (++c->slot >= node.count && node.next != 0) {
    c->node = node.next;
    c->slot = 0;
  }
  return true;
}

// Steps back first and then returns the entry passed over, so calling it right after btnext yields
// the same entry again.
bool btprev(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link) {
  if (!c || !c->index || c->node == 0) return false;
  BTNode node;
  if (!BTRead(c->index, kSitePrev, c->node, node)) return false;
  if (c->slot > node.count) c->slot = node.count;
  if (c->slot <= 0) {
    if (node.prev == 0) return false;
    std::int32_t p = node.prev;
    if (!BTRead(c->index, kSitePrev, p, node) || node.count == 0) return false;
    // Changed only once the previous leaf has been read, so a failure leaves the cursor on its
    // node. With 50 entries there, slot becomes 50 and then 49.
    c->node = p;
    c->slot = node.count;
  }
  --c->slot;
  return TakeEntry(c, node, key, row, link);
}

// False also covers a failed read, so it does not prove that an entry follows.
bool btatend(BTreeCursor* c) {
  if (!c || !c->index || c->node == 0) return false;
  BTNode node;
  if (!BTRead(c->index, kSiteCurrent, c->node, node)) return false;
  return c->slot >= node.count && node.next == 0;
}

BTreeCursor* btdupcursor(BTreeCursor* c) {
  if (!c || !c->index) return nullptr;
  BTreeCursor* d = BTCursorTake(c->index);
  if (!d) return nullptr;
  // The copy below overwrites the whole cursor. The new one's ring links must be put back or the
  // index's ring would break, and its generation belongs to it alone.
  std::uint32_t generation = d->generation;
  BTreeCursor* prev = d->prev;
  BTreeCursor* next = d->next;
  *d = *c;
  d->prev = prev;
  d->next = next;
  d->generation = generation;
  return d;
}

void btfreecursor(BTreeCursor* c) {
  if (c) BTCursorGive(c);
}
