#include "printagent/render/field_pictures.h"

#include "printagent/render/tests/render_fixture.h"

namespace {

class FieldPicturesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ClearCurrencySets();
    SetDefaultOptions(Job().active);
  }
  void TearDown() override {
    ClearCurrencySets();
    RenderTest::TearDown();
  }
  std::string Format(const std::string& value, const std::string& picture, int length, int kind) {
    TextHolder h = value;
    EXPECT_EQ(FormatByPicture(h, picture, length, kind), 0);
    return h.value_or("(none)");
  }
};

TEST_F(FieldPicturesTest, PictureTable) {
  struct Case {
    const char* value;
    const char* picture;
    int length;
    int kind;
    const char* want;
    int reports;  // of message -156
  } cases[] = {
      {"1234.5", "9,999.99", 8, kPictureKindNumeric, "1,234.50", 0},
      {"12345", "9,999.99", 8, kPictureKindNumeric, "********", 0},
      {"12345", "num9,999.99", -1, kPictureKindClauses, "12,345.00", 0},
      {"-12", "num@x-", -1, kPictureKindClauses, "$12.00-", 0},
      {"abc", "9,999.99", 8, kPictureKindNumeric, "abc", 1},
      {"5", "[]999", 5, kPictureKindNumeric, "5", 1},
      {"5", "[ABCDEFGHIJKLMNOPQ]999", 22, kPictureKindNumeric, "5", 1},
      {"5", "[EUR999", 7, kPictureKindNumeric, "5", 1},
      {"ABC", "date5|XXX", -1, kPictureKindClauses, "ABC", 1},
      {"122501", "date5|XXX", -1, kPictureKindClauses, "December 25, 2001", 0},
      {"5551234567", "(999) 999-9999", -1, kPictureKindClauses, "(555) 123-4567", 0},
      {"55-51", "(999) 999-9999|XXX-XXX", -1, kPictureKindClauses, "55-51", 1},
      {"555-123", "(999) 999-9999|XXX-XXX", -1, kPictureKindClauses, "555-123", 0},
      {"ab", "XXX", -1, kPictureKindClauses, "ab", 1},
      {"ab", "|", -1, kPictureKindClauses, "ab", 0},
      {"ab", "sapX", -1, kPictureKindClauses, "ab ", 0},
      {"ab", "", 4, kPictureKindSap, "ab ", 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseIni("");
    EXPECT_EQ(Format(cases[i].value, cases[i].picture, cases[i].length, cases[i].kind), cases[i].want)
        << "case " << i;
    EXPECT_EQ(Reports(-156), cases[i].reports) << "case " << i;
  }
}

TEST_F(FieldPicturesTest, NamedCurrencySets) {
  UseIni(
      "[Currency_EUR]\nCurrencyDot=,\nCurrencyComma=.\nCurrencyLocation=RIGHT\nCurrencySymbol=\\32EUR\n"
      "CurrencyInDot=,\nCurrencyInComma=.\nFieldSymbolSet=5\nUnknownKey=1\n"
      "[Currency_BAD]\nCurrencyDot=\n[Currency_KEEP]\nCurrencyDot=(DEFAULT)\nCurrencySymbol=(NONE)\n");
  EXPECT_EQ(Format("1.234,5", "[EUR]$9,999.99", 14, kPictureKindNumeric), "1.234,50 EUR");
  EXPECT_EQ(Reports(-27), 1);  // FieldSymbolSet is no currency key; UnknownKey is skipped
  // The stored set is used again without reading the INI file.
  UseIni("");
  EXPECT_EQ(Format("2,5", "[EUR]$9.99", 10, kPictureKindNumeric), "2,50 EUR");
  EXPECT_EQ(Reports(-26), 0);

  UseIni("[Currency_BAD]\nCurrencyDot=\n[Currency_KEEP]\nCurrencyDot=(DEFAULT)\nCurrencySymbol=(NONE)\n");
  EXPECT_EQ(Format("2.5", "[BAD]$9.99", 10, kPictureKindNumeric), "$2.50");  // the default set
  EXPECT_EQ(Reports(-27), 1);
  EXPECT_EQ(FindCurrencySet("BAD"), nullptr);
  EXPECT_EQ(Format("2.5", "[NONE]$9.99", 11, kPictureKindNumeric), "$2.50");
  EXPECT_EQ(Reports(-26), 1);
  EXPECT_EQ(Format("2.5", "[KEEP]$9.99", 11, kPictureKindNumeric), "2.50");
  ASSERT_NE(FindCurrencySet("KEEP"), nullptr);
  EXPECT_EQ(FindCurrencySet("KEEP")->decimalPoint, ".");
}

TEST_F(FieldPicturesTest, CurrentFieldPicture) {
  JobState& j = Job();
  j.formpages.resize(1);
  j.formpages[0].fields.resize(1);
  j.formpages[0].details.resize(1);
  j.formpages[0].details[0].texts[1] = "9,999.99";
  j.formpages[0].details[0].type = 1;
  j.curpage = 0;
  j.curfield = 0;
  TextHolder v = std::string("1234.5");
  j.active.bFieldPictures = 0;
  EXPECT_EQ(FormatFieldWithPicture(v), 0);
  EXPECT_EQ(v, "1234.5");
  j.active.bFieldPictures = 1;
  EXPECT_EQ(FormatFieldWithPicture(v), 0);
  EXPECT_EQ(v, "1,234.50");
  v = std::string("12345");  // L is the picture's length: 8
  EXPECT_EQ(FormatFieldWithPicture(v), 0);
  EXPECT_EQ(v, "********");
  j.formpages[0].details[0].type = 0;  // a clause list: as a text picture it needs 7 digits
  v = std::string("12345");
  EXPECT_EQ(FormatFieldWithPicture(v), 0);
  EXPECT_EQ(v, "12345");
  EXPECT_EQ(Reports(-156), 1);
}

}  // namespace
