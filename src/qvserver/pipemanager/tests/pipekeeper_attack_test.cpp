// The pipe manager under a submitter's attacks (a member of the group that may connect to
// the spool socket and write into the collector): its work directory replaced, a disk that
// refuses the job, and a crowd of connections that send nothing or one byte. The honest
// client beside them has its job stored once and is told so (the byte 0x06); a job that is
// not stored is never acknowledged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "port/local_socket.h"
#include "port/named_event.h"
#include "port/process.h"
#include "port/testing/fault_env.h"
#include "qvserver/pipemanager/pipekeeper.h"
#include "qvserver/pipemanager/tests/pipekeeper_testing.h"

// A named namespace: the unity build puts the other test file's helpers beside these.
namespace pipekeeper_attack {

namespace fs = std::filesystem;

using pipekeeper_testing::ReadFile;
using pipekeeper_testing::WaitFor;

// A client as an application writes one: connects, sends the job, shuts its sending side
// and reads the answer until the pipe manager closes. The answer ("" when none came), or
// "connect failed".
std::string SendJob(const std::string& socketPath, const std::string& job, int waitMs) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return "connect failed";
  }
  timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  for (std::size_t sent = 0; sent < job.size();) {
    const ssize_t n = ::send(fd, job.data() + sent, job.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char c;
  while (::recv(fd, &c, 1, 0) == 1) answer += c;
  ::close(fd);
  return answer;
}

class PipeKeeperAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvpka-XXXXXX";
    dir_ = mkdtemp(tmpl);
    collector_ = dir_ / "collector";
    fs::create_directories(collector_);
    setenv("QV_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("QV_STATE_DIR", (dir_ / "state").c_str(), 1);
    socket_ = (dir_ / "run" / "Vorlane" / kServer).string();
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
  void Start(const std::vector<std::string>& environment = {}) {
    int error = 0;
    proc_ = port::Process::Spawn({std::string(QV_BIN_DIR) + "/pipekeeper", kServer, collector_.string(), ".dat", "1"},
                                 error, -1, environment);
    ASSERT_TRUE(proc_) << error;
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket_); }, 10000));
  }
  // The finished spool files of the collector.
  std::vector<std::string> SpoolFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(collector_))
      if (e.path().filename().string().rfind("sp", 0) == 0) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Log() const { return ReadFile(dir_ / "PipeKeeper.log"); }

  static constexpr const char* kServer = "PKATTACK";
  fs::path dir_, collector_;
  std::string socket_;
  std::optional<port::Process> proc_;
};

// The work directory replaced by a plain file, or by a link to a directory of the
// attacker's: it is moved aside and made anew, the honest job is stored and acknowledged,
// and nothing is written where the link led.
TEST_F(PipeKeeperAttack, AReplacedWorkDirectoryIsMovedAsideAndTheJobStored) {
  const fs::path work = collector_ / ".spool", elsewhere = dir_ / "attacker";
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a plain file", [&] { std::ofstream(work) << "planted"; }},
      {"a link", [&] { fs::create_directories(elsewhere); fs::create_directory_symlink(elsewhere, work); }},
      {"a directory others may write", [&] { fs::create_directories(work); fs::permissions(work, fs::perms(0777)); }},
  };
  Start();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    fs::remove_all(work);
    cases[i].plant();
    const std::string job = "^job A" + std::to_string(i) + "\n" + std::string(10000, 'x');
    EXPECT_EQ(SendJob(socket_, job, 10000), std::string(1, kPipeStored)) << "case " << i << "\n" << Log();
    ASSERT_EQ(SpoolFiles().size(), i + 1) << "case " << i;
    EXPECT_EQ(ReadFile(collector_ / SpoolFiles().back()), job) << "case " << i;
    const fs::file_status st = fs::symlink_status(work);
    EXPECT_TRUE(fs::is_directory(st)) << "case " << i;
    EXPECT_EQ(st.permissions() & fs::perms(0077), fs::perms::none) << "case " << i;
    EXPECT_NE(Log().find("was not the pipe manager's own"), std::string::npos) << "case " << i;
  }
  EXPECT_TRUE(!fs::exists(elsewhere) || fs::is_empty(elsewhere));
}

// A job whose spool file cannot be made, written or put in place is refused to its client:
// the connection closes without the byte that says stored, and nothing reaches the
// collector.
TEST_F(PipeKeeperAttack, AJobThatCannotBeStoredIsNeverAcknowledged) {
  for (const char* calls : {"openat", "write", "rename"}) {
    SCOPED_TRACE(calls);
    if (proc_ && proc_->IsAlive()) {
      ::kill(proc_->pid(), SIGKILL);
      proc_->Wait(5000);
    }
    fs::remove(socket_);  // left by the killed one: the next is waited for by its own
    {
      qvtest::FaultScope scope({.calls = calls, .after = 0, .error = "ENOSPC", .dir = collector_.string(),
                                .program = "pipekeeper"});
      Start();
    }
    EXPECT_EQ(SendJob(socket_, "^job LOST\n" + std::string(20000, 'y'), 10000), "") << calls << "\n" << Log();
    EXPECT_TRUE(SpoolFiles().empty()) << calls;
  }
}

// 100 connections that send nothing and 100 that send one byte and then nothing hold no
// thread: the honest client beside them is served at once, and each stalled connection is
// closed once it has been idle for the idle time, its byte never a job.
TEST_F(PipeKeeperAttack, SilentConnectionsHoldNothingAndAreClosedWhenIdle) {
  Start({std::string(kPipeIdleEnv) + "=2000"});
  std::vector<port::LocalSocket> stalled;
  int error = 0;
  for (int i = 0; i < 200; ++i) {
    auto c = port::LocalSocket::Connect(socket_, 10000, error);
    ASSERT_TRUE(c) << "connection " << i << ": " << error;
    if (i % 2 == 1) {
      ASSERT_TRUE(c->Write("^", 1000, error)) << i;
    }
    stalled.push_back(std::move(*c));
  }
  const std::string job = "^job HONEST\nvalue\n";
  EXPECT_EQ(SendJob(socket_, job, 10000), std::string(1, kPipeStored)) << Log();
  ASSERT_EQ(SpoolFiles().size(), 1u);
  EXPECT_EQ(ReadFile(collector_ / SpoolFiles()[0]), job);
  for (std::size_t i = 0; i < stalled.size(); ++i) {
    char c = 0;
    // Closed by the pipe manager, without a word: the read sees the end.
    EXPECT_EQ(stalled[i].Read(&c, 1, 20000, error), 0) << "connection " << i << ": " << error;
  }
  EXPECT_EQ(SpoolFiles().size(), 1u) << "a stalled connection's byte became a job";
  EXPECT_TRUE(WaitFor([&] { return fs::is_empty(collector_ / ".spool"); }, 5000));
  EXPECT_NE(Log().find("sent nothing for 2 seconds"), std::string::npos) << Log();
}

}  // namespace pipekeeper_attack
