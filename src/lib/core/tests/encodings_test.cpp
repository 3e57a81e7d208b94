// Base64 against coreutils' base64, UTF-8 and UTF-16 routines, encoded strings.
#include "lib/core/encodings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"

namespace {

// Checks Base64, UTF-8, UTF-16 and encoded strings against coreutils, a plain reference converter
// and bytes written by hand. Encoded and Decoded follow the library's two steps: ask a length
// routine for the room, then convert into a buffer of that size. RaisedId turns a raised exception
// into its first id, so that failures compare like values. RandomBytes yields the same bytes for
// the same seed, so a failing length can be repeated.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

std::string Encoded(const std::string& data) {
  // Both calls must get the same last argument: it decides whether line feeds are written, and so
  // how much room the text takes.
  std::string out(Base64EncodeLength(static_cast<uint32_t>(data.size()), 1), '\0');
  Base64Encode(out.data(), data.data(), static_cast<uint32_t>(data.size()), 1);
  return out;
}

std::string Decoded(const std::string& text) {
  // On the way in n is the room, an upper bound; the decoder sets it to the bytes written. For
  // "YWI" the room is 3 and the result 2, hence the resize below.
  uint32_t n = Base64DecodeLength(static_cast<uint32_t>(text.size()));
  std::string out(n, '\0');
  Base64Decode(out.data(), n, text.data(), static_cast<uint32_t>(text.size()));
  out.resize(n);
  return out;
}

// Returns 0 when nothing is raised; exceptions of other types pass through.
uint16_t RaisedId(const std::function<void()>& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// `base64 -w 76` ends its last line with a line feed; the library writes none.
TEST(Base64, EveryLengthAgainstCoreutils) {
  // Lengths up to 200 cover each remainder by 3, so each kind of padding, and the line ends at 57,
  // 114 and 171 bytes.
  for (size_t n = 0; n <= 200; ++n) {
    const std::string data = RandomBytes(n, static_cast<unsigned>(n));
    auto expected = oracle::Run({"base64", "-w", "76"}, data);
    ASSERT_TRUE(expected);
    const std::string text = Encoded(data);
    // For no data coreutils prints nothing at all, so the line feed is added only from length 1
    // on.
    EXPECT_EQ(n ? text + "\n" : text.substr(0, 0), *expected) << "length " << n;
    EXPECT_EQ(Base64EncodeLength(static_cast<uint32_t>(n), 1), n ? expected->size() - 1 : 0) << "length " << n;
    EXPECT_EQ(Decoded(*expected), data) << "length " << n;
    qvString wide = Base64Encode(data.data(), static_cast<uint32_t>(n), 1);
    EXPECT_EQ(static_cast<const char*>(wide), text) << "length " << n;
  }
}

TEST(Base64, OneMebibyteBothWays) {
  const std::string data = RandomBytes(1 << 20, 7);
  auto wrapped = oracle::Run({"base64", "-w", "76"}, data);
  auto unwrapped = oracle::Run({"base64", "-w", "0"}, data);
  ASSERT_TRUE(wrapped && unwrapped);
  // Compared inside EXPECT_TRUE, so a failure does not print both texts of about 1.4 million
  // characters.
  EXPECT_TRUE(Encoded(data) + "\n" == *wrapped);
  EXPECT_TRUE(Decoded(*unwrapped) == data);
  uint32_t n = 0;
  // This overload allocates the result and the caller owns it as an array; n receives its length.
  std::unique_ptr<unsigned char[]> bytes(Base64Decode(n, qvString(wrapped->c_str())));
  ASSERT_EQ(n, data.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), n), data);
}

