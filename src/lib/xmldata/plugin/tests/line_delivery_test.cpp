// Line delivery over translations written by hand: pieces as fgets would cut them, whole
// characters in every code page, the end, and buffers too small to move on.
#include "lib/xmldata/plugin/line_delivery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"

namespace {

std::unique_ptr<qvCharConverter> ConverterFor(const char16_t* name) {
  return std::unique_ptr<qvCharConverter>(qvCharConverter::Default()->Clone(name));
}

// Every piece the delivery gives at this buffer size, until the end.
std::vector<std::string> Pieces(const std::string& text, unsigned size, const qvCharConverter* converter) {
  qvXMLLineDelivery delivery;
  delivery.Reset(text.data(), text.size(), converter);
  std::vector<std::string> pieces;
  std::vector<char> buffer(size + 8, '#');
  for (int guard = 0; guard < 10000; ++guard) {
    const int r = delivery.Next(buffer.data(), size);
    if (r == qvXMLLineDelivery::kEnd) break;
    EXPECT_EQ(r, qvXMLLineDelivery::kLine);
    const std::string piece(buffer.data());
    EXPECT_LE(piece.size() + 1, size) << "more than the buffer holds";
    pieces.push_back(piece);
  }
  return pieces;
}

TEST(LineDelivery, PiecesAsTheCLibraryCutsThem) {
  const std::string abc25 = "abcdefghijklmnopqrstuvwxy";
  const std::string nine = "123456789";
  // "\xc3\xa9" is U+00E9 in UTF-8, "\xe2\x82\xac" U+20AC, "\xf0\x9f\x98\x80" U+1F600.
  struct Case {
    const char* name;
    std::string text;
    unsigned size;
    const char16_t* codePage;
    std::vector<std::string> expected;
  } const cases[] = {
      {.name = "25 characters at size 10: 9, 9, 7 and the line feed",
       .text = abc25 + "\n",
       .size = 10,
       .codePage = u"UTF-8",
       .expected = {"abcdefghi", "jklmnopqr", "stuvwxy\n"}},
      {.name = "a line of size - 1 bytes, then its line feed alone",
       .text = nine + "\nz\n",
       .size = 10,
       .codePage = u"ISO-8859-1",
       .expected = {nine, "\n", "z\n"}},
      {.name = "a line that fits with its line feed",
       .text = "12345678\n",
       .size = 10,
       .codePage = u"UTF-8",
       .expected = {"12345678\n"}},
      {.name = "UTF-8 is never cut inside a character (a four-byte one needs a buffer of 5)",
       .text = "ab\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z\n",
       .size = 5,
       .codePage = u"UTF-8",
       .expected = {"ab\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "z\n"}},
      {.name = "Shift-JIS double-byte characters stay whole",
       .text = "a\x82\xa0\x82\xa2\n",
       .size = 3,
       .codePage = u"Shift-JIS",
       .expected = {"a", "\x82\xa0", "\x82\xa2", "\n"}},
      {.name = "CR LF, a lone CR and a NUL end lines as the line reader takes them",
       .text = std::string("a\r\nb\rc\0d\n", 9),
       .size = 25,
       .codePage = u"UTF-8",
       .expected = {"a\n", "b\n", "c\n", "d\n"}},
      {.name = "an empty line and a last line without its line feed",
       .text = "\nlast",
       .size = 25,
       .codePage = u"UTF-8",
       .expected = {"\n", "last\n"}},
      {.name = "nothing at all",
       .text = "",
       .size = 25,
       .codePage = u"UTF-8",
       .expected = {}},
  };
  for (const Case& c : cases) {
    auto converter = ConverterFor(c.codePage);
    EXPECT_EQ(Pieces(c.text, c.size, converter.get()), c.expected) << c.name;
  }
}

TEST(LineDelivery, EndIsAnsweredAgainAndLeavesTheBufferAlone) {
  const std::string text = "x\n";
  qvXMLLineDelivery delivery;
  delivery.Reset(text.data(), text.size(), nullptr);
  char buffer[8] = "unused";
  ASSERT_EQ(delivery.Next(buffer, sizeof buffer), qvXMLLineDelivery::kLine);
  EXPECT_STREQ(buffer, "x\n");
  std::strcpy(buffer, "kept");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(delivery.Next(buffer, sizeof buffer), qvXMLLineDelivery::kEnd);
  EXPECT_STREQ(buffer, "kept");
}

TEST(LineDelivery, ABufferTooSmallForOneCharacterIsRefusedNotLoopedOn) {
  const std::string text = "\xe2\x82\xac\n";
  auto utf8 = ConverterFor(u"UTF-8");
  qvXMLLineDelivery delivery;
  delivery.Reset(text.data(), text.size(), utf8.get());
  char buffer[8] = {};
  for (unsigned size : {0u, 1u, 3u}) {
    try {
      delivery.Next(buffer, size);
      ADD_FAILURE() << "size " << size << " delivered";
    } catch (const qvExFull& e) {
      EXPECT_EQ(e.FirstResId(), 29239) << "size " << size;
    }
  }
  // The character was kept: a large enough buffer takes it.
  ASSERT_EQ(delivery.Next(buffer, 4), qvXMLLineDelivery::kLine);
  EXPECT_STREQ(buffer, "\xe2\x82\xac");
  EXPECT_THROW(delivery.Next(buffer, 1), qvExFull) << "the line feed and a NUL need two bytes";
  ASSERT_EQ(delivery.Next(buffer, 2), qvXMLLineDelivery::kLine);
  EXPECT_STREQ(buffer, "\n");
}

}  // namespace
