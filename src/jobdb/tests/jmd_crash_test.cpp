// A save never leaves a missing, short or mixed JMD: whatever step fails, and wherever the
// saving process is killed, the file afterwards is the old one or the new one, byte for
// byte; and two savers of one file take turns.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "jobdb/jmd_save_files.h"
#include "jobdb/tests/jmd_fixture.h"

namespace {

// A JMD of some size: several pieces of text, so that a save writes more than once.
std::string BigJmd(int rows) {
  std::string text = std::string(kJMDHeader) + "\n";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    text += "!f JOB" + n + " PR" + std::to_string(i % 50) + " form" + n + ".mdf * " + n + " * T" + std::to_string(i % 40) +
            " * * * \"step comment " + n + "\"\n";
    if (i % 8 == 0) {
      text += "!p PR" + n + " ID" + n + " /dev/lp" + n + " \"-x " + n + "\" 1 *\n";
      text += "!x T" + n + " class prog" + n + " \"-aii @IniFileName -n " + n + "\" *\n";
      text += "!m ID" + n + " " + n + "000 *\n";
    }
  }
  return text;
}

class JMDCrashTest : public JMDTest {
 protected:
  void TearDown() override {
    JMDSetSaveFiles(nullptr);
    JMDTest::TearDown();
  }
  // Temporary files of a save that did not finish.
  std::vector<std::string> Leftovers() const {
    return FilesMatching([](const std::string& n) { return n.rfind(".jobs.jmd.", 0) == 0; });
  }
};

// Runs the real steps, but fails the one numbered failAt (counting from 0) without doing
// it; counts the steps it saw.
class FailingFiles : public JMDSaveFiles {
 public:
  explicit FailingFiles(int failAt) : failAt_(failAt) {}
  std::optional<port::FileLock> Lock(const std::string& f) override {
    return Fail() ? std::nullopt : JMDSaveFiles::Lock(f);
  }
  std::optional<port::AtomicFile> Create(const std::string& f) override {
    return Fail() ? std::nullopt : JMDSaveFiles::Create(f);
  }
  bool Write(port::AtomicFile& out, std::string_view text) override { return !Fail() && JMDSaveFiles::Write(out, text); }
  bool KeepBackup(const std::string& f, const std::string& b) override { return !Fail() && JMDSaveFiles::KeepBackup(f, b); }
  bool Commit(port::AtomicFile& out) override { return !Fail() && JMDSaveFiles::Commit(out); }
  int steps = 0;

 private:
  bool Fail() { return steps++ == failAt_; }
  int failAt_;
};

TEST_F(JMDCrashTest, AFailureAtAnyStepKeepsTheOldFile) {
  ASSERT_NE(Load(BigJmd(2000), "source.jmd"), nullptr);
  std::string fresh = Saved("fresh.jmd");
  const std::string old = std::string(kJMDHeader) + "\n!f OLD P o.mdf\n";
  FailingFiles count(-1);
  JMDSetSaveFiles(&count);
  Write("jobs.jmd", old);
  ASSERT_TRUE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  ASSERT_GE(count.steps, 7) << "lock, create, several writes, backup, commit";
  EXPECT_EQ(ReadFile(Path("jobs.jmd")), fresh);
  for (int failAt = 0; failAt < count.steps; ++failAt) {
    Write("jobs.jmd", old);
    std::filesystem::remove(Path("jobs.JBK"));
    FailingFiles failing(failAt);
    JMDSetSaveFiles(&failing);
    EXPECT_FALSE(JMDSave(jmd_, Path("jobs.jmd").c_str())) << "step " << failAt;
    EXPECT_EQ(ReadFile(Path("jobs.jmd")), old) << "step " << failAt;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "step " << failAt;
    // The backup exists only once its step has run, and then it is the old file.
    if (std::filesystem::exists(Path("jobs.JBK"))) {
      EXPECT_EQ(ReadFile(Path("jobs.JBK")), old) << "step " << failAt;
    }
  }
}

// While one save runs, the lock file is held: another saver cannot take it.
class LockProbe : public JMDSaveFiles {
 public:
  explicit LockProbe(std::string lockFile) : lockFile_(std::move(lockFile)) {}
  bool Write(port::AtomicFile& out, std::string_view text) override {
    if (port::FileLock::Acquire(lockFile_, 0)) heldEveryTime = false;
    ++writes;
    return JMDSaveFiles::Write(out, text);
  }
  bool heldEveryTime = true;
  int writes = 0;

 private:
  std::string lockFile_;
};

class ShortWait : public JMDSaveFiles {
 public:
  std::optional<port::FileLock> Lock(const std::string& f) override { return port::FileLock::Acquire(f, 50); }
};

TEST_F(JMDCrashTest, SavesTakeTurns) {
  ASSERT_NE(Load(BigJmd(100), "source.jmd"), nullptr);
  LockProbe probe(Path("jobs.jmd.lck"));
  JMDSetSaveFiles(&probe);
  ASSERT_TRUE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
  EXPECT_GT(probe.writes, 0);
  EXPECT_TRUE(probe.heldEveryTime);
  // Another program holding the lock makes the save give up with a message.
  ShortWait wait;
  JMDSetSaveFiles(&wait);
  std::string before = ReadFile(Path("jobs.jmd"));
  {
    auto other = port::FileLock::Acquire(Path("jobs.jmd.lck"), 0);
    ASSERT_TRUE(other);
    Messages();
    EXPECT_FALSE(JMDSave(jmd_, Path("jobs.jmd").c_str()));
    EXPECT_EQ(Errors(), std::vector<int>{-390});
  }
  EXPECT_EQ(ReadFile(Path("jobs.jmd")), before);
  EXPECT_TRUE(JMDSave(jmd_, Path("jobs.jmd").c_str()));  // let go: the next save runs
}

// Saving children killed at random moments: the file is always old or new, whole.
TEST_F(JMDCrashTest, KilledSavesLeaveOldOrNew) {
  ASSERT_NE(Load(BigJmd(1000), "source.jmd"), nullptr);
  std::string fresh = Saved("fresh.jmd");  // builds the job-step index the children use
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Saved("timed.jmd"), fresh);
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  const std::string old = std::string(kJMDHeader) + "\n!f OLD P o.mdf\n";
  std::mt19937 rng(11);
  int sawOld = 0, sawNew = 0;
  const int kRuns = 10;
  for (int run = 0; run <= kRuns; ++run) {
    Write("jobs.jmd", old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(JMDSave(jmd_, Path("jobs.jmd").c_str()) ? 0 : 1);
    // The last run is left to finish; the others are killed somewhere between the start
    // and a little after a save's usual length.
    if (run < kRuns) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % (took + took / 4 + 1)));
      kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string now = ReadFile(Path("jobs.jmd"));
    ASSERT_TRUE(now == old || now == fresh) << "run " << run << ": " << now.size() << " bytes";
    (now == old ? sawOld : sawNew)++;
    if (run == kRuns) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_EQ(now, fresh);
    }
    for (const std::string& f : Leftovers()) std::filesystem::remove(Path(f));
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
