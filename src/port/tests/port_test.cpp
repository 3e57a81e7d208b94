#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/kept_file.h"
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
  fs::create_symlink("/etc/passwd", dir_ / "jobs/out.dat");
  fs::create_symlink("jobs", dir_ / "linked");
  fs::create_symlink("sub", dir_ / "jobs/inner");
  std::ofstream(dir_ / "jobs/sub/real.dat") << "x";
  struct Case {
    fs::path path;
    bool inside;
  } cases[] = {
      {dir_ / "jobs/a.dat", true},
      {dir_ / "jobs/sub/../b.dat", true},
      {dir_ / "jobs", true},
      {dir_ / "jobs/sub/real.dat", true},
      {dir_ / "linked/sub/real.dat", true},  // through a link into the directory
      {dir_ / "jobs/../x.dat", false},
      {dir_ / "jobsmore/x", false},          // a common prefix is not enough
      {dir_ / "jobs/escape/passwd", false},  // a link out of the directory
      {dir_ / "jobs/out.dat", false},        // a file that is a link out
      {dir_ / "jobs/new/not/yet.dat", true},
      {dir_ / "jobs/escape/not/yet.dat", false},  // a link out, then names not made yet
      {dir_ / "jobs/inner/not/yet.dat", true},    // a link that stays inside, then the same
      {dir_ / "jobs/sub/real.dat/x", true},       // below a file: nothing there, nothing out
  };
  const fs::path resolved = port::ResolvedPath(dir_ / "linked");
  EXPECT_EQ(resolved, fs::canonical(dir_ / "jobs"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(port::IsInsideDir(cases[i].path, dir_ / "jobs"), cases[i].inside) << i;
    EXPECT_EQ(port::IsInsideResolvedDir(cases[i].path, resolved), cases[i].inside) << i;
    // Beside a name that is inside, and with the directory named with a trailing separator.
    EXPECT_EQ(port::AllInsideDir({(dir_ / "jobs/a.dat").string(), cases[i].path.string()}, dir_ / "jobs"),
              cases[i].inside)
        << i;
    EXPECT_EQ(port::AllInsideDir({cases[i].path.string()}, (dir_ / "jobs").string() + "/"), cases[i].inside) << i;
  }
  EXPECT_FALSE(port::AllInsideDir({(dir_ / "jobs/escape/x").string(), (dir_ / "jobs/a.dat").string()}, dir_ / "jobs"));
  // A directory not made yet holds the names below it, as IsInsideDir has it.
  EXPECT_TRUE(port::AllInsideDir({(dir_ / "gone/x").string()}, dir_ / "gone"));
  EXPECT_TRUE(port::IsInsideDir(dir_ / "jobs/a", (dir_ / "jobs").string() + "/"));
  EXPECT_FALSE(port::IsInsideResolvedDir(dir_ / "jobs/a", ""));
  // The name is resolved at every call: a link moved out after one check is refused at the next.
  fs::create_symlink("sub", dir_ / "jobs/moving");
  EXPECT_TRUE(port::IsInsideResolvedDir(dir_ / "jobs/moving/real.dat", resolved));
  fs::remove(dir_ / "jobs/moving");
  fs::create_symlink("/etc", dir_ / "jobs/moving");
  EXPECT_FALSE(port::IsInsideResolvedDir(dir_ / "jobs/moving/passwd", resolved));
  EXPECT_FALSE(port::IsInsideResolvedDir(dir_ / "jobs/moving/real.dat", resolved));
}

TEST_F(PortTest, FindIgnoringCase) {
  std::ofstream(dir_ / "Invoice.MDF") << "x";
  EXPECT_EQ(port::FindIgnoringCase((dir_ / "invoice.mdf").string()), (dir_ / "Invoice.MDF").string());
  EXPECT_EQ(port::FindIgnoringCase((dir_ / "Invoice.MDF").string()), (dir_ / "Invoice.MDF").string());
  EXPECT_FALSE(port::FindIgnoringCase((dir_ / "other.mdf").string()));
}

