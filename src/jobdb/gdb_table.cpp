// GDB table slots: open, close, flush and the name and column look-ups.
#include <cstdio>
#include <memory>
#include <new>

#include "jobdb/byte_order.h"
#include "jobdb/gdb_internal.h"
#include "jobdb/vlist.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

// Keeps the open tables in a fixed array of slots, so a table pointer is the address of a slot
// that a later open can use again. An open claims a slot through TakeSlot, attaches the VList that
// stores the rows, and lets Setup size the scratch rows, read the row count and build the indexes
// wanted at open. A failure after the claim ends in FreeSlot, which copes with a half-built table.
// The generation number outlives the slot's contents and tells one use of a slot from the next.
GDBTable g_slots[kGDBMaxTables];
// Null means relative names are opened as given. Once set, the directory is put in front of them
// in GDBTableOpen.
std::unique_ptr<std::string> g_tempPath;

using dbbytes::Get32;

// Column definitions must describe values inside the row, of a known type.
bool ColumnsFit(std::int32_t rowSize, const GDBColumnDef* columns, int count) {
  if (count < 0 || count > kGDBMaxColumns || (count > 0 && !columns)) return false;
  for (int i = 0; i < count; ++i) {
    const GDBColumnDef& c = columns[i];
    // The offset is compared with rowSize - width because offset + width could overflow. With
    // rowSize 100 and width 10, offset 90 passes and 91 fails.
    if (!c.name || c.offset < 0 || c.width <= 0 || c.offset > rowSize - c.width || c.type < 1 || c.type > 15)
      return false;
    // GDBTraceValue loads a full 4 or 8 bytes for the numeric types whatever the width says, so a
    // narrower column would be read past its end.
    if ((c.type <= 4 || c.type == 9) && c.width < 4) return false;
    if ((c.type == 5 || c.type == 6) && c.width < 2) return false;
    if (c.type == 10 && c.width < 8) return false;
  }
  return true;
}

void TraceOpen(const char* name, std::int32_t rowSize, int flags, const GDBColumnDef* columns, int count, bool ok) {
  if (!GDBTraceIsOn()) return;
  char line[600];
  std::snprintf(line, sizeof line, "TableOpen %.500s %u %d %d %d\n", name, static_cast<unsigned>(rowSize), flags, count,
                ok ? 1 : 0);
  GDBTraceLine(line);
  // Rejected definitions are traced too, so the count and pointer are checked again before the
  // array is walked.
  if (!columns || count < 0 || count > kGDBMaxColumns) return;
  for (int i = 0; i < count; ++i) {
    const GDBColumnDef& c = columns[i];
    std::snprintf(line, sizeof line, "ColumnDef %d %.500s %d %u %d %d\n", i, c.name ? c.name : "(NULL)", c.offset,
                  static_cast<unsigned>(c.width), c.type, c.flags);
    GDBTraceLine(line);
  }
}

void FreeSlot(GDBTable* t) {
  for (BTreeIndex*& ix : t->indexes)
    if (ix) {
      btclose(ix);
      ix = nullptr;
    }
  if (t->list) VLClose(t->list);
  // Carried over the reset so that the next open counts on from it. A query started at generation
  // 3 then fails TableAlive once the slot is reopened as 4.
  std::uint32_t generation = t->generation;
  *t = GDBTable{};
  t->generation = generation;
}

