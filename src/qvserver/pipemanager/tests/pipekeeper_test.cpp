// The pipe manager: its naming rules, and the program run for real on a private runtime
// and state directory, spooling two overlapping connections into two files, and spooling
// on a failing disk (the file-system fault library preloaded).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/process.h"
#include "port/registry.h"
#include "port/stream_listener.h"
#include "port/testing/fault_env.h"
#include "qvserver/pipemanager/pipekeeper.h"
#include "qvserver/pipemanager/tests/pipekeeper_testing.h"

namespace {

namespace fs = std::filesystem;

TEST(PipeKeeperNames, Rules) {
  struct Case {
    int count, clamped;
  } counts[] = {{0, 10}, {-3, 10}, {1, 1}, {64, 64}, {256, 256}, {500, 256}};
  for (std::size_t i = 0; i < std::size(counts); ++i)
    EXPECT_EQ(ClampInstanceCount(counts[i].count), counts[i].clamped) << "case " << i;
  EXPECT_EQ(NextSpoolId(0), 1u);
  EXPECT_EQ(NextSpoolId(999998), 999999u);
  EXPECT_EQ(NextSpoolId(999999), 0u);
  EXPECT_EQ(SpoolIdAfter(0, kSpoolIdBlock), kSpoolIdBlock);
  EXPECT_EQ(SpoolIdAfter(999990, 64), 54u);  // 999991..999999 (9), then 0..54 (55)
  EXPECT_EQ(SpoolFileName("/c", 2, "dat"), "/c/sp000002.dat");
  EXPECT_EQ(SpoolFileName("/c", 0, "txt"), "/c/sp000000.txt");
  struct Ext {
    const char* in;
    const char* out;
    bool changed;
  } exts[] = {{".dat", "dat", false}, {"dat", "dat", false}, {"", "", false},
              {"d*t", "dat", true},   {"a/b", "dat", true},  {"x'y", "dat", true}};
  for (std::size_t i = 0; i < std::size(exts); ++i) {
    bool changed = false;
    EXPECT_EQ(SpoolExtension(exts[i].in, changed), exts[i].out) << "case " << i;
    EXPECT_EQ(changed, exts[i].changed) << "case " << i;
  }
}

// Only "sp" and six digits, then the end or an extension, count as spool names; the
// directories looked at are the collector and backup, error and output beside it.
TEST(PipeKeeperNames, HighestSpoolNumberOfTheDirectories) {
  char tmpl[] = "/tmp/qvpkn-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  for (const char* d : {"collector", "backup", "error", "output", "forms"}) fs::create_directories(dir / d);
  EXPECT_EQ(SpoolNameDirs((dir / "collector").string() + "/"),
            (std::vector<std::string>{(dir / "collector").string() + "/", (dir / "backup").string(),
                                      (dir / "error").string(), (dir / "output").string()}));
  const std::vector<std::string> dirs = SpoolNameDirs((dir / "collector").string());
  EXPECT_EQ(HighestSpoolNumber(dirs), std::nullopt);
  struct Case {
    const char* file;
    std::optional<std::uint32_t> highest;  // after this file is there too
  } cases[] = {{"collector/sp000007.dat", 7},   {"backup/sp000012.dat", 12},  {"error/sp000030", 30},
               {"output/sp000044.out", 44},      {"output/sp0000990.out", 44}, {"output/spx00999.out", 44},
               {"forms/sp000999.dat", 44},       {"output/SP000999.out", 44},  {"error/sp000045.err", 45}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::ofstream(dir / cases[i].file) << "x";
    EXPECT_EQ(HighestSpoolNumber(dirs), cases[i].highest) << "case " << i;
  }
  fs::remove_all(dir);
}

using pipekeeper_testing::ReadFile;
using pipekeeper_testing::WaitFor;

class PipeKeeperRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvpk-XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directories(dir_ / "collector");
    setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
  }
  void TearDown() override {
    KillRunning();
    unsetenv("QV_RUNTIME_DIR");
    unsetenv("QV_STATE_DIR");
    fs::remove_all(dir_);
  }
  // A pipe manager left running (a case that failed before stopping it) would outlive the
  // test and hold its output open.
  void KillRunning() {
    if (proc_ && proc_->IsAlive()) {
      ::kill(proc_->pid(), SIGKILL);
      proc_->Wait(5000);
    }
  }
  fs::path dir_;
  std::optional<port::Process> proc_;
};