TEST(Base64, EdgeCases) {
  EXPECT_EQ(Base64EncodeLength(57, 1), 76u);
  // 57 bytes fill a line of 76 exactly and need no break. One more byte costs a line feed and a
  // padded group of four: 76 + 1 + 4 = 81.
  EXPECT_EQ(Base64EncodeLength(58, 1), 81u);
  EXPECT_EQ(Encoded(std::string(58, 'x')).find('\n'), 76u);
  EXPECT_EQ(Encoded("abc"), "YWJj");
  EXPECT_EQ(Encoded("ab"), "YWI=");
  EXPECT_EQ(Encoded("a"), "YQ==");
  EXPECT_EQ(Decoded("YW\nJj Y \tQ=="), "abca");
  EXPECT_EQ(Decoded("YQ==YWJj"), "a");  // the first "=" ends the text
  EXPECT_EQ(Decoded("YWI"), "ab");      // unpadded: the room still holds it
  EXPECT_EQ(Base64DecodeLength(3), 3u);
  struct Bad {
    const char* text;
    uint32_t room;
  } bad[] = {{"YW*j", 9}, {"YR==", 9}, {"YWJj", 2}, {"\xC3\xA9YQ", 9}};
  // In order: a character outside the alphabet; leftover bits that are not zero ("R" is 17, binary
  // 010001, and only its top two bits belong to the byte); three bytes for a room of two; and
  // bytes beyond ASCII.
  for (size_t i = 0; i < std::size(bad); ++i) {
    std::string out(16, '\0');
    uint32_t room = bad[i].room;
    EXPECT_EQ(RaisedId([&] { Base64Decode(out.data(), room, bad[i].text, static_cast<uint32_t>(strlen(bad[i].text))); }),
              16777)
        << "case " << i;
  }
}

TEST(Utf16, Routines) {
  char16_t unit = 0;
  // A surrogate pair uses four bytes. The same halves in reverse order are refused, as is input of
  // length 0.
  EXPECT_EQ(qvUTF16toUCS(unit, "\xD8\x00\xDC\x00", 4, qvBigEndian), 4);
  EXPECT_EQ(qvUTF16toUCS(unit, "\xDC\x00\xD8\x00", 4, qvBigEndian), -1);
  EXPECT_EQ(qvUTF16toUCS(unit, "A", 0, qvBigEndian), -1);
  // The byte order mark is not counted here, whereas qvUTF16ByteLen below includes it: 2 + 4 = 6,
  // without the terminator. The literal is split because a hex escape would otherwise swallow the
  // "A" as another digit.
  EXPECT_EQ(qvUTF16strlen("\xFF\xFE" "A\0B\0\0\0", qvLittleEndian, -1), 2u);
  EXPECT_EQ(qvUTF16strlen("\0A\0B\0\0", qvBigEndian, -1), 2u);
  EXPECT_EQ(qvUTF16BOM("\xFE\xFF"), qvBigEndian);
  EXPECT_EQ(qvUTF16ByteLen("\xFF\xFE" "A\0B\0\0\0", 10), 6u);
  char16_t out[4] = {};
  // Eight bytes give three units: the mark is dropped, "A" is one and the surrogate pair two.
  EXPECT_EQ(ConvertFromUTF16(out, 4, "\xFF\xFE" "A\0\x3D\xD8\x00\xDE", 8, qvLittleEndian), 3u);
  EXPECT_EQ(std::u16string(out, 3), u"A\U0001F600");
}

TEST(Utf8, Routines) {
  char16_t unit = 0;
  // An overlong form of U+0000 is refused.
  EXPECT_EQ(qvUTF8toUCS(unit, "\xC0\x80", 2), -1);
  EXPECT_EQ(qvUTF8toUCS(unit, "\xE2\x82\xAC", 3), 3);
  EXPECT_EQ(unit, 0x20AC);
  EXPECT_EQ(qvUTF8toUCS(unit, "\xF0\x9F\x98\x80", 4), -1);  // beyond one unit
  EXPECT_EQ(qvUTF8toUCS(unit, "\xE2\x82", 2), -1);
  EXPECT_EQ(qvUTF8toUCS(unit, "\xED\xA0\x80", 3), -1);  // a surrogate half
  EXPECT_EQ(qvUTF8strlen("a\x80" "b\xC3\xA9", 5), 4u);  // a stray continuation byte is one character
  // The last argument counts characters, and the mark comes on top: 3 + 1 + 1 + 2 = 7 bytes.
  EXPECT_EQ(qvUTF8ByteLen("\xEF\xBB\xBF" "ab\xC3\xA9", 3), 7u);
  char text[] = "a\xC3\xA9z";
  // Both directions step over the whole two-byte character at offsets 1 and 2; before the start
  // there is none, hence null.
  EXPECT_EQ(qvUTF8NextChar(text + 1), text + 3);
  EXPECT_EQ(qvUTF8PrevChar(text, text + 3), text + 1);
  EXPECT_EQ(qvUTF8PrevChar(text, text), nullptr);
  char16_t four[2];
  EXPECT_EQ(ConvertFromUTF8(four, 2, "\xF4\x90\x80\x80", 4), 0u);  // above U+10FFFF
}

