// Every built-in set against the C library's iconv, at run time: the 14 byte tables, each
// set's translations to and from UTF-16 through the shipped key file and table files, the
// UTF-8, UTF-7 and UTF-16 codecs, and the Shift-JIS/JIS arithmetic. A set without a code
// page of its own must be one of the sets symset_codepage.h lists as having none.
#include <algorithm>
#include <set>

#include "port/iconv.h"
#include "runtime/symset_bytetables.h"
#include "runtime/symset_codepage.h"
#include "runtime/symset_internal.h"
#include "runtime/symset_translation.h"
#include "runtime/tests/symset_testing.h"

namespace {

constexpr const char* kUnicode = "UTF-16BE";

std::string Unit(uint32_t u) { return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)}; }

uint16_t UnitAt(std::string_view s, std::size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[i]) << 8 | static_cast<uint8_t>(s[i + 1]));
}

// What iconv says about one set's codes.
class Charset {
 public:
  explicit Charset(const SymSetCodePage& cp)
      : cp_(cp),
        decode_(port::Iconv::Open(kUnicode, port::IconvNameForCodePage(cp.codePage))),
        encode_(port::Iconv::Open(port::IconvNameForCodePage(cp.codePage), kUnicode)) {}
  bool ok() const { return decode_ && encode_; }
  // The code as one BMP unit, when iconv has it as one.
  std::optional<uint16_t> Decode(uint16_t code) {
    auto out = decode_->Convert(SymSetCodePageBytes(cp_, code));
    if (!out || out->size() != 2) return std::nullopt;
    uint16_t u = UnitAt(*out, 0);
    if (u >= 0xD800 && u <= 0xDFFF) return std::nullopt;
    return u;
  }
  // The unit as one code of the set, when iconv writes it as one.
  std::optional<uint16_t> Encode(uint16_t u) {
    auto out = encode_->Convert(Unit(u));
    if (!out) return std::nullopt;
    return SymSetCodeFromCodePageBytes(cp_, *out);
  }

 private:
  SymSetCodePage cp_;
  std::optional<port::Iconv> decode_, encode_;
};

// A code as the set writes it in a text.
std::string CodeBytes(SymSetId set, uint16_t code) {
  if (SymSetGetClass(set) == kSymSetClassTwoByte || (code > 0xFF && SymSetIsLeadByte(set, code >> 8)))
    return Unit(code);
  return std::string(1, static_cast<char>(code & 0xFF));
}

// Every code a text of the set can hold.
std::vector<uint16_t> Codes(const SymSetCodePage& cp) {
  std::vector<uint16_t> codes;
  if (cp.form == SymSetCodeForm::kJIS0208 || cp.form == SymSetCodeForm::kJIS0212) {
    for (int row = 0x21; row <= 0x7E; ++row)
      for (int cell = 0x21; cell <= 0x7E; ++cell) codes.push_back(static_cast<uint16_t>(row << 8 | cell));
    return codes;
  }
  for (int b = 0; b < 256; ++b)
    if (!SymSetIsLeadByte(cp.set, static_cast<uint8_t>(b))) codes.push_back(static_cast<uint16_t>(b));
  for (int lead = 0; lead < 256; ++lead)
    if (SymSetGetClass(cp.set) == kSymSetClassLeadByte && SymSetIsLeadByte(cp.set, static_cast<uint8_t>(lead)))
      for (int trail = 0; trail < 256; ++trail) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
  return codes;
}

using SymSetIconvTest = SymSetTest;

