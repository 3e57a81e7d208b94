// The listing a pass works through: oldest last-write time first, equal times by name;
// directories and ignored names never listed; kept up to date one name at a time; class
// members and patterns matched without case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "qvserver/dirlist.h"

namespace {

namespace fs = std::filesystem;

class DirListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvdirlist-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file whose last write was ageSeconds ago.
  void Put(const std::string& name, int ageSeconds) const {
    std::ofstream(dir_ / name) << name;
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }
  fs::path dir_;
};

using Names = std::vector<std::string>;

TEST_F(DirListingTest, OrderClassesAndUpdates) {
  const auto now = fs::file_time_type::clock::now();
  for (const char* n : {"b.dat", "a.dat"}) {
    std::ofstream(dir_ / n) << n;
    fs::last_write_time(dir_ / n, now - std::chrono::seconds(100));  // equal times: by name
  }
  Put("C.DAT", 200);
  Put("x.txt", 300);
  Put("own.sts", 400);
  fs::create_directory(dir_ / "sub.dat");
  DirListing listing({"*.dat", "x*"});
  listing.Ignore({"own.sts"});
  ASSERT_TRUE(listing.Load(dir_.string()));
  EXPECT_EQ(listing.Names(), (Names{"x.txt", "C.DAT", "a.dat", "b.dat"}));
  auto all = [](const std::string&) { return true; };
  ASSERT_NE(listing.Find(0, all), nullptr);
  EXPECT_EQ(*listing.Find(0, all), "C.DAT");
  EXPECT_EQ(*listing.Find(0, [](const std::string& n) { return n != "C.DAT"; }), "a.dat");
  EXPECT_EQ(*listing.Find(1, all), "x.txt");
  EXPECT_EQ(listing.Find(0, [](const std::string&) { return false; }), nullptr);

  // One name at a time: rewritten (moves to the end), unchanged, gone, new, ignored.
  struct Step {
    const char* name;
    int age;  // -1: removed from the directory; 0: left as it is
    bool changed;
    Names after;
  } steps[] = {
      {"a.dat", 10, true, {"x.txt", "C.DAT", "b.dat", "a.dat"}},
      {"b.dat", 0, false, {"x.txt", "C.DAT", "b.dat", "a.dat"}},
      {"C.DAT", -1, false, {"x.txt", "b.dat", "a.dat"}},
      {"e.dat", 500, true, {"e.dat", "x.txt", "b.dat", "a.dat"}},
      {"own.sts", 1, false, {"e.dat", "x.txt", "b.dat", "a.dat"}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (s.age < 0) fs::remove(dir_ / s.name);
    if (s.age > 0) Put(s.name, s.age);
    EXPECT_EQ(listing.Refresh(s.name), s.changed) << "step " << i;
    EXPECT_EQ(listing.Names(), s.after) << "step " << i;
  }
  EXPECT_EQ(*listing.Find(0, all), "e.dat");
  listing.Remove("e.dat");
  EXPECT_FALSE(listing.Has("e.dat"));
  EXPECT_EQ(*listing.Find(0, all), "b.dat");
}

// Companions of a data file: the names a pattern matches without case, in listing order;
// "\" takes a wildcard character literally.
TEST_F(DirListingTest, Matching) {
  Put("inv.dat", 30);
  Put("INV.idx", 20);
  Put("inv_2.dat", 10);
  Put("in*v.dat", 40);
  Put("other.dat", 50);
  DirListing listing;
  ASSERT_TRUE(listing.Load(dir_.string()));
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"inv.*", {"inv.dat", "INV.idx"}},
      {"INV.DAT", {"inv.dat"}},
      {"in\\*v.dat", {"in*v.dat"}},
      {"in*v.dat", {"in*v.dat", "inv.dat"}},
      {"*.dat", {"other.dat", "in*v.dat", "inv.dat", "inv_2.dat"}},
      {"none.*", {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(listing.Matching(cases[i].pattern), cases[i].names) << "case " << i;
}

TEST_F(DirListingTest, UnreadableDirectoryGivesAnEmptyListing) {
  DirListing listing({"*"});
  Put("a.dat", 1);
  ASSERT_TRUE(listing.Load(dir_.string()));
  EXPECT_FALSE(listing.Load((dir_ / "missing").string()));
  EXPECT_TRUE(listing.Empty());
  EXPECT_FALSE(listing.AnyOf(0));
}

}  // namespace

// The temporary file an ignored file is written in, which a writer killed half way leaves,
// is never listed, even for a class that takes dot-files; other dot-files are.
TEST_F(DirListingTest, TemporaryFilesOfIgnoredNamesAreNeverListed) {
  struct Case {
    const char* name;
    bool listed;
  } cases[] = {
      {".qvserver.sts.Ab12Cd", false}, {".vorlane.rsp.x1Y2z3", false}, {".qvserver.sts.Ab12C", true},
      {".qvserver.sts.Ab-2Cd", true},  {".other.sts.Ab12Cd", true},    {"qvserver.sts.Ab12Cd", true},
      {".qvserver.sts", true},
  };
  for (const Case& c : cases) Put(c.name, 100);
  DirListing listing({".*"});
  listing.Ignore({"qvserver.sts", "vorlane.rsp"});
  ASSERT_TRUE(listing.Load(dir_.string()));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(listing.Has(cases[i].name), cases[i].listed) << "case " << i << " " << cases[i].name;
    // Reported by the watch one by one, the same.
    listing.Remove(cases[i].name);
    listing.Refresh(cases[i].name);
    EXPECT_EQ(listing.Has(cases[i].name), cases[i].listed) << "case " << i << " refreshed";
  }
  Names names = listing.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{".other.sts.Ab12Cd", ".qvserver.sts", ".qvserver.sts.Ab-2Cd", ".qvserver.sts.Ab12C",
                          "qvserver.sts.Ab12Cd"}));
}
