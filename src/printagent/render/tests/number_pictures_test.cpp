/*
 * Turns numbers into text through masks, currency flags, fixed decimals and the SAP sign layout,
 * reads such text back into numbers, and compares the outcome with expected values. Most tests
 * walk a table of cases whose index goes into the failure message. The mask, currency and reading
 * tests first pass a raw currency set through PrepareCurrencySettings and hand only the prepared
 * result to the function they call. The fixed-decimal and SAP calls take no currency settings at
 * all.
 */
#include "printagent/render/number_pictures.h"

#include "printagent/render/tests/render_fixture.h"

namespace {

class NumberPicturesTest : public RenderTest {
 protected:
  // The default currency set, prepared as the formatters get it.
  static CurrencySettings Prepared(const std::string& inDot = "", const std::string& inComma = "",
                                   int location = 0) {
    CurrencySettings c;
    c.decimalPoint = ".";
    c.thousandsSeparator = ",";
    c.symbolPosition = location;
    c.symbol = "$";
    c.credit = "CR";
    c.debit = "DB";
    c.parentheses = "()";
    c.inputDecimalPoint = inDot;
    c.inputThousandsSeparator = inComma;
    CurrencySettings p;
    PrepareCurrencySettings(c, p);
    return p;
  }
};

TEST_F(NumberPicturesTest, MaskTable) {
  struct Case {
    const char* mask;
    double number;
    // A length of -1 sets no limit. With 8, 12345 under 9,999.99 would need the nine characters of
    // 12,345.00, so the field is filled with eight asterisks; with -1 the same number outgrows its
    // mask and is printed whole.
    int length;
    // A sign place stays in the text when the sign does not apply: 5 under 999.99- ends in one
    // blank, under 999.99CR in two, and in parentheses it has a blank at both ends. A single $
    // keeps its column, while a row of them moves up to the first digit.
    const char* want;
  } cases[] = {
      {.mask = "ZZZ9.99", .number = 5, .length = -1, .want = "5.00"},
      {.mask = "ZZZ9.99", .number = 0, .length = -1, .want = "0.00"},
      {.mask = "ZZZ.ZZ", .number = 0, .length = -1, .want = ""},
      {.mask = "$ZZ9.99", .number = 5, .length = -1, .want = "$  5.00"},
      {.mask = "$$$9.99", .number = 5, .length = -1, .want = "$5.00"},
      {.mask = "9,999.99", .number = 1234.5, .length = 8, .want = "1,234.50"},
      {.mask = "9,999.99", .number = 12345, .length = 8, .want = "********"},
      {.mask = "9,999.99", .number = 12345, .length = -1, .want = "12,345.00"},
      {.mask = "999.99-", .number = -5, .length = -1, .want = "005.00-"},
      {.mask = "999.99-", .number = 5, .length = -1, .want = "005.00 "},
      {.mask = "999.99CR", .number = -5, .length = -1, .want = "005.00CR"},
      {.mask = "999.99CR", .number = 5, .length = -1, .want = "005.00  "},
      {.mask = "999.99DB", .number = 5, .length = -1, .want = "005.00DB"},
      {.mask = "999.99DB", .number = -5, .length = -1, .want = "005.00CR"},
      {.mask = "(999.99)", .number = -5, .length = -1, .want = "(005.00)"},
      {.mask = "(999.99)", .number = 5, .length = -1, .want = " 005.00 "},
      {.mask = "-999.99", .number = -5, .length = -1, .want = "-005.00"},
      {.mask = "999", .number = 7, .length = -1, .want = "007"},
      {.mask = "ZZ9.99", .number = 0.5, .length = -1, .want = "0.50"},
      {.mask = "9,999,999", .number = 1234567, .length = -1, .want = "1,234,567"},
  };
  const CurrencySettings c = Prepared();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The starting x shows that the formatter replaces the old text, even when the result is
    // empty, as for 0 under ZZZ.ZZ.
    std::string out = "x";
    FormatNumberMask(cases[i].number, out, cases[i].mask, c, cases[i].length);
    EXPECT_EQ(out, cases[i].want) << "case " << i << " mask " << cases[i].mask;
  }
}

