// GDB: the small table engine under the job management database. A table is a VList of
// fixed-size rows described by the caller's column definitions; any column can carry a
// B-tree index, built when the table opens (flag 1), when a query first needs it, or for
// unique columns (flag 2) before the first row is added. Rows are appended and rewritten
// in place, never removed. At most 10 tables are open at a time; single-threaded.
// Row file and index file layout: gdb_internal.h. Queries: gdb_query.h.
#pragma once

#include <cstdint>
#include <string>

#include "port/tempfile.h"

struct GDBTable;

// Column value types and the 4-byte index key each derives.
enum GDBType : std::int32_t {
  kGDBLong = 1,        // signed 32-bit
  kGDBULong = 2,       // unsigned 32-bit
  kGDBInt = 3,         // signed 32-bit
  kGDBUInt = 4,        // unsigned 32-bit
  kGDBShort = 5,       // signed 16-bit, widened with sign
  kGDBUShort = 6,      // unsigned 16-bit
  kGDBChar = 7,        // signed 8-bit character
  kGDBUChar = 8,       // unsigned 8-bit
  kGDBFloat = 9,       // 32-bit float
  kGDBDouble = 10,     // 64-bit double; key: the value as a float, ties: the doubles
  kGDBHashStr = 11,    // string; key: GDBStringHash; ties: compared with case
  kGDBHashStrNC = 12,  // string; key: hash of the folded string; ties: without case
  kGDBStr = 13,        // string in true order with case (key 0)
  kGDBStrNC = 14,      // string in true order without case (key 0)
  kGDBBinary = 15,     // width bytes; ordered by the column's compare callback (key 0)
};

// Column flags.
enum : std::int32_t {
  kGDBIndexAtOpen = 1,  // build the index when the table is opened
  kGDBUnique = 2,       // at most one row per value
};

// Table open flags (those of VLOpen).
enum : int {
  kGDBTemporary = 1,
  kGDBCreate = 2,
  kGDBReadOnly = 4,
};

constexpr int kGDBMaxTables = 10;
constexpr int kGDBMaxColumns = 100;  // index file names carry the column number in two digits
constexpr int kGDBAppend = 16;       // the one row add mode

struct GDBColumnDef {
  const char* name;
  std::int32_t offset;  // of the value in the row
  std::int32_t width;   // bytes of the value; a string's includes its NUL
  std::int32_t type;    // GDBType
  std::int32_t flags;
  int (*compare)(const void* a, const void* b) = nullptr;  // type 15 only
};

struct GDBTableInfoRecord {
  std::string name;
  int flags = 0;
  bool changed = false;
};

// Opens a table over the file name (placed in the GDBSetTempPath directory when relative).
// The column array is kept by reference and must outlive the table. Null on failure.
GDBTable* GDBTableOpen(const char* name, std::int32_t rowSize, int flags, const GDBColumnDef* columns,
                       int columnCount);
// The same over a temporary file the caller has just made (mkstemp): the table owns it, and
// its name and those of the table's index files are removed as soon as they are open, so
// that no end of the process leaves them behind; flags kGDBTemporary | kGDBCreate are
// implied.
GDBTable* GDBTableOpen(port::TempFile file, std::int32_t rowSize, const GDBColumnDef* columns, int columnCount);
bool GDBTableClose(GDBTable* t);
// Writes the rows and every index to their files; clears the changed flag.
bool GDBFlush(GDBTable* t);
GDBTableInfoRecord* GDBTableInfo(GDBTable* t, GDBTableInfoRecord* out);
const char* GDBTableName(const GDBTable* t);
// What messages call the table: its name, or what GDBTableShowAs gave (a table in a file
// without a name has none worth showing).
const char* GDBTableShownName(const GDBTable* t);
void GDBTableShowAs(GDBTable* t, const std::string& shown);
// The open table of that name (compared without case), or null.
GDBTable* GDBTableFind(const char* name);
const char* GDBColumnName(const GDBTable* t, int column);
// Column number of the name (compared without case); -1 and message -374 when none.
int GDBColumnIndex(GDBTable* t, const char* name);
int GDBColumnCount(const GDBTable* t);
std::int32_t GDBRowCount(const GDBTable* t);
// Relative table file names go into this directory from now on (null: none).
const char* GDBSetTempPath(const char* directory);

// The new row number, or 0. Only mode 16 (append) is accepted.
std::int32_t GDBRowAdd(GDBTable* t, const void* row, int mode);
// True when row n (1 .. count) was read; false without a message above the count.
bool GDBRowGet(GDBTable* t, std::int32_t n, void* buffer);
// Rewrites row n and moves its index entries; on failure the old row and entries stay.
bool GDBRowUpdate(GDBTable* t, std::int32_t n, const void* row);

// Builds a temporary index for the column from every row.
bool GDBIndexAdd(GDBTable* t, int column, int flags);
bool GDBIndexDrop(GDBTable* t, int column);
bool GDBIndexRowInsert(GDBTable* t, std::int32_t row, int column);
bool GDBIndexRowDelete(GDBTable* t, std::int32_t row, int column);
bool GDBHasIndex(const GDBTable* t, int column);

std::uint32_t GDBStringHash(const char* s, std::int32_t width, bool fold);
// The 4-byte key of a value; false for an unknown type.
bool GDBColumnKey(std::int32_t type, const void* value, std::int32_t* key);
// The index compare callbacks; the column and search value come from the compare context.
int GDBKeyCompare(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB);
int GDBIndexCompare(std::int32_t keyA, std::int32_t keyB, std::int32_t rowA, std::int32_t rowB);

// Trace of every table, row, index and query operation (opened with truncation).
bool GDBTraceOpen(const char* name);
void GDBTraceClose();
