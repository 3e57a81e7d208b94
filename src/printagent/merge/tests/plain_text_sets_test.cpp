#include "printagent/merge/plain_text_sets.h"

#include <string>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/symset_convert.h"

namespace {

class PlainTextSetsTest : public MergeTest {
 protected:
  void TearDown() override {
    SymSetTerm();
    MergeTest::TearDown();
  }
  void UseKeyFile(const std::string& path) {
    SymSetInit(path.c_str(), nullptr, 0, 1, 0);
    NewSymbolSetEpoch();
  }
  static std::string ShippedKeyFile() { return std::string(QV_SHARE_DIR) + "/VorlKeys.ini"; }
  // What the whole conversion gives.
  static std::string Converted(SymSetId from, SymSetId to, const std::string& text) {
    std::string out;
    EXPECT_EQ(SymSetConvertAlloc(from, to, text.data(), text.size(), out), 0);
    return out;
  }
};

// The job's conversion gives what the whole conversion gives, for pairs that take plain
// text as it is and for those that do not, and for texts that are not plain.
TEST_F(PlainTextSetsTest, ConvertsAsTheWholeConversionDoes) {
  UseKeyFile(ShippedKeyFile());
  struct Case {
    SymSetId from, to;
    std::string text;
    bool unchanged;  // taken over without a conversion
  } cases[] = {
      {kSymSetRoman8, kSymSetUTF8, "Invoice 17, 30 days net ~{|}", true},
      {kSymSetUTF8, 2, "Customer 4 Trading Ltd", true},
      {kSymSetUTF8, 2, "Caf\xc3\xa9 4", false},         // not plain: converted whole
      {kSymSetRoman8, kSymSetUTF8, "tab\there", false},  // a control character
      {kSymSetUTF8, 40, "EBCDIC", false},                // letters of other codes
      {40, kSymSetUTF8, "\xc1\xc2", false},
      {kSymSetRoman8, kSymSetRoman8, "same set", true},
      {kSymSetUTF8, 2, "", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string want = Converted(c.from, c.to, c.text);
    std::string got = "left over";
    ASSERT_EQ(ConvertJobText(c.from, c.to, c.text, got), 0) << "case " << i;
    EXPECT_EQ(got, want) << "case " << i;
    EXPECT_EQ(Job().plainTextSets.Unchanged(c.from, c.to, c.text), c.unchanged) << "case " << i;
    // Asked again, the pair's answer is the one found first.
    ASSERT_EQ(ConvertJobText(c.from, c.to, c.text, got), 0) << "case " << i;
    EXPECT_EQ(got, want) << "case " << i;
  }
}

// A key file can make a pair change an ASCII letter; the answers of the key file before
// are forgotten with the job's symbol-set initialisation.
TEST_F(PlainTextSetsTest, AKeyFileOverrideOfALetterIsSeen) {
  UseKeyFile(ShippedKeyFile());
  std::string out;
  ASSERT_EQ(ConvertJobText(kSymSetRoman8, 2, "ABC", out), 0);
  EXPECT_EQ(out, "ABC");
  UseKeyFile(Write("keys.ini", "[Translate 0 to 2]\n65=66\n"));
  ASSERT_EQ(ConvertJobText(kSymSetRoman8, 2, "ABC", out), 0);
  EXPECT_EQ(out, "BBC");
  EXPECT_FALSE(Job().plainTextSets.Unchanged(kSymSetRoman8, 2, "ABC"));
}

// Without a translation a pair is never taken as unchanged, whatever the copy option
// makes of its texts: the conversion reports the missing pair as it always did.
TEST_F(PlainTextSetsTest, APairWithoutATranslationIsConverted) {
  UseKeyFile(Write("keys.ini", "[SymbolSet 200]\nDescription=Private\n"));
  EXPECT_FALSE(SymSetCanConvert(200, 201));
  EXPECT_FALSE(Job().plainTextSets.Unchanged(200, 201, "ABC"));
  std::string out;
  ASSERT_EQ(ConvertJobText(200, 201, "ABC", out), 0);
  EXPECT_EQ(out, Converted(200, 201, "ABC"));
}

}  // namespace

// Every byte value at every place of texts of up to 39 bytes (whole blocks, the last block
// read again where it overlaps, the two reads of a short text, single bytes) is judged as
// one byte at a time judges it.
TEST(IsPrintableAsciiTest, JudgesEveryByteAtEveryPlace) {
  for (std::size_t size = 1; size < 40; ++size)
    for (std::size_t at = 0; at < size; ++at)
      for (int b = 0; b < 256; ++b) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(b);
        ASSERT_EQ(IsPrintableAscii(text), b >= 32 && b <= 126) << size << " " << at << " " << b;
      }
  EXPECT_TRUE(IsPrintableAscii(""));
  EXPECT_TRUE(IsPrintableAscii(" ~~~~~~~~~~~~~~~ "));
}
