// The transport's decoders and encoders on worked cases.
#include <gtest/gtest.h>

#include "lib/email/plugins/pop/mime_decode.h"

namespace {

TEST(PopDecode, QuotedPrintable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a=3Db", "a=b"}, {"=41=42", "AB"}, {"soft=\r\n=41x", "softAx"}, {"end=", "end"}, {"=4", "\x04"}, {"=zz", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qvEmQuotedPrintableDecode(cases[i].in), cases[i].out) << i;
}

}  // namespace
