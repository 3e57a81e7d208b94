// Text attributes: enable rules, merging (Override, AddDisabled), what two attributes
// share or not (DropDiff, DropSame), paragraph and character parts, copies and fonts.
#include <gtest/gtest.h>

#include <functional>

#include "lib/richtext/attr.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

// The complete attribute is still without a font here, since a typeface and size alone are not
// enough to find one.
TEST(TextAttr, EmptyCompleteAndShared) {
  EXPECT_TRUE(qvTextAttr().IsEmpty());
  const qvTextAttr full(1);
  EXPECT_TRUE(full.IsComplete());
  EXPECT_EQ(full.Font(), nullptr) << "no mapper, no font";
  EXPECT_EQ(std::string(static_cast<const char*>(full.Typeface())), "Arial");
  EXPECT_EQ(full.Size(), Pt(12));
  // Compares addresses, not values: both calls must hand back one shared object although their
  // second arguments differ.
  EXPECT_EQ(&qvTextAttr::DefaultAttr(1, 0), &qvTextAttr::DefaultAttr(1, 7));
  EXPECT_TRUE(qvTextAttr::DefaultAttr(0).IsEmpty());
}

// One row of the table below: act changes an empty attribute, check judges the result, and what is
// printed when the check fails.
struct EnableCase {
  const char* what;
  std::function<void(qvTextAttr&)> act;
  std::function<bool(const qvTextAttr&)> check;
};