TEST_F(NumberPicturesTest, CurrencyPictures) {
  struct Case {
    // A leading x takes up the first place, so that a comma after it does switch grouping on.
    const char* flags;  // after the '@'
    double number;
    // 0 puts the currency symbol before the number, 1 after it.
    int location;
    const char* want;
  } cases[] = {
      {.flags = ",C", .number = -1234.5, .location = 0, .want = "$1234.50CR"},  // only C is read: no grouping
      {.flags = "x,C", .number = -1234.5, .location = 0, .want = "$1,234.50CR"},
      {.flags = "x,", .number = 1234567, .location = 1, .want = "1,234,567.00$"},
      {.flags = "x-", .number = -3, .location = 0, .want = "$3.00-"},
      {.flags = "x-", .number = 3, .location = 0, .want = "$3.00 "},
      {.flags = "xD", .number = 3, .location = 0, .want = "$3.00DB"},
      {.flags = "", .number = -3, .location = 0, .want = "$-3.00"},
      {.flags = "x,", .number = -123, .location = 0, .want = "$-123.00"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out;
    // The settings are prepared anew for each case because the symbol's position is part of them.
    FormatCurrencyPicture(cases[i].number, out, cases[i].flags, Prepared("", "", cases[i].location), -1);
    EXPECT_EQ(out, cases[i].want) << "case " << i;
  }
}

TEST_F(NumberPicturesTest, ReadingNumbers) {
  struct Case {
    const char* text;
    const char* inDot;
    const char* inComma;
    bool ok;
    // Compared only when ok is true. Text after the digits does not make reading fail (12 apples
    // gives 12), but text with no number does, and so does one character serving as both decimal
    // point and separator.
    double want;
  } cases[] = {
      {.text = "($1,234.50)", .inDot = "", .inComma = "", .ok = true, .want = -1234.5},
      {.text = "1.234,50", .inDot = ",", .inComma = ".", .ok = true, .want = 1234.5},
      {.text = "1.234", .inDot = ".", .inComma = ".", .ok = false, .want = 0},
      {.text = "  - 12.5", .inDot = "", .inComma = "", .ok = true, .want = -12.5},
      {.text = "12.50CR", .inDot = "", .inComma = "", .ok = true, .want = -12.5},
      {.text = "12.50 DB", .inDot = "", .inComma = "", .ok = true, .want = 12.5},
      {.text = "7-", .inDot = "", .inComma = "", .ok = true, .want = -7},
      {.text = "+7", .inDot = "", .inComma = "", .ok = true, .want = 7},
      {.text = "12 apples", .inDot = "", .inComma = "", .ok = true, .want = 12},
      {.text = "1.2.3", .inDot = "", .inComma = "", .ok = false, .want = 0},
      {.text = "abc", .inDot = "", .inComma = "", .ok = false, .want = 0},
      {.text = "", .inDot = "", .inComma = "", .ok = true, .want = 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string text = cases[i].text;
    // No case expects -99, so a successful read that leaves n unset is caught, even where 0 is
    // wanted.
    double n = -99;
    EXPECT_EQ(ParsePictureNumber(text, n, Prepared(cases[i].inDot, cases[i].inComma)), cases[i].ok) << "case " << i;
    if (cases[i].ok) {
      EXPECT_DOUBLE_EQ(n, cases[i].want) << "case " << i;
    }
  }
}

TEST_F(NumberPicturesTest, FixedDecimalsAndSap) {
  std::string out;
  FormatFixedDecimals(0.5, -1, 2, out);
  EXPECT_EQ(out, "0.50");
  FormatFixedDecimals(7, -1, 0, out);
  EXPECT_EQ(out, "7");
  // A length of 3 cuts the five decimals to two, yet 1.23 is four characters long: here the length
  // limits the decimals, not the whole text.
  FormatFixedDecimals(1.23456, 3, 5, out);  // at most L - 1 decimals
  EXPECT_EQ(out, "1.23");
  FormatFixedDecimals(-2.5, -1, 1, out);
  EXPECT_EQ(out, "-2.5");
  FormatFixedDecimals(1e300, -1, 2, out);  // no fixed buffer to overrun
  // 301 digits before the point, the point itself and two decimals make 304.
  EXPECT_EQ(out.size(), 304u);

  struct Case {
    const char* text;
    int length;
    // A number without a sign gets a blank in the sign's place, unless it already fills the
    // length, as 123 does with 3.
    const char* want;
  } sap[] = {{"12", -1, "12 "}, {"12-", -1, "12-"}, {"(12)", -1, "(12)"}, {"", -1, ""}, {"123", 3, "123"},
             {"12", 3, "12 "}};
  for (std::size_t i = 0; i < std::size(sap); ++i) {
    // The picture is applied in place, so each case works on its own copy.
    std::string t = sap[i].text;
    FormatSapPicture(t, sap[i].length);
    EXPECT_EQ(t, sap[i].want) << "case " << i;
  }
}

}  // namespace