// Missing arguments (as a unit without them would start it): the usage line on standard
// error, exit code 1, and nothing made in the runtime directory.
TEST_F(PipeKeeperRun, MissingArgumentsPrintTheUsage) {
  const struct {
    const char* args;
  } cases[] = {{""}, {" PKTEST"}, {" PKTEST /tmp dat"}};
  for (const auto& c : cases) {
    const std::string command = std::string(QV_BIN_DIR) + "/pipekeeper" + c.args + " 2>&1 >/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string err;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.args << ": " << status;
    EXPECT_EQ(err, std::string(kPipeKeeperUsage) + "\n") << c.args;
    EXPECT_FALSE(fs::exists(dir_ / "run")) << c.args;
  }
}

TEST_F(PipeKeeperRun, TwoConnectionsTwoFiles) {
  const std::string server = "PKTEST";
  ASSERT_TRUE(port::RegistrySetDword(SpoolRegistryKey(server), "SpoolId", 1));
  std::ofstream(dir_ / "collector" / "sp000002.dat") << "taken";
  int error = 0;
  // The job server's wake socket, to see the kicks.
  auto wake = port::StreamListener::Listen((dir_ / "run" / "Vorlane" / (server + ".ctr")).string(), 0660, error);
  ASSERT_TRUE(wake) << error;
  proc_ = port::Process::Spawn({std::string(QV_BIN_DIR) + "/pipekeeper", server, (dir_ / "collector").string(),
                                ".dat", "0"},
                               error);
  ASSERT_TRUE(proc_) << error;
  const std::string pipe = (dir_ / "run" / "Vorlane" / server).string();
  auto a = port::LocalSocket::Connect(pipe, 5000, error);
  ASSERT_TRUE(a) << error;
  auto b = port::LocalSocket::Connect(pipe, 5000, error);
  ASSERT_TRUE(b) << error;
  {
    auto empty = port::LocalSocket::Connect(pipe, 5000, error);  // connects and leaves: no file
    ASSERT_TRUE(empty);
  }
  ASSERT_TRUE(a->Write("^job A\nfirst ", 2000, error));
  ASSERT_TRUE(b->Write("^job B\n", 2000, error));
  ASSERT_TRUE(a->Write("part", 2000, error));
  a.reset();
  const fs::path f3 = dir_ / "collector" / "sp000003.dat", f4 = dir_ / "collector" / "sp000004.dat";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(f3); }, 10000));
  EXPECT_FALSE(fs::exists(f4));  // b is still connected
  ASSERT_TRUE(b->Write("second", 2000, error));
  b.reset();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(f4); }, 10000));
  EXPECT_EQ(ReadFile(f3), "^job A\nfirst part");
  EXPECT_EQ(ReadFile(f4), "^job B\nsecond");
  EXPECT_EQ(ReadFile(dir_ / "collector" / "sp000002.dat"), "taken");
  EXPECT_TRUE(WaitFor([&] { return wake->DrainConnections(); }, 10000));

  auto stop = port::NamedEvent::Create((dir_ / "run" / "Vorlane" / ("TerminateVorlanePipeKeeper" + server)).string(), error);
  ASSERT_TRUE(stop);
  stop->Set();
  ASSERT_TRUE(proc_->Wait(10000));
  EXPECT_EQ(proc_->Exit()->code, 0);
  EXPECT_EQ(port::RegistryGetDword(SpoolRegistryKey(server), "SpoolId").value_or(0), 4u);
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_ / "collector")) ++files;
  EXPECT_EQ(files, 4u);  // the three spool files and the spool's work directory
}

