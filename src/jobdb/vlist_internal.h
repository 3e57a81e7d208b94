// VList file format and the block cache.
//
// FILE LAYOUT
//
//   file offset        content
//   0                  header, 104 bytes (the rest of the first 512 bytes unused)
//   (b + 1) * 512      block b, 512 bytes, b = 0 .. block count - 1
//
// Blocks never written read as zeros: the file may be shorter than the block count says.
//
// HEADER (numbers 4-byte little-endian)
//
//   OFFSET  SIZE  FIELD                                  ON READING
//   0       18    mark "VList version 2.0" and a NUL       checked
//   18      2     padding (zero)
//   20      4     link to the next open VList (zero)       ignored
//   24      4     file name pointer (zero)                 ignored
//   28      4     serial number of the open                ignored
//   32      4     file handle (zero)                       ignored
//   36      4     record size in bytes                     checked
//   40      4     open flags                               ignored
//   44      4     cache priority 0..9                      ignored
//   48      4     record count                             taken (0 or more)
//   52      4     block count                              taken (must fit the count)
//   56      4     records per block                        checked
//   60      4     blocks per record                        checked
//   64      40    head of the cached block list (zero)     ignored
//
// RECORD PLACEMENT
//
//   record size <= 512: records per block = 512 / size, blocks per record = 1; record n is
//                       in block n / rpb at byte (n mod rpb) * size; the bytes at the end of
//                       a block that no whole record fills stay unused.
//   record size > 512:  records per block = 1, blocks per record = (size + 511) / 512;
//                       record n starts at block n * bpr, copied in 512-byte pieces.
//   block count = ceil(records / rpb), or records * bpr.
//
// THE CACHE
//
// One process-wide set of 512-byte blocks under a byte budget (552 bytes a block, 100000 by
// default: 181 blocks). Each cached block is on three lists: its VList's block list (or the
// free list), the least-recently-used list of its priority class (0..9), and the chain of
// its hash bucket, (b mod 64) XOR the bit-reversed six low bits of the VList's serial
// number. A load that finds no free block and no room in the budget steals the least
// recent block of the lowest non-empty class, writing it first when it changed; so index
// nodes (class 5) outlive table rows (class 4). Nothing reaches the file before a block is
// stolen, flushed or its VList closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jobdb/vlist.h"
#include "port/file.h"
#include "port/tempfile.h"

constexpr int kVLHeaderSize = 104;
constexpr int kVLPriorities = 10;
constexpr int kVLBuckets = 64;
inline constexpr char kVLMark[18] = "VList version 2.0";

struct VLCacheBlock;

struct VLBlockLinks {
  VLCacheBlock* prev = nullptr;
  VLCacheBlock* next = nullptr;
};

struct VLBlockList {
  VLCacheBlock* head = nullptr;
  VLCacheBlock* tail = nullptr;
};

struct VLCacheBlock {
  VList* owner = nullptr;
  std::int32_t block = 0;
  int priority = 0;  // the class list it is on
  bool changed = false;
  VLBlockLinks own;   // its VList's block list, or the free list
  VLBlockLinks prio;  // its priority class
  VLBlockLinks hash;  // its bucket's chain
  unsigned char data[kVLBlockSize];
};

struct VList {
  char mark[18] = {};
  std::string name;
  std::uint32_t serial = 0;
  std::int32_t recordSize = 0;
  int flags = 0;
  int priority = 0;
  std::int32_t recordCount = 0;
  std::int32_t blockCount = 0;
  std::int32_t recordsPerBlock = 0;
  std::int32_t blocksPerRecord = 0;
  port::File file;
  std::optional<port::TempFile> temp;  // the file made by the caller, removed with it
  bool nameless = false;               // the file's name is removed already (VLUnlinkName)
  VLBlockList blocks;
};

void VLSetLastError(int code);

// Cache operations used by the record routines (vlist_cache.cpp).
VLCacheBlock* VLCacheLoad(VList* vl, std::int32_t block);
void VLCacheTouch(VLCacheBlock* b);
// Writes every changed block of the VList (false on the first failure).
bool VLCacheWriteBack(VList* vl);
// Drops every block of the VList without writing it.
void VLCacheDrop(VList* vl);

// Whole-block file access at (block + 1) * 512.
bool VLReadBlock(VList* vl, std::int32_t block, unsigned char* data);
bool VLWriteBlock(VList* vl, std::int32_t block, const unsigned char* data);
