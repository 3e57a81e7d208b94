#include "port/locked_temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "port/process.h"

namespace {

namespace fs = std::filesystem;

class LockedTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvltd-XXXXXX";
    base_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(base_); }
  std::size_t Entries() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base_)) ++n;
    return n;
  }
  fs::path base_;
};

TEST_F(LockedTempDirTest, GoesWithAllInItWhenDropped) {
  std::optional<port::LockedTempDir> dir = port::LockedTempDir::Create(base_.string(), "qvx-");
  ASSERT_TRUE(dir);
  const fs::path path = dir->path();
  EXPECT_EQ(path.parent_path(), base_);
  EXPECT_TRUE(path.filename().string().starts_with("qvx-")) << path;
  fs::create_directories(path / "sub");
  std::ofstream(path / "sub" / "file") << "text";
  // While it is held, no sweep takes it.
  EXPECT_EQ(port::LockedTempDir::RemoveLeftovers(base_.string(), "qvx-"), 0);
  EXPECT_TRUE(fs::exists(path / "sub" / "file"));
  dir.reset();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Entries(), 0u);
}

// A child handed the lock keeps the directory past its maker's end, until it ends itself;
// one not handed it does not.
TEST_F(LockedTempDirTest, AChildHandedTheLockKeepsItWhileItRuns) {
  for (bool handed : {true, false}) {
    SCOPED_TRACE(handed ? "handed" : "not handed");
    std::optional<port::LockedTempDir> dir = port::LockedTempDir::Create(base_.string(), "qvx-");
    ASSERT_TRUE(dir);
    const fs::path path = dir->path();
    int go[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    int error = 0;
    std::optional<port::Process> child =
        port::Process::Spawn({"/bin/sh", "-c", "read line"}, error, go[0], {}, handed ? dir->lockFd() : -1);
    ::close(go[0]);
    ASSERT_TRUE(child) << error;
    dir.reset();
    EXPECT_EQ(fs::exists(path), handed);
    EXPECT_EQ(port::LockedTempDir::RemoveLeftovers(base_.string(), "qvx-"), 0);
    ::close(go[1]);
    ASSERT_TRUE(child->Wait(30000));
    EXPECT_EQ(port::LockedTempDir::RemoveLeftovers(base_.string(), "qvx-"), handed ? 1 : 0);
    EXPECT_EQ(Entries(), 0u);
  }
}

// Only directories of the prefix with a lock file nobody holds are taken.
TEST_F(LockedTempDirTest, LeftoversAreThePrefixsUnlockedDirectories) {
  struct Case {
    const char* name;
    bool lockFile;
    bool removed;
  } cases[] = {
      {.name = "qvx-left01", .lockFile = true, .removed = true},
      {.name = "qvx-nolock", .lockFile = false, .removed = false},
      {.name = "qvy-left01", .lockFile = true, .removed = false},
      // Its maker ended before it was named: with or without its lock file.
      {.name = ".new-qvx-AAAAAA", .lockFile = true, .removed = true},
      {.name = ".new-qvx-BBBBBB", .lockFile = false, .removed = true},
  };
  for (const Case& c : cases) {
    fs::create_directories(base_ / c.name);
    // A directory not yet named holds nothing but its lock file.
    if (!std::string_view(c.name).starts_with(".new-")) std::ofstream(base_ / c.name / "data") << "x";
    if (c.lockFile) std::ofstream(base_ / c.name / ".lock");
  }
  fs::create_symlink(base_ / "qvy-left01", base_ / "qvx-link");
  EXPECT_EQ(port::LockedTempDir::RemoveLeftovers(base_.string(), "qvx-"), 3);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fs::exists(base_ / cases[i].name), !cases[i].removed) << "case " << i << ": " << cases[i].name;
  EXPECT_TRUE(fs::exists(base_ / "qvy-left01" / "data"));
}

}  // namespace
