// B-tree index files: fixed 12-byte entries (a 4-byte key, a row number and a link) in
// 1024-byte nodes of a VList, ordered only through a compare callback that the owner
// supplies. Leaves are chained in order; cursors sit between entries and walk the chain
// both ways, and stay on their entry while others are inserted or deleted. Node format
// and the rules that keep the tree ordered: btree_internal.h. Single-threaded.
#pragma once

#include <cstdint>

struct VList;
struct BTreeIndex;

// Orders entry a (from a node) against the searched entry b: negative, 0 or positive (1);
// exactly 2 means a row could not be read, which aborts the operation. A searched row of
// 0 stands for a value that is in no row yet.
using BTreeCompare = int (*)(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB);

struct BTreeCursor {
  BTreeCursor* prev = nullptr;  // the index's circular list of cursors (next: also the free list)
  BTreeCursor* next = nullptr;
  BTreeIndex* index = nullptr;  // null while on the free list
  std::int32_t key = 0, row = 0, link = 0;  // the searched entry
  std::int32_t node = 0;                    // 0: none
  std::int32_t slot = 0;                    // the gap before entry `slot` of the node
  std::int32_t entryKey = 0, entryRow = 0, entryLink = 0;  // copy of the entry read last
  int status = 0;  // 0 not found, 1 the search found an equal entry, 2 a duplicate insert
  // Grows each time the cursor is handed out, so that a holder can tell that a cursor it
  // kept was taken back (its index closed) and given to someone else.
  std::uint32_t generation = 0;
};

struct BTreeIndex {
  VList* list = nullptr;
  std::int32_t highest = 0;        // highest node number in use
  BTreeCursor* cursors = nullptr;  // head of the circular list of open cursors
  BTreeCompare compare = nullptr;
};

// Opens (an empty file gets a header node and an empty root) with record size 1024 and
// cache priority 5; null on failure.
BTreeIndex* btopen(const char* name, int flags, BTreeCompare compare);
void btclose(BTreeIndex* ix);
bool btflush(BTreeIndex* ix);
// Cursor at the first entry not below (key, row); *equal tells whether it compares equal.
BTreeCursor* btfind(BTreeIndex* ix, std::int32_t key, std::int32_t row, bool* equal);
BTreeCursor* btfirst(BTreeIndex* ix);
// True when inserted, or when an equal entry exists (*duplicate set, nothing inserted);
// false on a read or write failure.
bool btinsert(BTreeIndex* ix, std::int32_t key, std::int32_t row, std::int32_t link, bool* duplicate);
// True when the equal entry was found and removed.
bool btdelete(BTreeIndex* ix, std::int32_t key, std::int32_t row);
bool btcurrent(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link);
bool btnext(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link);
bool btprev(BTreeCursor* c, std::int32_t* key, std::int32_t* row, std::int32_t* link);
// True when the cursor stands after the last entry of the index (so a failing btcurrent
// means the end, not a node that could not be read).
bool btatend(BTreeCursor* c);
BTreeCursor* btdupcursor(BTreeCursor* c);
void btfreecursor(BTreeCursor* c);
// One node through VLGet/VLPut; failure is reported as message -400 with the VList, the
// calling place and the node number.
bool btget(BTreeIndex* ix, int site, std::int32_t node, unsigned char* buffer);
bool btput(BTreeIndex* ix, int site, std::int32_t node, const unsigned char* buffer);
