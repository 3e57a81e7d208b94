// qvStreamFile over files: numbers, lines and byte-order marks, buffers and positions, the
// open rules and the errors of streams.
#include "lib/platform/stream_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the stream class against real files in a temporary directory. One side of a test goes
// through the stream, while the other mostly uses plain file access, so an error made alike in
// writing and reading cannot hide itself. Expected bytes are compared as hex text, lines as UTF-8
// and failures by the first id of the exception. Streams buffer their data, so tests close a
// stream before they look at the file it wrote.
struct StreamScratch {
  fs::path path;
  StreamScratch() {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char tmpl[] = "/tmp/qvstream-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~StreamScratch() { fs::remove_all(path); }
  qvString Name(const std::string& n) const { return qvString((path / n).c_str()); }
  std::string Bytes(const std::string& n) const {
    std::ifstream in(path / n, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const std::string& n, const std::string& bytes) const {
    // Opening for output empties an existing file, so loops can reuse one name without bytes left
    // over from a longer case.
    std::ofstream(path / n, std::ios::binary) << bytes;
  }
};

// Gives two digits per byte with single spaces between; the empty string gives an empty result.
std::string Hex(const std::string& s) {
  std::string out;
  // Room for exactly a space, two digits and the closing zero.
  char b[4];
  // Read as unsigned, since a negative char would be widened and print as FFFFFFFF instead of FF.
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
    out += b;
  }
  return out;
}

// Converts with a converter of its own, so the result does not depend on the default code page.
std::string Utf8(const qvString& s) {
  std::unique_ptr<qvCharConverter> c(qvCharConverter::Default()->Clone(u"UTF-8"));
  // The buffer belongs to the caller and is released with delete[].
  char* p = s.GetAllocdChar(c.get());
  std::string out(p);
  delete[] p;
  return out;
}

// Gives the first id of a library exception, or 0 when nothing is raised. Exceptions of other
// types pass through and fail the test.
int StreamErrorId(const std::function<void()>& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// With this mode a missing file is created and an existing one keeps its contents; the buffer test
// relies on both.
const qvFileMode kReadWrite(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent);

// Numbers are written in groups of seven bits, highest first, with 0x80 on every byte but the
// last: 128 is 1 * 128 + 0, so 81 00. For signed numbers the last byte has six value bits and 0x40
// as the sign, and a negative n is stored as -n - 1. So 64 needs two bytes, 81 00, and -65 is
// stored as 64 with the sign, 81 40.
TEST(QvStreamFile, Numbers) {
  StreamScratch dir;
  struct Case {
    int64_t value;
    int isSigned;
    const char* bytes;
  } cases[] = {
      {127, 0, "7F"},        {128, 0, "81 00"},  {0xFFFFFFFF, 0, "8F FF FF FF 7F"}, {0, 0, "00"},
      {-1, 1, "40"},         {63, 1, "3F"},      {64, 1, "81 00"},                 {-65, 1, "81 40"},
      {INT32_MAX, 1, "8F FF FF FF 3F"},          {INT32_MIN, 1, "8F FF FF FF 7F"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    {
      qvStreamFile s;
      s.Open(dir.Name("n"), qvFileMode::WriteBinary());
      // The casts choose between the signed and the unsigned overload, which write different bytes
      // for the same value: 64 takes one byte unsigned and two signed.
      if (c.isSigned) s.WriteNum(static_cast<int32_t>(c.value));
      else s.WriteNum(static_cast<uint32_t>(c.value));
      s.Close();
    }
    EXPECT_EQ(Hex(dir.Bytes("n")), c.bytes) << "case " << i;
    qvStreamFile s;
    s.Open(dir.Name("n"), qvFileMode::ReadBinary());
    // Wide enough for both ranges, so 0xFFFFFFFF and -1 stay distinct in the comparison.
    int64_t back = 0;
    if (c.isSigned) {
      int32_t v = 0;
      s.ReadNum(&v);
      back = v;
    } else {
      uint32_t v = 0;
      s.ReadNum(&v);
      back = v;
    }
    EXPECT_EQ(back, c.value) << "case " << i;
  }

  // Fixed widths, least significant byte first.
  {
    qvStreamFile s;
    s.Open(dir.Name("f"), qvFileMode::WriteBinary());
    s << uint16_t{0x1234} << uint32_t{0x12345678} << int16_t{-2} << 'z';
    s.Close();
  }
  EXPECT_EQ(Hex(dir.Bytes("f")), "34 12 78 56 34 12 FE FF 7A");

  // Numbers that do not fit, and data that ends inside one.
  struct Bad {
    std::string bytes;
    int target;  // 0 unsigned char, 1 uint32, 2 char, 3 int32
    int id;
    // What the target holds after the exception, or -1 when that is not checked. For the one-byte
    // targets it is the low eight bits: 82 00 is 2 * 128 = 256 unsigned, leaving 0, and 2 * 64 =
    // 128 signed, leaving 128.
    int stored;
  } bad[] = {
      {std::string("\x82\x00", 2), 0, 16650, 0},  {std::string("\x90\x80\x80\x80\x00", 5), 1, 16650, -1},
      {std::string("\x82\x00", 2), 2, 16650, 128}, {std::string("\x90\x80\x80\x80\x00", 5), 3, 16650, -1},
      {"\x81", 1, 16651, -1},             {"", 3, 16651, -1},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 1, 16650, -1},
  };
  // The five-byte cases are the first values out of range: 16 * 2^28 = 2^32 unsigned and 16 * 2^27
  // = 2^31 signed. The longest case carries 91 bits, more than a 64-bit sum can hold, and must be
  // refused instead of wrapping round. Input that stops before a final byte raises 16651.
  for (size_t i = 0; i < std::size(bad); ++i) {
    dir.Put("b", bad[i].bytes);
    qvStreamFile s;
    s.Open(dir.Name("b"), qvFileMode::ReadBinary());
    // The 9 here and in ch differs from both expected leftovers, 0 and 128, so the check proves
    // that the target was written.
    unsigned char uc = 9;
    uint32_t u = 0;
    char ch = 9;
    int32_t n = 0;
    const int id = StreamErrorId([&] {
      switch (bad[i].target) {
        case 0: s.ReadNum(&uc); break;
        case 1: s.ReadNum(&u); break;
        case 2: s.ReadNum(&ch); break;
        default: s.ReadNum(&n); break;
      }
    });
    EXPECT_EQ(id, bad[i].id) << "case " << i;
    if (bad[i].stored >= 0) {
      // Where char is signed, 128 would read as -128 without the cast.
      EXPECT_EQ(bad[i].target == 0 ? uc : static_cast<unsigned char>(ch), bad[i].stored) << "case " << i;
    }
  }
}

// A binary stream turns a lone CR or LF into CR LF and leaves an existing pair as it is, so
// "a\nb\r" with a newline asked for ends in two pairs. A text stream changes nothing inside the
// text and ends the line with LF.
TEST(QvStreamFile, WritingLines) {
  StreamScratch dir;
  struct Case {
    const char16_t* text;
    int newline, textMode;
    const char* bytes;
  } cases[] = {
      {u"a\nb\r", 1, 0, "61 0D 0A 62 0D 0A 0D 0A"},
      {u"a\r\nb", 0, 0, "61 0D 0A 62"},
      {u"\nx", 0, 0, "0D 0A 78"},
      {u"x", 1, 1, "78 0A"},  // text streams write LF and translate nothing
      {u"a\r\nb", 0, 1, "61 0D 0A 62"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvStreamFile s;
    s.Open(dir.Name("l"), cases[i].textMode ? qvFileMode::WriteText() : qvFileMode::WriteBinary());
    s.Write(qvString(cases[i].text), cases[i].newline);
    s.Close();
    EXPECT_EQ(Hex(dir.Bytes("l")), cases[i].bytes) << "case " << i;
  }
  // A UTF-16 stream starts with its mark.
  std::unique_ptr<qvCharConverter> le(qvCharConverter::Default()->Clone(u"UTF-16LE"));
  qvStreamFile s;
  s.CharConverter(le.get());
  s.Open(dir.Name("w"), qvFileMode::WriteBinary());
  // The mark is written ahead of the text, and the line end goes through the converter too, so CR
  // and LF take two bytes each.
  s.Write(qvString(u"ab"), 1);
  s.Close();
  EXPECT_EQ(Hex(dir.Bytes("w")), "FF FE 61 00 62 00 0D 00 0A 00");
  qvStreamFile text;
  text.CharConverter(le.get());
  // Text mode cannot be combined with this converter; the open itself is refused.
  EXPECT_EQ(StreamErrorId([&] { text.Open(dir.Name("w"), qvFileMode::WriteText()); }), 16661);
}

// Lines of any length come out whole: short and long ones, in one-byte and multi-byte
// characters, with their line end, from a string and from units.
TEST(QvStreamFile, LinesOfEveryLength) {
  StreamScratch dir;
  struct Case {
    std::u16string text;
    int textMode;
    const char16_t* codePage;
  } const cases[] = {
      {std::u16string(255, u'a'), 1, u"UTF-8"},
      {std::u16string(256, u'a'), 1, u"UTF-8"},
      {std::u16string(5000, u'a'), 1, u"UTF-8"},
      {std::u16string(339, u'\u00e9'), 1, u"UTF-8"},   // 678 bytes
      {std::u16string(700, u'\u20ac'), 1, u"UTF-8"},   // 2,100 bytes
      {std::u16string(2000, u'\u00e9'), 0, u"UTF-8"},  // CR LF, and past both buffers
      {std::u16string(2000, u'\u00e9'), 1, u"ISO-8859-1"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::u16string& t = cases[i].text;
    const bool latin1 = std::u16string(cases[i].codePage) == u"ISO-8859-1";
    // Built by hand from known byte sequences, so the result is not checked against the converter
    // under test.
    std::string expected;
    for (char16_t c : t) {
      if (c < 0x80) expected += static_cast<char>(c);
      else if (c == u'\u00e9') expected += latin1 ? "\xe9" : "\xc3\xa9";
      else expected += "\xe2\x82\xac";
    }
    expected += cases[i].textMode ? "\n" : "\r\n";
    std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(cases[i].codePage));
    // Every line is written twice, once as units with a count and once as a string, and both must
    // give the same file.
    for (int fromUnits = 0; fromUnits < 2; ++fromUnits) {
      qvStreamFile s;
      s.CharConverter(conv.get());
      s.Open(dir.Name("long"), cases[i].textMode ? qvFileMode::WriteText() : qvFileMode::WriteBinary());
      if (fromUnits) s.Write(t.data(), static_cast<uint32_t>(t.size()), 1);
      else s.Write(qvString(t.c_str()), 1);
      s.Close();
      EXPECT_EQ(dir.Bytes("long"), expected) << "case " << i << (fromUnits ? " from units" : " from a string");
    }
  }
}

// Reads a whole file line by line and gives the lines without their ends.
std::vector<std::string> Lines(const qvString& name, const qvFileMode& mode) {
  qvStreamFile s;
  s.Open(name, mode);
  std::vector<std::string> lines;
  // A bound, so a stream that never reports its end fails the comparison instead of hanging the
  // test.
  for (int guard = 0; guard < 100; ++guard) {
    qvString line;
    s.Read(line);
    // Both conditions are needed. An empty line in the middle, as in "one\n\ntwo", is not the end,
    // and a last line without a line end arrives with the end already met but still counts.
    if (line.IsEmpty() && s.AtEof()) break;
    lines.push_back(Utf8(line));
  }
  return lines;
}

// CR LF, CR, LF and a zero byte each end a line, in binary and in text mode alike. A byte-order
// mark at the start selects the encoding and is not part of the first line.
TEST(QvStreamFile, ReadingLines) {
  StreamScratch dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"x\r\ny\rz\n", {"x", "y", "z"}},
      {"a\rb\r", {"a", "b"}},
      {"one\n\ntwo", {"one", "", "two"}},
      {std::string("a\0b", 3), {"a", "b"}},
      {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nx", {"\xC3\xA9t\xC3\xA9", "x"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    dir.Put("r", cases[i].bytes);
    EXPECT_EQ(Lines(dir.Name("r"), qvFileMode::ReadBinary()), cases[i].lines) << "case " << i;
    EXPECT_EQ(Lines(dir.Name("r"), qvFileMode::ReadText()), cases[i].lines) << "text, case " << i;
  }
  // UTF-16 with its mark, made by iconv, from the first line on.
  dir.Put("u8", "h\xC3\xA9llo\r\nw\xC3\xB6rld\n");
  const std::string cmd = "iconv -f UTF-8 -t UTF-16 " + (dir.path / "u8").string() + " > " + (dir.path / "u16").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Confirms that the local iconv wrote a low-byte-first mark, without which the next check would
  // not test what it should.
  EXPECT_EQ(Hex(dir.Bytes("u16").substr(0, 2)), "FF FE");
  EXPECT_EQ(Lines(dir.Name("u16"), qvFileMode::ReadBinary()), (std::vector<std::string>{"h\xC3\xA9llo", "w\xC3\xB6rld"}));
  const std::string be = "iconv -f UTF-8 -t UTF-16BE " + (dir.path / "u8").string() + " > " + (dir.path / "be").string();
  ASSERT_EQ(std::system(be.c_str()), 0);
  // iconv writes no mark when the byte order is named, so it is put in front by hand.
  dir.Put("be16", std::string("\xFE\xFF", 2) + dir.Bytes("be"));
  EXPECT_EQ(Lines(dir.Name("be16"), qvFileMode::ReadBinary()), (std::vector<std::string>{"h\xC3\xA9llo", "w\xC3\xB6rld"}));
}

// Lines ending on either side of the input buffer's end, in every line end, with and
// without bytes past 0x7F; and a code page that does not keep ASCII bytes as they are.
TEST(QvStreamFile, LinesAcrossTheBuffer) {
  StreamScratch dir;
  // The zero byte is built by count, because a string made from the literal "\0" would be empty.
  for (const std::string& ending : {std::string("\n"), std::string("\r\n"), std::string("\r"), std::string(1, '\0')}) {
    // Seven lengths around the buffer size put the line end before, across and behind the buffer's
    // end. At kBufferSize - 1 a CR is the last byte of the first buffer and its LF the first of
    // the next; they must still count as one line end.
    for (size_t pad = qvStreamFile::kBufferSize - 4; pad <= qvStreamFile::kBufferSize + 2; ++pad) {
      const std::string first(pad, 'a');
      // Zero to two extra characters shift the two-byte character, so that it meets later
      // boundaries at different places.
      const std::string second = std::string(pad % 3, 'x') + "b\xC3\xA9";
      dir.Put("edge", first + ending + second + ending + first + ending + "c");
      EXPECT_EQ(Lines(dir.Name("edge"), qvFileMode::ReadBinary()), (std::vector<std::string>{first, second, first, "c"}))
          << "pad " << pad << ", ending " << Hex(ending);
    }
  }
  struct Case {
    const char16_t* codePage;
    std::string bytes, line;
  } const cases[] = {
      {u"UTF-7", "a+AOk-b\n", "a\xC3\xA9" "b"},
      {u"ISO-8859-1", "plain\r\n", "plain"},
      {u"ISO-8859-1", "caf\xE9\r\n", "caf\xC3\xA9"},
  };
  // In UTF-7, "+AOk-" spells an accented letter in bytes below 0x80, so bytes in the ASCII range
  // cannot simply be passed through for every code page.
  for (const Case& c : cases) {
    dir.Put("page", c.bytes);
    std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(c.codePage));
    qvStreamFile s;
    s.CharConverter(conv.get());
    s.Open(dir.Name("page"), qvFileMode::ReadBinary());
    qvString line;
    s.Read(line);
    EXPECT_EQ(Utf8(line), c.line) << Hex(c.bytes);
  }
  // Written: plain ASCII goes through a converter that spells some of it otherwise.
  std::unique_ptr<qvCharConverter> utf7(qvCharConverter::Default()->Clone(u"UTF-7"));
  {
    qvStreamFile s;
    s.CharConverter(utf7.get());
    s.Open(dir.Name("out7"), qvFileMode::WriteBinary());
    // UTF-7 writes a plus sign as "+-", so even this pure ASCII text has to go through the
    // converter.
    s.Write(qvString(u"a+b"), 1);
    s.Close();
  }
  EXPECT_EQ(dir.Bytes("out7"), "a+-b\r\n");
}

// One buffer serves reading and writing, so each change of direction and each jump must keep the
// logical position and lose no bytes.
TEST(QvStreamFile, BuffersAndPositions) {
  StreamScratch dir;
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + i % 26);
  // Written and then read without a flush: every byte reaches the file.
  {
    qvStreamFile s;
    s.Open(dir.Name("p"), kReadWrite);
    s.Write(static_cast<const void*>(data.data()), 1500u);
    char c = 0;
    // The read meets the end right behind the 1500 bytes just written. The write after it must
    // carry on at 1500 and not be stopped by the end having been met.
    EXPECT_EQ(s.Read(static_cast<void*>(&c), 1u), 0u);
    EXPECT_TRUE(s.AtEof());
    s.Write(static_cast<const void*>(data.data() + 1500), 1500u);
    s.Close();
  }
  EXPECT_EQ(dir.Bytes("p"), data);

