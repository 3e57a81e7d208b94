// Insertion: recursive from the root with a cursor per level, splitting full nodes on the
// way back up (rules: btree_internal.h).
#include <algorithm>

#include "jobdb/btree_internal.h"

namespace {

struct InsertResult {
  bool ok = true;
  bool duplicate = false;
  std::int32_t split = 0;     // node split off the node searched at this level
  bool firstChanged = false;  // entry 0 of the node searched at this level is the new entry
};

// Inserts e into the node under cursor c (held in `node`), at the cursor's slot. A full
// node first gives its upper half to a new node linked in after it, and cursors at 42 or
// more move there with their entries; the entry then goes into whichever node the cursor
// points at. Cursors at or after the slot move up by one, so c ends just after the entry.
// *split is the new node, or 0.
bool InsertAt(BTreeIndex* ix, BTreeCursor* c, BTNode& node, const BTEntry& e, std::int32_t* split) {
  const std::int32_t n = c->node;
  *split = 0;
  BTNode upper;
  if (node.count >= kBTMaxEntries) {
    std::int32_t m = BTNewNode(ix);
    if (m == 0) return false;
    upper.branch = node.branch;
    upper.count = kBTMaxEntries - kBTHalf;
    std::copy(node.e + kBTHalf, node.e + kBTMaxEntries, upper.e);
    std::fill(node.e + kBTHalf, node.e + kBTMaxEntries, BTEntry{});
    node.count = kBTHalf;
    // The root has no neighbours; its halves are linked when it becomes a branch.
    if (n != kBTRoot) {
      upper.next = node.next;
      upper.prev = n;
      if (node.next != 0) {
        BTNode after;
        if (!BTRead(ix, kSiteSplit, node.next, after)) return false;
        after.prev = m;
        if (!BTWrite(ix, kSiteSplit, node.next, after)) return false;
      }
      node.next = m;
    }
    BTForEachCursor(ix, [&](BTreeCursor* k) {
      if (k->node == n && k->slot >= kBTHalf) {
        k->node = m;
        k->slot -= kBTHalf;
      }
    });
    *split = m;
  }
  BTNode& target = c->node == n ? node : upper;
  const std::int32_t t = c->node;
  const int i = c->slot;
  std::copy_backward(target.e + i, target.e + target.count, target.e + target.count + 1);
  target.e[i] = e;
  ++target.count;
  BTForEachCursor(ix, [&](BTreeCursor* k) {
    if (k->node == t && k->slot >= i) ++k->slot;
  });
  if (*split && !BTWrite(ix, kSiteSplit, *split, upper)) return false;
  return BTWrite(ix, kSiteInsert, n, node);
}

InsertResult InsertLevel(BTreeIndex* ix, int depth, std::int32_t n, const BTEntry& e) {
  InsertResult r;
  BTTempCursor c(ix);
  BTNode node;
  if (!c || depth > kBTMaxDepth || !BTRead(ix, kSiteInsert, n, node)) return r.ok = false, r;
  BTSearch s = BTSearchNode(ix, node, e.key, e.row);
  if (!s.ok) return r.ok = false, r;
  c->node = n;
  c->key = e.key;
  c->row = e.row;
  c->link = e.link;

  if (!node.branch) {
    if (s.cmp == 0) {
      c->status = 2;
      r.duplicate = true;
      return r;
    }
    // The first entry not below e; at the end of the leaf when e sorts after all of it,
    // which keeps e under this leaf's separator.
    c->slot = s.cmp < 0 ? s.slot + 1 : s.slot;
    if (!InsertAt(ix, c.get(), node, e, &r.split)) return r.ok = false, r;
    r.firstChanged = c->node == n && c->slot == 1;
    return r;
  }

  if (node.count == 0) return r.ok = false, r;
  c->slot = BTBranchSlot(s);
  InsertResult child = InsertLevel(ix, depth + 1, node.e[c->slot].link, e);
  if (!child.ok || child.duplicate) return child;
  if (child.firstChanged) {
    // The child now begins with e, so its separator does too.
    if (!BTRead(ix, kSiteSeparator, n, node)) return r.ok = false, r;
    node.e[c->slot].key = e.key;
    node.e[c->slot].row = e.row;
    if (!BTWrite(ix, kSiteSeparator, n, node)) return r.ok = false, r;
    r.firstChanged = c->slot == 0;
  }
  if (child.split) {
    BTNode added;
    if (!BTRead(ix, kSiteSplit, child.split, added) || !BTRead(ix, kSiteSplit, n, node)) return r.ok = false, r;
    BTEntry sep{added.e[0].key, added.e[0].row, child.split};
    ++c->slot;
    if (!InsertAt(ix, c.get(), node, sep, &r.split)) return r.ok = false, r;
  }
  return r;
}

// Node 1 has split into its lower half and `upper`: the lower half moves to a fresh node
// and node 1 becomes a branch over the two.
bool GrowRoot(BTreeIndex* ix, std::int32_t upper) {
  BTNode root, high;
  if (!BTRead(ix, kSiteRootSplit, kBTRoot, root) || !BTRead(ix, kSiteRootSplit, upper, high)) return false;
  std::int32_t low = BTNewNode(ix);
  if (low == 0) return false;
  root.prev = 0;
  root.next = upper;
  high.prev = low;
  high.next = 0;
  BTForEachCursor(ix, [low](BTreeCursor* k) {
    if (k->node == kBTRoot) k->node = low;
  });
  BTNode top;
  top.branch = 1;
  top.count = 2;
  top.e[0] = BTEntry{root.e[0].key, root.e[0].row, low};
  top.e[1] = BTEntry{high.e[0].key, high.e[0].row, upper};
  return BTWrite(ix, kSiteRootSplit, low, root) && BTWrite(ix, kSiteRootSplit, upper, high) &&
         BTWrite(ix, kSiteRootSplit, kBTRoot, top);
}

}  // namespace

bool btinsert(BTreeIndex* ix, std::int32_t key, std::int32_t row, std::int32_t link, bool* duplicate) {
  if (duplicate) *duplicate = false;
  if (!ix) return false;
  InsertResult r = InsertLevel(ix, 0, kBTRoot, BTEntry{key, row, link});
  if (!r.ok) return false;
  if (r.duplicate) {
    if (duplicate) *duplicate = true;
    return true;
  }
  return r.split == 0 || GrowRoot(ix, r.split);
}
