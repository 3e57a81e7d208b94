// For tests of what a process maps: a test run alone in a new process of the test program
// (whose libraries are those mapped at start; earlier tests may have loaded more), and
// whether a library is mapped.
//
//   TEST(Suite, Name) {
//     if (!IsAlone()) { EXPECT_EQ(RunAlone("Suite.Name"), 0); return; }
//     ... checks; _exit(code) with the failures as bits
//   }
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

inline constexpr const char* kRunAloneVariable = "QV_TEST_RUN_ALONE";

// Whether a library whose file name begins with name is mapped into this process.
inline bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}

// The exit status of the test named, run alone in a new process of this program; -1 when
// it did not exit.
inline int RunAlone(const std::string& test) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv(kRunAloneVariable, "1", 1);
    const std::string filter = "--gtest_filter=" + test;
    ::execl("/proc/self/exe", "tests", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// True inside the process RunAlone started.
inline bool IsAlone() { return std::getenv(kRunAloneVariable) != nullptr; }
