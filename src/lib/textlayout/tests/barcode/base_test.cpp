// The barcode base: the data field and the valid text, check texts, MaxExtent, the element
// tables, equality, and the bar fill under a changing graphic source.
#include <gtest/gtest.h>

#include "lib/core/ptr_array.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/pool.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"

namespace {

using namespace barcode_base_test;

unsigned FieldCount(const qvTextStream& s) {
  qvPtrArray<qvTextField*> fields;
  s.EnumField(fields);
  return fields.Count();
}

TEST(BarcodeBase, NewBarcodeHasOneEmptyDataFieldAndAValidCopy) {
  DigitCode b;
  EXPECT_EQ(FieldCount(*b.TextLabel()), 1u);
  ASSERT_NE(b.Field(), nullptr);
  EXPECT_EQ(b.Field()->Barcode(), &b);
  EXPECT_EQ(b.Field()->Total(), 0u);
  qvBcField* valid = b.TextField();
  ASSERT_NE(valid, nullptr);
  EXPECT_NE(valid, b.Field());
  EXPECT_EQ(valid->Barcode(), nullptr);
  EXPECT_NE(valid->Position()->Stream(), b.Field()->Position()->Stream());
}

// Validation removes what ValidChar refuses; the check text is appended only when asked
// and only when the class leaves the check to the base.
TEST(BarcodeBase, ValidTextAndCheckText) {
  struct Case {
    const char16_t* data;
    int checksum, ownCheck;
    std::string valid;
  };
  const Case cases[] = {
      {u"12A3", 0, 0, "123"},
      {u"12A3", 1, 0, "1236"},  // 1 + 2 + 3
      {u"12A3", 1, 1, "123"},
      {u"", 1, 0, "0"},
      {u"x9y9z", 1, 0, "998"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    DigitCode b(cases[i].checksum, qvBarcode::TextNone);
    b.ownCheck = cases[i].ownCheck;
    AppendData(b, cases[i].data);
    EXPECT_EQ(FieldText(b.TextField()), cases[i].valid) << "case " << i;
    std::string data;
    for (const char16_t* p = cases[i].data; *p; ++p) data += static_cast<char>(*p);
    EXPECT_EQ(FieldText(b.Field()), data) << "case " << i;
  }
}

TEST(BarcodeBase, EditingTheDataDropsTheValidText) {
  DigitCode b(1, qvBarcode::TextNone);
  AppendData(b, u"12");
  ASSERT_EQ(FieldText(b.TextField()), "123");
  const qvUnitSpan before = b.Width();
  AppendData(b, u"5");
  EXPECT_EQ(FieldText(b.TextField()), "1258");
  // 1 2 3 drawn wide, narrow, wide; 1 2 5 8 one narrow bar and space more.
  EXPECT_EQ(b.Width().Value() - before.Value(), 2 * kNarrow);
  // The setters of the flag and the text code leave the valid text as it is.
  b.Checksum(0);
  EXPECT_EQ(FieldText(b.TextField()), "1258");
  b.Update();
  EXPECT_EQ(FieldText(b.TextField()), "125");
}

// "12" is measured as "00000" by MaxExtent(5) and stays "12"; MaxExtent(2) and, without a
// hint or maximum size, MaxExtent(0) measure the data as it is.
TEST(BarcodeBase, MaxExtentMeasuresSubstitutedZerosAndKeepsTheData) {
  DigitCode zeros;
  AppendData(zeros, u"00000");
  const qvUnitSpan fiveZeros = zeros.Width();
  ASSERT_EQ(fiveZeros.Value(), 5 * 2 * kNarrow);

  DigitCode b;
  AppendData(b, u"12");
  const qvUnitSpan asIs = b.Width();
  struct Case {
    unsigned count;
    int32_t width;
  };
  const Case cases[] = {{5, fiveZeros.Value()}, {2, asIs.Value()}, {0, asIs.Value()}, {1, 2 * kNarrow}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const qvRect r = b.MaxExtent(cases[i].count);
    EXPECT_EQ(r.Left().Value(), 0) << "case " << i;
    EXPECT_EQ(r.Top().Value(), 0) << "case " << i;
    EXPECT_EQ(r.Right().ValueAsUnit(qvUnitSpan::UnitInch), cases[i].width) << "case " << i;
    EXPECT_EQ(r.Bottom().ValueAsUnit(qvUnitSpan::UnitInch), kBarHeight) << "case " << i;
    EXPECT_EQ(FieldText(b.Field()), "12") << "case " << i;
    EXPECT_EQ(FieldText(b.TextField()), "12") << "case " << i;
  }
  // With a maximum size of 4 and no count, four zeros are measured.
  b.Field()->MaxSize(4, 0);
  EXPECT_EQ(b.MaxExtent(0).Right().ValueAsUnit(qvUnitSpan::UnitInch), 4 * 2 * kNarrow);
  EXPECT_EQ(FieldText(b.Field()), "12");
}

TEST(BarcodeBase, TablesGrowOnSettingAndGiveZeroPastTheirEnd) {
  DigitCode b;
  for (unsigned i = 2; i < 5; ++i) b.BarWidth(i, Inch(100 * i));
  ASSERT_EQ(b.BarWidths().Count(), 5u);
  EXPECT_EQ(b.BarWidth(7).Value(), 0);
  b.BarWidth(7, Inch(99));
  ASSERT_EQ(b.BarWidths().Count(), 8u);
  EXPECT_EQ(b.BarWidth(5).Value(), 0);
  EXPECT_EQ(b.BarWidth(6).Value(), 0);
  EXPECT_EQ(b.BarWidth(7).Value(), 99);
  EXPECT_EQ(b.BarSpace(9).Value(), 0);

  PostalCode p;
  EXPECT_EQ(p.MaxHeight().Value(), 8880);
  EXPECT_EQ(p.BarHeight(3).Value(), 0);
  p.BarHeight(3, Inch(9000));
  EXPECT_EQ(p.MaxHeight().Value(), 9000);
  EXPECT_EQ(p.BarHeights().Count(), 4u);
}

TEST(BarcodeBase, EqualityCoversLabelFlagsCodeTablesAndFill) {
  DigitCode a(1, qvBarcode::TextBelow), b(1, qvBarcode::TextBelow);
  AppendData(a, u"42");
  AppendData(b, u"42");
  EXPECT_TRUE(a == b);
  qvGfxFillAttr red;
  red.Colour(qvGfxColour(255, 0, 0, 255));
  a.FillAttr(red);
  EXPECT_FALSE(a == b);  // a fill attribute on one side only
  b.FillAttr(red);
  EXPECT_TRUE(a == b);  // two equal fills held apart
  b.BarHeight(Inch(1));
  EXPECT_FALSE(a == b);
  DigitCode c(a);
  EXPECT_TRUE(c == a);
  EXPECT_EQ(c.Field()->Barcode(), &c);
  EXPECT_NE(c.FillAttr(), a.FillAttr());
  c.Text(qvBarcode::TextAbove);
  EXPECT_FALSE(c == a);
  c = b;
  EXPECT_TRUE(c == b);
  EXPECT_EQ(c.Field()->Barcode(), &c);
  EXPECT_EQ(FieldText(c.Field()), "42");
}

// A pooled fill moves into the new source's pool, or becomes an owned copy without one;
// the old pool entry is released.
TEST(BarcodeBase, FillFollowsTheGraphicSource) {
  qvGfxAttrPool first, second;
  qvGfxFillAttr grey;
  grey.Colour(qvGfxColour(128, 128, 128, 255));
  DigitCode b;
  b.AttrPool(&first);
  b.FillAttr(grey);
  ASSERT_EQ(first.FillAttrs().Count(), 1u);
  EXPECT_EQ(b.FillAttr(), first.FillAttrs().Item(0));
  b.FillAttr(*b.FillAttr());  // the stored object itself: nothing changes
  EXPECT_EQ(first.FillAttrs().Users(0), 1u);

  b.AttrPool(&second);
  EXPECT_EQ(first.FillAttrs().Count(), 0u);
  ASSERT_EQ(second.FillAttrs().Count(), 1u);
  EXPECT_EQ(b.FillAttr(), second.FillAttrs().Item(0));
  EXPECT_EQ(b.TextLabel()->AttrPool(), &second);

  b.GfxSource(qvTextGfxSource());
  EXPECT_EQ(second.FillAttrs().Count(), 0u);
  ASSERT_NE(b.FillAttr(), nullptr);
  EXPECT_TRUE(*b.FillAttr() == grey);
}

}  // namespace
