// B-tree index file format and the rules that keep the tree ordered.
//
// NODES
//
// Every node is one 1024-byte record of a VList (record number = node number); all words
// are 4-byte little-endian.
//
//   OFFSET  SIZE  FIELD    MEANING
//   0       4     count    entries in use, 0..84
//   4       4     branch   1 branch node, 0 leaf
//   8       4     next     next node at the same level, 0 for none
//   12      4     prev     previous node at the same level, 0 for none
//   16      1008  entries  84 entries of 12 bytes: key (4), row (4), link (4); unused
//                          entries are zero
//
// 16 + 84 * 12 = 1024. Node 0 is the header: its word at offset 8 is the head of the free
// node list, the other bytes are zero. Node 1 is always the root; a new file holds node 0
// and an empty leaf root. A freed node is 1024 bytes of 'F' (0x46) with its word at offset
// 8 set to the previous free-list head.
//
//   leaf entry:   key and row of the indexed value, link as given (the tables give 1)
//   branch entry: key and row of the child's first entry, link = the child's node number
//
// Nodes of each level are chained by next/prev in order, also across parents; the leaves
// hold every entry once, in ascending order of the compare callback.
//
// ORDER
//
// A branch entry's key and row are always exactly the first entry of the child it links
// to. Every change of a node's entry 0 (an insertion at the front, entries moved in front
// by a merge, the removal of entry 0) is carried to the separator one level up, and on up
// while that separator is itself an entry 0. A search therefore picks, in each branch, the
// last entry not above the searched one and always lands in the leaf where the searched
// entry belongs (at worst at its end, which is the same gap as slot 0 of the next leaf).
//
// SPLIT AND MERGE
//
// A full node (84) splits before an insertion: a new node takes the upper 42 entries and is
// linked in after it; cursors at 42 or more follow. When the root splits, its lower half
// moves to a fresh node and node 1 becomes a branch over the two. After a removal, a node
// other than the root whose neighbours at its level have room for all its entries together
// is dissolved: the previous node takes as many as fit, the rest go in front of the next
// node; an emptied node is unlinked and freed. A root that is a branch with a single entry
// takes that child's content.
#pragma once

#include <cstdint>

#include "jobdb/btree.h"

constexpr int kBTNodeSize = 1024;
constexpr int kBTMaxEntries = 84;
constexpr int kBTHalf = 42;
constexpr int kBTPriority = 5;
constexpr std::int32_t kBTRoot = 1;
// Deeper than any tree of 2^31 entries can grow (84-way, half full: 7 levels); a deeper
// walk can only be a damaged file.
constexpr int kBTMaxDepth = 16;

struct BTEntry {
  std::int32_t key = 0, row = 0, link = 0;
};

struct BTNode {
  std::int32_t count = 0, branch = 0, next = 0, prev = 0;
  BTEntry e[kBTMaxEntries];
};

// Call-site numbers for the failure texts.
enum BTSite : int {
  kSiteFind = 1,
  kSiteFirst,
  kSiteCurrent,
  kSiteNext,
  kSitePrev,
  kSiteInsert,
  kSiteSplit,
  kSiteRootSplit,
  kSiteDelete,
  kSiteRemove,
  kSiteMerge,
  kSiteUnlink,
  kSiteCollapse,
  kSiteSeparator,
  kSiteNewNode,
  kSiteFreeNode,
  kSiteInit,
};

// Reads node n and checks that it can be a tree node of this index.
bool BTRead(BTreeIndex* ix, int site, std::int32_t n, BTNode& node);
bool BTWrite(BTreeIndex* ix, int site, std::int32_t n, const BTNode& node);
// A zero-filled node taken from the free list or added past the highest; 0 on failure.
std::int32_t BTNewNode(BTreeIndex* ix);
// Fills the node with 'F', chains it into the free list; cursors left on it lose their node.
bool BTFreeNode(BTreeIndex* ix, std::int32_t n);

struct BTSearch {
  int slot = 0;
  int cmp = 1;  // of the last probe: <0 entry smaller, 0 equal, >0 greater
  bool ok = true;
};
// Binary probe over 128 slots (slots at or past the count compare greater).
BTSearch BTSearchNode(BTreeIndex* ix, const BTNode& node, std::int32_t key, std::int32_t row);
// The slot to descend through in a branch: the last entry not above the searched one.
int BTBranchSlot(const BTSearch& s);

// Cursors: taken from the process-wide free list and linked into the index.
BTreeCursor* BTCursorTake(BTreeIndex* ix);
void BTCursorGive(BTreeCursor* c);

// A cursor of one operation, given back when the scope ends.
class BTTempCursor {
 public:
  explicit BTTempCursor(BTreeIndex* ix) : c_(BTCursorTake(ix)) {}
  ~BTTempCursor() {
    if (c_) BTCursorGive(c_);
  }
  BTTempCursor(const BTTempCursor&) = delete;
  BTTempCursor& operator=(const BTTempCursor&) = delete;
  BTreeCursor* get() const { return c_; }
  BTreeCursor* operator->() const { return c_; }
  explicit operator bool() const { return c_ != nullptr; }

 private:
  BTreeCursor* c_;
};

// Every open cursor of the index, for the structural changes that move them.
template <typename F>
void BTForEachCursor(BTreeIndex* ix, F f) {
  BTreeCursor* c = ix->cursors;
  if (!c) return;
  do {
    BTreeCursor* next = c->next;
    f(c);
    c = next;
  } while (c != ix->cursors);
}

// Removes entry i of node n (held in `node`, written here), moving cursors with the
// entries; cursors left at the end of the node go to slot 0 of the next node, or, when
// the node is now empty and has no next, to the end of the previous one.
bool BTRemoveAt(BTreeIndex* ix, std::int32_t n, BTNode& node, int i);
