// Character converters: every code page iconv carries against the iconv program, the
// replacement rules, the name arithmetic, stepping through double-byte text.
#include "lib/core/charconv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "lib/core/tests/oracle.h"
#include "lib/core/tests/text.h"
#include "port/iconv.h"

namespace {

// UTF-8 into UCS-2 through the library's own routines.
qvString FromUtf8(const std::string& s) {
  // A converter made by this name stops at a broken sequence, so s must be well-formed UTF-8 or
  // the text comes back short.
  qvMsCharConverter utf8(u"UTF-8");
  return qvString(s.c_str(), static_cast<uint32_t>(s.size()), &utf8);
}

// The first call, with a null buffer, asks for the size and the second converts. The string is two
// bytes longer than the size the converter is told, and is cut to the count the second call
// returns.
std::string ToBytes(const qvCharConverter& c, const qvString& s) {
  uint32_t need = c.ConvertToMB(nullptr, 0, s, s.Length());
  std::string out(need + 2, '\0');
  uint32_t got = c.ConvertToMB(out.data(), need, s, s.Length());
  out.resize(got);
  return out;
}

// Sized by a first call as in ToBytes, but here the spare unit is part of the size passed. The
// returned count sets the length, so a 0 after the text is not taken in.
qvString FromBytes(const qvCharConverter& c, const std::string& b) {
  uint32_t need = c.ConvertFromMB(nullptr, 0, b.data(), static_cast<uint32_t>(b.size()));
  std::u16string out(need + 1, u'\0');
  uint32_t got = c.ConvertFromMB(out.data(), need + 1, b.data(), static_cast<uint32_t>(b.size()));
  return qvString(out.data(), got);
}

// A text of characters each page holds; the expected bytes are what `iconv -f UTF-8 -t
// <charset>` writes for it.
TEST(QvMsCharConverter, EveryCodePageAgainstIconv) {
  // The code page number picks both the converter under test and, through IconvNameForCodePage,
  // the charset the iconv program is asked for. A new row therefore needs a page that has an iconv
  // name and a text that page can hold, since both directions are compared.
  struct Case {
    int codePage;
    const char* text;
  } cases[] = {
      {646, "Hello, world! 0123 ~"},
      {850, "Gr\u00FC\u00DFe \u00BD \u00C6\u00D8\u00C5 \u256C"},
      {932, "\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8 \uFF76\uFF80\uFF76\uFF85"},
      {936, "\u4E2D\u6587\u7B80\u4F53 \u6C49\u5B57"},
      {949, "\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8"},
      {950, "\u4E2D\u6587\u7E41\u9AD4 \u6F22\u5B57"},
      {1250, "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
      {1251, "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"},
      {1252, "Gr\u00FC\u00DFe \u20AC \u201Equotes\u201C"},
      {1253, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1"},
      {1254, "G\u00FCnayd\u0131n \u015F \u011F \u0130"},
      {1255, "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
      {1256, "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {1257, "Labas \u0105 \u010D \u0119 \u0117 \u012F \u0161 \u0173 \u016B \u017E"},
      {1968, "plain ASCII text"},
      {28592, "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 \u0104\u0160"},
      {28595, "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"},
      {28597, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u0386"},
      {28593, "\u0124\u0125 \u011C\u011D \u015C\u015D \u016C\u016D"},
      {28594, "\u0100\u0101 \u0112\u0113 \u012A\u012B \u0138"},
      {28603, "\u0104 \u010C \u0116 \u201D \u2019"},
      {28605, "M\u00FCller \u20AC \u0160\u0161 \u017D\u017E \u0152\u0153 \u0178"},
      {50220, "\u65E5\u672C\u8A9E text"},
      {50222, "\u65E5\u672C\u8A9E text"},
      {50225, "\uD55C\uAD6D\uC5B4 text"},
      {65000, "Hi Mom -\u263A-!"},
      {65001, "Gr\u00FC\u00DFe \U0001F600"},
      {16777200, "Gr\u00FC\u00DFe \u00D1"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string charset(port::IconvNameForCodePage(cases[i].codePage));
    ASSERT_FALSE(charset.empty()) << "case " << i;
    auto expected = oracle::Run({"iconv", "-f", "UTF-8", "-t", charset}, cases[i].text);
    // expected is dereferenced below, so a run without a result has to end the test here.
    ASSERT_TRUE(expected) << "case " << i << " " << charset;
    qvMsCharConverter conv(cases[i].codePage);
    const qvString text = FromUtf8(cases[i].text);
    EXPECT_EQ(ToBytes(conv, text), *expected) << "case " << i << " " << charset;
    // Decoding starts from iconv's bytes and not from those ToBytes made, so two errors that
    // cancel out in a round trip still show.
    EXPECT_EQ(U(FromBytes(conv, *expected)), U(text)) << "case " << i << " " << charset;
  }
}

// In the UTF-8 row the broken lead byte alone is replaced and the bracket after it survives. In
// the last row the escape sequence only switches the character set and gives no unit.
TEST(QvMsCharConverter, ReplacementRules) {
  struct Case {
    int codePage;
    std::string bytes;        // decoded
    const char16_t* units;    // what decoding gives
  } decodes[] = {
      {1252, "a\x81z", u"a\uFFFDz"},
      {932, "\x82\xA0\x82", u"\u3042\uFFFD"},  // a lead byte with no trail byte
      {65001, "\xC3(", u"\uFFFD("},
      {50220, "\x1B$B", u""},
  };
  for (size_t i = 0; i < std::size(decodes); ++i)
    EXPECT_EQ(U(FromBytes(qvMsCharConverter(decodes[i].codePage), decodes[i].bytes)), decodes[i].units) << "case " << i;
  // Characters the page lacks, a lone surrogate and a pair become one space each.
  EXPECT_EQ(ToBytes(qvMsCharConverter(1252), qvString(u"a\u65E5b\xD800" "c\U0001F600d")), "a b c d");
  // The first two characters are in the page and the Hangul syllable is not. iconv ends its output
  // by switching back to ASCII, so the space put in for the syllable and the x follow as plain
  // bytes.
  EXPECT_EQ(ToBytes(qvMsCharConverter(50220), qvString(u"\u65E5\u0416\uAC00x")),
            *oracle::Run({"iconv", "-f", "UTF-8", "-t", "ISO-2022-JP"}, "\u65E5\u0416") + " x");
}

// The one-byte code pages convert through tables of their own: every byte decodes, and
// every unit of the Basic Multilingual Plane outside the surrogates encodes, as iconv
// itself converts it one by one (a byte iconv refuses gives U+FFFD, a unit the page lacks
// a space). Texts of many lines and units are converted as wholes too.
TEST(QvMsCharConverter, OneByteTablesAgreeWithIconvUnitByUnit) {
  const int pages[] = {437, 850, 866, 874, 1051, 1250, 1251, 1252, 1253, 1254, 1256, 1257, 28592, 28595, 28605};
  for (int cp : pages) {
    const qvMsCharConverter c(cp);
    const std::string name(port::IconvNameForCodePage(cp));
    // UTF-16LE is named with its byte order, so iconv neither writes nor expects a byte order mark
    // and one unit is exactly two bytes.
    auto decoder = port::Iconv::Open("UTF-16LE", name);
    auto encoder = port::Iconv::Open(name, "UTF-16LE");
    ASSERT_TRUE(decoder && encoder) << cp;
    std::string allBytes;
    std::u16string allUnits;
    for (unsigned b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::optional<std::string> le = decoder->Convert(byte);
      // The low byte comes first: AC 20 gives U+20AC. The casts to unsigned char matter where char
      // is signed, as a byte of 0x80 or more would otherwise fill the high bits. Any result other
      // than one unit counts as refused.
      const char16_t expected = le && le->size() == 2
                                    ? static_cast<char16_t>(static_cast<unsigned char>((*le)[0]) |
                                                            static_cast<unsigned char>((*le)[1]) << 8)
                                    : u'\uFFFD';
      char16_t got[2] = {};
      ASSERT_EQ(c.ConvertFromMB(got, 2, byte.data(), 1), 1u) << cp << " byte " << b;
      EXPECT_EQ(got[0], expected) << cp << " byte " << b;
      allBytes += byte;
      allUnits += expected;
    }
    // The same 255 bytes in one call must give what they gave one at a time.
    EXPECT_EQ(U(FromBytes(c, allBytes)), allUnits) << cp;
    std::string encodedAll, expectedAll;
    for (unsigned u = 1; u < 0x10000; ++u) {
      // Half a surrogate pair is no character in UTF-16LE, so iconv has no answer to compare with.
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const char le[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      const std::optional<std::string> bytes = encoder->Convert(std::string_view(le, 2));
      const std::string expected = bytes ? *bytes : std::string(" ");
      const char16_t unit[2] = {static_cast<char16_t>(u), 0};
      char got[8] = {};
      const uint32_t n = c.ConvertToMB(got, sizeof got, unit, 1);
      // An ASSERT, so the first wrong unit ends the test; up to 63487 units are tried for each
      // page.
      ASSERT_EQ(std::string(got, n), expected) << cp << " unit " << u;
      // Every 97th unit goes into the text converted as a whole below: 675 multiples of 97 less
      // the 21 among the surrogates, so 654 units, most of them spaces in a one-byte page.
      if (u % 97 == 0) {
        // encodedAll gathers the bytes that are expected, while expectedAll holds the sampled
        // units themselves as byte pairs, low byte first, which the next loop joins into units
        // again.
        encodedAll += expected;
        expectedAll.push_back(static_cast<char>(u & 0xFF));
        expectedAll.push_back(static_cast<char>(u >> 8));
      }
    }
    std::u16string sampled;
    for (size_t i = 0; i + 1 < expectedAll.size(); i += 2)
      sampled += static_cast<char16_t>(static_cast<unsigned char>(expectedAll[i]) |
                                       static_cast<unsigned char>(expectedAll[i + 1]) << 8);
    EXPECT_EQ(ToBytes(c, qvString(sampled.c_str(), static_cast<uint32_t>(sampled.size()))), encodedAll) << cp;
  }
}

// Letter case and the separators may vary: utf8 and UTF-8 give one page, and iso8859-4 and
// ISO_8859-5 are both understood. latin1 reads as the Windows page 1252, while ISO-8859-2 keeps a
// page of its own, 28592.
TEST(QvCharConverter, Names) {
  struct Case {
    const char16_t* name;
    int codePage;
  } cases[] = {{u"utf8", 65001},          {u"UTF-8", 65001},         {u"Fss-Utf", 65001},     {u"ISO-2022-JP-2", 50222},
               {u"ISO-2022-JP", 50220},   {u"windows-1251", 1251},   {u"cp1250", 1250},       {u"ISO-8859-2", 28592},
               {u"ISO_8859-5", 28595},    {u"iso-8859-7", 28597},    {u"iso-8859-15", 28605}, {u"ISO-8859-13", 28603},
               {u"ISO-8859-3", 28593},    {u"iso8859-4", 28594},     {u"Latin9", 28605},
               {u"Shift_JIS", 932},       {u"UTF-16LE", 65004},      {u"latin1", 1252},       {u"IBM850", 850},
               {u"windows-1252", 1252},   {u"Big5", 950},            {u"KS_C_5601-1987", 949}, {u"ANSI_X3.4-1968", 1968}, {u"roman8", 16777200}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvMsCharConverter(cases[i].name).CodePageNum(), cases[i].codePage) << "case " << i;
  // CodePageName looks up the name it is given, so the page of this converter does not show in the
  // results.
  qvMsCharConverter any(65001);
  EXPECT_EQ(U(any.CodePageName(u"ISO_8859-1")), u"ACP_1252");
  // The ISO pages whose letters the Windows pages move read through their own page.
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(u"ISO-8859-5"), "\xB0\xD0")), u"\u0410\u0430");
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(u"ISO-8859-2"), "\xA1\xA9")), u"\u0104\u0160");
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(u"ISO-8859-7"), "\xB6")), u"\u0386");
  // These two bytes are the currency sign and the broken bar in Windows-1252.
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(u"ISO-8859-15"), "\xA4\xA6")), u"\u20AC\u0160");
  EXPECT_EQ(U(any.CodePageName(u"ISO-8859-6")), u"");  // 1265: neither ANSI nor OEM
  EXPECT_EQ(U(any.CodePageName(u"no-such-name")), u"");
  // Every canonical name reads back as its page.
  for (int cp : {646, 850, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 28592, 28593, 28594,
                 28595, 28597, 28603, 28605, 65000, 65001}) {
    // The name written for a page must lead back to the same number, so two pages of this list
    // cannot share one name.
    qvString iso = qvMsCharConverter(cp).ISOCodePage();
    EXPECT_EQ(qvMsCharConverter(iso).CodePageNum(), cp) << static_cast<const char*>(iso);
  }
  EXPECT_EQ(U(qvMsCharConverter(1252).ISOCodePage()), u"windows-1252");
}

