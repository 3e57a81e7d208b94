// The JMD save on a failing disk: this binary, started as "--jmd-save DIR", loads
// DIR/db/jobs.jmd and saves it again with the file-system fault library preloaded, its
// faults only in DIR/db. Failed at the first, a middle and the last write of the save, the
// saver fails with message 394 naming the file and the system's reason, the JMD is the old
// one byte for byte and no temporary file is left; once the fault is gone the save works.
#include "jobdb/jmd.h"
#include "jobdb/tests/jmd_fixture.h"
#include "port/process.h"
#include "port/testing/fault_env.h"
#include "port/testing/self_args.h"

namespace {

// The saver, when this binary was started as one: the messages and the log are the
// parent's, set up beside the database. It runs as the test environment is set up, once
// every static object of the program exists, and ends the process.
class Saver : public ::testing::Environment {
 public:
  explicit Saver(std::string dir) : dir_(std::move(dir)) {}
  void SetUp() override {
    ProfileSetFile(dir_ + "/jobdb.ini");
    LogSetFile(dir_ + "/jobdb.log");
    LogSetProgramName("jobdb");
    LogInit("jobdb");
    const std::string file = dir_ + "/db/jobs.jmd";
    JMDTables* tables = JMDOpen(file.c_str());
    const bool saved = tables && JMDSave(tables, file.c_str());
    JMDClose(tables);
    LogClose();
    std::exit(saved ? 0 : 1);
  }

 private:
  std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const kSaver = [] {
  std::vector<std::string> args = SelfArgs();
  return args.size() == 3 && args[1] == "--jmd-save" ? ::testing::AddGlobalTestEnvironment(new Saver(args[2])) : nullptr;
}();

class JMDDiskFault : public JMDTest {
 protected:
  int RunSaver(qvtest::FaultPlan plan) {
    plan.dir = Path("db");
    qvtest::FaultScope scope(plan);
    int error = 0;
    auto p = port::Process::Spawn({std::filesystem::read_symlink("/proc/self/exe").string(), "--jmd-save", dir_.string()},
                                  error);
    if (!p || !p->Wait(60000) || !p->Exit()) return -1;
    return p->Exit()->code;
  }
};

TEST_F(JMDDiskFault, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  std::filesystem::create_directories(dir_ / "db");
  std::string text = Header();
  for (int i = 0; i < 3000; ++i) text += "!x T" + std::to_string(i) + " class prog \"-n " + std::to_string(i) + "\" *\n";
  const std::string jmd = Write("db/jobs.jmd", text);
  const std::string counts = Path("counts");
  ASSERT_EQ(RunSaver({.countFile = counts}), 0) << LogText();
  const std::string saved = ReadFile(jmd);
  const long long n = qvtest::FaultCalls(counts, "jobdb_tests");
  ASSERT_GT(n, 2) << "the save wrote in fewer pieces than a walk needs";
  struct Case {
    const char* error;
    const char* reason;
  } errors[] = {{"ENOSPC", "No space left on device"}, {"EIO", "Input/output error"}};
  for (const Case& e : errors) {
    for (long long at : qvtest::FirstMiddleLast(n)) {
      SCOPED_TRACE(std::string(e.error) + ", fault after " + std::to_string(at) + " of " + std::to_string(n));
      std::filesystem::remove(Path("jobdb.log"));
      EXPECT_EQ(RunSaver({.after = at, .error = e.error}), 1);
      const std::string log = LogText();
      EXPECT_NE(log.find("[394]The job management database " + Path("db/jobs.")), std::string::npos) << log;
      EXPECT_NE(log.find(e.reason), std::string::npos) << log;
      EXPECT_TRUE(ReadFile(jmd) == saved) << "the JMD changed";
      std::vector<std::string> files;
      for (const auto& f : std::filesystem::directory_iterator(dir_ / "db")) files.push_back(f.path().filename());
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"jobs.JBK", "jobs.jmd", "jobs.jmd.lck"})) << "a temporary file is left";
    }
  }
  EXPECT_EQ(RunSaver({}), 0) << LogText();
}

}  // namespace