// The steps of an open after the VList is there.
GDBTable* Setup(GDBTable* t, const GDBColumnDef* columns, int count) {
  try {
    t->row1.assign(static_cast<std::size_t>(t->rowSize), 0);
    t->row2.assign(static_cast<std::size_t>(t->rowSize), 0);
    t->row3.assign(static_cast<std::size_t>(t->rowSize), 0);
    // One entry per column, null while the column has no index. The entries must exist before
    // GDBIndexCreate runs below.
    t->indexes.assign(static_cast<std::size_t>(count), nullptr);
  } catch (const std::bad_alloc&) {
    MsgReport(-385);
    return nullptr;
  }
  // Record 0 holds the row count and row n is record n, so 5 records allow a count of at most 4. A
  // smaller count is accepted: an append extends the list before it stores the new count.
  std::int32_t records = VLCount(t->list);
  if (records > 0) {
    // The stored row count must name rows the file holds.
    if (!VLGet(t->list, 0, t->row1.data()) || Get32(t->row1.data()) < 0 || Get32(t->row1.data()) > records - 1) {
      MsgReportStr(-357, GDBTableShownName(t));
      return nullptr;
    }
    t->rowCount = Get32(t->row1.data());
  }
  // Only the pointer is kept, so the caller's array must outlive the open table.
  t->columns = columns;
  t->columnCount = count;
  for (int i = 0; i < count; ++i)
    if ((columns[i].flags & kGDBIndexAtOpen) && !GDBIndexCreate(t, i, t->flags)) return nullptr;
  return t;
}

GDBTable* TakeSlot(const char* name, std::int32_t rowSize, const GDBColumnDef* columns, int count) {
  GDBTraceFromProfile();
  // The definitions are checked before a slot is claimed, so a refusal leaves nothing to undo. A
  // row needs at least 4 bytes because record 0 has the same size and holds the 32-bit row count.
  if (rowSize < 4 || !ColumnsFit(rowSize, columns, count)) {
    MsgReportStr(-357, name);
    return nullptr;
  }
  for (GDBTable& t : g_slots)
    if (!t.inUse) {
      t.inUse = true;
      ++t.generation;
      t.name = name;
      t.rowSize = rowSize;
      return &t;
    }
  MsgReport(-385);
  return nullptr;
}

}  // namespace

// There is no range check: i must lie from 0 to kGDBMaxTables - 1.
GDBTable* GDBSlot(int i) { return &g_slots[i]; }

bool GDBColumnOk(const GDBTable* t, int column) { return t && column >= 0 && column < t->columnCount; }

bool GDBReadRow(GDBTable* t, std::int32_t n, unsigned char* buffer) { return VLGet(t->list, n, buffer); }

GDBTable* GDBTableOpen(const char* name, std::int32_t rowSize, int flags, const GDBColumnDef* columns, int count) {
  if (!name) name = "";
  GDBTable* t = TakeSlot(name, rowSize, columns, count);
  if (!t) {
    TraceOpen(name, rowSize, flags, columns, count, false);
    return nullptr;
  }
  t->path = name;
  // Only the path gets the directory. The name stays as the caller gave it, and that is what
  // GDBTableFind matches.
  if (g_tempPath && !PathIsAbsolute(name)) PathPrependDir(t->path, *g_tempPath);
  t->flags = flags;
  t->list = VLOpen(t->path.c_str(), rowSize, flags, kGDBRowPriority);
  GDBTable* ok = t->list ? Setup(t, columns, count) : nullptr;
  if (!ok) FreeSlot(t);
  TraceOpen(name, rowSize, flags, columns, count, ok != nullptr);
  return ok;
}

GDBTable* GDBTableOpen(port::TempFile file, std::int32_t rowSize, const GDBColumnDef* columns, int count) {
  const bool unnamed = !file.named();
  // Taken before the file is moved into VLOpenTemp, since the name is still needed for the path
  // and the trace.
  const std::string name = file.Where();
  const int flags = kGDBTemporary | kGDBCreate;
  GDBTable* t = TakeSlot(name.c_str(), rowSize, columns, count);
  if (!t) {
    TraceOpen(name.c_str(), rowSize, flags, columns, count, false);
    return nullptr;
  }
  t->path = name;
  t->flags = flags;
  t->list = VLOpenTemp(std::move(file), rowSize, kGDBRowPriority);
  // Nothing of the table is left by a process that is killed: it has no name, or its name
  // goes at once.
  if (t->list) t->nameless = unnamed || VLUnlinkName(t->list);
  GDBTable* ok = t->list ? Setup(t, columns, count) : nullptr;
  if (!ok) FreeSlot(t);
  TraceOpen(name.c_str(), rowSize, flags, columns, count, ok != nullptr);
  return ok;
}

