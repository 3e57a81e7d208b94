#include "printagent/merge/form_path_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "port/file.h"
#include "port/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(FormPathCheck, PlainDirectoriesAreThoseRealpathWrites) {
  struct Case {
    const char* dir;
    bool plain;
  };
  const Case cases[] = {
      {.dir = "/", .plain = true},
      {.dir = "/tmp", .plain = true},
      {.dir = "/tmp/forms", .plain = true},
      {.dir = "", .plain = false},
      {.dir = "tmp/forms", .plain = false},
      {.dir = "/tmp/forms/", .plain = false},
      {.dir = "/tmp//forms", .plain = false},
      {.dir = "/tmp/./forms", .plain = false},
      {.dir = "/tmp/../forms", .plain = false},
      {.dir = "/tmp/..", .plain = false},
      {.dir = "/tmp/.hidden", .plain = true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(IsPlainResolvedDir(cases[i].dir), cases[i].plain) << "case " << i;
}

// The text comparison gives what the comparison name by name gives, for a resolved path
// against a plain directory, at the boundaries of a name.
TEST(FormPathCheck, TextComparisonAgreesWithNameByName) {
  struct Case {
    const char* resolved;
    const char* dir;
  };
  const Case cases[] = {
      {.resolved = "/a/b/c.mdf", .dir = "/a/b"}, {.resolved = "/a/b", .dir = "/a/b"},
      {.resolved = "/a/bc/d.mdf", .dir = "/a/b"}, {.resolved = "/a/b.mdf", .dir = "/a/b"},
      {.resolved = "/a", .dir = "/a/b"},          {.resolved = "/x/y.mdf", .dir = "/"},
      {.resolved = "/", .dir = "/"},              {.resolved = "/a/b/c/d/e", .dir = "/a/b/c"},
      {.resolved = "/ab/c", .dir = "/a"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // What port's check answers for resolved paths (a path that does not exist resolves
    // to itself): compared through paths of their own, name by name.
    const fs::path p(cases[i].resolved), d(cases[i].dir);
    auto [dEnd, pIt] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    const bool byName = dEnd == d.end() || (std::next(dEnd) == d.end() && dEnd->empty());
    EXPECT_EQ(ResolvedTextInside(cases[i].resolved, cases[i].dir), byName) << "case " << i;
  }
}

class FormPathOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-form-path-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "forms" / "sub");
    fs::create_directories(root_ / "outside");
    for (const fs::path& f : {root_ / "forms" / "a.mdf", root_ / "forms" / "sub" / "b.mdf", root_ / "outside" / "c.mdf"})
      std::ofstream(f) << "x";
    fs::create_symlink(root_ / "outside" / "c.mdf", root_ / "forms" / "out.mdf");
    fs::create_symlink(root_ / "forms" / "a.mdf", root_ / "forms" / "in.mdf");
    fs::create_symlink(root_ / "outside" / "gone.mdf", root_ / "forms" / "dangling.mdf");
    fs::create_symlink(root_ / "forms", root_ / "formslink");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Where the quick check answers, it answers as the general check and the existence test
// do; it leaves to them every path it cannot resolve.
TEST_F(FormPathOnDisk, QuickAnswerIsTheGeneralAnswer) {
  const std::string forms = (root_ / "forms").string();
  struct Case {
    std::string path;
    bool answered;
  };
  const Case cases[] = {
      {.path = forms + "/a.mdf", .answered = true},
      {.path = forms + "/sub/b.mdf", .answered = true},
      {.path = forms + "/sub/../a.mdf", .answered = true},
      {.path = forms + "/out.mdf", .answered = true},
      {.path = forms + "/in.mdf", .answered = true},
      {.path = forms + "/../outside/c.mdf", .answered = true},
      {.path = (root_ / "formslink" / "a.mdf").string(), .answered = true},
      {.path = forms + "/missing.mdf", .answered = false},
      {.path = forms + "/dangling.mdf", .answered = false},
      {.path = forms + "\\a.mdf", .answered = false},
      {.path = "", .answered = false},
  };
  for (const char* given : {"forms", "formslink"}) {
    const fs::path dir = port::ResolvedPath(root_ / given);
    ASSERT_TRUE(IsPlainResolvedDir(dir.native())) << dir;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::optional<FormPathCheck> quick = CheckFormPathQuickly(cases[i].path, dir, true);
      ASSERT_EQ(quick.has_value(), cases[i].answered) << given << " case " << i;
      if (!quick) continue;
      EXPECT_EQ(quick->inside, port::IsInsideResolvedDir(cases[i].path, dir)) << given << " case " << i;
      EXPECT_EQ(quick->exists, port::FileExists(cases[i].path)) << given << " case " << i;
    }
  }
  // A directory not written plainly is left to the general check.
  EXPECT_FALSE(CheckFormPathQuickly(forms + "/a.mdf", fs::path(forms + "/"), false).has_value());
}

}  // namespace
