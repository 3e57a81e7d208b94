// The UTF-8, UTF-7 and byte-order codecs on their own.
#include "runtime/symset_codecs.h"
#include "runtime/tests/symset_testing.h"

namespace {

std::string Decode8(std::string_view in, std::size_t room = 1024) {
  std::string out(room, '\0');
  SymSetSink sink(out.data(), out.size());
  SymSetUtf8Decode(in, sink);
  out.resize(sink.used());
  return out;
}

TEST(SymSetCodecs, Utf8Decode) {
  struct Case {
    std::string in;
    std::string unicode;
  } cases[] = {
      {"A", Hex("0041")},
      {Hex("C3A9 E38182"), Hex("00E9 3042")},
      {Hex("F09F9880"), Hex("0020")},               // four bytes: one blank in its place
      {Hex("41 F09F9880 42"), Hex("0041 0020 0042")},
      {Hex("F8888080 80"), Hex("0020")},            // five bytes: one blank
      {Hex("FC8480808080"), Hex("0020")},           // six bytes
      {Hex("C080"), Hex("0020")},                   // overlong
      {Hex("E08080"), Hex("0020")},
      {Hex("80 41"), Hex("0020 0041")},             // a stray continuation byte
      {Hex("FE FF"), Hex("0020 0020")},
      {Hex("E3 41"), Hex("0020 0041")},             // broken off by another character
      {Hex("C3 E38182"), Hex("0020 3042")},
      {Hex("41 E381"), Hex("0041")},                // cut off by the end: decoding ends
      {Hex("41 F09F98"), Hex("0041")},
      {Hex("EDA080"), Hex("D800")},                 // surrogates come as the units they are
      {"", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ToHex(Decode8(cases[i].in)), ToHex(cases[i].unicode)) << "case " << i;
  EXPECT_EQ(ToHex(Decode8("ABC", 4)), "00 41 00 42");  // whole units only
}

TEST(SymSetCodecs, Utf8Encode) {
  struct Case {
    std::string unicode;
    std::string out;
  } cases[] = {
      {Hex("0041 007F"), "A\x7F"},
      {Hex("0080 07FF"), Hex("C280 DFBF")},
      {Hex("0800 FFFF"), Hex("E0A080 EFBFBF")},
      {Hex("D83D DE00"), Hex("EDA0BD EDB880")},  // each surrogate on its own
      {Hex("0041 00"), "A"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out(64, '\0');
    SymSetSink sink(out.data(), out.size());
    SymSetUtf8Encode(cases[i].unicode, sink);
    out.resize(sink.used());
    EXPECT_EQ(ToHex(out), ToHex(cases[i].out)) << "case " << i;
  }
}

TEST(SymSetCodecs, Utf7) {
  struct Case {
    std::string text;
    std::string unicode;  // "" with ok false: the decoding fails
    bool ok;
  } decodes[] = {
      {"Hi Mom -+Jjo--!", Hex("0048 0069 0020 004D 006F 006D 0020 002D 263A 002D 0021"), true},
      {"+AGEAYgBj-", Hex("0061 0062 0063"), true},
      {"+AGEAYgBj.", Hex("0061 0062 0063 002E"), true},  // a run ends at any other character
      {"+AOk", Hex("00E9"), true},                     // or at the end
      {"+-", Hex("002B"), true},
      {"a+-b", Hex("0061 002B 0062"), true},
      {"\x80", "", false},                             // 0x80 outside a run
      {"+AGF-", "", false},                            // bits left over
      {"+!", "", false},                               // a run without a unit
      {"+", "", false},
  };
  for (std::size_t i = 0; i < std::size(decodes); ++i) {
    std::string out(256, '\0');
    SymSetSink sink(out.data(), out.size());
    bool ok = SymSetUtf7Decode(decodes[i].text, sink);
    EXPECT_EQ(ok, decodes[i].ok) << "case " << i;
    out.resize(sink.used());
    if (ok) {
      EXPECT_EQ(ToHex(out), ToHex(decodes[i].unicode)) << "case " << i;
    }
  }
  std::string small(2, '\0');
  SymSetSink full(small.data(), small.size());
  EXPECT_FALSE(SymSetUtf7Decode("ab", full));  // the output is full

  struct EncodeCase {
    std::string unicode;
    std::string text;
  } encodes[] = {
      {Hex("0041 002B 0042"), "A+-B"},
      {Hex("00E9"), "+AOk-"},
      {Hex("0041 00E9 00E9 0042"), "A+AOkA6Q-B"},
      {Hex("007E 0021 0020 003F"), "+AH4AIQ- ?"},   // optional direct characters go in base64
      {Hex("00E9 002B 00E9"), "+AOk-+-+AOk-"},
      {Hex("0027 0028 0029 002C 002D 002E 002F 003A 0009 000D 000A"), "'(),-./:\t\r\n"},
  };
  for (std::size_t i = 0; i < std::size(encodes); ++i) {
    std::string out(64, '\0');
    SymSetSink sink(out.data(), out.size());
    SymSetUtf7Encode(encodes[i].unicode, sink);
    out.resize(sink.used());
    EXPECT_EQ(out, encodes[i].text) << "case " << i;
  }
}

TEST(SymSetCodecs, ByteOrders) {
  struct Case {
    SymSetId form;
    std::string in;
    std::string unicode;
  } cases[] = {
      {103, Hex("4100 E900"), Hex("0041 00E9")},
      {118, Hex("FFFE 4100"), Hex("0041")},
      {118, Hex("FEFF 4100"), Hex("FFFE 0041")},  // not its mark: kept as a character
      {117, Hex("FEFF 0041"), Hex("0041")},
      {117, Hex("0041 0042 00"), Hex("0041 0042")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out(64, '\0');
    SymSetSink sink(out.data(), out.size());
    SymSetFromByteOrder(cases[i].form, cases[i].in, sink);
    out.resize(sink.used());
    EXPECT_EQ(ToHex(out), ToHex(cases[i].unicode)) << "case " << i;
  }
  std::string out(64, '\0');
  SymSetSink sink(out.data(), out.size());
  SymSetToByteOrder(118, Hex("0041"), sink);
  out.resize(sink.used());
  EXPECT_EQ(ToHex(out), "FF FE 41 00");
}

}  // namespace
