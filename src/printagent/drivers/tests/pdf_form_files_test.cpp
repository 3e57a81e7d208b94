// The form resources of the PDF first pass: what each form's FORM record names holds that
// form's resources; a form whose resources equal the last file's shares it, any other gets
// its own; large resources go to their file as they come; the job end removes them all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "printagent/drivers/pdf_form_files.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

using PdfFormFiles = DriverTest;

TEST_F(PdfFormFiles, EachFormReadsItsOwnResourcesAndEqualOnesShareAFile) {
  const std::string large(drivers::kHeldFormResources + 100, 'x');
  struct Form {
    std::string resources;
    bool sharesTheLast;  // reads the file of the form before it
  } forms[] = {
      {"![FONT] 3 /F1\nabc", false},
      {"![FONT] 3 /F1\nabc", true},
      {"![FONT] 3 /F2\nabc", false},
      {"![FONT] 3 /F1\nabc", false},  // equal to an earlier file, not to the last one
      {"", false},
      {"", true},
      {large, false},
      {large, false},  // resources too large to hold are not compared
      {"![FONT] 3 /F1\nabc", false},
  };
  const std::string tmp = Path("tmp");
  std::filesystem::create_directories(tmp);
  const char* before = getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", tmp.c_str(), 1);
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
  std::set<std::string> files;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string file = drivers::PdfFormResourceFile(keys[i]);
    EXPECT_EQ(file.rfind(tmp + "/QVR", 0), 0u) << "form " << i << ": " << file;
    EXPECT_EQ(Read(file), forms[i].resources) << "form " << i;
    if (i > 0) {
      EXPECT_EQ(file == drivers::PdfFormResourceFile(keys[i - 1]), forms[i].sharesTheLast) << "form " << i;
    }
    files.insert(file);
  }
  EXPECT_EQ(files.size(), 7u);
  // A name that is no key of this job is a file of its own.
  EXPECT_EQ(drivers::PdfFormResourceFile(Path("res.pdf")), Path("res.pdf"));
  EXPECT_EQ(drivers::PdfFormResourceFile(keys[0] + ".99"), keys[0] + ".99");
  EXPECT_EQ(drivers::PdfFormResourceFile(keys[0] + ".x"), keys[0] + ".x");

  drivers::RemovePdfFormResourceFiles();
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  if (before != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  RemoveTempFiles();
}

// Resources that cannot reach their file fail the form with the file's name, and nothing
// is written while no form is open.
TEST_F(PdfFormFiles, AFileThatCannotBeMadeFailsTheForm) {
  EXPECT_EQ(drivers::WritePdfFormResources("x", 1), -99);
  const char* before = getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", Path("missing/dir").c_str(), 1);
  std::string key;
  EXPECT_EQ(drivers::BeginPdfFormResources(key), -18);
  EXPECT_TRUE(Reported(277)) << LogText();
  EXPECT_NE(LogText().find(Path("missing/dir") + "/QVRXXXXXX"), std::string::npos) << LogText();
  if (before != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  drivers::RemovePdfFormResourceFiles();
}

}  // namespace
