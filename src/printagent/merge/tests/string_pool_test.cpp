#include "printagent/merge/string_pool.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringPool, PacksTextsIntoPages) {
  StrPoolFree();
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolIntern("CITY"), 3 + 5);
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolFind("name"), -1);  // case-sensitive
  EXPECT_STREQ(StrPoolGet(8), "CITY");
  EXPECT_EQ(StrPoolGet(-1), nullptr);
  EXPECT_EQ(StrPoolIntern(std::string(254, 'x').c_str()), 256);
  EXPECT_EQ(StrPoolIntern(std::string(255, 'x').c_str()), -1);
  EXPECT_EQ(StrPoolFind(std::string(254, 'x').c_str()), 256);
  StrPoolFree();
  EXPECT_EQ(StrPoolFind("NAME"), -1);
  EXPECT_EQ(StrPoolGet(3), nullptr);  // the ids of a freed pool name nothing
  EXPECT_EQ(StrPoolGet(256), nullptr);
  EXPECT_EQ(StrPoolIntern(std::string(252, 'y').c_str()), 3);  // the most an empty page 0 takes
  StrPoolFree();
}

// An empty name is the pool's id 0 (no name): it must not take the place the next text is
// given, which would make both ids name the later text.
TEST(StringPool, EmptyTextIsIdZeroAndTakesNoPlace) {
  StrPoolFree();
  EXPECT_EQ(StrPoolFind(""), -1);  // no pool yet
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  EXPECT_EQ(StrPoolIntern(""), 0);
  EXPECT_EQ(StrPoolFind(""), 0);
  EXPECT_EQ(StrPoolIntern("CITY"), 8);
  EXPECT_STREQ(StrPoolGet(0), "");
  EXPECT_STREQ(StrPoolGet(3), "NAME");
  EXPECT_STREQ(StrPoolGet(8), "CITY");
  // Many texts over several pages are all found again by their ids.
  for (int i = 0; i < 500; ++i) {
    const std::string t = "FIELD" + std::to_string(i);
    const int id = StrPoolIntern(t.c_str());
    ASSERT_GE(id, 0) << i;
    ASSERT_EQ(StrPoolFind(t.c_str()), id) << i;
    ASSERT_STREQ(StrPoolGet(id), t.c_str()) << i;
  }
  StrPoolFree();
  EXPECT_EQ(StrPoolIntern(""), 0);
  EXPECT_EQ(StrPoolIntern("NAME"), 3);
  StrPoolFree();
}
