// The in-place writers of a PDF text object against the plain forms they stand for:
// numbers as std::to_chars writes them, strings escaped a byte at a time.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "printagent/drivers/pdf_text_bytes.h"

namespace {

std::string Decimal(int v) {
  char room[drivers::kDecimalRoom];
  return std::string(room, drivers::PutDecimal(room, v));
}

// The string as a byte-by-byte escaper makes it.
std::string EscapedByByte(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The string PutPdfString makes, in room of exactly PdfStringRoom bytes (so that a write
// past it shows under the address sanitizer).
std::string Escaped(const std::string& text) {
  std::vector<char> room(drivers::PdfStringRoom(text.size()));
  return std::string(room.data(), drivers::PutPdfString(room.data(), text));
}

TEST(PdfTextBytes, DecimalsAsToChars) {
  // Each length of the short forms at both ends, and the values only to_chars makes.
  const int cases[] = {0, 1, 9, 10, 11, 99, 100, 101, 999, 1000, 1234, 9999, 10000, 65535, -1, -9, -10000,
                       INT_MAX, INT_MIN};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    char expected[16];
    char* end = std::to_chars(expected, expected + sizeof expected, cases[i]).ptr;
    EXPECT_EQ(Decimal(cases[i]), std::string(expected, end)) << "case " << i;
  }
  for (int v = 0; v < 12000; ++v) ASSERT_EQ(Decimal(v), std::to_string(v)) << v;
}

TEST(PdfTextBytes, StringsAsByteByByte) {
  struct Case {
    std::string text;
  } cases[] = {
      {.text = ""},
      {.text = "a"},
      {.text = "(x)"},
      {.text = "Thermocouple type K"},             // words of eight and a clean tail
      {.text = "12345678"},                        // one word, no tail
      {.text = "(2345678"},                        // an escape in the only word
      {.text = "1234567\\"},
      {.text = "123456789"},                       // a tail of one
      {.text = "1(3456789abc"},                    // escaped word, clean last eight
      {.text = "12345678(a"},                      // the escape in the tail
      {.text = "1234567890(b"},                    // in the last eight and the tail
      {.text = "12(45678abcdefg)"},                // escapes in both words
      {.text = "\\\\\\\\\\\\\\\\\\"},              // all escaped
      {.text = "))))))))))((((((((("},
      // Neighbours of the escaped bytes and their high-bit twins need no backslash.
      {.text = std::string("'*[]^&\xa8\xa9\xdc\x00\x01\x80\xff\x08\x09", 15)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Escaped(cases[i].text), EscapedByByte(cases[i].text)) << "case " << i;
  // Every byte value at every place of texts one to twenty bytes long.
  for (std::size_t n = 1; n <= 20; ++n)
    for (std::size_t at = 0; at < n; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string text(n, 'm');
        text[at] = static_cast<char>(b);
        ASSERT_EQ(Escaped(text), EscapedByByte(text)) << "length " << n << " at " << at << " byte " << b;
      }
}

// Each length up to well past the word copies, in room of exactly that many bytes between
// two guard bytes that must stay as they were.
TEST(PdfTextBytes, TextsAsTheyStand) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += static_cast<char>('A' + i);
  for (std::size_t n = 0; n <= source.size(); ++n) {
    const std::string text = source.substr(0, n);
    std::vector<char> room(n + 2, '#');
    char* end = drivers::PutText(room.data() + 1, text);
    EXPECT_EQ(end, room.data() + 1 + n) << "length " << n;
    EXPECT_EQ(std::string(room.data(), room.size()), "#" + text + "#") << "length " << n;
  }
  // An empty view without bytes puts nothing.
  char one = '#';
  EXPECT_EQ(drivers::PutText(&one, std::string_view()), &one);
  EXPECT_EQ(one, '#');
}

TEST(PdfTextBytes, TextShowEnds) {
  struct Case {
    int datamode;
    std::string out;
  } cases[] = {
      {.datamode = 0, .out = "(a\\(b) Tj ET\r\n"},
      {.datamode = 2, .out = "(a\\(b) Tj ET\r\n"},
      {.datamode = 3, .out = "(a\\(b) Tj\r\n"},  // the line mode's object stays open
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<char> room(drivers::PdfTextShowRoom(3));
    char* end = drivers::PutPdfTextShow(room.data(), "a(b", cases[i].datamode);
    EXPECT_EQ(std::string(room.data(), end), cases[i].out) << "case " << i;
  }
}

}  // namespace
