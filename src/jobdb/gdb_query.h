// GDB queries: walks over the rows of a table in the order of one column's index - all
// rows, the rows from a value on, or the rows whose column equals a value - forwards and
// backwards. Equality conditions on further columns can be joined; the query then gives
// only the rows all its members agree on. A query stands between rows, as a B-tree cursor
// does: after GDBQueryNext gave a row, GDBQueryPrev gives the same row again. There are 20
// query slots per process (a joined member takes one); single-threaded.
#pragma once

#include <cstdint>

struct GDBTable;
struct GDBQuery;

constexpr int kGDBMaxQueries = 20;

// Starts a query on the column (its index is built when missing). With a value the walk
// starts at the first row not below it; exact keeps it to rows equal to it. The value is
// copied. Null when the column, the value or a slot is missing or the index fails.
GDBQuery* GDBQueryStart(GDBTable* t, int column, const void* value, bool exact);
// The next row all members agree on (the query moves past it); 0 at the end.
std::int32_t GDBQueryNext(GDBQuery* q);
// Moves back to the previous row all members agree on and gives it; 0 at the beginning.
std::int32_t GDBQueryPrev(GDBQuery* q);
void GDBQueryStop(GDBQuery* q);
// Adds an exact condition on another column as the last member; the query's first
// member must be exact too.
bool GDBQueryJoin(GDBQuery* q, int column, const void* value, bool exact);
// An independent copy at the same place, or null.
GDBQuery* GDBQueryDup(GDBQuery* q);
// One member: the row under its cursor (0 at the end, or when exact and the entry no
// longer equals the value); step past it; step back before the previous entry.
std::int32_t GDBQueryCurrent(GDBQuery* member);
std::int32_t GDBQueryStep(GDBQuery* member);
std::int32_t GDBQueryStepBack(GDBQuery* member);
// True when a walk of the query ended early because its index could not be read or was
// lost, rather than at its end.
bool GDBQueryFailed(const GDBQuery* q);
GDBQuery* GDBQueryAlloc();
int GDBQueryNumber(const GDBQuery* q);
GDBQuery* GDBQueryFromNumber(int number);
