// A GDB query that is stopped when it goes out of scope.
#pragma once

#include "jobdb/gdb_query.h"

class QueryGuard {
 public:
  explicit QueryGuard(GDBQuery* q) : q_(q) {}
  QueryGuard(const QueryGuard&) = delete;
  QueryGuard& operator=(const QueryGuard&) = delete;
  ~QueryGuard() {
    if (q_) GDBQueryStop(q_);
  }
  GDBQuery* get() const { return q_; }
  explicit operator bool() const { return q_ != nullptr; }

 private:
  GDBQuery* q_;
};
