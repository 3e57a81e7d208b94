// Column indexes: their files, building, dropping and the entry of one row.
#include <cstdio>

#include "jobdb/gdb_internal.h"
#include "jobdb/vlist.h"
#include "port/file.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"

namespace {

void TraceRowOp(const char* op, const GDBTable* t, std::int32_t row, int column, bool ok) {
  if (!GDBTraceIsOn()) return;
  GDBTraceLine(std::string(op) + " " + t->name + " " + std::to_string(row) + " " + t->columns[column].name + " " +
               std::to_string(ok ? 1 : 0) + "\n");
}

// Reads the row and derives its key for the column; the compare context is set for it.
bool RowKey(GDBTable* t, std::int32_t row, int column, std::int32_t* key) {
  const GDBColumnDef& c = t->columns[column];
  if (!GDBReadRow(t, row, t->row1.data())) {
    MsgReportStr(-357, GDBTableShownName(t));
    return false;
  }
  if (!GDBColumnKeyOf(c.type, t->row1.data() + c.offset, c.width, key)) return false;
  GDBSetContext(t, column, nullptr);
  return true;
}

enum class Insert { kDone, kDuplicate, kFailed };

Insert InsertRow(GDBTable* t, std::int32_t row, int column) {
  std::int32_t key;
  if (!RowKey(t, row, column, &key)) return Insert::kFailed;
  bool duplicate = false;
  if (!btinsert(t->indexes[static_cast<std::size_t>(column)], key, row, 1, &duplicate)) return Insert::kFailed;
  if (duplicate) {
    MsgReportStr2(-370, GDBTableShownName(t), t->columns[column].name);
    return Insert::kDuplicate;
  }
  return Insert::kDone;
}

bool IsEmpty(BTreeIndex* ix) {
  BTreeCursor* c = btfirst(ix);
  if (!c) return false;
  bool empty = !btcurrent(c, nullptr, nullptr, nullptr);
  btfreecursor(c);
  return empty;
}

// Puts rows 1 .. count into the column's new index. A duplicate in a unique column is
// reported and passed over; a row that cannot be read or inserted fails the build, since
// an index that silently lacks a row would hide it from every query (and from the save).
bool Fill(GDBTable* t, int column) {
  for (std::int32_t row = 1; row <= t->rowCount; ++row)
    if (InsertRow(t, row, column) == Insert::kFailed) return false;
  return true;
}

void Drop(GDBTable* t, int column) {
  BTreeIndex*& ix = t->indexes[static_cast<std::size_t>(column)];
  if (!ix) return;
  std::string file = GDBIndexFileName(t, column);
  btclose(ix);  // a temporary index file goes with it
  ix = nullptr;
  if (!(t->flags & kGDBTemporary)) port::RemoveFile(file);
}

}  // namespace

std::string GDBIndexFileName(const GDBTable* t, int column) {
  std::string path = t->path;
  PathRemoveExtension(path);
  char ext[8];
  std::snprintf(ext, sizeof ext, ".i%02d", column);
  return path + ext;
}

BTreeIndex* GDBIndexCreate(GDBTable* t, int column, int flags) {
  std::string file = GDBIndexFileName(t, column);
  // The index of a nameless table is made without a name where it can be.
  BTreeIndex* ix = btopen(file.c_str(), flags | (t->nameless && (flags & kGDBTemporary) ? kVLNameless : 0),
                          GDBIndexCompare);
  if (!ix) return nullptr;
  // The index of a nameless table is nameless too. Its name follows the table's, which is
  // free by now: another table given that name meanwhile makes this exclusive create fail,
  // refused as any failed open, never sharing a file.
  if (t->nameless) VLUnlinkName(ix->list);
  t->indexes[static_cast<std::size_t>(column)] = ix;
  // An index file made new for a table that already has rows gets those rows.
  if (t->rowCount > 0 && IsEmpty(ix) && !Fill(t, column)) {
    btclose(ix);
    t->indexes[static_cast<std::size_t>(column)] = nullptr;
    return nullptr;
  }
  return ix;
}

bool GDBHasIndex(const GDBTable* t, int column) {
  return GDBColumnOk(t, column) && t->indexes[static_cast<std::size_t>(column)] != nullptr;
}

bool GDBIndexAdd(GDBTable* t, int column, int flags) {
  if (!t || !t->inUse) return false;
  bool ok = false;
  if (!GDBColumnOk(t, column) || t->indexes[static_cast<std::size_t>(column)]) {
    MsgReportStr(-357, GDBTableShownName(t));
  } else {
    // Built on demand, so always temporary.
    ok = GDBIndexCreate(t, column, t->flags | flags | kGDBTemporary | kGDBCreate) != nullptr;
  }
  if (GDBTraceIsOn() && GDBColumnOk(t, column))
    GDBTraceLine("IndexAdd " + t->name + " " + t->columns[column].name + " " + std::to_string(flags) + " " +
                 std::to_string(ok ? 1 : 0) + "\n");
  return ok;
}

bool GDBIndexDrop(GDBTable* t, int column) {
  if (!t || !t->inUse) return false;
  if (!GDBColumnOk(t, column)) {
    MsgReportStr(-357, GDBTableShownName(t));
    return false;
  }
  Drop(t, column);
  GDBTraceLine("IndexDrop " + t->name + " " + t->columns[column].name + " 1\n");
  return true;
}

bool GDBIndexRowInsert(GDBTable* t, std::int32_t row, int column) {
  if (!t || !t->inUse) return false;
  if (!GDBColumnOk(t, column)) {
    MsgReportStr(-357, GDBTableShownName(t));
    return false;
  }
  if (!t->indexes[static_cast<std::size_t>(column)]) return true;
  bool ok = InsertRow(t, row, column) == Insert::kDone;
  TraceRowOp("IndexRowInsert", t, row, column, ok);
  return ok;
}

bool GDBIndexRowDelete(GDBTable* t, std::int32_t row, int column) {
  if (!t || !t->inUse) return false;
  if (!GDBColumnOk(t, column)) {
    MsgReportStr(-357, GDBTableShownName(t));
    return false;
  }
  BTreeIndex* ix = t->indexes[static_cast<std::size_t>(column)];
  if (!ix) return true;
  std::int32_t key;
  bool ok = RowKey(t, row, column, &key) && btdelete(ix, key, row);
  TraceRowOp("IndexRowDelete", t, row, column, ok);
  return ok;
}

bool GDBBuildUniqueIndexes(GDBTable* t) {
  for (int i = 0; i < t->columnCount; ++i)
    if ((t->columns[i].flags & kGDBUnique) && !t->indexes[static_cast<std::size_t>(i)] &&
        !GDBIndexAdd(t, i, kGDBTemporary | kGDBCreate))
      return false;
  return true;
}
