// Queries over the column indexes. A query is a chain of member slots, each with its own
// cursor; members of a joined query are exact, so each gives its rows in ascending row
// order, and a walk is a merge over their row numbers.
#include <cstring>
#include <vector>

#include "jobdb/gdb_internal.h"
#include "jobdb/gdb_query.h"
#include "runtime/log.h"

struct GDBQuery {
  GDBTable* table = nullptr;  // null: the slot is free
  std::uint32_t tableGeneration = 0;
  BTreeIndex* index = nullptr;  // the index the cursor walks
  BTreeCursor* cursor = nullptr;
  std::uint32_t cursorGeneration = 0;
  int column = 0;
  std::int32_t key = 0;
  std::int32_t searchRow = 0;  // always 0: comparisons take the value itself
  bool hasValue = false;
  std::vector<unsigned char> value;  // a copy, so the caller's buffer may change or go
  GDBQuery* next = nullptr;
  bool exact = false;
  bool failed = false;  // a walk ended on a failure of the index layer
};

namespace {

GDBQuery g_queries[kGDBMaxQueries];

const void* ValueOf(const GDBQuery* m) { return m->hasValue ? m->value.data() : nullptr; }

bool TableAlive(const GDBQuery* m) { return m->table && m->table->inUse && m->table->generation == m->tableGeneration; }

// The member's cursor is still its own and its column still has that index.
bool CursorAlive(const GDBQuery* m) {
  return TableAlive(m) && GDBHasIndex(m->table, m->column) && m->table->indexes[static_cast<std::size_t>(m->column)] == m->index &&
         m->cursor && m->cursor->index == m->index && m->cursor->generation == m->cursorGeneration;
}

bool Usable(GDBQuery* m) {
  if (!m || !m->table) return false;
  if (!TableAlive(m)) {
    m->failed = true;
    return false;
  }
  if (CursorAlive(m)) return true;
  MsgReportStr(-357, GDBTableShownName(m->table));
  m->failed = true;
  return false;
}

void Release(GDBQuery* m) {
  if (m->cursor && m->cursor->index == m->index && m->cursor->generation == m->cursorGeneration && TableAlive(m))
    btfreecursor(m->cursor);
  *m = GDBQuery{};
}

void ReleaseChain(GDBQuery* q) {
  while (q) {
    GDBQuery* next = q->next;
    Release(q);
    q = next;
  }
}

// Sets up one member for (column, value, exact): index built when missing, cursor at the
// first entry not below the value, or at the first entry without one. Null on failure.
GDBQuery* NewMember(GDBTable* t, int column, const void* value, bool exact) {
  if (!t || !t->inUse || (exact && !value) || !GDBColumnOk(t, column)) return nullptr;
  if (!GDBHasIndex(t, column) && !GDBIndexAdd(t, column, kGDBTemporary | kGDBCreate)) return nullptr;
  GDBQuery* m = GDBQueryAlloc();
  if (!m) return nullptr;
  const GDBColumnDef& c = t->columns[column];
  m->table = t;
  m->tableGeneration = t->generation;
  m->index = t->indexes[static_cast<std::size_t>(column)];
  m->column = column;
  m->exact = exact;
  if (value) {
    m->hasValue = true;
    m->value.assign(static_cast<std::size_t>(c.width), 0);
    // A string value need not fill the column's width: copy it only up to its NUL.
    std::size_t n = static_cast<std::size_t>(c.width);
    if (c.type >= kGDBHashStr && c.type <= kGDBStrNC) {
      const char* text = static_cast<const char*>(value);
      std::size_t len = 0;
      while (len + 1 < n && text[len] != '\0') ++len;
      n = len;
    }
    std::memcpy(m->value.data(), value, n);
    GDBColumnKeyOf(c.type, m->value.data(), c.width, &m->key);
    GDBSetContext(t, column, m->value.data());
    m->cursor = btfind(m->index, m->key, 0, nullptr);
  } else {
    m->cursor = btfirst(m->index);
  }
  if (!m->cursor) {
    Release(m);
    return nullptr;
  }
  m->cursorGeneration = m->cursor->generation;
  return m;
}

}  // namespace

bool GDBQueryFailed(const GDBQuery* q) {
  for (; q; q = q->next)
    if (q->failed) return true;
  return false;
}

GDBQuery* GDBQueryAlloc() {
  for (GDBQuery& q : g_queries)
    if (!q.table) return &q;
  return nullptr;
}

int GDBQueryNumber(const GDBQuery* q) {
  if (!q || q < g_queries || q >= g_queries + kGDBMaxQueries) return 0;
  return static_cast<int>(q - g_queries) + 1;
}

GDBQuery* GDBQueryFromNumber(int number) {
  if (number < 1 || number > kGDBMaxQueries) return nullptr;
  GDBQuery* q = &g_queries[number - 1];
  return q->table ? q : nullptr;
}

GDBQuery* GDBQueryStart(GDBTable* t, int column, const void* value, bool exact) {
  GDBQuery* q = NewMember(t, column, value, exact);
  if (GDBTraceIsOn() && t && t->inUse && GDBColumnOk(t, column))
    GDBTraceLine("QueryStart " + t->name + " " + t->columns[column].name + " " +
                 GDBTraceValue(t->columns[column], value) + " " + std::to_string(exact ? 1 : 0) + " " +
                 std::to_string(GDBQueryNumber(q)) + "\n");
  return q;
}