  qvStreamFile s;
  s.Open(dir.Name("p"), kReadWrite);
  char buf[20] = {};
  EXPECT_EQ(s.Read(static_cast<void*>(buf), 10u), 10u);
  // The position counts the bytes handed out, not those the buffer has taken from the file.
  EXPECT_EQ(s.Position(), qvFilePosition(10, qvFilePosition::kStart));
  s.Position(qvFilePosition(2, qvFilePosition::kStart));  // inside the buffered bytes
  EXPECT_EQ(s.Read(static_cast<void*>(buf), 3u), 3u);
  EXPECT_EQ(std::string(buf, 3), "cde");
  s.Position(qvFilePosition(1000, qvFilePosition::kStart));  // just past them
  EXPECT_EQ(s.Read(static_cast<void*>(buf), 2u), 2u);
  EXPECT_EQ(std::string(buf, 2), data.substr(1000, 2));
  // A write after reads lands at the logical position.
  s.Position(qvFilePosition(0, qvFilePosition::kStart));
  s.Read(static_cast<void*>(buf), 4u);
  // Four bytes were read, so the two written replace bytes 4 and 5 and leave the position at 6,
  // however far the buffer had read ahead.
  s.Write(static_cast<const void*>("XY"), 2u);
  EXPECT_EQ(s.Position(), qvFilePosition(6, qvFilePosition::kStart));
  // Cuts the file to 100 bytes, and the pending write must survive that: 4 old bytes, 2 new ones
  // and 94 old ones remain.
  s.ChangeSize(qvFilePosition(100, qvFilePosition::kStart));
  s.Close();
  EXPECT_EQ(dir.Bytes("p"), data.substr(0, 4) + "XY" + data.substr(6, 94));

