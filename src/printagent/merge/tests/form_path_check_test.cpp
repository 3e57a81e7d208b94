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
#include "printagent/merge/form_dir_entry.h"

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

TEST(FormPathCheck, EntryNameIsOneNameRightUnderTheDirectory) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  };
  const Case cases[] = {
      {.path = "/f/a.mdf", .dir = "/f", .name = "a.mdf"},
      {.path = "/a.mdf", .dir = "/", .name = "a.mdf"},
      {.path = "/f/sub/a.mdf", .dir = "/f", .name = ""},
      {.path = "/f/../a.mdf", .dir = "/f", .name = ""},
      {.path = "/f/..", .dir = "/f", .name = ""},
      {.path = "/f/.", .dir = "/f", .name = ""},
      {.path = "/f/", .dir = "/f", .name = ""},
      {.path = "/f", .dir = "/f", .name = ""},
      {.path = "/fa.mdf", .dir = "/f", .name = ""},
      {.path = "/f/a\\b.mdf", .dir = "/f", .name = ""},
      {.path = "/g/a.mdf", .dir = "/f", .name = ""},
      {.path = "/f/a.mdf", .dir = "", .name = ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FormEntryName(cases[i].path, cases[i].dir), cases[i].name) << "case " << i;
}

// An entry of the held directory that is no link is answered and opened there, even after
// the directory's path has been made to lead elsewhere; a link is left to the general
// check and is not opened as an entry.
TEST_F(FormPathOnDisk, PlainEntriesAreCheckedAndOpenedInTheHeldDirectory) {
  const fs::path forms = root_ / "forms";
  std::ofstream(root_ / "outside" / "a.mdf") << "outside";
  const FormDirHandle dir(forms);
  ASSERT_TRUE(dir);
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {{"a.mdf", true},  {"sub", true},          {"in.mdf", false},
                        {"out.mdf", false}, {"dangling.mdf", false}, {"missing.mdf", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainFormEntry(dir, c.name), c.plain) << c.name;
  auto content = [&dir](const char* name) {
    port::File f = OpenFormEntry(dir, name);
    if (!f) return std::string("(none)");
    char b[16] = {};
    return std::string(b, std::fread(b, 1, sizeof b, f.get()));
  };
  EXPECT_EQ(content("a.mdf"), "x");
  EXPECT_EQ(content("in.mdf"), "(none)");
  EXPECT_EQ(content("out.mdf"), "(none)");
  // The directory's path now leads outside: the held directory is still the one checked.
  fs::rename(forms, root_ / "forms.old");
  fs::create_directory_symlink(root_ / "outside", forms);
  EXPECT_TRUE(IsPlainFormEntry(dir, "a.mdf"));
  EXPECT_FALSE(IsPlainFormEntry(dir, "c.mdf"));
  EXPECT_EQ(content("a.mdf"), "x");
  EXPECT_FALSE(IsPlainFormEntry(FormDirHandle(root_ / "missing"), "a.mdf"));
}

}  // namespace
