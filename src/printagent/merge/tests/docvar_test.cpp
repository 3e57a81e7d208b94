/*
 * Checks the lookup of named text items stored in a form file: name matching, conversion between
 * symbol sets, reuse of a kept result and refusal of a cut section. Each test builds the form's
 * bytes in memory, writes them to form.mdf and makes that path the job's form before it asks for
 * an item. The symbol sets reach the lookup through the job's active settings, not as arguments.
 */
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/symset.h"

namespace {

// A form whose library record points at a named item section holding these items.
std::string FormWithItems(const std::vector<std::pair<std::string, std::string>>& items) {
  MdfSpec s;
  s.pages = {{"X", {}}};
  s.library = true;
  std::string bytes = BuildMdf(s);
  // Counted back from the end, so this must be taken before the section is appended; the length at
  // that point is the section's offset.
  const std::size_t record = bytes.size() - 632;
  bytes.replace(record + 72, 8, MdfHexNumber(static_cast<uint32_t>(bytes.size())));
  auto u16 = [&](std::size_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  u16(0);
  u16(items.size());
  for (const auto& [name, data] : items) {
    // The name's length counts its NUL, the data's has none to count: "Title" with "cut" gives 6
    // and 3.
    u16(name.size() + 1);
    u16(data.size());
  }
  for (const auto& [name, data] : items) bytes += name + '\0' + data;
  return bytes;
}

class DocVarTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    Job().active = Job().def;
    Job().active.bPrintAllPages = 1;
    SymSetInit((std::string(QV_SHARE_DIR) + "/VorlKeys.ini").c_str(), nullptr, 3, 1, 0);
  }
  void TearDown() override {
    SymSetTerm();
    MergeTest::TearDown();
  }
  void UseForm(const std::string& bytes) {
    const std::string path = (std::filesystem::current_path() / "form.mdf").string();
    std::ofstream(path, std::ios::binary) << bytes;
    Job().mdfname = path;
  }
};

TEST_F(DocVarTest, ItemsOfTheFormConvertedToTheFieldSet) {
  UseForm(FormWithItems({{"Title", "Caf\x82"}, {"TITLE", "second"}, {"Empty", ""}}));
  struct Case {
    const char* name;
    int docvarSet;
    int fieldSet;
    int want;
    std::string value;
  } cases[] = {
      {"Title", -1, -1, 0, "Caf\x82"},
      {"title", -1, kSymSetUTF8, 0, "Caf\xC3\xA9"},  // the first of two names differing in case
      {"title", -1, kSymSetUTF8, 0, "Caf\xC3\xA9"},  // the kept result
      {"title", kSymSetUTF8, kSymSetUTF8, 0, "Caf\x82"},
      {"Empty", -1, kSymSetUTF8, 0, ""},
      {"missing", -1, -1, -137, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The fourth row repeats a name with both sets equal, so 0x82 must come back unchanged and not
    // as the UTF-8 result kept from the row before.
    Job().active.docvarsymbolset = cases[i].docvarSet;
    Job().active.fieldsymbolset = cases[i].fieldSet;
    // Prefilled to show that an empty item and a missing name both clear the caller's string.
    std::string value = "stale";
    EXPECT_EQ(FormSteps().GetDocVar(cases[i].name, value), cases[i].want) << "case " << i;
    EXPECT_EQ(value, cases[i].value) << "case " << i;
    EXPECT_FALSE(Job().formstream) << "case " << i;  // the light-loaded form is closed again
  }
}

TEST_F(DocVarTest, KeptResultFollowsTheForm) {
  UseForm(FormWithItems({{"Title", "first form"}}));
  std::string value;
  ASSERT_EQ(GetDocVar("Title", value), 0);
  EXPECT_EQ(value, "first form");
  // Same path and, with two values of 10 characters, the same file length, so neither reveals that
  // the kept result is out of date.
  UseForm(FormWithItems({{"Title", "other form"}}));
  ASSERT_EQ(GetDocVar("Title", value), 0);
  EXPECT_EQ(value, "other form");
  // An item section that runs past the end of the file is refused.
  std::string bytes = FormWithItems({{"Title", "cut"}});
  // Only "c" of "cut" is left while the table still says 3 bytes.
  UseForm(bytes.substr(0, bytes.size() - 2));
  EXPECT_NE(GetDocVar("Title", value), 0);
  EXPECT_EQ(value, "");
}

}  // namespace
