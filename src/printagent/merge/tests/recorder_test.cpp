#include "printagent/merge/recorder.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "port/file.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class RecorderTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    Job().active = Job().def;
    Job().active.DictVarPrefixChar = ':';
    Job().SecurityLevel = 0;
  }
  void TearDown() override {
    CloseAllInputs();
    MergeTest::TearDown();
  }
  // The first record of the input on top, or "none".
  static std::string FirstRecord(int before) {
    if (OpenInputCount() == before) return "none";
    std::string record;
    bool lf = false;
    return ReadRecord(record, '\0', lf) < 0 ? "end" : record;
  }
};

TEST_F(RecorderTest, RecordsLinesIntoOneTemporaryFile) {
  ASSERT_EQ(RecordDataLine("first", "\n"), 0);
  ASSERT_EQ(RecordDataLine("second\t", ""), 0);
  ASSERT_EQ(RecordDataLine("third", "\n"), 0);
  ASSERT_TRUE(Job().copyspool);
  const std::string name = *Job().copySpoolName;
  EXPECT_EQ(std::filesystem::path(name).filename().string().substr(0, 3), "QVM");
  std::fflush(Job().copyspool.get());
  EXPECT_EQ(port::ReadWholeFile(name).value_or("unreadable"), "first\nsecond\tthird\n");
  Job().copyspool = port::File{};
  std::filesystem::remove(name);
}

TEST_F(RecorderTest, FileCommand) {
  Write("extra.dat", "l1\nl2\nl3\nl4\n");
  Write("my data.txt", "0123456789rest\n");
  SetGlobalVar("header", "h1\nh2\n");
  char tmpl[] = "/tmp/qvoutside-XXXXXX";
  const std::filesystem::path outside = mkdtemp(tmpl);
  { std::ofstream(outside / "x.dat") << "secret\n"; }
  struct Case {
    std::string text;
    int security;
    int want;
    std::string first;  // the first record read next, "none" when nothing was pushed
    int message;        // reported, 0 none
  } cases[] = {
      {"extra SKIPLINES2", 0, 0, "l3", 0},
      {"\"my data.txt\" skipchars10", 0, 0, "rest", 0},
      {"GLOBAL:header DICTIONARY", 0, 0, "h1", 0},
      {"header dictionary SKIPLINES1", 0, 0, "h2", 0},
      {"header DICTIONARY SKIPLINES3", 0, 0, "none", 0},
      {"", 0, -99, "none", 0},
      {"NOSUCH:header DICTIONARY", 0, -181, "none", -181},
      {(outside / "x").string(), 0, 0, "none", -616},
      {"extra", kSecurityNoDataFiles, 0, "none", -259},
      {"missing", 0, -10, "none", -10},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CloseAllInputs();
    Job().SecurityLevel = cases[i].security;
    const int before = OpenInputCount();
    EXPECT_EQ(FileCommand(cases[i].text.c_str()), cases[i].want) << "case " << i;
    EXPECT_EQ(FirstRecord(before), cases[i].first) << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i;
    }
  }
  std::filesystem::remove_all(outside);
}

}  // namespace
