// The form resources of the PDF first pass: what each form's FORM record names holds that
// form's resources; a form whose resources equal the last store's shares it, any other gets
// its own; large resources go to a file as they come, and so do the stores past the memory
// limit; the job end removes them all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "printagent/drivers/pdf_form_files.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

using PdfFormFiles = DriverTest;

// The resources a key names, read whole, or nothing when they cannot be opened.
std::optional<std::string> ReadKey(const std::string& key) { return ReadStream(drivers::OpenPdfFormResources(key)); }

std::size_t Entries(const std::string& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

struct TempDirSet {
  explicit TempDirSet(const std::string& dir) {
    const char* before = getenv("TMPDIR");
    saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TempDirSet() {
    if (saved) setenv("TMPDIR", saved->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  std::optional<std::string> saved;
};

TEST_F(PdfFormFiles, EachFormReadsItsOwnResourcesAndEqualOnesShareAStore) {
  const std::string large(drivers::kHeldFormResources + 100, 'x');
  struct Form {
    std::string resources;
    bool sharesTheLast;  // reads the store of the form before it
  } forms[] = {
      {"![FONT] 3 /F1\nabc", false},
      {"![FONT] 3 /F1\nabc", true},
      {"![FONT] 3 /F2\nabc", false},
      {"![FONT] 3 /F1\nabc", false},  // equal to an earlier store, not to the last one
      {"", false},
      {"", true},
      {large, false},
      {large, false},  // resources too large to hold are not compared
      {"![FONT] 3 /F1\nabc", false},
  };
  const std::string tmp = Path("tmp");
  std::filesystem::create_directories(tmp);
  TempDirSet tmpdir(tmp);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    std::string key;
    ASSERT_EQ(drivers::BeginPdfFormResources(key), 0) << "form " << i << LogText();
    EXPECT_TRUE(drivers::PdfFormResourcesOpen());
    // Written in two pieces, as the drivers write a font and its dictionary.
    const std::string& r = forms[i].resources;
    const std::size_t half = r.size() / 2;
    ASSERT_EQ(drivers::WritePdfFormResources(r.data(), half), 0) << "form " << i;
    ASSERT_EQ(drivers::WritePdfFormResources(r.data() + half, r.size() - half), 0) << "form " << i;
    keys.push_back(key);
  }
  ASSERT_EQ(drivers::EndPdfFormResources(), 0) << LogText();
  EXPECT_FALSE(drivers::PdfFormResourcesOpen());
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  std::set<std::size_t> stores;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<std::size_t> store = drivers::PdfFormResourceStore(keys[i]);
    ASSERT_TRUE(store) << "form " << i << ": " << keys[i];
    EXPECT_EQ(ReadKey(keys[i]), forms[i].resources) << "form " << i;
    if (i > 0) {
      EXPECT_EQ(store == drivers::PdfFormResourceStore(keys[i - 1]), forms[i].sharesTheLast) << "form " << i;
    }
    stores.insert(*store);
  }
  EXPECT_EQ(stores.size(), 7u);
  // Only the two too large to hold went to files, in the temporary directory, without a
  // name.
  EXPECT_EQ(OpenFilesIn(tmp).size(), 2u);
  EXPECT_EQ(Entries(tmp), 0u);
  // A name that is no key of this job is a file of its own.
  std::ofstream(Path("res.pdf")) << "by hand";
  EXPECT_EQ(ReadKey(Path("res.pdf")), "by hand");
  EXPECT_FALSE(drivers::PdfFormResourceStore("QVR:99"));
  EXPECT_FALSE(drivers::PdfFormResourceStore("QVR:x"));
  EXPECT_FALSE(drivers::PdfFormResourceStore("QVR:"));
  EXPECT_FALSE(ReadKey("QVR:99"));

  drivers::RemovePdfFormResourceFiles();
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_TRUE(OpenFilesIn(tmp).empty());
  EXPECT_FALSE(drivers::PdfFormResourceStore(keys[0]));
}

// The stores hold no more than kHeldFormStores in memory together: the forms after that go
// to files, which hold what was written all the same.
TEST_F(PdfFormFiles, StoresPastTheMemoryLimitGoToFiles) {
  const std::string tmp = Path("tmp");
  std::filesystem::create_directories(tmp);
  TempDirSet tmpdir(tmp);
  const std::size_t size = drivers::kHeldFormResources / 2;
  const std::size_t held = drivers::kHeldFormStores / size;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < held + 3; ++i) {
    std::string key;
    ASSERT_EQ(drivers::BeginPdfFormResources(key), 0) << LogText();
    const std::string r(size, static_cast<char>('a' + i % 26));
    ASSERT_EQ(drivers::WritePdfFormResources(r.data(), r.size()), 0);
    keys.push_back(key);
  }
  ASSERT_EQ(drivers::EndPdfFormResources(), 0) << LogText();
  EXPECT_EQ(OpenFilesIn(tmp).size(), 3u);
  EXPECT_EQ(Entries(tmp), 0u);
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(ReadKey(keys[i]), std::string(size, static_cast<char>('a' + i % 26))) << "form " << i;
  drivers::RemovePdfFormResourceFiles();
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// Resources that cannot reach their file fail the form with the file's name, and nothing
// is written while no form is open; resources that are held need no file.
TEST_F(PdfFormFiles, AFileThatCannotBeMadeFailsTheForm) {
  EXPECT_EQ(drivers::WritePdfFormResources("x", 1), -99);
  TempDirSet tmpdir(Path("missing/dir"));
  std::string key;
  ASSERT_EQ(drivers::BeginPdfFormResources(key), 0);
  ASSERT_EQ(drivers::WritePdfFormResources("small", 5), 0);
  ASSERT_EQ(drivers::BeginPdfFormResources(key), 0) << LogText();
  const std::string large(drivers::kHeldFormResources + 1, 'x');
  EXPECT_EQ(drivers::WritePdfFormResources(large.data(), large.size()), -99);
  EXPECT_EQ(drivers::WritePdfFormResources("more", 4), -99);
  EXPECT_EQ(drivers::EndPdfFormResources(), -99);
  EXPECT_TRUE(Reported(277)) << LogText();
  EXPECT_NE(LogText().find(Path("missing/dir") + "/QVRXXXXXX"), std::string::npos) << LogText();
  // Said once, for the write that needed the file.
  const std::string log = LogText();
  EXPECT_EQ(log.find("[277]"), log.rfind("[277]")) << log;
  drivers::RemovePdfFormResourceFiles();
}

}  // namespace