// A name that is there as written is answered without reading the directory; what is
// there as written is what stat finds, so a directory counts and a link to nothing does
// not (that one is still found as a directory entry of the same name).
TEST_F(PortTest, FindIgnoringCaseTakesWhatStatFinds) {
  fs::create_directory(dir_ / "Tables");
  std::ofstream(dir_ / "Tables" / "2to102.TBL") << "x";
  fs::create_symlink(dir_ / "nowhere", dir_ / "Dangling");
  const std::string tables = (dir_ / "Tables").string();
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  } cases[] = {
      {tables, tables},
      {tables + "/", tables + "/"},
      {(dir_ / "tables").string(), tables},
      {(dir_ / "tables" / "2to102.tbl").string(), std::nullopt},  // only the last name's case is looked past
      {tables + "/2to102.tbl", tables + "/2to102.TBL"},
      {(dir_ / "Dangling").string(), (dir_ / "Dangling").string()},
      {(dir_ / "dangling").string(), (dir_ / "Dangling").string()},
      {(dir_ / "missing" / "x").string(), std::nullopt},
      {"", std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(port::FindIgnoringCase(cases[i].asked), cases[i].found) << "case " << i << ": " << cases[i].asked;
}

// A file for a name no file holds: nothing stands under the name until the commit links the
// whole file there; a file that took the name meanwhile stays as it is and the commit fails.
TEST_F(PortTest, AtomicFileForANewNameNeverReplacesOne) {
  const fs::path target = dir_ / "new.pdf";
  {
    auto f = port::AtomicFile::OpenNew(target.string());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("whole"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(dir_));
    ASSERT_TRUE(f->Commit());
  }
  EXPECT_EQ(port::ReadWholeFile(target.string()), "whole");
  {
    auto f = port::AtomicFile::OpenNew(target.string());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("second"));
    EXPECT_FALSE(f->Commit());
    EXPECT_EQ(f->error(), EEXIST);
  }
  EXPECT_EQ(port::ReadWholeFile(target.string()), "whole");
  {
    auto f = port::AtomicFile::OpenNew((dir_ / "dropped.pdf").string());
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Write("never"));
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"new.pdf"});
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
  // A name nobody holds yet is taken at once, with nothing left beside it either.
  const fs::path fresh = dir_ / "fresh.rsp";
  auto g = port::AtomicFile::Open(fresh.string());
  ASSERT_TRUE(g);
  ASSERT_TRUE(g->Write("first"));
  ASSERT_TRUE(g->Commit());
  EXPECT_EQ(port::ReadWholeFile(fresh.string()), "first");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A writer killed before its commit (a child process, SIGKILLed with its file written but
// not committed) leaves the directory as it was, where the file system makes files without
// a name (elsewhere the named temporary file of the fallback stays, which the job server's
// listings pass over).
TEST_F(PortTest, AKilledAtomicWriterLeavesNothing) {
  if (const int probe = ::open(dir_.c_str(), O_TMPFILE | O_RDWR, 0600); probe >= 0)
    ::close(probe);
  else
    GTEST_SKIP() << "the file system of " << dir_ << " makes no files without a name";
  const fs::path target = dir_ / "qvserver.sts";
  std::ofstream(target) << "old line\n";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto f = port::AtomicFile::Open(target.string());
    const bool ok = f && f->Write("new line, never committed\n");
    const char said = ok ? '1' : '0';
    (void)!::write(ready[1], &said, 1);
    ::pause();
    std::_Exit(0);
  }
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(said, '1');
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"qvserver.sts"});
  EXPECT_EQ(port::ReadWholeFile(target.string()), "old line\n");
  // The unnamed file, committed, takes the target's place and leaves nothing else.
  auto f = port::AtomicFile::Open(target.string());
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Write("new line\n"));
  ASSERT_TRUE(f->Commit(false));
  EXPECT_EQ(port::ReadWholeFile(target.string()), "new line\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The whole file, whatever its size says: empty, around the sizes read at a time, a file
// whose size is 0 though it has text (/proc), and nothing for a directory or a missing file.
TEST_F(PortTest, ReadWholeFileReadsEveryByte) {
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 65537u, 1000000u}) {
    std::string text(size, '\0');
    for (std::size_t k = 0; k < size; ++k) text[k] = static_cast<char>(k * 31 + k / 7);
    const fs::path path = dir_ / ("f" + std::to_string(size));
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(port::ReadWholeFile(path.string()), text) << size;
  }
  const std::optional<std::string> status = port::ReadWholeFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Pid:"), std::string::npos);
  EXPECT_FALSE(port::ReadWholeFile(dir_.string()));
  EXPECT_FALSE(port::ReadWholeFile((dir_ / "missing").string()));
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