TEST_F(SymSetIconvTest, ByteTables) {
  Init("");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const SymSetByteTableInfo& table : kSymSetByteTableInfos) {
    Charset source(*SymSetFindCodePage(table.source)), target(*SymSetFindCodePage(table.target));
    ASSERT_TRUE(source.ok() && target.ok()) << table.source << " to " << table.target;
    std::string got = Convert(table.source, table.target, all);
    ASSERT_EQ(got.size(), 256u);
    int wrong = 0;
    for (int b = 0; b < 256; ++b) {
      int want = table.defaultByte;
      if (auto u = source.Decode(static_cast<uint16_t>(b)))
        if (auto t = target.Encode(*u)) want = *t;
      if (static_cast<uint8_t>(got[static_cast<std::size_t>(b)]) != want && wrong++ < 5)
        ADD_FAILURE() << table.source << " to " << table.target << ": byte " << std::hex << b << " gives "
                      << static_cast<int>(static_cast<uint8_t>(got[static_cast<std::size_t>(b)])) << ", iconv "
                      << want;
    }
  }
}

TEST_F(SymSetIconvTest, EverySetThroughUnicode) {
  Init(ShippedKeyFile());
  const std::set<SymSetId> withoutCodePage = {7,   3,   4,   100, 11,  12,  15,  16,  21,  22,  23,
                                              24,  32,  33,  34,  255, 140, 141, 142, 143, 120, 121,
                                              122, 125, 130, 102, 103, 107, 108, 117, 118};
  std::string units;
  for (uint32_t u = 0; u <= 0xFFFF; ++u)
    if (u < 0xD800 || u > 0xDFFF) units += Unit(u);

  for (const SymSetInfo& s : SymSetBuiltins()) {
    const SymSetCodePage* cp = SymSetFindCodePage(s.number);
    if (!cp) {
      EXPECT_TRUE(withoutCodePage.count(s.number)) << s.number << " has neither a code page nor a reason";
      if (!SymSetIsUnicodeForm(s.number)) {
        EXPECT_FALSE(SymSetCanConvert(s.number, kSymSetUnicode)) << s.number;
      }
      continue;
    }
    EXPECT_FALSE(withoutCodePage.count(s.number)) << s.number;
    Charset iconv(*cp);
    ASSERT_TRUE(iconv.ok()) << s.number;

    // To UTF-16: every code the set can hold, in one text.
    std::vector<uint16_t> codes = Codes(*cp);
    std::string text;
    for (uint16_t c : codes) text += CodeBytes(s.number, c);
    std::string unicode = Convert(s.number, kSymSetUnicode, text);
    ASSERT_EQ(unicode.size(), 2 * codes.size()) << s.number;
    int wrong = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      uint16_t want = iconv.Decode(codes[i]).value_or(0xFFFD);
      uint16_t got = UnitAt(unicode, 2 * i);
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << s.number << " to 102: " << std::hex << codes[i] << " gives " << got << ", iconv " << want;
    }

    // From UTF-16: every unit outside the surrogates; a unit iconv cannot write becomes the
    // key file's substitute.
    char substitute[kSymSetReplacementBuffer];
    std::string sub(substitute, SymSetGetReplacementChar(kSymSetUnicode, s.number, substitute));
    std::string back = Convert(kSymSetUnicode, s.number, units);
    std::size_t pos = 0;
    wrong = 0;
    for (std::size_t i = 0; i + 1 < units.size() && wrong < 5; i += 2) {
      uint16_t u = UnitAt(units, i);
      auto code = iconv.Encode(u);
      std::string want = code ? CodeBytes(s.number, *code) : sub;
      if (back.compare(pos, want.size(), want) != 0) {
        ++wrong;
        ADD_FAILURE() << "102 to " << s.number << ": U+" << std::hex << u << " gives "
                      << ToHex(back.substr(pos, want.size())) << ", iconv " << ToHex(want);
      }
      pos += want.size();
    }
    EXPECT_EQ(pos, back.size()) << s.number;
  }
}

