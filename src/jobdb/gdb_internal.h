// GDB table files and the state shared by the table, row, index, key and query files.
//
// ROW FILE (a VList, cache priority 4, record size = row size)
//
//   RECORD  CONTENT
//   0       bytes 0..3: the row count, little-endian as the row holds it; the rest of
//           record 0 is not significant (it is whatever the scratch row held)
//   n       row n, n = 1 .. row count: a byte image with each column's value at its offset
//
// INDEX FILES
//
// Column c of a table whose file is "dir/jobs.tmp" keeps its index in "dir/jobs.i%02d"
// ("dir/jobs.i01" for c = 1; a file name without extension gets ".i01" appended): a B-tree
// (btree_internal.h) whose leaf entries are (key of the row's value, row number, 1). Keys
// and their order per type: gdb_keys.cpp. Indexes built on demand are always temporary.
//
// COMPARE CONTEXT
//
// The B-tree knows only keys and row numbers; before every B-tree call the table, the
// column and the search value (for a searched row of 0) are set here, and the compare
// callback reads values from the rows through the table's scratch rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobdb/btree.h"
#include "jobdb/gdb.h"

struct VList;

constexpr int kGDBRowPriority = 4;

struct GDBTable {
  bool inUse = false;
  std::uint32_t generation = 0;  // grows at every open of the slot
  std::string name;              // as given to open
  std::string shownName;         // what messages call it, when not its name
  std::string path;              // the file, after the temporary path
  std::int32_t rowSize = 0;
  std::int32_t rowCount = 0;
  VList* list = nullptr;
  const GDBColumnDef* columns = nullptr;
  int columnCount = 0;
  std::vector<BTreeIndex*> indexes;
  // Scratch rows: 1 receives rows read for keys and comparisons and the new row of an
  // update, 2 the second row of a comparison, 3 the old row of an update.
  std::vector<unsigned char> row1, row2, row3;
  // The row scratch row 2 holds (0: none). An insertion compares one row against many, so
  // the searched row is read once; every row write forgets it.
  std::int32_t row2Holds = 0;
  bool changed = false;
  int flags = 0;
  // The table's file and its index files lose their names as soon as they are open
  // (a table over a caller's temporary file).
  bool nameless = false;
};

struct GDBCompareContext {
  GDBTable* table = nullptr;
  int column = 0;
  const void* value = nullptr;  // the search value for a searched row of 0
};

GDBCompareContext& GDBContext();
void GDBSetContext(GDBTable* t, int column, const void* value);

// The key of a value of the column's type, strings hashed over at most width bytes.
bool GDBColumnKeyOf(std::int32_t type, const void* value, std::int32_t width, std::int32_t* key);
// Order of two values with equal keys (types 10 to 15): -1, 0, 1, or 2 when undecided.
int GDBValueCompare(const GDBColumnDef& c, const void* a, const void* b);

// Every slot (open or free), for the query layer's checks.
GDBTable* GDBSlot(int i);
bool GDBColumnOk(const GDBTable* t, int column);
// Reads row n into scratch row `buffer` without trace or message.
bool GDBReadRow(GDBTable* t, std::int32_t n, unsigned char* buffer);
// Opens the column's index file with these flags and makes it the column's index (filled
// from the rows when the file is new); null on failure.
BTreeIndex* GDBIndexCreate(GDBTable* t, int column, int flags);
// The index file name of a column.
std::string GDBIndexFileName(const GDBTable* t, int column);
// Builds the missing index of every unique column; false on the first failure.
bool GDBBuildUniqueIndexes(GDBTable* t);

// Trace (gdb_trace.cpp).
bool GDBTraceIsOn();
void GDBTraceSuspend(bool suspended);
bool GDBTraceSuspended();
void GDBTraceLine(const std::string& line);
// A value as the trace writes values of its column's type.
std::string GDBTraceValue(const GDBColumnDef& c, const void* value);
// "Column %s <value>\n" for every column of a row.
void GDBTraceColumns(const GDBTable* t, const unsigned char* row);
// Opens the trace named by [Debug] GDBTraceFile when none is open.
void GDBTraceFromProfile();
