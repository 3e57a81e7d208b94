// The status file on a failing disk: this binary, started as "--status-writer DIR STEPS",
// writes status lines into DIR/disk/status.txt with the file-system fault library
// preloaded, its faults only in DIR/disk. STEPS is read one character at a time: 'w'
// writes the next line ("[2]status line N now"), '-' removes the switch file DIR/full (the disk has
// room again), '+' makes it (full again). Whatever fails, a reader finds the status file
// whole: the old line or one the writer wrote, never a piece of one; no temporary file is
// left; and message 6 names the file and the reason once each time the writes start to
// fail, on standard error.
#include <filesystem>
#include <fstream>

#include "port/process.h"
#include "port/testing/fault_env.h"
#include "port/testing/self_args.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

// The writer, when this binary was started as one; it ends the process.
class StatusWriter : public ::testing::Environment {
 public:
  StatusWriter(std::string dir, std::string steps) : dir_(std::move(dir)), steps_(std::move(steps)) {}
  void SetUp() override {
    ProfileSetFile(dir_ + "/status.ini");
    LogSetFile(dir_ + "/status.log");
    LogSetProgramName("prog");
    LogInit("prog");
    LogSetStatusFile(dir_ + "/disk/status.txt");
    int line = 0;
    for (char step : steps_) {
      if (step == 'w') MsgReportStr(-2, ("line " + std::to_string(++line)).c_str());
      if (step == '-') std::filesystem::remove(dir_ + "/full");
      if (step == '+') std::ofstream(dir_ + "/full") << "";
    }
    LogClose();
    std::exit(0);
  }

 private:
  std::string dir_, steps_;
};

[[maybe_unused]] ::testing::Environment* const kStatusWriter = [] {
  std::vector<std::string> args = SelfArgs();
  return args.size() == 4 && args[1] == "--status-writer"
             ? ::testing::AddGlobalTestEnvironment(new StatusWriter(args[2], args[3]))
             : nullptr;
}();

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The end of the writer's line n, after its date stamp.
std::string LineTail(int n) { return " prog: [2]status line " + std::to_string(n) + " now\n"; }

class StatusFileFault : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Write("status.ini", "[Messages]\nMsg2=0 status @P1 now\nMsg6=30 Unable to open or write file @P1.\n");
    std::filesystem::create_directories(dir_ / "disk");
  }
  // The writer under the plan (faults in disk/ only); its exit code.
  int RunWriter(const std::string& steps, qvtest::FaultPlan plan) {
    std::filesystem::remove(Path("stderr.txt"));
    Write("disk/status.txt", "old\n");
    plan.dir = Path("disk");
    plan.program = "runtime_tests";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    setenv("QV_TEST_STDERR", Path("stderr.txt").c_str(), 1);
    int error = 0;
    std::optional<port::Process> p;
    {
      qvtest::FaultScope scope(plan);
      p = port::Process::Spawn({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$QV_TEST_STDERR\"", self, "--status-writer",
                                dir_.string(), steps},
                               error);
    }
    unsetenv("QV_TEST_STDERR");
    if (!p || !p->Wait(60000) || !p->Exit()) return -1;
    return p->Exit()->code;
  }
  std::string Status() const { return Read(Path("disk/status.txt")); }
  std::string Reports() const { return Read(Path("stderr.txt")); }
  // The status file is the old line or the writer's line n, whole; nothing else is in disk/.
  void ExpectWhole(int n) const {
    const std::string status = Status();
    if (n == 0) {
      EXPECT_EQ(status, "old\n");
    } else {
      const std::string tail = LineTail(n);
      EXPECT_TRUE(status.size() > tail.size() && status.compare(status.size() - tail.size(), tail.size(), tail) == 0 &&
                  status.find('\n') == status.size() - 1)
          << "not whole: " << status;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "disk"))
      EXPECT_EQ(e.path().filename(), "status.txt") << "left behind";
  }
};

TEST_F(StatusFileFault, AFullDiskLeavesAWholeStatusAndOneReport) {
  const std::string steps = "wwwwww";
  const std::string counts = Path("counts");
  ASSERT_EQ(RunWriter(steps, {.countFile = counts}), 0);
  const long long n = qvtest::FaultCalls(counts, "runtime_tests");
  ASSERT_GT(n, 0) << "no write was counted";
  ExpectWhole(6);
  struct Case {
    const char* error;
    const char* reason;
    bool bytes;  // cut a write short at a byte count, as a disk filling up does
  } cases[] = {
      {.error = "ENOSPC", .reason = "No space left on device", .bytes = false},
      {.error = "EIO", .reason = "Input/output error", .bytes = false},
      {.error = "EDQUOT", .reason = "Disk quota exceeded", .bytes = true},
  };
  for (const Case& c : cases) {
    const long long total = c.bytes ? static_cast<long long>(std::filesystem::file_size(Path("disk/status.txt"))) * 6 : n;
    for (long long at : qvtest::FirstMiddleLast(total)) {
      SCOPED_TRACE(std::string(c.error) + ", fault after " + std::to_string(at) + " of " + std::to_string(total));
      qvtest::FaultPlan plan{.error = c.error};
      (c.bytes ? plan.afterBytes : plan.after) = at;
      EXPECT_EQ(RunWriter(steps, plan), 0);
      const std::string status = Status();
      // Which line the fault left is the fault library's business; that it is whole is not.
      // (A line cut short by its last bytes can read as written: those bytes are the line
      // before's, of the same length. That the fault was met shows in its one report.)
      int left = 0;
      for (int k = 1; k <= 6; ++k)
        if (status.find(LineTail(k)) != std::string::npos) left = k;
      ExpectWhole(left);
      EXPECT_EQ(Occurrences(Reports(), "[6]Unable to open or write file " + Path("disk/status.txt") + ": " + c.reason),
                1u)
          << Reports();
    }
  }
}

TEST_F(StatusFileFault, OneReportEachTimeTheDiskFills) {
  // Full for lines 1 and 2, room for 3 and 4, full again for 5.
  Write("full", "");
  ASSERT_EQ(RunWriter("ww-ww+w", {.after = 0, .switchFile = Path("full")}), 0);
  ExpectWhole(4);
  EXPECT_EQ(Occurrences(Reports(), "[6]Unable to open or write file " + Path("disk/status.txt") +
                                       ": No space left on device"),
            2u)
      << Reports();
}

}  // namespace
