// Test support: the environment that preloads the file-system fault library
// (fault_inject.c, whose top comment lists the settings) into the programs a test starts.
// A FaultScope sets it in the test's own environment, which children inherit, and takes
// it away again, so that the outside tools a test runs afterwards load nothing.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

// Every member has its default here, so that a plan names only what it sets.
struct FaultPlan {
  std::string calls = {};       // "" every kind; else e.g. "write,pwrite"
  long long after = -1;         // counted calls that succeed; -1 no limit
  long long afterBytes = -1;
  std::string error = "ENOSPC";
  std::string dir = {};         // only files under it (several: separated by ':')
  std::string program = {};     // only in this program
  std::string switchFile = {};  // faults only while it exists
  std::string countFile = {};   // counts at exit
};

class FaultScope {
 public:
  explicit FaultScope(const FaultPlan& plan) {
    Set("LD_PRELOAD", QV_FAULT_LIBRARY);
    // gcc's shared sanitizer runtime wants to be first; the library is harmless before it.
    const char* asan = getenv("ASAN_OPTIONS");
    oldAsan_ = asan ? asan : "";
    hadAsan_ = asan != nullptr;
    Set("ASAN_OPTIONS", (oldAsan_.empty() ? "" : oldAsan_ + ":") + "verify_asan_link_order=0");
    Set("QV_FAULT_CALLS", plan.calls);
    Set("QV_FAULT_AFTER", plan.after < 0 ? "" : std::to_string(plan.after));
    Set("QV_FAULT_AFTER_BYTES", plan.afterBytes < 0 ? "" : std::to_string(plan.afterBytes));
    Set("QV_FAULT_ERRNO", plan.error);
    Set("QV_FAULT_DIR", plan.dir);
    Set("QV_FAULT_PROGRAM", plan.program);
    Set("QV_FAULT_SWITCH", plan.switchFile);
    Set("QV_FAULT_COUNT", plan.countFile);
  }
  ~FaultScope() {
    for (const char* name : {"LD_PRELOAD", "QV_FAULT_CALLS", "QV_FAULT_AFTER", "QV_FAULT_AFTER_BYTES",
                             "QV_FAULT_ERRNO", "QV_FAULT_DIR", "QV_FAULT_PROGRAM", "QV_FAULT_SWITCH",
                             "QV_FAULT_COUNT"})
      unsetenv(name);
    if (hadAsan_)
      setenv("ASAN_OPTIONS", oldAsan_.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;

 private:
  static void Set(const char* name, const std::string& value) {
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  std::string oldAsan_;
  bool hadAsan_ = false;
};

// The counted calls a program made, from the count file: the last line of that program.
inline long long FaultCalls(const std::string& countFile, const std::string& program) {
  std::ifstream in(countFile);
  std::string line;
  long long calls = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long long n = 0;
    if (fields >> name >> n && name == program) calls = n;
  }
  return calls;
}

// The points to fail a path of n counted calls at: its first, a middle and its last call
// (the number of calls that succeed before the fault).
inline std::vector<long long> FirstMiddleLast(long long n) {
  std::vector<long long> at;
  for (long long k : {0LL, n / 2, n - 1})
    if (k >= 0 && (at.empty() || at.back() != k)) at.push_back(k);
  return at;
}

}  // namespace qvtest
