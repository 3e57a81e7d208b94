// Processes: how a child ends, and what is refused before it starts. The children are
// standard tools (true, false, sh, sleep); sh here only stands in for a child that exits
// with a code or a signal of its choosing.
#include "port/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct EndCase {
  std::vector<std::string> argv;
  int code;
  int signal;
};

TEST(Process, EndsAsTheChildEnded) {
  const EndCase cases[] = {
      {.argv = {"true"}, .code = 0, .signal = 0},
      {.argv = {"false"}, .code = 1, .signal = 0},
      {.argv = {"sh", "-c", "exit 7"}, .code = 7, .signal = 0},
      {.argv = {"sh", "-c", "exit 300"}, .code = 300 & 0xff, .signal = 0},
      {.argv = {"sh", "-c", "kill -TERM $$"}, .code = 0, .signal = 15},
      {.argv = {"sh", "-c", "kill -KILL $$"}, .code = 0, .signal = 9},
      // One argument each, whatever it holds: no shell splits or expands it.
      {.argv = {"sh", "-c", "test \"$1\" = 'a b;$(x) *'", "sh", "a b;$(x) *"}, .code = 0, .signal = 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int error = -1;
    auto p = port::Process::Spawn(cases[i].argv, error);
    ASSERT_TRUE(p) << "case " << i << " error " << error;
    EXPECT_EQ(error, 0) << "case " << i;
    ASSERT_TRUE(p->Wait(10000)) << "case " << i;
    EXPECT_FALSE(p->IsAlive()) << "case " << i;
    ASSERT_TRUE(p->Exit()) << "case " << i;
    EXPECT_EQ(p->Exit()->code, cases[i].code) << "case " << i;
    EXPECT_EQ(p->Exit()->signal, cases[i].signal) << "case " << i;
  }
}

// Entries given for the child's environment come besides the inherited ones, each in
// place of an inherited one of its name; the parent's own environment stays as it was.
TEST(Process, GivesTheChildTheEntriesGiven) {
  ::setenv("QV_PROCESS_TEST_KEPT", "inherited", 1);
  ::setenv("QV_PROCESS_TEST_SET", "inherited", 1);
  int error = -1;
  auto p = port::Process::Spawn({"sh", "-c",
                                 "test \"$QV_PROCESS_TEST_KEPT\" = inherited && test \"$QV_PROCESS_TEST_SET\" = given "
                                 "&& test \"$QV_PROCESS_TEST_NEW\" = 'a=b' && test \"$(env | grep -c "
                                 "'^QV_PROCESS_TEST_SET=')\" = 1"},
                                error, -1, {"QV_PROCESS_TEST_SET=given", "QV_PROCESS_TEST_NEW=a=b"});
  ASSERT_TRUE(p) << error;
  ASSERT_TRUE(p->Wait(10000));
  ASSERT_TRUE(p->Exit());
  EXPECT_EQ(p->Exit()->code, 0);
  EXPECT_STREQ(std::getenv("QV_PROCESS_TEST_SET"), "inherited");
  EXPECT_EQ(std::getenv("QV_PROCESS_TEST_NEW"), nullptr);
  ::unsetenv("QV_PROCESS_TEST_KEPT");
  ::unsetenv("QV_PROCESS_TEST_SET");
}

TEST(Process, RefusesWhatCannotRun) {
  char tmpl[] = "/tmp/qvproc-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  // An executable in the current directory is not found by its bare name.
  std::filesystem::path script = dir / "qv-in-cwd-only";
  std::ofstream(script) << "#!/bin/sh\nexit 0\n";
  ::chmod(script.c_str(), 0755);
  std::filesystem::path plain = dir / "not-executable";
  std::ofstream(plain) << "data\n";
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  struct {
    std::vector<std::string> argv;
    int error;
  } const cases[] = {
      {{}, EINVAL},
      {{""}, ENOENT},
      {{"/nonexistent/program"}, ENOENT},
      {{"qv-no-such-program"}, ENOENT},
      {{"qv-in-cwd-only"}, ENOENT},
      {{plain.string()}, EACCES},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int error = 0;
    auto p = port::Process::Spawn(cases[i].argv, error);
    EXPECT_FALSE(p) << "case " << i;
    EXPECT_EQ(error, cases[i].error) << "case " << i;
  }
  // By its path it runs.
  int error = 0;
  auto p = port::Process::Spawn({"./qv-in-cwd-only"}, error);
  ASSERT_TRUE(p) << error;
  EXPECT_TRUE(p->Wait(10000));
  EXPECT_EQ(p->Exit()->code, 0);

  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

TEST(Process, AliveUntilItEnds) {
  int error = 0;
  auto p = port::Process::Spawn({"sleep", "0.3"}, error);
  ASSERT_TRUE(p) << error;
  EXPECT_TRUE(p->IsAlive());
  EXPECT_FALSE(p->Exit());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(p->Wait(20));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
  EXPECT_TRUE(p->IsAlive());
  EXPECT_TRUE(p->Wait(10000));
  EXPECT_FALSE(p->IsAlive());
  EXPECT_EQ(p->Exit()->code, 0);
  // Once collected the end stays, and the pid is not waited for again.
  EXPECT_TRUE(p->Wait(0));
  EXPECT_EQ(p->Exit()->code, 0);
}

TEST(Process, DroppedWhileRunningIsCollectedLater) {
  int error = 0;
  int pid = -1;
  {
    auto p = port::Process::Spawn({"sleep", "0.1"}, error);
    ASSERT_TRUE(p) << error;
    pid = p->pid();
  }
  // Still our child, not yet collected.
  EXPECT_EQ(::kill(pid, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The next start collects it: no zombie stays behind.
  auto q = port::Process::Spawn({"true"}, error);
  ASSERT_TRUE(q) << error;
  EXPECT_TRUE(q->Wait(10000));
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
