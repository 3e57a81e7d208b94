// The per-thread log state: in that mode every thread logs with settings of its own (log
// file, program name, verbosity, kept message), made fresh on its first use; by default all
// threads share the process's one state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/log.h"
#include "runtime/tests/runtime_fixture.h"

namespace {

class LogThreadTest : public RuntimeTest {
 protected:
  void TearDown() override {
    LogSetPerThread(false);
    RuntimeTest::TearDown();
  }
  // The texts of a log's lines, "<program>: <text>", without their date stamps.
  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(Read(Path(file)));
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(' ', line.find(' ') + 1);  // after "<date> <time>"
      out.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return out;
  }
};

TEST_F(LogThreadTest, EachThreadLogsWithItsOwnState) {
  LogSetFile("before.log");
  LogSetProgramName("qvemsrvr");
  LogSetPerThread(true);
  EXPECT_TRUE(LogPerThread());
  // The thread that switched keeps what it had.
  EXPECT_EQ(LogGetState().programName, "qvemsrvr");
  LogSetFile("main.log");
  LogSetVerbosity(30);
  LogGetState().keptText = "kept by main";

  constexpr int kLines = 200;
  struct Seen {
    std::string programName, logFile, keptText;
    int verbosity = -1;
  };
  std::vector<Seen> seen(2);
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w)
    workers.emplace_back([w, &seen] {
      const LogState& fresh = LogGetState();
      seen[w] = {fresh.programName, fresh.logFile, fresh.keptText, fresh.verbosity};
      LogSetFile("worker" + std::to_string(w) + ".log");
      LogSetProgramName("worker" + std::to_string(w));
      for (int i = 0; i < kLines; ++i) LogPrint(0, "line " + std::to_string(i));
    });
  for (int i = 0; i < kLines; ++i) LogPrint(0, "main line " + std::to_string(i));
  for (std::thread& t : workers) t.join();

  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(seen[w].programName, "") << "worker " << w;
    EXPECT_EQ(seen[w].logFile, "") << "worker " << w;
    EXPECT_EQ(seen[w].keptText, "") << "worker " << w;
    EXPECT_EQ(seen[w].verbosity, 0) << "worker " << w;
    const std::vector<std::string> lines = Lines("worker" + std::to_string(w) + ".log");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines)) << "worker " << w;
    for (int i = 0; i < kLines; ++i)
      EXPECT_EQ(lines[i], "worker" + std::to_string(w) + ": line " + std::to_string(i)) << "worker " << w;
  }
  const std::vector<std::string> main = Lines("main.log");
  ASSERT_EQ(main.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(main.front(), "qvemsrvr: main line 0");
  EXPECT_EQ(LogGetState().verbosity, 30);
  EXPECT_EQ(LogGetState().keptText, "kept by main");

  // Switched off, the caller's state is the process's again, and every thread shares it.
  LogSetPerThread(false);
  EXPECT_FALSE(LogPerThread());
  std::string sharedName;
  std::thread([&sharedName] { sharedName = LogGetState().programName; }).join();
  EXPECT_EQ(sharedName, "qvemsrvr");
  EXPECT_EQ(Read(Path("before.log")), "");
}

TEST_F(LogThreadTest, ByDefaultThreadsShareTheProcesssState) {
  EXPECT_FALSE(LogPerThread());
  LogSetProgramName("qvserver");
  LogSetFile("shared.log");
  const LogState* mine = &LogGetState();
  const LogState* theirs = nullptr;
  std::thread([&theirs] {
    theirs = &LogGetState();
    LogPrint(0, "from a thread");
  }).join();
  EXPECT_EQ(theirs, mine);
  EXPECT_EQ(Lines("shared.log"), std::vector<std::string>{"qvserver: from a thread"});
}

TEST_F(LogThreadTest, ClosingInPerThreadModeClosesTheCallersStateOnly) {
  LogSetPerThread(true);
  LogSetProgramName("main");
  std::thread([] {
    LogSetProgramName("worker");
    LogClose();
    EXPECT_EQ(LogGetState().programName, "") << "a use after closing makes a fresh state";
  }).join();
  EXPECT_EQ(LogGetState().programName, "main");
}

}  // namespace
