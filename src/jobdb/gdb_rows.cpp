// Rows: append, read and rewrite, keeping every index in step. A failed operation leaves
// the table as it was: an append leaves no index entries and the old row count, an update
// the old row with its old entries.
#include <cstring>
#include <vector>

#include "jobdb/byte_order.h"
#include "jobdb/gdb_internal.h"
#include "jobdb/vlist.h"
#include "runtime/log.h"

namespace {

using dbbytes::Put32;

bool Indexed(const GDBTable* t, int column) { return t->indexes[static_cast<std::size_t>(column)] != nullptr; }

// Stores the row count in record 0.
bool WriteCount(GDBTable* t) {
  Put32(t->row1.data(), t->rowCount);
  return VLPut(t->list, 0, t->row1.data());
}

// Takes the row's entries out of the indexes of the given columns (best effort: this is
// the way back from a failure, where the first failure is what gets reported).
void RemoveEntries(GDBTable* t, std::int32_t row, const std::vector<int>& columns) {
  for (int c : columns) GDBIndexRowDelete(t, row, c);
}

// Whether the new value of the column (in scratch row 1) differs from the old (in 3).
bool Differs(GDBTable* t, int column) {
  const GDBColumnDef& c = t->columns[column];
  std::int32_t a, b;
  GDBColumnKeyOf(c.type, t->row1.data() + c.offset, c.width, &a);
  GDBColumnKeyOf(c.type, t->row3.data() + c.offset, c.width, &b);
  if (a != b) return true;
  return GDBValueCompare(c, t->row1.data() + c.offset, t->row3.data() + c.offset) != 0;
}

class TraceSuspension {
 public:
  TraceSuspension() { GDBTraceSuspend(true); }
  ~TraceSuspension() { GDBTraceSuspend(false); }
};

std::int32_t Append(GDBTable* t, const void* row) {
  TraceSuspension quiet;
  t->row2Holds = 0;
  const std::int32_t n = t->rowCount + 1;
  if (n <= 0 || !VLExtend(t->list, n + 1)) {
    MsgReportStr(-357, GDBTableShownName(t));
    return 0;
  }
  if (!GDBBuildUniqueIndexes(t)) return 0;
  if (!VLPut(t->list, n, row)) {
    MsgReportStr(-357, GDBTableShownName(t));
    return 0;
  }
  std::vector<int> done;
  for (int c = 0; c < t->columnCount; ++c) {
    if (!Indexed(t, c)) continue;
    if (!GDBIndexRowInsert(t, n, c)) {
      RemoveEntries(t, n, done);
      return 0;
    }
    done.push_back(c);
  }
  ++t->rowCount;
  if (!WriteCount(t)) {
    MsgReportStr(-357, GDBTableShownName(t));
    RemoveEntries(t, n, done);
    --t->rowCount;
    return 0;
  }
  t->changed = true;
  return n;
}

bool Update(GDBTable* t, std::int32_t n, const void* row) {
  if (n < 1 || n > t->rowCount) return false;
  t->row2Holds = 0;
  if (!GDBReadRow(t, n, t->row3.data())) {
    MsgReportStr(-357, GDBTableShownName(t));
    return false;
  }
  if (!GDBBuildUniqueIndexes(t)) return false;
  // Which indexed columns change is settled first, against the new row, before any entry
  // is removed: a removal reads the old row into scratch row 1.
  std::vector<int> moved;
  std::memcpy(t->row1.data(), row, t->row1.size());
  for (int c = 0; c < t->columnCount; ++c)
    if (Indexed(t, c) && Differs(t, c)) moved.push_back(c);
  std::vector<int> removed;
  for (int c : moved) {
    if (!GDBIndexRowDelete(t, n, c)) {
      MsgReportStr(-357, GDBTableShownName(t));
      for (int r : removed) GDBIndexRowInsert(t, n, r);
      return false;
    }
    removed.push_back(c);
  }
  bool written = VLPut(t->list, n, row);
  t->row2Holds = 0;
  if (!written) {
    // The old row is still in place; its entries go back.
    for (int c : removed) GDBIndexRowInsert(t, n, c);
    return false;
  }
  t->changed = true;
  std::vector<int> inserted;
  for (int c : moved) {
    if (!GDBIndexRowInsert(t, n, c)) {
      RemoveEntries(t, n, inserted);
      bool restored = VLPut(t->list, n, t->row3.data());
      t->row2Holds = 0;
      if (restored)
        for (int r : moved) GDBIndexRowInsert(t, n, r);
      return false;
    }
    inserted.push_back(c);
  }
  return true;
}

}  // namespace

std::int32_t GDBRowAdd(GDBTable* t, const void* row, int mode) {
  if (!t || !t->inUse || !row || mode != kGDBAppend) return 0;
  std::int32_t n = Append(t, row);
  if (GDBTraceIsOn()) {
    GDBTraceLine("RowAdd " + t->name + " " + std::to_string(mode) + " " + std::to_string(n) + "\n");
    GDBTraceColumns(t, static_cast<const unsigned char*>(row));
  }
  return n;
}

bool GDBRowGet(GDBTable* t, std::int32_t n, void* buffer) {
  if (!t || !t->inUse || !buffer) return false;
  bool ok = false;
  if (n >= 1 && n <= t->rowCount) {
    ok = VLGet(t->list, n, buffer);
    if (!ok) MsgReportStr(-357, GDBTableShownName(t));
  }
  if (GDBTraceIsOn()) {
    GDBTraceLine("RowGet " + t->name + " " + std::to_string(n) + " " + std::to_string(ok ? 1 : 0) + "\n");
    if (ok) GDBTraceColumns(t, static_cast<const unsigned char*>(buffer));
  }
  return ok;
}

bool GDBRowUpdate(GDBTable* t, std::int32_t n, const void* row) {
  if (!t || !t->inUse || !row) return false;
  bool ok = Update(t, n, row);
  if (GDBTraceIsOn()) {
    GDBTraceLine("RowUpdate " + t->name + " " + std::to_string(n) + " " + std::to_string(ok ? 1 : 0) + "\n");
    GDBTraceColumns(t, static_cast<const unsigned char*>(row));
  }
  return ok;
}
