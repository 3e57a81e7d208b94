/*
 * Checks that a value is fitted to a picture by stripping the picture's literals first and then
 * applying it, and that single-byte accented letters change case by table.
 */
#include "printagent/render/text_pictures.h"

#include "printagent/render/tests/render_fixture.h"

namespace {

class TextPicturesTest : public RenderTest {};

// A lone ! raises the first letter and keeps the rest, whereas XX cuts abcd to its two positions.
// A backslash makes the 9 after it a literal.
TEST_F(TextPicturesTest, PictureTable) {
  struct Case {
    const char* picture;
    const char* value;
    int result;
    const char* want;  // the value afterwards
  } cases[] = {
      {.picture = "(999) 999-9999", .value = "5551234567", .result = 0, .want = "(555) 123-4567"},
      {.picture = "(999) 999-9999", .value = "555-123-4567", .result = 0, .want = "(555) 123-4567"},
      {.picture = "(999) 999-9999", .value = "55512", .result = -983, .want = "55512"},
      {.picture = "999-99", .value = "12a45", .result = -984, .want = "12a45"},
      {.picture = "!", .value = "smith", .result = 0, .want = "Smith"},
      {.picture = "!!!", .value = "ab", .result = 0, .want = "AB"},
      {.picture = ";;", .value = "ABC", .result = 0, .want = "abC"},
      {.picture = "XX\\9XX", .value = "abcd", .result = 0, .want = "ab9cd"},
      {.picture = "XX", .value = "abcd", .result = 0, .want = "ab"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string v = cases[i].value;
    StripPictureLiterals(v, cases[i].picture);
    const std::string stripped = v;
    EXPECT_EQ(ApplyTextPicture(v, cases[i].picture), cases[i].result) << "case " << i;
    // After a failure the expected text is compared with the stripped value, so what
    // ApplyTextPicture leaves in v is not checked then.
    EXPECT_EQ(cases[i].result == 0 ? v : stripped, cases[i].want) << "case " << i;
  }
}

// Pairs lie at no fixed distance: 0xC8 goes down 39 to its capital, 0xF0 up 1 to its small letter.
TEST_F(TextPicturesTest, AccentedCase) {
  EXPECT_EQ(CharToUpperAccented('a'), 'A');
  EXPECT_EQ(CharToLowerAccented('Q'), 'q');
  EXPECT_EQ(CharToUpperAccented(0xC8), 0xA1);  // first pair
  EXPECT_EQ(CharToLowerAccented(0xF0), 0xF1);  // last pair
  EXPECT_EQ(CharToUpperAccented(0xA1), 0xA1);  // already a capital
  EXPECT_EQ(CharToLowerAccented(0xFF), 0xFF);  // not in the table
}

}  // namespace
