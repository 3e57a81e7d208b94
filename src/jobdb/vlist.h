// VList: a file of fixed-size records numbered from 0, read and written through one
// process-wide cache of 512-byte blocks. Tables keep their rows in one VList, every column
// index its B-tree nodes in another. The file layout and the cache are described in
// vlist_internal.h. Single-threaded: the cache, the open VLists and the last error are
// process-wide.
#pragma once

#include <cstdint>

#include "port/tempfile.h"

struct VList;

// Open flags.
enum : int {
  kVLTemporary = 1,  // made new and exclusively, deleted on close; implies kVLCreate
  kVLCreate = 2,     // create the file when it is missing
  kVLReadOnly = 4,   // no write access; writes refused, nothing flushed
  // With kVLTemporary: the file is made without a name (O_TMPFILE) in the directory of the
  // name given, where the file system can, so that a process that is killed leaves
  // nothing; elsewhere it is made under the name, as without the flag.
  kVLNameless = 8,
};

// Codes of VListLastError().
enum : int {
  kVLErrBadArgument = 1,  // bad handle, negative record number, priority or record size
  kVLErrNoMemory = 2,
  kVLErrOpen = 3,
  kVLErrSeek = 4,
  kVLErrHeaderRead = 5,
  kVLErrWrite = 6,
  kVLErrNotVList = 7,
  kVLErrLayout = 8,
  kVLErrNoBlock = 9,
  kVLErrPastEnd = 10,
  kVLErrReadOnly = 11,
};

constexpr int kVLBlockSize = 512;
constexpr int kVLBlockCost = 552;  // budget bytes a cached block costs
constexpr int kVLDefaultBudget = 100000;

// Null (and the last error set) on failure.
VList* VLOpen(const char* name, std::int32_t recordSize, int flags, int priority);
// A temporary VList over a file the caller has just made (mkstemp); the VList owns it from
// here and removes it on close. Flags are kVLTemporary | kVLCreate.
VList* VLOpenTemp(port::TempFile file, std::int32_t recordSize, int priority);
// Removes the name of a temporary VList's file now: the open file keeps its records until
// the VList is closed, and nothing is left of it by any end of the process. The close then
// removes no name. False (the name stays, and goes at the close) when it cannot be removed
// or the VList is not temporary.
bool VLUnlinkName(VList* vl);
// Flushes (unless temporary or read-only), drops its cached blocks, closes and frees the
// handle; true. An invalid handle is ignored.
bool VLClose(VList* vl);
// Copy record n out of / into the VList; a write at or past the count extends it. Failure
// is reported as message -400 with the file name and record number.
bool VLGet(VList* vl, std::int32_t n, void* buffer);
bool VLPut(VList* vl, std::int32_t n, const void* buffer);
// Raises the record count to at least count; writes nothing.
bool VLExtend(VList* vl, std::int32_t count);
// Writes every changed cached block of the VList, then its header.
bool VLFlush(VList* vl);
// The record count, -1 for an invalid handle.
std::int32_t VLCount(const VList* vl);
// True for a handle of an open VList; else last error 1.
bool VLValid(const VList* vl);
const char* VLName(const VList* vl);
// Sets the cache budget (at least one block), releasing blocks until the cache fits.
std::int32_t VLSetCacheSize(std::int32_t bytes);
// Moves the VList's cached blocks to the most recent end of class cls (0..9).
bool VLSetPriority(VList* vl, int cls);
// Writes back and releases every cached block.
void VLCacheReset();
int VListLastError();
// The errno value of the system call behind the last error (a file that could not be
// opened, read or written), 0 when that error was not the system's.
int VListLastSystemError();
// Forgets the last error, so that the next failure's reason is not taken from an earlier one.
void VListClearLastError();

// Seam for tests: called before every record read or write; a true result makes that
// access fail as a failed device read or write would. Gives the hook it replaces.
using VListFaultHook = bool (*)(const VList* vl, bool write, std::int32_t record);
VListFaultHook VLSetFaultHook(VListFaultHook hook);
