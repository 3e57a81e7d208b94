// Object lines made on the stack: numbers as std::to_chars writes them, in room sized by
// kNumberRoom, and a piece that does not fit left out whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "printagent/drivers/pdf_object_text.h"

namespace {

TEST(PdfObjectText, WordsAndNumbersAsToCharsWritesThem) {
  struct Case {
    int64_t number;
    std::string text;
  } const cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {99999, "99999"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},  // the longest: kNumberRoom characters
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Exactly the room the words and the longest number take, so that a write past it
    // shows under the address sanitizer.
    pdf::ObjectText<7 + pdf::kNumberRoom> line;
    line << cases[i].number << " 0 obj\n";
    EXPECT_EQ(line.view(), cases[i].text + " 0 obj\n") << "case " << i;
  }
  pdf::ObjectText<16> line;
  line << int32_t{-12} << " " << int32_t{34};
  EXPECT_EQ(line.view(), "-12 34");
}

TEST(PdfObjectText, APieceThatDoesNotFitIsLeftOut) {
  pdf::ObjectText<8> line;
  line << "1234" << "56789" << "ab" << int64_t{123} << int64_t{45};
  EXPECT_EQ(line.view(), "1234ab45");  // each piece whole or not at all
  pdf::ObjectText<4> full;
  full << "abcd" << "" << "e" << int64_t{0};
  EXPECT_EQ(full.view(), "abcd");
}

}  // namespace