// A record of the job server holds a file's stamp, compared by a later server: the one
// stat must give exactly what the two standard library calls give.
TEST_F(PortTest, RegularFileStampAsTheStandardLibraryHasIt) {
  std::ofstream(dir_ / "data.dat") << "twelve bytes";
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = 1700000000, .tv_nsec = 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "data.dat").c_str(), times, 0), 0);
  fs::create_symlink("data.dat", dir_ / "link.dat");
  fs::create_directory(dir_ / "sub");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool stamped;
  } cases[] = {
      {.name = "data.dat", .stamped = true},
      {.name = "link.dat", .stamped = true},  // the file the link names
      {.name = "sub", .stamped = false},
      {.name = "fifo", .stamped = false},
      {.name = "missing", .stamped = false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = (dir_ / cases[i].name).string();
    const std::optional<port::FileStamp> stamp = port::RegularFileStamp(path);
    ASSERT_EQ(stamp.has_value(), cases[i].stamped) << i;
    if (!stamp) continue;
    EXPECT_EQ(stamp->size, fs::file_size(path)) << i;
    EXPECT_EQ(stamp->time, fs::last_write_time(path)) << i;
    EXPECT_EQ(stamp->size, 12u) << i;
  }
}

// Kept files: the log appended to and the status file rewritten in place, checked by
// what a reader finds in the file.
TEST_F(PortTest, KeptFileReplaceLeavesExactlyTheLastRecord) {
  const fs::path path = dir_ / "status";
  std::ofstream(path) << "a much longer line that an earlier run left behind\n";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f);
  const char* records[] = {"short\n", "a longer line than before\n", "mid line\n", "x\n"};
  for (std::size_t i = 0; i < std::size(records); ++i) {
    ASSERT_TRUE(f->Write(records[i])) << "record " << i;
    EXPECT_EQ(port::ReadWholeFile(path.string()), records[i]) << "record " << i;
  }
}

TEST_F(PortTest, KeptFileAppendKeepsEveryLineOfTwoWriters) {
  const fs::path path = dir_ / "log";
  auto a = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kAppend);
  auto b = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kAppend);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Write("one\n"));
  ASSERT_TRUE(b->Write("two\n"));
  ASSERT_TRUE(a->Write("three\n"));
  EXPECT_EQ(port::ReadWholeFile(path.string()), "one\ntwo\nthree\n");
}

// A reader taking the first line while the file is rewritten over and over finds one of
// the records whole, never an empty or a mixed line (a plain read may catch a rewrite
// half done: Linux does not order reads against writes of the same page).
TEST_F(PortTest, KeptFileFirstLineReaderNeverSeesAHalfRecord) {
  const fs::path path = dir_ / "status";
  const std::string longer = "260304 05:06:07 QvServer: [306]Processing file invoice-000123.dat\n";
  const std::string shorter = "260304 05:06:08 QvServer: [300]Waiting\n";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f && f->Write(longer));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      const std::string text = port::ReadSettled(path.string(), 512).value_or("");
      const std::string line = text.substr(0, text.find('\n') + 1);
      if (line != longer && line != shorter) ++bad;
    }
  });
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(f->Write(i % 2 ? longer : shorter));
  done = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