// A spool file the disk does not take, at its creation, a write, its sync or its rename
// into the collector: the log names the file and the system's reason, nothing reaches the
// collector and no piece is left in the spool's work directory; once space is back the
// next connection is spooled. A spool id that cannot be kept at the end (its lock, its
// text or its rename refused) fails the program with the key file and the reason, and
// leaves no piece of the key.
TEST_F(PipeKeeperRun, SpoolFaultsLeaveNothingHalfWritten) {
  const std::string server = "PKFAULT", full = (dir_ / "full").string();
  const fs::path collector = dir_ / "collector", pkLog = dir_ / "PipeKeeper.log";
  const std::string pipe = (dir_ / "run" / "Vorlane" / server).string();
  const std::string data = "^job A\n" + std::string(20000, 'x');
  struct Case {
    const char* calls;
    const char* error;
    const char* reason;
  } cases[] = {
      {"openat", "ENOSPC", "No space left on device"},
      {"write", "EIO", "Input/output error"},
      {"fsync", "EDQUOT", "Disk quota exceeded"},
      {"rename", "ENOSPC", "No space left on device"},
  };
  // The job server's wake socket, which each spooled file kicks.
  int wakeError = 0;
  auto wake = port::StreamListener::Listen((dir_ / "run" / "Vorlane" / (server + ".ctr")).string(), 0660, wakeError);
  ASSERT_TRUE(wake) << wakeError;
  auto spoolFiles = [&] {
    std::vector<std::string> names;
    // The pipe manager removes its pieces meanwhile.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(collector, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec)) names.push_back(it->path().lexically_relative(collector).string());
    return names;
  };
  auto send = [&](const std::string& text) {
    int error = 0;
    auto c = port::LocalSocket::Connect(pipe, 5000, error);
    ASSERT_TRUE(c) << error;
    ASSERT_TRUE(c->Write(text, 5000, error)) << error;
  };
  auto stop = [&] {
    int error = 0;
    auto event = port::NamedEvent::Create((dir_ / "run" / "Vorlane" / ("TerminateVorlanePipeKeeper" + server)).string(), error);
    ASSERT_TRUE(event);
    event->Set();
    ASSERT_TRUE(proc_->Wait(10000));
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].calls);
    fs::remove_all(collector);
    fs::create_directories(collector);
    fs::remove(pkLog);
    std::ofstream(full) << "";
    int error = 0;
    KillRunning();
    {
      qvtest::FaultScope scope({.calls = cases[i].calls, .after = 0, .error = cases[i].error, .dir = collector.string(),
                                .program = "pipekeeper", .switchFile = full});
      proc_ = port::Process::Spawn({std::string(QV_BIN_DIR) + "/pipekeeper", server, collector.string(), ".dat", "0"},
                                   error);
    }
    ASSERT_TRUE(proc_) << error;
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pipe); }, 10000));
    send(data);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(pkLog).find(cases[i].reason) != std::string::npos; }, 10000))
        << ReadFile(pkLog);
    const std::string log = ReadFile(pkLog);
    EXPECT_NE(log.find(collector.string() + "/"), std::string::npos) << "the file is not named: " << log;
    // The piece goes just after the log line.
    EXPECT_TRUE(WaitFor([&] { return spoolFiles().empty(); }, 5000)) << ::testing::PrintToString(spoolFiles());
    fs::remove(full);  // space is back
    send(data);
    // One finished file, its piece gone.
    // One listing per look: the pieces come and go between two listings.
    std::vector<std::string> finished;
    ASSERT_TRUE(WaitFor(
        [&] {
          finished = spoolFiles();
          return finished.size() == 1 && finished[0].rfind("sp", 0) == 0;
        },
        10000))
        << ReadFile(pkLog);
    EXPECT_TRUE(ReadFile(collector / finished[0]) == data) << "the spool file is not the data sent";
    stop();
    EXPECT_EQ(proc_->Exit()->code, 0);
  }
  // The spool id's key: its lock file opened, the new text written, then renamed into
  // place; each of those fails in turn (the first, a middle and the last write).
  const fs::path registry = dir_ / "state" / "registry";
  fs::create_directories(registry);
  for (const Case& c : {Case{"openat", "ENOSPC", "No space left on device"}, Case{"write", "EDQUOT", "Disk quota exceeded"},
                        Case{"rename", "EIO", "Input/output error"}}) {
    SCOPED_TRACE(std::string("spool id, ") + c.calls);
    fs::remove(pkLog);
    int error = 0;
    KillRunning();
    {
      qvtest::FaultScope scope({.calls = c.calls, .after = 0, .error = c.error, .dir = registry.string(),
                                .program = "pipekeeper"});
      proc_ = port::Process::Spawn({std::string(QV_BIN_DIR) + "/pipekeeper", server, collector.string(), ".dat", "0"},
                                   error);
    }
    ASSERT_TRUE(proc_) << error;
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pipe); }, 10000));
    stop();
    EXPECT_EQ(proc_->Exit()->code, 1);
    const std::string log = ReadFile(pkLog);
    EXPECT_NE(log.find("Unable to keep spool id"), std::string::npos) << log;
    EXPECT_NE(log.find(registry.string() + "/"), std::string::npos) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(registry))
      if (e.is_regular_file() && e.path().filename().string()[0] == '.') left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << "left behind: " << ::testing::PrintToString(left);
  }
}

}  // namespace
