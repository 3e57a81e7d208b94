// The file-system fault library (testing/fault_inject.c) preloaded into this same binary,
// started as "--fault-writer KIND FILE": the writer (a file replaced whole, lines appended,
// or the sync of the file's directory) exits with 0 or the errno value its port call
// reported. Every kind of call fails at its first, a middle and its last use,
// with each errno; a file replaced whole is then untouched and leaves no temporary file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/process.h"
#include "port/testing/fault_env.h"
#include "port/testing/self_args.h"

namespace {

namespace fs = std::filesystem;

// 3 pieces of 40 KiB, a patch, the flush and the rename.
int WriteAtomically(const std::string& path) {
  auto f = port::AtomicFile::Open(path);
  if (!f) return errno;
  const std::string piece(40 * 1024, 'a');
  for (int i = 0; i < 3; ++i) f->Write(piece);
  f->WriteAt(0, "patched");
  return f->Commit(true) ? 0 : f->error();
}

// A log line at a time through stdio, as the programs' logs are written.
int AppendLines(const std::string& path) {
  for (int i = 0; i < 3; ++i) {
    port::File f = port::File::Open(path, "a");
    if (!f) return errno;
    const bool wrote = f.Write(std::string(5000, 'x') + "\n");
    const int error = errno;
    if (!f.Close() || !wrote) return error != 0 ? error : errno;
  }
  return 0;
}

// The writer, when this binary was started as one.
const int kWriterRan = [] {
  std::vector<std::string> args = SelfArgs();
  if (args.size() != 4 || args[1] != "--fault-writer") return 0;
  errno = 0;
  std::exit(args[2] == "atomic"    ? WriteAtomically(args[3])
            : args[2] == "dirsync" ? port::SyncDirectory(fs::path(args[3]).parent_path().string())
                                   : AppendLines(args[3]));
}();

class FaultInject : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvfault-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "disk");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The writer's exit code under the plan.
  int RunWriter(const std::string& kind, const std::string& file, qvtest::FaultPlan plan) {
    plan.dir = (dir_ / "disk").string();
    plan.countFile = (dir_ / "counts").string();
    qvtest::FaultScope scope(plan);
    int error = 0;
    auto p = port::Process::Spawn({fs::read_symlink("/proc/self/exe").string(), "--fault-writer", kind, file}, error);
    if (!p || !p->Wait(30000) || !p->Exit()) return -1;
    return p->Exit()->signal != 0 ? -p->Exit()->signal : p->Exit()->code;
  }
  std::vector<std::string> DiskFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "disk")) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(FaultInject, EveryCallFailsAtItsFirstMiddleAndLastUse) {
  struct Case {
    const char* kind;   // the writer
    const char* calls;  // the calls counted and failed
    const char* error;
    int errnoValue;
  } cases[] = {
      {.kind = "atomic", .calls = "mkstemp", .error = "ENOSPC", .errnoValue = ENOSPC},
      {.kind = "atomic", .calls = "write", .error = "ENOSPC", .errnoValue = ENOSPC},
      {.kind = "atomic", .calls = "pwrite", .error = "EIO", .errnoValue = EIO},
      {.kind = "atomic", .calls = "fsync", .error = "EIO", .errnoValue = EIO},
      {.kind = "atomic", .calls = "rename", .error = "EDQUOT", .errnoValue = EDQUOT},
      {.kind = "atomic", .calls = "", .error = "EDQUOT", .errnoValue = EDQUOT},
      {.kind = "append", .calls = "openat", .error = "EIO", .errnoValue = EIO},
      {.kind = "append", .calls = "write", .error = "ENOSPC", .errnoValue = ENOSPC},
      {.kind = "dirsync", .calls = "dirsync", .error = "EIO", .errnoValue = EIO},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string target = (dir_ / "disk" / "target").string();
    fs::remove_all(dir_ / "disk");
    fs::create_directories(dir_ / "disk");
    fs::remove(dir_ / "counts");
    ASSERT_EQ(RunWriter(c.kind, target, {.calls = c.calls}), 0) << "case " << i;
    const long long n = qvtest::FaultCalls((dir_ / "counts").string(), "port_tests");
    ASSERT_GT(n, 0) << "case " << i << ": the calls were not counted";
    for (long long at : qvtest::FirstMiddleLast(n)) {
      SCOPED_TRACE("case " + std::to_string(i) + ", fault after " + std::to_string(at) + " of " + std::to_string(n));
      fs::remove_all(dir_ / "disk");
      fs::create_directories(dir_ / "disk");
      if (std::string(c.kind) == "atomic") std::ofstream(target) << "old";
      EXPECT_EQ(RunWriter(c.kind, target, {.calls = c.calls, .after = at, .error = c.error}), c.errnoValue);
      if (std::string(c.kind) == "atomic") {
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        EXPECT_EQ(DiskFiles(), std::vector<std::string>{"target"}) << "a temporary file is left";
      }
    }
  }
}

TEST_F(FaultInject, ByteLimitCutsTheWriteShortAndSwitchFileClearsTheFault) {
  const std::string target = (dir_ / "disk" / "target").string();
  const std::string full = (dir_ / "full").string();
  std::ofstream(full) << "";
  // 100 KiB fit: the second 40 KiB piece crosses the limit, so the file cannot be made.
  EXPECT_EQ(RunWriter("atomic", target, {.calls = "write", .afterBytes = 100 * 1024, .switchFile = full}), ENOSPC);
  EXPECT_TRUE(DiskFiles().empty());
  fs::remove(full);  // space is back
  EXPECT_EQ(RunWriter("atomic", target, {.calls = "write", .afterBytes = 100 * 1024, .switchFile = full}), 0);
  EXPECT_EQ(fs::file_size(target), 3u * 40 * 1024);
}

TEST_F(FaultInject, FilesOutsideTheDirectoryAndOtherProgramsAreLeftAlone) {
  const std::string outside = (dir_ / "outside").string();
  EXPECT_EQ(RunWriter("atomic", outside, {.after = 0}), 0);
  EXPECT_EQ(RunWriter("atomic", (dir_ / "disk" / "t").string(), {.after = 0, .program = "qvmerge"}), 0);
}

}  // namespace