TEST(QvCharConverter, UnicodeConverters) {
  std::unique_ptr<qvCharConverter> le(qvCharConverter::Default()->Clone(u"UTF-16LE"));
  char out[8];
  // The filler shows that the two 0 bytes after the text were written by the converter. They are
  // not part of the returned count: AB gives 4 bytes, and the terminator takes 2 more.
  std::fill(std::begin(out), std::end(out), 'x');
  EXPECT_EQ(le->ConvertToMB(out, sizeof out, u"AB", 2), 4u);
  EXPECT_EQ(std::string(out, 6), std::string("A\0B\0\0\0", 6));
  // Named "UTF-8" the library's own routines stop at a broken sequence; made by number
  // the platform conversion replaces it and goes on.
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(u"UTF-8"), "a\xC3(b")), u"a");
  EXPECT_EQ(U(FromBytes(qvMsCharConverter(65001), "a\xC3(b")), u"a\uFFFD(b");
  // The bytes FF FE at the start name the encoding. Data without a mark gives an empty string and
  // not null, which EXPECT_STREQ would tell apart.
  EXPECT_STREQ(qvCharConverter::IsUTFData("\xFF\xFE" "A"), "UTF-16LE");
  EXPECT_STREQ(qvCharConverter::IsUTFData("plain"), "");
  // Starts as unmarked, so the check below proves that the call stored the order through the
  // pointer.
  eEndianType order = qvUnmarked;
  EXPECT_EQ(qvCharConverter::IsUTF16CodePage(65003, &order), 1);
  EXPECT_EQ(order, qvBigEndian);
}

TEST(QvMsCharConverter, DoubleByteStepping) {
  qvMsCharConverter sjis(932), ansi(1252);
  // Characters start at offsets 0, 2 and 3, and the text is 5 bytes long. The literal is split
  // because the A would otherwise be read as another digit of the escape before it.
  char text[] = "\x82\xA0" "A\x82\xA2";
  EXPECT_TRUE(sjis.IsMBLeadByte('\x82'));
  EXPECT_FALSE(ansi.IsMBLeadByte('\x82'));
  EXPECT_EQ(sjis.NextChar(text), text + 2);
  // From the end the step lands on the lead byte at 3, not on the trail byte at 4.
  EXPECT_EQ(sjis.PrevChar(text, text + 5), text + 3);
  EXPECT_EQ(sjis.PrevChar(text, text + 3), text + 2);
  // Nothing comes before the start, and null says so; a loop stepping backwards has to test for
  // it.
  EXPECT_EQ(sjis.PrevChar(text, text), nullptr);
  // The same bytes in a one-byte page step by one, as no byte there is a lead byte.
  EXPECT_EQ(ansi.NextChar(text), text + 1);
}

}  // namespace
