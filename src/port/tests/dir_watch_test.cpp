// The directory watch names what changed: a name that appears (created, moved in, closed
// after writing, touched) or goes (deleted, moved away), in each watched directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "port/dir_watch.h"

namespace {

namespace fs = std::filesystem;

TEST(DirWatch, NamesWhatChanged) {
  char tmpl[] = "/tmp/qvwatch-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  std::ofstream(dir / "outside.tmp") << "x";
  std::ofstream(dir / "a" / "old.dat") << "x";
  auto watch = port::DirWatch::Create();
  ASSERT_TRUE(watch);
  const int a = watch->Add((dir / "a").string()), b = watch->Add((dir / "b").string());
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(watch->Add((dir / "missing").string()), -1);

  struct Case {
    std::function<void()> act;
    int watch;
    const char* name;
    bool gone;
  } cases[] = {
      {[&] { std::ofstream(dir / "a" / "new.dat") << "data"; }, a, "new.dat", false},
      {[&] { fs::rename(dir / "outside.tmp", dir / "b" / "in.dat"); }, b, "in.dat", false},
      // Both times set, as touch sets them (a new last-write time alone reads as a write).
      {[&] { ::utimensat(AT_FDCWD, (dir / "a" / "old.dat").c_str(), nullptr, 0); }, a, "old.dat", false},
      {[&] { fs::remove(dir / "a" / "new.dat"); }, a, "new.dat", true},
      {[&] { fs::rename(dir / "b" / "in.dat", dir / "moved.dat"); }, b, "in.dat", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cases[i].act();
    EXPECT_EQ(watch->Drain(), 1u << cases[i].watch) << "case " << i;
    bool lost = true;
    std::vector<port::DirChange> changes = watch->TakeChanges(lost);
    EXPECT_FALSE(lost) << "case " << i;
    ASSERT_FALSE(changes.empty()) << "case " << i;
    for (const port::DirChange& c : changes) {
      EXPECT_EQ(c.watch, cases[i].watch) << "case " << i;
      EXPECT_EQ(c.name, cases[i].name) << "case " << i;
    }
    EXPECT_EQ(changes.back().gone, cases[i].gone) << "case " << i;
  }
  EXPECT_EQ(watch->Drain(), 0u);
  bool lost = true;
  EXPECT_TRUE(watch->TakeChanges(lost).empty());
  EXPECT_FALSE(lost);
}

}  // namespace
