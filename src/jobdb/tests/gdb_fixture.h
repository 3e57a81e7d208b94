// A small table for the GDB tests: a name without case, a number and a tag with case.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jobdb/gdb.h"
#include "jobdb/gdb_query.h"
#include "jobdb/tests/jobdb_fixture.h"

struct TestRow {
  char flag;
  char name[16];  // type 14, offset 1
  char pad[3];
  std::int32_t code;  // type 3, offset 20
  char tag[8];        // type 13, offset 24
};
static_assert(sizeof(TestRow) == 32);

inline TestRow MakeRow(const char* name, std::int32_t code, const char* tag = "") {
  TestRow r{};
  r.flag = 'F';
  std::memcpy(r.name, name, std::min(std::strlen(name), sizeof r.name - 1));
  r.code = code;
  std::memcpy(r.tag, tag, std::min(std::strlen(tag), sizeof r.tag - 1));
  return r;
}

class GDBTest : public JobdbTest {
 protected:
  // Columns: 0 Flag, 1 Name, 2 Code, 3 Tag; flags of Name and Code as given.
  void Define(std::int32_t nameFlags = 0, std::int32_t codeFlags = 0, std::int32_t tagFlags = 0) {
    cols_[0] = {"Flag", 0, 1, kGDBChar, 0};
    cols_[1] = {"Name", 1, 16, kGDBStrNC, nameFlags};
    cols_[2] = {"Code", 20, 4, kGDBInt, codeFlags};
    cols_[3] = {"Tag", 24, 8, kGDBStr, tagFlags};
  }
  GDBTable* Open(const std::string& name, int flags = kGDBTemporary | kGDBCreate) {
    return GDBTableOpen(Path(name).c_str(), sizeof(TestRow), flags, cols_, 4);
  }
  static std::int32_t Add(GDBTable* t, const TestRow& r) { return GDBRowAdd(t, &r, kGDBAppend); }
  // Every row a query gives, in order, then stops it.
  static std::vector<std::int32_t> Rows(GDBQuery* q) {
    std::vector<std::int32_t> out;
    if (!q) return out;
    while (std::int32_t n = GDBQueryNext(q)) out.push_back(n);
    GDBQueryStop(q);
    return out;
  }
  static std::vector<std::int32_t> Find(GDBTable* t, int column, const void* value, bool exact = true) {
    return Rows(GDBQueryStart(t, column, value, exact));
  }
  GDBColumnDef cols_[4];
};
