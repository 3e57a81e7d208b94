// Named events: auto-reset semantics, sharing by name across handles and processes, and
// the combined wait for a process or an event.
#include "port/named_event.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class NamedEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvevent-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(NamedEventTest, AutoReset) {
  int error = 0;
  auto ev = port::NamedEvent::Create(Path("sub/dir/Vorlane.S.T"), error);
  ASSERT_TRUE(ev) << error;
  // Steps on one event: what to do, then what a wait of 0 ms sees.
  enum Op { kNothing, kSet, kSetTwice, kSetThenReset };
  struct {
    Op op;
    bool seen;
  } const steps[] = {
      {kNothing, false},  // created clear
      {kSet, true},
      {kNothing, false},  // the wait took it
      {kSetTwice, true},  // two sets are one signal
      {kNothing, false},
      {kSetThenReset, false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].op == kSet) ev->Set();
    if (steps[i].op == kSetTwice) {
      ev->Set();
      ev->Set();
    }
    if (steps[i].op == kSetThenReset) {
      ev->Set();
      ev->Reset();
    }
    EXPECT_EQ(ev->Wait(0), steps[i].seen) << "step " << i;
  }
  EXPECT_EQ(std::filesystem::status(Path("sub/dir")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(NamedEventTest, SharedByName) {
  int error = 0;
  auto waiter = port::NamedEvent::Create(Path("ev"), error);
  ASSERT_TRUE(waiter) << error;
  auto setter = port::NamedEvent::Open(Path("ev"), error);
  ASSERT_TRUE(setter) << error;
  EXPECT_TRUE(setter->Set());
  EXPECT_TRUE(waiter->Wait(0));
  EXPECT_FALSE(setter->Wait(0));

  // Create of an existing name opens it.
  auto again = port::NamedEvent::Create(Path("ev"), error);
  ASSERT_TRUE(again) << error;
  again->Set();
  EXPECT_TRUE(waiter->Wait(0));

  // Another process sets it by writing to the name.
  int spawnError = 0;
  auto p = port::Process::Spawn({"sh", "-c", "printf x > \"$1\"", "sh", Path("ev")}, spawnError);
  ASSERT_TRUE(p) << spawnError;
  EXPECT_TRUE(waiter->Wait(10000));
  EXPECT_TRUE(p->Wait(10000));
}

TEST_F(NamedEventTest, RefusedNames) {
  std::ofstream(Path("plain")) << "x";
  struct {
    std::string path;
    bool create;
    int error;
  } const cases[] = {
      {Path("missing"), false, ENOENT},
      {Path("plain"), true, EEXIST},   // a file that is not a FIFO
      {Path("plain"), false, EEXIST},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int error = 0;
    auto ev = cases[i].create ? port::NamedEvent::Create(cases[i].path, error)
                              : port::NamedEvent::Open(cases[i].path, error);
    EXPECT_FALSE(ev) << "case " << i;
    EXPECT_EQ(error, cases[i].error) << "case " << i;
  }
  // A symbolic link is not followed to an event elsewhere.
  int error = 0;
  ASSERT_TRUE(port::NamedEvent::Create(Path("real"), error));
  std::filesystem::create_symlink(Path("real"), Path("link"));
  EXPECT_FALSE(port::NamedEvent::Open(Path("link"), error));
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(port::NamedEvent::Create(Path("link"), error));
  EXPECT_EQ(error, ELOOP);
  // Nor is a FIFO made where a planted link that leads nowhere yet points.
  std::filesystem::create_symlink(Path("planted"), Path("dangling"));
  EXPECT_FALSE(port::NamedEvent::Create(Path("dangling"), error));
  EXPECT_EQ(error, ELOOP);
  EXPECT_FALSE(std::filesystem::exists(Path("planted")));
}

TEST_F(NamedEventTest, TimedWait) {
  int error = 0;
  auto ev = port::NamedEvent::Create(Path("ev"), error);
  ASSERT_TRUE(ev) << error;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ev->Wait(50));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
}

TEST_F(NamedEventTest, ProcessOrEvent) {
  struct {
    const char* sleep;  // the child's run time
    bool setFirst;
    bool waitForEnd;    // let the child end before the wait
    int timeoutMs;
    port::WaitOutcome outcome;
    bool eventLeftSet;
  } const cases[] = {
      {"0.05", false, false, -1, port::WaitOutcome::kProcessEnded, false},
      {"0.3", true, false, -1, port::WaitOutcome::kEventSet, false},
      {"0.3", false, false, 30, port::WaitOutcome::kTimeout, false},
      // Both there: the process's end wins and the event stays set.
      {"0", true, true, -1, port::WaitOutcome::kProcessEnded, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int error = 0;
    auto ev = port::NamedEvent::Create(Path("ev" + std::to_string(i)), error);
    ASSERT_TRUE(ev) << "case " << i << " error " << error;
    auto p = port::Process::Spawn({"sleep", cases[i].sleep}, error);
    ASSERT_TRUE(p) << "case " << i << " error " << error;
    if (cases[i].setFirst) ev->Set();
    if (cases[i].waitForEnd) {
      // Let it end without collecting it, so that the wait finds both.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(port::WaitForProcessOrEvent(*p, *ev, cases[i].timeoutMs), cases[i].outcome) << "case " << i;
    EXPECT_EQ(ev->Wait(0), cases[i].eventLeftSet) << "case " << i;
    EXPECT_TRUE(p->Wait(10000)) << "case " << i;
  }
}

}  // namespace
