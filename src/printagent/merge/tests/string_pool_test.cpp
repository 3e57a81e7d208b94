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
  EXPECT_EQ(StrPoolIntern(std::string(252, 'y').c_str()), 3);  // the most an empty page 0 takes
  StrPoolFree();
}
