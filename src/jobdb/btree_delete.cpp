// Deletion: recursive from the root with a cursor per level; nodes whose neighbours can
// take all their entries are dissolved into them, emptied nodes are freed, and every new
// entry 0 is carried to the separators above (rules: btree_internal.h).
#include <algorithm>

#include "jobdb/btree_internal.h"

namespace {

struct DeleteResult {
  bool ok = true;
  bool found = true;
  bool removed = false;       // the node searched at this level was freed
  bool firstChanged = false;  // it survives with a different entry 0
  bool nextFront = false;     // its next node at the same level has a new entry 0
};

// Moves every entry of node n into its neighbours: the previous node takes as many as fit,
// the rest go in front of the next node's entries; cursors follow their entries. Then n is
// unlinked and freed. *toNext tells whether the next node received entries.
bool Dissolve(BTreeIndex* ix, std::int32_t n, BTNode& node, BTNode& prev, BTNode& next, bool* toNext) {
  const int count = node.count;
  const int toPrev = node.prev ? std::min(count, kBTMaxEntries - prev.count) : 0;
  const int rest = count - toPrev;
  const int prevOld = prev.count;
  std::copy(node.e, node.e + toPrev, prev.e + prevOld);
  prev.count += toPrev;
  if (rest > 0) {
    std::copy_backward(next.e, next.e + next.count, next.e + next.count + rest);
    std::copy(node.e + toPrev, node.e + count, next.e);
    next.count += rest;
  }
  BTForEachCursor(ix, [&](BTreeCursor* k) {
    if (k->node == node.next && node.next != 0) {
      k->slot += rest;
    } else if (k->node == n) {
      if (k->slot >= toPrev && node.next != 0) {
        k->node = node.next;
        k->slot -= toPrev;
      } else {
        k->node = node.prev;
        k->slot += prevOld;
      }
    }
  });
  node.count = 0;
  *toNext = rest > 0;
  // The neighbours now link to each other.
  if (node.prev) prev.next = node.next;
  if (node.next) next.prev = node.prev;
  if (node.prev && !BTWrite(ix, kSiteMerge, node.prev, prev)) return false;
  if (node.next && !BTWrite(ix, kSiteMerge, node.next, next)) return false;
  return BTFreeNode(ix, n);
}

// Unlinks the empty node n from its neighbours and frees it.
bool Unlink(BTreeIndex* ix, std::int32_t n, const BTNode& node) {
  BTNode side;
  if (node.prev) {
    if (!BTRead(ix, kSiteUnlink, node.prev, side)) return false;
    side.next = node.next;
    if (!BTWrite(ix, kSiteUnlink, node.prev, side)) return false;
  }
  if (node.next) {
    if (!BTRead(ix, kSiteUnlink, node.next, side)) return false;
    side.prev = node.prev;
    if (!BTWrite(ix, kSiteUnlink, node.next, side)) return false;
  }
  return BTFreeNode(ix, n);
}

// Sets the separator at entry `slot` of node `at` to the first entry of node `child`.
bool SetSeparator(BTreeIndex* ix, std::int32_t at, BTNode& node, int slot, std::int32_t child) {
  BTNode c;
  if (!BTRead(ix, kSiteSeparator, child, c) || c.count == 0 || node.e[slot].link != child) return false;
  node.e[slot].key = c.e[0].key;
  node.e[slot].row = c.e[0].row;
  return BTWrite(ix, kSiteSeparator, at, node);
}

DeleteResult DeleteLevel(BTreeIndex* ix, int depth, std::int32_t n, std::int32_t key, std::int32_t row) {
  DeleteResult r;
  BTTempCursor c(ix);
  BTNode node;
  if (!c || depth > kBTMaxDepth || !BTRead(ix, kSiteDelete, n, node)) return r.ok = false, r;
  BTSearch s = BTSearchNode(ix, node, key, row);
  if (!s.ok) return r.ok = false, r;
  c->node = n;
  c->key = key;
  c->row = row;
  bool lostFirst = false;

  if (!node.branch) {
    if (s.cmp != 0) return r.found = false, r;
    c->slot = s.slot;
    c->status = 1;
    lostFirst = s.slot == 0;
    if (!BTRemoveAt(ix, n, node, s.slot)) return r.ok = false, r;
  } else {
    if (node.count == 0) return r.ok = false, r;
    const int slot = BTBranchSlot(s);
    c->slot = slot;
    const std::int32_t child = node.e[slot].link;
    DeleteResult below = DeleteLevel(ix, depth + 1, child, key, row);
    if (!below.ok || !below.found) return below;
    if (!BTRead(ix, kSiteDelete, n, node)) return r.ok = false, r;
    if (below.nextFront) {
      // The child's next node begins differently: its separator follows this level's
      // entry, here or at the front of this node's next node.
      if (slot + 1 < node.count) {
        if (!SetSeparator(ix, n, node, slot + 1, node.e[slot + 1].link)) return r.ok = false, r;
      } else {
        BTNode after;
        if (node.next == 0 || !BTRead(ix, kSiteSeparator, node.next, after) || after.count == 0)
          return r.ok = false, r;
        if (!SetSeparator(ix, node.next, after, 0, after.e[0].link)) return r.ok = false, r;
        r.nextFront = true;
      }
    }
    if (below.firstChanged) {
      if (!SetSeparator(ix, n, node, slot, child)) return r.ok = false, r;
      lostFirst = slot == 0;
    }
    if (below.removed) {
      lostFirst = lostFirst || slot == 0;
      if (!BTRemoveAt(ix, n, node, slot)) return r.ok = false, r;
    }
  }

  if (n == kBTRoot) return r;
  if (node.count == 0) {
    if (!Unlink(ix, n, node)) return r.ok = false, r;
    r.removed = true;
    return r;
  }
  // Dissolve when the neighbours have room for every entry together.
  BTNode prev, next;
  int room = 0;
  if (node.prev) {
    if (!BTRead(ix, kSiteMerge, node.prev, prev)) return r.ok = false, r;
    room += kBTMaxEntries - prev.count;
  }
  if (node.next) {
    if (!BTRead(ix, kSiteMerge, node.next, next)) return r.ok = false, r;
    room += kBTMaxEntries - next.count;
  }
  if (room >= node.count) {
    bool toNext = false;
    if (!Dissolve(ix, n, node, prev, next, &toNext)) return r.ok = false, r;
    r.removed = true;
    r.nextFront = r.nextFront || toNext;
    return r;
  }
  r.firstChanged = lostFirst;
  return r;
}

// A root that is a branch over a single child takes that child's content.
bool Collapse(BTreeIndex* ix) {
  for (int depth = 0; depth <= kBTMaxDepth; ++depth) {
    BTNode root;
    if (!BTRead(ix, kSiteCollapse, kBTRoot, root)) return false;
    if (!root.branch) return true;
    if (root.count == 0) {
      // No child left at all: the root is an empty leaf again.
      root = BTNode{};
      return BTWrite(ix, kSiteCollapse, kBTRoot, root);
    }
    if (root.count > 1) return true;
    std::int32_t child = root.e[0].link;
    BTNode only;
    if (!BTRead(ix, kSiteCollapse, child, only)) return false;
    only.prev = only.next = 0;
    BTForEachCursor(ix, [child](BTreeCursor* k) {
      if (k->node == child) k->node = kBTRoot;
    });
    if (!BTWrite(ix, kSiteCollapse, kBTRoot, only) || !BTFreeNode(ix, child)) return false;
  }
  return false;
}

}  // namespace

bool BTRemoveAt(BTreeIndex* ix, std::int32_t n, BTNode& node, int i) {
  std::copy(node.e + i + 1, node.e + node.count, node.e + i);
  --node.count;
  node.e[node.count] = BTEntry{};
  int prevCount = -1;
  if (node.count == 0 && node.next == 0 && node.prev != 0) {
    BTNode prev;
    if (!BTRead(ix, kSiteRemove, node.prev, prev)) return false;
    prevCount = prev.count;
  }
  BTForEachCursor(ix, [&](BTreeCursor* k) {
    if (k->node != n) return;
    if (k->slot > i) --k->slot;
    if (k->slot < node.count) return;
    if (node.next != 0) {
      k->node = node.next;
      k->slot = 0;
    } else if (prevCount >= 0) {
      k->node = node.prev;
      k->slot = prevCount;
    }
  });
  return BTWrite(ix, kSiteRemove, n, node);
}

bool btdelete(BTreeIndex* ix, std::int32_t key, std::int32_t row) {
  if (!ix) return false;
  DeleteResult r = DeleteLevel(ix, 0, kBTRoot, key, row);
  if (!r.ok || !r.found) return false;
  return Collapse(ix);
}
