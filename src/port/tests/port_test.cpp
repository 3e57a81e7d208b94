#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/paths.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace {

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvport-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(MapPath, WindowsNamesLandUnderTheInstall) {
  setenv("QV_HOME", "/opt/qv", 1);
  setenv("QV_RUNTIME_DIR", "/run/qvtest", 1);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\ZURazi\\Forms\\inv.mdf", "/opt/qv/ZURazi/Forms/inv.mdf"},
      {"d:/data/x.dat", "/opt/qv/data/x.dat"},
      {"C:file.txt", "/opt/qv/file.txt"},
      {"\\\\.\\pipe\\Vorlane\\ZURAZI.DIR\\qvmerge", "/run/qvtest/Vorlane/ZURAZI.DIR/qvmerge"},
      {"forms\\sub\\a.mdf", "forms/sub/a.mdf"},
      {"/srv/already", "/srv/already"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(port::MapPath(c.in), c.out) << c.in;
  unsetenv("QV_HOME");
  unsetenv("QV_RUNTIME_DIR");
  EXPECT_EQ(port::InstallRoot(), "/opt/vorlane");
}

TEST_F(PortTest, InsideDir) {
  fs::create_directories(dir_ / "jobs/sub");
  fs::create_symlink("/etc", dir_ / "jobs/escape");
  struct Case {
    fs::path path;
    bool inside;
  } cases[] = {
      {dir_ / "jobs/a.dat", true},
      {dir_ / "jobs/sub/../b.dat", true},
      {dir_ / "jobs", true},
      {dir_ / "jobs/../x.dat", false},
      {dir_ / "jobsmore/x", false},          // a common prefix is not enough
      {dir_ / "jobs/escape/passwd", false},  // a link out of the directory
      {dir_ / "jobs/new/not/yet.dat", true},
  };
  for (const Case& c : cases) EXPECT_EQ(port::IsInsideDir(c.path, dir_ / "jobs"), c.inside) << c.path;
  EXPECT_TRUE(port::IsInsideDir(dir_ / "jobs/a", (dir_ / "jobs").string() + "/"));
}

TEST_F(PortTest, FindIgnoringCase) {
  std::ofstream(dir_ / "Invoice.MDF") << "x";
  EXPECT_EQ(port::FindIgnoringCase((dir_ / "invoice.mdf").string()), (dir_ / "Invoice.MDF").string());
  EXPECT_EQ(port::FindIgnoringCase((dir_ / "Invoice.MDF").string()), (dir_ / "Invoice.MDF").string());
  EXPECT_FALSE(port::FindIgnoringCase((dir_ / "other.mdf").string()));
}

TEST_F(PortTest, AtomicFileReplacesWholeOrNotAtAll) {
  fs::path target = dir_ / "out.rsp";
  std::ofstream(target) << "old";
  {
    auto f = port::AtomicFile::Open(target.string());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("half"));
    // Destroyed without Commit: the old content stays, no temporary is left behind.
  }
  EXPECT_EQ(port::ReadWholeFile(target.string()), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  auto f = port::AtomicFile::Open(target.string());
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Write("new "));
  ASSERT_TRUE(f->Write("text"));
  ASSERT_TRUE(f->Commit());
  EXPECT_EQ(port::ReadWholeFile(target.string()), "new text");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_FALSE(port::AtomicFile::Open((dir_ / "no/such/dir/x").string()));
}

TEST_F(PortTest, TempFileIsRemovedUnlessKept) {
  std::string dropped, kept;
  {
    auto t = port::TempFile::Create(dir_.string(), "QVX", ".tmp");
    ASSERT_TRUE(t);
    dropped = t->path();
    EXPECT_TRUE(fs::exists(dropped));
    EXPECT_GE(t->fd(), 0);
  }
  EXPECT_FALSE(fs::exists(dropped));
  {
    auto t = port::TempFile::Create(dir_.string(), "QVX");
    kept = t->Keep();
  }
  EXPECT_TRUE(fs::exists(kept));
  // Without its name the file is still written through its descriptor, and its end
  // removes nothing: another file that took the name meanwhile stays.
  std::string unlinked;
  {
    auto t = port::TempFile::Create(dir_.string(), "QVX");
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Unlink());
    unlinked = t->path();
    EXPECT_FALSE(fs::exists(unlinked));
    EXPECT_EQ(::write(t->fd(), "x", 1), 1);
    std::ofstream(unlinked) << "another file";
  }
  EXPECT_TRUE(fs::exists(unlinked));
}

TEST_F(PortTest, MoveAndRemove) {
  std::ofstream(dir_ / "a") << "1";
  EXPECT_TRUE(port::MoveFile((dir_ / "a").string(), (dir_ / "b").string()));
  EXPECT_TRUE(port::FileExists((dir_ / "b").string()));
  EXPECT_TRUE(port::RemoveFile((dir_ / "b").string()));
  EXPECT_FALSE(port::RemoveFile((dir_ / "b").string()));
}

}  // namespace