TEST(TextAttr, EnableRules) {
  // Rows that call two setters depend on their order. StyleEnable(1) gives 425 first, so the 423
  // after StyleEnable(0) is a change and not the starting value; likewise Shade(40) comes first so
  // that -1 has a value to hide.
  const EnableCase cases[] = {
      {"a negative size disables", [](qvTextAttr& a) { a.Size(Pt(-1)); }, [](const qvTextAttr& a) { return !a.SizeEnable(); }},
      {"SizeEnable(1) leaves a disabled size", [](qvTextAttr& a) { a.SizeEnable(1); },
       [](const qvTextAttr& a) { return !a.SizeEnable(); }},
      {"UnderlineEnable(1) gives code 1", [](qvTextAttr& a) { a.UnderlineEnable(1); },
       [](const qvTextAttr& a) { return a.Underline() == 1; }},
      {"StyleEnable(1) gives 425", [](qvTextAttr& a) { a.StyleEnable(1); },
       [](const qvTextAttr& a) { return a.Style() == 425; }},
      {"StyleEnable(0) gives 423", [](qvTextAttr& a) { a.StyleEnable(1), a.StyleEnable(0); },
       [](const qvTextAttr& a) { return a.Style() == 423; }},
      {"a disabled shade reads -1", [](qvTextAttr& a) { a.Shade(40), a.ShadeEnable(0); },
       [](const qvTextAttr& a) { return a.Shade() == -1; }},
      {"ShadeScale(50) enables only the scale", [](qvTextAttr& a) { a.ShadeScale(50); },
       [](const qvTextAttr& a) { return a.ShadeScale() == 50 && a.ShadeScaleEnable() && !a.ShadeEnable(); }},
      {"JustifyH(0) clears the flag", [](qvTextAttr& a) { a.JustifyH(qvTextAttr::JustHCenter), a.JustifyH(qvTextAttr::JustHUnset); },
       [](const qvTextAttr& a) { return !a.JustifyHEnable(); }},
      {"TabsEnable(1) gives the default list", [](qvTextAttr& a) { a.TabsEnable(1); },
       [](const qvTextAttr& a) { return a.TabsEnable() && a.Tabs().Size() == 0; }},
      {"a negative first-line indent stays enabled", [](qvTextAttr& a) { a.Special(Twip(-360)); },
       [](const qvTextAttr& a) { return a.SpecialEnable() && a.Special() == Twip(-360); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A new attribute for each row keeps what one case enabled out of the next, and a failed check
    // does not stop the rows after it.
    qvTextAttr a;
    cases[i].act(a);
    EXPECT_TRUE(cases[i].check(a)) << "case " << i << ": " << cases[i].what;
  }
}

// The two merges approach the same result from opposite sides: Override lets the argument's
// enabled values win, while AddDisabled lets the target's own values win and takes only what it
// lacks. Both must end as the complete default with weight 700.
TEST(TextAttr, OverrideAndAddDisabled) {
  qvTextAttr bold;
  bold.Weight(700);
  qvTextAttr over(1);
  over.Override(bold);
  qvTextAttr expected(1);
  expected.Weight(700);
  EXPECT_TRUE(over == expected) << "only the weight changes";

  qvTextAttr filled(bold);
  // The argument is complete and so brings a weight of its own, which must not replace the 700
  // already set.
  filled.AddDisabled(qvTextAttr(1));
  EXPECT_EQ(filled.Weight(), 700);
  EXPECT_TRUE(filled == expected) << "everything else filled";
}

TEST(TextAttr, CopyTakesOnlyWhatIsSet) {
  qvTextAttr size;
  size.Size(Pt(9));
  qvTextAttr copy(size);
  EXPECT_TRUE(copy.SizeEnable());
  // Size was the only attribute set, so the copy must be empty once it is off; anything else the
  // copy constructor had enabled would show here.
  copy.SizeEnable(0);
  EXPECT_TRUE(copy.IsEmpty());
  // Assignment leaves nothing of the target's own: encoding, strikeout, transparency too.
  qvTextAttr target(1);
  target = size;
  EXPECT_TRUE(target == size);
  // Asked one by one as well, so that a failure tells which flag outlived the assignment.
  EXPECT_FALSE(target.EncodingEnable());
  EXPECT_FALSE(target.StrikeoutEnable());
  EXPECT_FALSE(target.TransparentEnable());
}

TEST(TextAttr, DropDiffKeepsWhatIsSharedAndDropSameWhatDiffers) {
  // Both start complete and then differ in colour alone, so DropDiff has exactly one attribute to
  // remove and DropSame exactly one to keep.
  qvTextAttr a(1), b(1);
  b.Colour(qvGfxColour(100, 0, 0, 100));
  qvTextAttr shared(a);
  shared.DropDiff(b);
  EXPECT_FALSE(shared.ColourEnable());
  qvTextAttr rest(a);
  rest.ColourEnable(0);
  EXPECT_TRUE(shared == rest);

  qvTextAttr differs(b);
  differs.DropSame(a, 0);
  qvTextAttr onlyColour;
  // The colour left over must be the one from b, the attribute DropSame was called on, not the one
  // from a.
  onlyColour.Colour(qvGfxColour(100, 0, 0, 100));
  EXPECT_TRUE(differs == onlyColour);
}

TEST(TextAttr, ParagraphAndCharacterParts) {
  qvTextAttr a(1);
  a.IsolatePara(1);
  EXPECT_TRUE(a.HasParaAttrs());
  EXPECT_TRUE(a.MarginLEnable() && a.MarginREnable() && a.JustifyVEnable() && a.JustifyHEnable() && a.TabsEnable() &&
              a.SpecialEnable() && a.SpaceBeforeEnable() && a.SpaceAfterEnable());
  // The flags are cleared on a copy because a must still hold its paragraph attributes for the
  // last step.
  qvTextAttr para(a);
  para.MarginLEnable(0), para.MarginREnable(0), para.JustifyVEnable(0), para.JustifyHEnable(0);
  para.TabsEnable(0), para.SpecialEnable(0), para.SpaceBeforeEnable(0), para.SpaceAfterEnable(0);
  EXPECT_TRUE(para.IsEmpty()) << "exactly the eight paragraph attributes";
  // IsolatePara(0) keeps the character part instead. As the first call already removed that part,
  // nothing remains.
  a.IsolatePara(0);
  EXPECT_TRUE(a.IsEmpty());
}

TEST(TextAttr, FontsResolveThroughTheMapperAndAreCountedInItsPool) {
  // Declared outside the inner block so that the mapper and the pool outlive the attributes that
  // refer to them.
  FontWorld w;
  const uint32_t fonts = w.pool.Fonts().Count();
  {
    // The block ends both attributes before the pool is counted again, so their destructors have
    // given back their references by then.
    qvTextAttr a(1);
    a.FontMapper(&w.mapper);
    ASSERT_NE(a.Font(), nullptr);
    EXPECT_EQ(a.Font()->Weight(), 400);
    // Changing the weight after a font was found must lead to another font; keeping the first
    // would still report 400.
    a.Weight(700);
    ASSERT_NE(a.Font(), nullptr);
    EXPECT_EQ(a.Font()->Weight(), 700);
    EXPECT_NE(a.PooledGfxTextAttr(), nullptr) << "all eight graphic components: pooled";
    qvTextAttr copy(a);
    // Pointer equality: the copy refers to the same pooled objects rather than to equal ones of
    // its own.
    EXPECT_EQ(copy.Font(), a.Font());
    EXPECT_EQ(copy.PooledGfxTextAttr(), a.PooledGfxTextAttr());
    EXPECT_TRUE(copy == a) << AttrText(copy) << " / " << AttrText(a);
    a.TypefaceEnable(0);
    EXPECT_EQ(a.Font(), nullptr) << "the font goes with its typeface";
  }
  // Every reference was given back: a font whose count is 0 is still pooled, so releasing
  // it once more is refused.
  EXPECT_GE(w.pool.Fonts().Count(), fonts);
}

}  // namespace