// Text with 4-byte characters goes through UCS-2 and comes back byte for byte.
TEST(Utf8, FourByteCharactersRoundTrip) {
  const std::string text = "plain \xF0\x9F\x98\x80 \xF0\x90\x8D\x88 \xF4\x8F\xBF\xBF \xE2\x82\xAC \xC3\xA9 end";
  // A null output with room 0 only measures, and the second call must then produce exactly that
  // many units.
  const uint32_t units = ConvertFromUTF8(nullptr, 0, text.data(), static_cast<uint32_t>(text.size()));
  std::u16string ucs(units, u'\0');
  ASSERT_EQ(ConvertFromUTF8(ucs.data(), units, text.data(), static_cast<uint32_t>(text.size())), units);
  EXPECT_EQ(ucs.substr(6, 2), u"\U0001F600");
  const uint32_t bytes = ConvertToUTF8(nullptr, 0, ucs.c_str(), units);
  // One byte more than the text, leaving room for the terminating 0; the resize below takes it off
  // again.
  std::string back(bytes + 1, 'x');
  ASSERT_EQ(ConvertToUTF8(back.data(), bytes + 1, ucs.c_str(), units), bytes);
  back.resize(bytes);
  EXPECT_EQ(back, text);
  char lone[8];
  // A low half on its own becomes U+FFFD, three bytes, and with "a" that makes four.
  EXPECT_EQ(ConvertToUTF8(lone, sizeof lone, u"\xDC00" "a", 2), 4u);
  EXPECT_EQ(std::string(lone, 4), "\xEF\xBF\xBD" "a");
}