std::int32_t GDBQueryCurrent(GDBQuery* m) {
  if (!Usable(m)) return 0;
  GDBSetContext(m->table, m->column, ValueOf(m));
  std::int32_t key = 0, row = 0, link = 0;
  if (!btcurrent(m->cursor, &key, &row, &link)) {
    row = 0;
    if (!btatend(m->cursor)) m->failed = true;
  }
  if (row != 0 && m->exact && GDBKeyCompare(key, m->key, row, m->searchRow) != 0) row = 0;
  if (GDBTraceIsOn()) GDBTraceLine("QueryCurrent " + std::to_string(GDBQueryNumber(m)) + " " + std::to_string(row) + "\n");
  return row;
}

std::int32_t GDBQueryStep(GDBQuery* m) {
  std::int32_t row = GDBQueryCurrent(m);
  if (row == 0) return 0;
  // A cursor that cannot move would hold a walk on this row for ever.
  if (btnext(m->cursor, nullptr, nullptr, nullptr)) return row;
  m->failed = true;
  return 0;
}

std::int32_t GDBQueryStepBack(GDBQuery* m) {
  if (!Usable(m)) return 0;
  GDBSetContext(m->table, m->column, ValueOf(m));
  std::int32_t key = 0, row = 0, link = 0;
  if (!btprev(m->cursor, &key, &row, &link)) return 0;
  if (m->exact && GDBKeyCompare(key, m->key, row, m->searchRow) != 0) {
    btnext(m->cursor, nullptr, nullptr, nullptr);  // undo the step
    return 0;
  }
  return row;
}

std::int32_t GDBQueryNext(GDBQuery* q) {
  if (!q || !q->table) return 0;
  std::int32_t result = 0;
  for (;;) {
    std::int32_t r = GDBQueryCurrent(q);
    if (r == 0) break;
    bool agree = true, ended = false;
    GDBQuery* behind = nullptr;
    for (GDBQuery* m = q->next; m; m = m->next) {
      std::int32_t x = GDBQueryCurrent(m);
      if (x == 0) {
        ended = true;
        break;
      }
      if (x != r) agree = false;
      if (x < r) behind = m;
    }
    if (ended || GDBQueryStep(behind ? behind : q) == 0) break;
    if (agree) {
      result = r;
      break;
    }
  }
  if (GDBTraceIsOn()) GDBTraceLine("QueryNext " + std::to_string(GDBQueryNumber(q)) + " " + std::to_string(result) + "\n");
  return result;
}

std::int32_t GDBQueryPrev(GDBQuery* q) {
  if (!q || !q->table) return 0;
  // A member at its end (0) stands above every row.
  auto above = [](std::int32_t x, std::int32_t first) { return x == 0 || (first != 0 && x > first); };
  auto lastAbove = [&](std::int32_t first) {
    GDBQuery* found = nullptr;
    for (GDBQuery* m = q->next; m; m = m->next)
      if (above(GDBQueryCurrent(m), first)) found = m;
    return found;
  };
  std::int32_t result = 0;
  GDBQuery* first = lastAbove(GDBQueryCurrent(q));
  if (GDBQueryStepBack(first ? first : q) != 0) {
    for (;;) {
      std::int32_t r = GDBQueryCurrent(q);
      bool agree = r != 0;
      for (GDBQuery* m = q->next; m && agree; m = m->next)
        if (GDBQueryCurrent(m) != r) agree = false;
      if (agree) {
        result = r;
        break;
      }
      GDBQuery* back = lastAbove(r);
      if (GDBQueryStepBack(back ? back : q) == 0) break;
    }
  }
  if (GDBTraceIsOn()) GDBTraceLine("QueryPrev " + std::to_string(GDBQueryNumber(q)) + " " + std::to_string(result) + "\n");
  return result;
}

void GDBQueryStop(GDBQuery* q) {
  if (!q || !q->table) return;
  int number = GDBQueryNumber(q);
  ReleaseChain(q);
  GDBTraceLine("QueryStop " + std::to_string(number) + "\n");
}

bool GDBQueryJoin(GDBQuery* q, int column, const void* value, bool exact) {
  if (!q || !TableAlive(q)) return false;
  GDBQuery* last = q;
  while (last->next) last = last->next;
  GDBQuery* m = (q->exact && exact) ? NewMember(q->table, column, value, exact) : nullptr;
  if (m) last->next = m;
  if (GDBTraceIsOn() && GDBColumnOk(q->table, column))
    GDBTraceLine("QueryJoin " + std::to_string(GDBQueryNumber(last)) + " " + q->table->columns[column].name + " " +
                 GDBTraceValue(q->table->columns[column], value) + " " + std::to_string(exact ? 1 : 0) + " " +
                 std::to_string(m ? 1 : 0) + "\n");
  return m != nullptr;
}

GDBQuery* GDBQueryDup(GDBQuery* q) {
  if (!q || !Usable(q)) return nullptr;
  GDBQuery* head = nullptr;
  GDBQuery* tail = nullptr;
  bool ok = true;
  for (GDBQuery* m = q; m && ok; m = m->next) {
    GDBQuery* copy = CursorAlive(m) ? GDBQueryAlloc() : nullptr;
    if (!copy) {
      ok = false;
      break;
    }
    *copy = *m;
    copy->next = nullptr;
    copy->cursor = btdupcursor(m->cursor);
    if (!copy->cursor) {
      *copy = GDBQuery{};
      ok = false;
      break;
    }
    copy->cursorGeneration = copy->cursor->generation;
    if (tail)
      tail->next = copy;
    else
      head = copy;
    tail = copy;
  }
  if (!ok) {
    ReleaseChain(head);
    head = nullptr;
  }
  if (GDBTraceIsOn())
    GDBTraceLine("QueryDup " + std::to_string(GDBQueryNumber(q)) + " " + std::to_string(GDBQueryNumber(head)) + "\n");
  return head;
}