  // A position past 2 GiB cannot be named.
  {
    std::FILE* f = std::fopen((dir.path / "sparse").c_str(), "wb");
    // Extends an empty file to 3 GiB without writing data. The constant is widened first, because
    // 3 << 30 does not fit an int.
    ASSERT_EQ(::ftruncate(::fileno(f), int64_t{3} << 30), 0);
    std::fclose(f);
  }
  qvStreamFile big;
  big.Open(dir.Name("sparse"), qvFileMode::ReadBinary());
  // One byte before the end is offset 3221225471, beyond what a 32-bit signed position can
  // express.
  EXPECT_EQ(StreamErrorId([&] { big.Position(qvFilePosition(-1, qvFilePosition::kEnd)); }), 16645);
  // Four bytes from here end exactly at INT32_MAX, which is still allowed; the read of 8 that
  // follows would pass it and raises.
  big.Position(qvFilePosition(INT32_MAX - 4, qvFilePosition::kStart));
  EXPECT_EQ(big.Read(static_cast<void*>(buf), 4u), 4u);
  EXPECT_EQ(StreamErrorId([&] { big.Read(static_cast<void*>(buf), 8u); }), 16645);
}

// A file opened for reading only: reads and places across the blocks it is read in (64
// KiB) give the file's bytes, placed from the start and from the end; the end met stays
// met until the place is set again.
TEST(QvStreamFile, ReadOnlyPlacesAcrossBlocks) {
  StreamScratch dir;
  std::string data;
  // The i / 26 term shifts every run of 26, so the pattern repeats only after 676 bytes. Data
  // taken from a place one 65536-byte block off therefore differs and is noticed.
  for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  dir.Put("r", data);
  qvStreamFile s;
  s.Open(dir.Name("r"), qvFileMode::ReadBinary());
  const struct {
    qvFilePosition::PositionBase base;
    int32_t offset;
    uint32_t wanted;
    int64_t from;  // where the bytes read start in the file
  } cases[] = {
      {qvFilePosition::kStart, 0, 10, 0},
      {qvFilePosition::kStart, 65530, 20, 65530},      // across the first block's end
      {qvFilePosition::kStart, 100, 5, 100},           // back into a block read before
      {qvFilePosition::kStart, 200000, 3000, 200000},  // far ahead
      {qvFilePosition::kEnd, -7, 10, 300000 - 7},      // to the end: 7 bytes
      {qvFilePosition::kStart, 131071, 2, 131071},
  };
  // All cases use one stream, so each starts from the blocks the last one left. Reading 20 bytes
  // at 65530 takes 6 from the first block and 14 from the second, and 131071 has one byte on
  // either side of the next boundary.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    s.Position(qvFilePosition(c.offset, c.base));
    // A place set from the end is reported from the start: -7 in 300000 bytes gives 299993.
    EXPECT_EQ(s.Position(), qvFilePosition(static_cast<int32_t>(c.from), qvFilePosition::kStart)) << i;
    std::string got(c.wanted, '\0');
    // Cut to the count really read: 10 bytes are wanted at the end and 7 come, and substr below
    // stops at the end in the same way.
    got.resize(s.Read(static_cast<void*>(got.data()), c.wanted));
    EXPECT_EQ(got, data.substr(static_cast<size_t>(c.from), c.wanted)) << i;
  }
  s.Position(qvFilePosition(0, qvFilePosition::kEnd));
  char c = 0;
  EXPECT_EQ(s.Read(static_cast<void*>(&c), 1u), 0u);
  EXPECT_TRUE(s.AtEof());
  // Bytes added behind the end are not read until the place is set again.
  std::ofstream(dir.path / "r", std::ios::binary | std::ios::app) << "Z";
  EXPECT_EQ(s.Read(static_cast<void*>(&c), 1u), 0u);
  // Setting the place clears the end, even though 300000 is where the stream already stood.
  s.Position(qvFilePosition(300000, qvFilePosition::kStart));
  EXPECT_EQ(s.Read(static_cast<void*>(&c), 1u), 1u);
  EXPECT_EQ(c, 'Z');
}

