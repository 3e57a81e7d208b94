/*
 * Checks small value helpers of the port from fixed tables and one worked colour, with no device,
 * scheduler or file involved.
 */
#include "port/gdi/gdi_types.h"

#include <gtest/gtest.h>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/gdi/printer.h"

namespace port::gdi {
namespace {

// Rows are rounded up to 4 bytes: 33 one-bit pixels need 5 bytes and take 8, 5 pixels of 24 bits
// need 15 and take 16. Zero and negative widths give 0.
TEST(GdiTypes, DibRowBytesPadsToWholeWords) {
  struct Case {
    int32_t width;
    uint16_t bits;
    uint32_t bytes;
  } cases[] = {
      {.width = 10, .bits = 1, .bytes = 4},   {.width = 33, .bits = 1, .bytes = 8},
      {.width = 3, .bits = 8, .bytes = 4},    {.width = 5, .bits = 24, .bytes = 16},
      {.width = 2, .bits = 32, .bytes = 8},   {.width = 0, .bits = 24, .bytes = 0},
      {.width = -4, .bits = 24, .bytes = 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(DibRowBytes(cases[i].width, cases[i].bits), cases[i].bytes) << "case " << i;
}

// A charset outside the known ones, here 99, gives 0 and not a fallback page.
TEST(GdiTypes, CharsetCodePages) {
  struct Case {
    uint8_t charset;
    int codePage;
  } cases[] = {
      {.charset = kAnsiCharset, .codePage = 1252}, {.charset = kDefaultCharset, .codePage = 1252},
      {.charset = kShiftJisCharset, .codePage = 932}, {.charset = kEastEuropeCharset, .codePage = 1250},
      {.charset = kRussianCharset, .codePage = 1251}, {.charset = kOemCharset, .codePage = 437},
      {.charset = 99, .codePage = 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(CodePageOfCharset(cases[i].charset), cases[i].codePage) << "case " << i;
}

// Red sits in the lowest byte, so the hex reads backwards: 0x12, 0x34, 0x56 becomes 0x563412.
TEST(GdiTypes, ColorRefByteOrder) {
  const ColorRef c = MakeRgb(0x12, 0x34, 0x56);
  EXPECT_EQ(c, 0x00563412u);
  EXPECT_EQ(RedOf(c), 0x12);
  EXPECT_EQ(GreenOf(c), 0x34);
  EXPECT_EQ(BlueOf(c), 0x56);
}

}  // namespace
}  // namespace port::gdi
