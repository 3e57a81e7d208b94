#include "port/file_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvlock-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(FileLockTest, OneHolderAtATime) {
  auto first = port::FileLock::Acquire(Path("a.lck"), 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::filesystem::exists(Path("a.lck")));
  EXPECT_FALSE(port::FileLock::Acquire(Path("a.lck"), 0));
  // Waiting gives up after about the time asked for.
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port::FileLock::Acquire(Path("a.lck"), 60));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  // Another file is another lock.
  EXPECT_TRUE(port::FileLock::Acquire(Path("b.lck"), 0));
  first.reset();
  EXPECT_TRUE(port::FileLock::Acquire(Path("a.lck"), 0));
  EXPECT_TRUE(std::filesystem::exists(Path("a.lck")));  // the lock file stays
}

TEST_F(FileLockTest, MovedLockStaysHeld) {
  auto lock = port::FileLock::Acquire(Path("m.lck"), 0);
  ASSERT_TRUE(lock);
  port::FileLock moved(std::move(*lock));
  lock.reset();
  EXPECT_FALSE(port::FileLock::Acquire(Path("m.lck"), 0));
}

// A process that holds the lock and dies lets go of it.
TEST_F(FileLockTest, EndOfTheHolderLetsGo) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = port::FileLock::Acquire(Path("c.lck"), 0);
    char c = held ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_FALSE(port::FileLock::Acquire(Path("c.lck"), 0));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(port::FileLock::Acquire(Path("c.lck"), 1000));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(FileLockTest, NoLockWhereNoFileCanBe) {
  EXPECT_FALSE(port::FileLock::Acquire(Path("missing/dir/x.lck"), 0));
  std::filesystem::create_symlink(Path("target"), Path("link.lck"));
  EXPECT_FALSE(port::FileLock::Acquire(Path("link.lck"), 0));  // a planted link is not followed
  EXPECT_FALSE(std::filesystem::exists(Path("target")));
}

}  // namespace