// Covers the open rules first, then calls on a stream that is not open, then calls the open mode
// does not permit.
TEST(QvStreamFile, OpenRulesAndErrors) {
  StreamScratch dir;
  dir.Put("Mixed.TXT", "found");
  struct Case {
    std::string name;
    qvFileMode mode;
    int id;
  } cases[] = {
      {"none", qvFileMode::ReadBinary(), 16587},
      {"Mixed.TXT", {qvFileMode::kWrite, qvFileMode::kBinary, qvFileMode::kMustNotExist, qvFileMode::kPermanent}, 16588},
      {"mixed.txt", qvFileMode::ReadBinary(), 0},  // found without regard to case
      {"nodir/x", qvFileMode::WriteBinary(), 16585},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvStreamFile s;
    EXPECT_EQ(StreamErrorId([&] { s.Open(dir.Name(cases[i].name), cases[i].mode); }), cases[i].id) << "case " << i;
    // A failed open must leave the stream closed.
    EXPECT_EQ(s.IsOpen(), cases[i].id == 0) << "case " << i;
  }
  qvStreamFile s;
  EXPECT_EQ(StreamErrorId([&] { s.Open(qvString(u""), qvFileMode::ReadBinary()); }), 16589);
  char c = 0;
  // Nothing has opened this stream successfully yet, so reading, writing and asking for the
  // position all raise the same id.
  EXPECT_EQ(StreamErrorId([&] { s.Read(static_cast<void*>(&c), 1u); }), 16656);
  EXPECT_EQ(StreamErrorId([&] { s.Write(static_cast<const void*>("x"), 1u); }), 16656);
  EXPECT_EQ(StreamErrorId([&] { s.Position(); }), 16656);

  s.Open(dir.Name("w"), qvFileMode::WriteBinary());
  EXPECT_EQ(StreamErrorId([&] { s.Read(static_cast<void*>(&c), 1u); }), 16646);
  s.Close();
  s.Open(dir.Name("w"), qvFileMode::ReadBinary());
  // The write is only buffered and raises nothing yet. The error appears when Close tries to write
  // the byte out, and the stream counts as closed all the same, so it can be opened again below.
  s.Write(static_cast<const void*>("x"), 1u);
  EXPECT_EQ(StreamErrorId([&] { s.Close(); }), 16647);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(StreamErrorId([&] {
              s.Open(dir.Name("w"), qvFileMode::ReadBinary());
              // Unlike the buffered write, a change of size on a stream opened for reading raises
              // at once.
              s.ChangeSize(qvFilePosition());
            }),
            16647);
}

}  // namespace
