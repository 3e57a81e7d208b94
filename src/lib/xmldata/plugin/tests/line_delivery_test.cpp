// Line delivery over translations written by hand: pieces as fgets would cut them, whole
// characters in every code page, the end, buffers too small to move on, and the same
// pieces however the source hands its bytes over, from a window that does not grow with
// the translation.
#include "lib/xmldata/plugin/line_delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"

namespace {

// A translation handed over at most step bytes a read, as a file may give it; counts what
// it gave.
class TextSource : public qvXMLLineSource {
 public:
  TextSource(std::string text, size_t step) : text_(std::move(text)), step_(step) {}
  size_t Read(char* to, size_t n) override {
    const size_t take = std::min({n, step_, text_.size() - at_});
    std::memcpy(to, text_.data() + at_, take);
    at_ += take;
    return take;
  }
  size_t given() const { return at_; }

 private:
  std::string text_;
  size_t step_;
  size_t at_ = 0;
};

// A source whose reads fail after the first bytes.
class FailingSource : public qvXMLLineSource {
 public:
  static constexpr const char* kFirst = "first\nsecond line, longer than a buffer\n";
  size_t Read(char* to, size_t n) override {
    if (failed_++) QvExThrow(29255);
    const size_t take = std::min(n, std::strlen(kFirst));
    std::memcpy(to, kFirst, take);
    return take;
  }

 private:
  int failed_ = 0;
};

std::unique_ptr<qvCharConverter> ConverterFor(const char16_t* name) {
  return std::unique_ptr<qvCharConverter>(qvCharConverter::Default()->Clone(name));
}

// Every piece the delivery gives at this buffer size, until the end, from a source that
// hands over step bytes a read.
std::vector<std::string> Pieces(const std::string& text, unsigned size, const qvCharConverter* converter,
                                size_t step) {
  TextSource source(text, step);
  qvXMLLineDelivery delivery;
  delivery.Reset(&source, converter);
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
      {.name = "other control bytes and bytes above 0x7F, before and after a line end within eight bytes, are data",
       .text = std::string("\t\x0b\x0c\x01\xff\x8e\x0e\x0f" "abcdefg\r" "\x01\x02\x03\x04\x05\x06\x07\x08"
                           "\x7f\x80\x8d\x8a\x0d\x0a\x0b\x09" "\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b" "\x0b") +
               '\0' + "z",
       .size = 64,
       .codePage = u"ISO-8859-1",
       .expected = {"\t\x0b\x0c\x01\xff\x8e\x0e\x0f" "abcdefg\n",
                    "\x01\x02\x03\x04\x05\x06\x07\x08\x7f\x80\x8d\x8a\n",
                    "\x0b\x09\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\x0b\n", "z\n"}},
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
  // A read of one byte ends the source's view inside a CR LF and inside every character.
  for (const Case& c : cases) {
    auto converter = ConverterFor(c.codePage);
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 20})
      EXPECT_EQ(Pieces(c.text, c.size, converter.get(), step), c.expected) << c.name << ", reads of " << step;
  }
}

// However long the translation and its lines, the delivery holds no more of it than its
// window: what the source gave and was not delivered yet stays below 64 KB and a buffer.
TEST(LineDelivery, TheWindowDoesNotGrowWithTheTranslation) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "^field LINE" + std::to_string(i) + "\nvalue \xc3\xa9 " + std::to_string(i) + "\n";
  text += std::string(3 << 20, 'x') + "\n";  // one line of 3 MB
  for (unsigned size : {7u, 4096u, 200000u}) {
    auto utf8 = ConverterFor(u"UTF-8");
    TextSource source(text, size_t{1} << 20);
    qvXMLLineDelivery delivery;
    delivery.Reset(&source, utf8.get());
    std::vector<char> buffer(size);
    size_t delivered = 0, held = 0;
    std::string lines;
    while (delivery.Next(buffer.data(), size) == qvXMLLineDelivery::kLine) {
      const size_t n = std::strlen(buffer.data());
      delivered += n;
      held = std::max(held, source.given() - std::min(source.given(), delivered));
      if (lines.size() < 64) lines.append(buffer.data(), n);
    }
    EXPECT_EQ(source.given(), text.size()) << "size " << size;
    EXPECT_EQ(delivered, text.size()) << "size " << size;
    EXPECT_LE(held, std::max<size_t>(64 * 1024, size + 4)) << "size " << size;
    EXPECT_EQ(lines.substr(0, 20), text.substr(0, 20)) << "size " << size;
  }
}

// The bytes read before the failure come out; then the failure passes on, nothing is
// made up for what could not be read.
TEST(LineDelivery, AFailedReadPassesOnAfterTheBytesBeforeIt) {
  FailingSource source;
  qvXMLLineDelivery delivery;
  delivery.Reset(&source, nullptr);
  char buffer[8];
  std::string delivered;
  int failure = 0;
  try {
    while (delivery.Next(buffer, sizeof buffer) == qvXMLLineDelivery::kLine) delivered += buffer;
  } catch (const qvExFull& e) {
    failure = e.FirstResId();
  }
  EXPECT_EQ(failure, 29255);
  EXPECT_EQ(delivered.rfind("first\nsecond ", 0), 0u) << delivered;
  EXPECT_EQ(std::string(FailingSource::kFirst).rfind(delivered, 0), 0u) << delivered;
}

TEST(LineDelivery, NoSourceDeliversNothing) {
  qvXMLLineDelivery delivery;
  delivery.Reset(nullptr, nullptr);
  char buffer[8] = "kept";
  EXPECT_EQ(delivery.Next(buffer, sizeof buffer), qvXMLLineDelivery::kEnd);
  EXPECT_STREQ(buffer, "kept");
}

TEST(LineDelivery, EndIsAnsweredAgainAndLeavesTheBufferAlone) {
  TextSource source("x\n", 64);
  qvXMLLineDelivery delivery;
  delivery.Reset(&source, nullptr);
  char buffer[8] = "unused";
  ASSERT_EQ(delivery.Next(buffer, sizeof buffer), qvXMLLineDelivery::kLine);
  EXPECT_STREQ(buffer, "x\n");
  std::strcpy(buffer, "kept");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(delivery.Next(buffer, sizeof buffer), qvXMLLineDelivery::kEnd);
  EXPECT_STREQ(buffer, "kept");
}

TEST(LineDelivery, ABufferTooSmallForOneCharacterIsRefusedNotLoopedOn) {
  TextSource source("\xe2\x82\xac\n", 64);
  auto utf8 = ConverterFor(u"UTF-8");
  qvXMLLineDelivery delivery;
  delivery.Reset(&source, utf8.get());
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
