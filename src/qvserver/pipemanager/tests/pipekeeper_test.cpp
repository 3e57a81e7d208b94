// The pipe manager: its naming rules, and the program run for real on a private runtime
// and state directory, spooling two overlapping connections into two files.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/process.h"
#include "port/registry.h"
#include "port/stream_listener.h"
#include "qvserver/pipemanager/pipekeeper.h"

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

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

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
    if (proc_ && proc_->IsAlive()) {
      ::kill(proc_->pid(), SIGKILL);
      proc_->Wait(5000);
    }
    unsetenv("QV_RUNTIME_DIR");
    unsetenv("QV_STATE_DIR");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<port::Process> proc_;
};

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

}  // namespace