// The conversion takes ASCII four units at a time; the text after a non-ASCII character, a
// unit 0 inside a group of four and an output that ends inside a group must come out as
// converting one character at a time gives, for every output size.
TEST(Utf8, ConversionOfRunsMatchesCharacterByCharacter) {
  // One character at a time: its bytes while they fit, stopping at a unit 0.
  auto reference = [](const std::u16string& in, uint32_t room, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size() && in[i] != 0; ++i) {
      char32_t v = in[i];
      // A high half counts as a pair only if a low half follows inside the text; any other half
      // becomes U+FFFD.
      const bool pair = v >= 0xD800 && v <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the low half, so
      // the loop does not see it again.
      if (pair) v = 0x10000 + ((v - 0xD800) << 10) + (in[++i] - 0xDC00u);
      else if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
      std::string bytes;
      if (v < 0x80) bytes = {static_cast<char>(v)};
      else if (v < 0x800) bytes = {static_cast<char>(0xC0 | (v >> 6)), static_cast<char>(0x80 | (v & 0x3F))};
      else if (v < 0x10000)
        bytes = {static_cast<char>(0xE0 | (v >> 12)), static_cast<char>(0x80 | ((v >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (v & 0x3F))};
      else
        bytes = {static_cast<char>(0xF0 | (v >> 18)), static_cast<char>(0x80 | ((v >> 12) & 0x3F)),
                 static_cast<char>(0x80 | ((v >> 6) & 0x3F)), static_cast<char>(0x80 | (v & 0x3F))};
      // Stops at the first character that does not fit whole, even if a shorter one behind it
      // would.
      if (out.size() + bytes.size() > room) break;
      out += bytes;
    }
  };
  const struct {
    std::u16string text;
  } cases[] = {
      {.text = u"abcdefghijklmnop"},
      {.text = u"abcdefg\u00e9hijklmnopq"},
      {.text = std::u16string(u"abcdef\0ghijk", 13)},
      {.text = std::u16string(u"ab\0cdefgh", 10)},
      {.text = u"\u00e9abcdefgh\u20acijklmnopqrs\U0001F600tuvw"},
      {.text = u"abc\xDC00" u"defgh\xD800"},
      {.text = u"a\x7F\x80\xFF\u0100bcdefghi"},
      // Runs of eight and of four, then what is left unit by unit; a stop in either half.
      {.text = u"abcd\u00e9fghijklmnopqrstuvwxyzABCDEFGHIJK"},
      {.text = u"abcdefghijklmnopqrstuv\u0101w"},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    const std::u16string& in = cases[c].text;
    const auto units = static_cast<uint32_t>(in.size());
    std::string whole;
    reference(in, UINT32_MAX, whole);
    EXPECT_EQ(ConvertToUTF8(nullptr, 0, in.data(), units), whole.size()) << "case " << c;
    // Going from 0 to two bytes beyond the full size makes the output end at each possible place,
    // including inside a multibyte character, and also covers the exact fit and spare room.
    for (uint32_t room = 0; room <= whole.size() + 2; ++room) {
      std::string expected;
      reference(in, room, expected);
      // The extra byte behind the room is a guard that must stay 'x'.
      std::string got(room + 1, 'x');
      const uint32_t made = ConvertToUTF8(got.data(), room, in.data(), units);
      ASSERT_EQ(made, expected.size()) << "case " << c << " room " << room;
      EXPECT_EQ(got.substr(0, made), expected) << "case " << c << " room " << room;
      // A 0 is written only if room is left after the text. When the output fills the room, made
      // equals room and this reads the guard.
      EXPECT_EQ(got[made], made < room ? '\0' : 'x') << "case " << c << " room " << room;
    }
  }
}

TEST(QvEncodedString, LinesAndRuns) {
  qvEncodedString e;
  e.SetBinary(std::string(81, '\0').data(), 81);
  // A line stands for 80 bytes here. After "#" a count with the high bit set is a run: D0 is 0x80
  // + 80, followed by the repeated byte 00. Byte 81 goes to a second line as plain hex.
  EXPECT_EQ(U(e.Text()), u"#D000\n00\n");
  // Places a short run between plain bytes and adds enough random data for several lines, 209
  // bytes in all.
  const std::string mixed = "ab" + std::string(5, 'z') + "cd" + RandomBytes(200, 3);
  e.SetBinary(mixed.data(), static_cast<int32_t>(mixed.size()));
  std::string out(mixed.size(), '\0');
  int32_t got = 0;
  e.GetBinary(static_cast<int32_t>(out.size()), out.data(), &got);
  EXPECT_EQ(got, static_cast<int32_t>(mixed.size()));
  EXPECT_EQ(out, mixed);
  // The caller's size limits the result even though the string holds more.
  e.GetBinary(10, out.data(), &got);
  EXPECT_EQ(got, 10);
}

// A packed line may stand for more than a line buffer holds: it expands straight into
// the caller's buffer, up to its room.
TEST(QvEncodedString, PackedLineBeyondTheLineBuffer) {
  qvString text(u"#");
  for (int i = 0; i < 20; ++i) text += qvString(u"FF41");  // 20 runs of 127
  text += u'\n';
  // 20 runs of 127 are 2540 bytes. With a room of 3000 exactly those come back; the later call
  // with 5 stops inside the first run.
  qvEncodedString e(text, 2540);
  std::string out(3000, '\0');
  int32_t got = 0;
  e.GetBinary(3000, out.data(), &got);
  EXPECT_EQ(got, 2540);
  EXPECT_EQ(out.substr(0, 2540), std::string(2540, 'A'));
  e.GetBinary(5, out.data(), &got);
  EXPECT_EQ(got, 5);
}

TEST(QvEncodedString, MalformedLinesRaise16777) {
  // Among these are a digit that is not hex, an odd number of digits, and a run of 5 whose byte to
  // repeat is absent.
  for (const char16_t* text : {u"0G\n", u"ABC\n", u"#85\n", u"#05AB\n"}) {
    qvEncodedString e(qvString(text), 10);
    char out[16];
    int32_t got = 0;
    EXPECT_EQ(RaisedId([&] { e.GetBinary(16, out, &got); }), 16777) << static_cast<const char*>(qvString(text));
  }
}

}  // namespace