bool GDBTableClose(GDBTable* t) {
  if (!t || !t->inUse) {
    GDBTraceLine("TableClose (NULL) 1\n");
    return true;
  }
  // Copied because FreeSlot clears the slot before the trace line is written.
  std::string name = t->name;
  bool ok = true;
  for (BTreeIndex*& ix : t->indexes)
    if (ix) {
      btclose(ix);
      ix = nullptr;
    }
  ok = VLClose(t->list);
  // Cleared so that FreeSlot does not close the list a second time. The list is closed here rather
  // than there to get its result.
  t->list = nullptr;
  FreeSlot(t);
  GDBTraceLine("TableClose " + name + " " + std::to_string(ok ? 1 : 0) + "\n");
  return ok;
}

bool GDBFlush(GDBTable* t) {
  if (!t || !t->inUse) return false;
  bool ok = VLFlush(t->list);
  // A failure does not stop the loop: the remaining indexes are still flushed, and changed is
  // cleared only when everything succeeded.
  for (BTreeIndex* ix : t->indexes)
    if (ix && !btflush(ix)) ok = false;
  if (ok) t->changed = false;
  GDBTraceLine("Flush " + t->name + " " + std::to_string(ok ? 1 : 0) + "\n");
  return ok;
}

GDBTableInfoRecord* GDBTableInfo(GDBTable* t, GDBTableInfoRecord* out) {
  if (!t || !t->inUse || !out) return nullptr;
  out->name = t->name;
  out->flags = t->flags;
  out->changed = t->changed;
  return out;
}

const char* GDBTableName(const GDBTable* t) { return (t && t->inUse) ? t->name.c_str() : nullptr; }

// The pointer leads into the slot's own string, so it must not be kept past a close or a
// GDBTableShowAs. An empty shown name falls back to the table's name.
const char* GDBTableShownName(const GDBTable* t) {
  if (!t || !t->inUse) return nullptr;
  return t->shownName.empty() ? t->name.c_str() : t->shownName.c_str();
}

void GDBTableShowAs(GDBTable* t, const std::string& shown) {
  if (t && t->inUse) t->shownName = shown;
}

GDBTable* GDBTableFind(const char* name) {
  if (!name) return nullptr;
  // Names need not be unique among open tables; the lowest slot wins.
  for (GDBTable& t : g_slots)
    if (t.inUse && StrEqualNoCase(t.name, name)) return &t;
  return nullptr;
}

const char* GDBColumnName(const GDBTable* t, int column) {
  return (t && t->inUse && GDBColumnOk(t, column)) ? t->columns[column].name : nullptr;
}

int GDBColumnIndex(GDBTable* t, const char* name) {
  if (t && t->inUse && name)
    for (int i = 0; i < t->columnCount; ++i)
      if (StrEqualNoCase(t->columns[i].name, name)) return i;
  MsgReportStr2(-374, t ? t->name.c_str() : nullptr, name);
  // GDBColumnOk refuses -1, so passing an unchecked result to GDBQueryStart gives null.
  return -1;
}

int GDBColumnCount(const GDBTable* t) { return (t && t->inUse) ? t->columnCount : 0; }

std::int32_t GDBRowCount(const GDBTable* t) { return (t && t->inUse) ? t->rowCount : 0; }

const char* GDBSetTempPath(const char* directory) {
  if (!directory) {
    g_tempPath.reset();
    return nullptr;
  }
  // Affects later opens only, as each table stores its full path. The returned pointer is good
  // until the next call.
  g_tempPath = std::make_unique<std::string>(directory);
  return g_tempPath->c_str();
}