TEST_F(SymSetIconvTest, UnicodeCodecs) {
  Init("");
  std::string units;
  for (uint32_t u = 0; u <= 0xFFFF; ++u)
    if (u < 0xD800 || u > 0xDFFF) units += Unit(u);
  struct Case {
    SymSetId set;
    const char* charset;
    std::string mark;
  } cases[] = {{108, "UTF-8", ""}, {103, "UTF-16LE", ""}, {118, "UTF-16LE", "\xFF\xFE"}, {117, "UTF-16BE", "\xFE\xFF"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto cd = port::Iconv::Open(cases[i].charset, kUnicode);
    ASSERT_TRUE(cd) << "case " << i;
    std::string want = cases[i].mark + cd->Convert(units).value();
    EXPECT_TRUE(Convert(102, cases[i].set, units) == want) << "case " << i;
    EXPECT_TRUE(Convert(cases[i].set, 102, want) == units) << "case " << i;
  }
  // UTF-7 may be written in more than one way: each side reads what the other writes.
  auto toUtf7 = port::Iconv::Open("UTF-7", kUnicode);
  auto fromUtf7 = port::Iconv::Open(kUnicode, "UTF-7");
  ASSERT_TRUE(toUtf7 && fromUtf7);
  std::string theirs = toUtf7->Convert(units).value();
  EXPECT_TRUE(Convert(107, 102, theirs) == units);
  auto ours = fromUtf7->Convert(Convert(102, 107, units));
  ASSERT_TRUE(ours);
  EXPECT_TRUE(*ours == units);
}

TEST_F(SymSetIconvTest, ShiftJISArithmetic) {
  auto cp932 = port::Iconv::Open(kUnicode, "CP932");
  auto toCp932 = port::Iconv::Open("CP932", kUnicode);
  auto eucms = port::Iconv::Open(kUnicode, "EUC-JP-MS");
  auto toEucms = port::Iconv::Open("EUC-JP-MS", kUnicode);
  ASSERT_TRUE(cp932 && toCp932 && eucms && toEucms);
  auto decode = [](port::Iconv& cd, std::string bytes) -> std::optional<uint16_t> {
    auto out = cd.Convert(bytes);
    if (!out || out->size() != 2) return std::nullopt;
    return UnitAt(*out, 0);
  };
  // A character JIS X 0208 (rows 1 to 84, with the row 13 extension) holds.
  auto inJIS = [&](uint16_t u) {
    auto euc = toEucms->Convert(Unit(u));
    return euc && euc->size() == 2 && static_cast<uint8_t>((*euc)[0]) >= 0xA1 &&
           static_cast<uint8_t>((*euc)[0]) <= 0xF4;
  };
  auto eucBytes = [](uint16_t jis) { return Unit(jis | 0x8080); };

  int wrong = 0;
  for (int lead = 0x81; lead <= 0xFC && wrong < 5; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      auto sjis = static_cast<uint16_t>(lead << 8 | trail);
      uint16_t jis = SymSetShiftJISCodeToJIS(sjis);
      bool ok;
      if (sjis > 0xFA5B) {
        ok = jis == sjis;  // past the last range: unchanged
      } else if (sjis >= 0xEAA5 && sjis <= 0xFA49) {
        ok = jis == 0x2176;  // the extension and user rows, even where they repeat a JIS character
      } else if (auto u = decode(*cp932, Unit(sjis)); u && inJIS(*u)) {
        ok = decode(*eucms, eucBytes(jis)) == u;  // the same character
      } else {
        ok = jis == 0x2176 || (sjis >= 0x8740 && sjis <= 0x879C);  // row 13 by arithmetic throughout
      }
      if (!ok && wrong++ < 5) {
        ADD_FAILURE() << "Shift-JIS " << std::hex << sjis << " gives JIS " << jis;
      }
    }
  }
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      auto jis = static_cast<uint16_t>(row << 8 | cell);
      uint16_t sjis = SymSetJISCodeToShiftJIS(jis);
      bool ok;
      if (auto u = decode(*eucms, eucBytes(jis)); u && row <= 0x74) ok = decode(*cp932, Unit(sjis)) == u;
      else ok = sjis == 0x8196 || row == 0x2D;
      if (!ok && wrong++ < 10) {
        ADD_FAILURE() << "JIS " << std::hex << jis << " gives Shift-JIS " << sjis;
      }
    }
  }
}

}  // namespace