TEST_F(PortTest, KeptFileGoneAfterTheNameIsRemoved) {
  const fs::path path = dir_ / "status";
  auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kReplace);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->Gone());
  fs::remove(path);
  EXPECT_TRUE(f->Gone());
  EXPECT_FALSE(port::KeptFile::Open((dir_ / "no/such/dir/x").string(), port::KeptFile::Mode::kAppend));
}

// Gone is whether any name still leads to the file, whatever happened to its own name.
TEST_F(PortTest, KeptFileGoneOnlyWhenNoNameLeadsToIt) {
  const fs::path path = dir_ / "log";
  const fs::path other = dir_ / "other";
  const struct {
    const char* what;
    bool gone;
  } cases[] = {{"untouched", false}, {"removed", true}, {"replaced", true}, {"moved", false}, {"linked, then removed", false}};
  for (const auto& c : cases) {
    fs::remove(path);
    fs::remove(other);
    auto f = port::KeptFile::Open(path.string(), port::KeptFile::Mode::kAppend);
    ASSERT_TRUE(f && f->Write("line\n")) << c.what;
    const std::string what = c.what;
    if (what == "removed") fs::remove(path);
    if (what == "replaced") {
      std::ofstream(other) << "another file\n";
      fs::rename(other, path);
    }
    if (what == "moved") fs::rename(path, other);
    if (what == "linked, then removed") {
      fs::create_hard_link(path, other);
      fs::remove(path);
    }
    EXPECT_EQ(f->Gone(), c.gone) << c.what;
  }
}

// A file's size as a directory listing would tell it; nothing for what is no regular file.
TEST_F(PortTest, SizeOfFileTellsRegularFilesOnly) {
  std::ofstream(dir_ / "twelve") << "twelve bytes";
  fs::create_directory(dir_ / "dir");
  EXPECT_EQ(port::SizeOfFile((dir_ / "twelve").string()), 12u);
  EXPECT_EQ(port::SizeOfFile((dir_ / "missing").string()), std::nullopt);
  EXPECT_EQ(port::SizeOfFile((dir_ / "dir").string()), std::nullopt);
  auto log = port::KeptFile::Open((dir_ / "twelve").string(), port::KeptFile::Mode::kAppend);
  ASSERT_TRUE(log && log->Write(" and eight more\n"));
  EXPECT_EQ(port::SizeOfFile((dir_ / "twelve").string()), 28u);
}

}  // namespace

namespace {

// Plug-ins are looked for in the program's directory, the lib/ beside it, then the install's
// lib/: absolute, normalised, each directory once.
TEST(PluginDirectories, OwnDirectoryThenLibThenTheInstall) {
  const fs::path own = port::ProgramDirectory();
  ASSERT_FALSE(own.empty());
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string home;
    std::vector<std::string> dirs;
  } cases[] = {
      {"/opt/qv", {own.string(), (own.parent_path() / "lib").string(), "/opt/qv/lib"}},
      {"/opt/qv/", {own.string(), (own.parent_path() / "lib").string(), "/opt/qv/lib"}},
      {"/opt/./qv/../qv", {own.string(), (own.parent_path() / "lib").string(), "/opt/qv/lib"}},
      {"relative/home", {own.string(), (own.parent_path() / "lib").string(), cwd + "/relative/home/lib"}},
      // An install whose lib/ is the program's own is not searched twice.
      {own.parent_path().string(), {own.string(), (own.parent_path() / "lib").string()}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    setenv("QV_HOME", cases[i].home.c_str(), 1);
    EXPECT_EQ(port::PluginDirectories(), cases[i].dirs) << "case " << i;
  }
  unsetenv("QV_HOME");
}

}  // namespace
