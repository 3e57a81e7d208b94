// Every message number the database reports has its text and level in jobdb.msg.
#include "jobdb/tests/jobdb_fixture.h"

namespace {

TEST_F(JobdbTest, EveryMessageHasItsText) {
  struct Case {
    int number;
    int level;
  } cases[] = {{-357, 30}, {-361, 10}, {-370, 30}, {-374, 30}, {-384, 30}, {-385, 30},
               {-386, 30}, {-387, 30}, {-389, 30}, {-390, 30}, {-393, 30}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string& text = MsgGetText(cases[i].number);
    EXPECT_EQ(text.find("not in .ini file"), std::string::npos) << "case " << i << ": " << text;
    EXPECT_EQ(LogGetState().currentLevel, cases[i].level) << "case " << i;
  }
}

}  // namespace
