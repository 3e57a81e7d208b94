// The pre-parse writer: the margin list, its summary and the first paragraph's alignment.
#include <gtest/gtest.h>

#include <vector>

#include "lib/richtext/pre_parse_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

// Plays attributes, text and paragraph marks into the pre-parse writer and reads two strings back:
// the margins it met, in ascending order with their unit, and the alignment of the first
// paragraph. The writer gathers across calls, so a new one is made for each case. A case is a list
// of steps, with Margins building the attribute ones. In counts 72000 to the inch, so 0.5 becomes
// 36000, the same length as 36 points.
qvUnitSpan In(double v) { return qvUnitSpan(qvUnitSpan::UnitInch, static_cast<int32_t>(v * 72000)); }

struct Step {
  enum Kind { kAttr, kText, kPara } kind;
  qvTextAttr attr{};
};

// A null pointer or 0 leaves the field unset, which is not the same as a margin set to zero.
Step Margins(const qvUnitSpan* left, const qvUnitSpan* special = nullptr, int justify = 0) {
  Step s{Step::kAttr};
  if (left) s.attr.MarginL(*left);
  if (special) s.attr.Special(*special);
  if (justify) s.attr.JustifyH(static_cast<qvTextAttr::JustHCode>(justify));
  return s;
}

TEST(PreParseOut, MarginsAndTheFirstParagraphsAlignment) {
  const qvUnitSpan zero = In(0), half = In(0.5), quarter = In(-0.25), pt36 = Pt(36), wide = In(1.25);
  struct Case {
    const char* what;
    int paragraphFormatting;
    std::vector<Step> steps;
    const char* summary;
    const char* justification;
  };
  // Code 1 is left, 2 centred, 3 right and 4 justified. Before the first text or mark a later code
  // replaces an earlier one, so 3 then 2 gives centred, and the 3 behind the text comes too late.
  // For the hanging indent the added position is the margin less the indent: 0.5 - (-0.25) = 0.75.
  const Case cases[] = {
      {"no margins, no summary", 1, {Margins(&zero), Margins(nullptr)}, "", ""},
      {"one margin met twice, 36 pt the same as 0.5 in", 1, {Margins(&half), Margins(&pt36)}, "0.5 in", ""},
      {"ascending, whatever the order met", 0, {Margins(&wide), Margins(&half)}, "0.5 1.25 in", ""},
      {"a hanging indent adds its position with paragraph formatting", 1, {Margins(&half, &quarter)},
       "0.5 0.75 in", ""},
      {"only left margins without paragraph formatting, no alignment", 0, {Margins(&half, &quarter, 2)}, "0.5 in",
       ""},
      {"the first paragraph centred, later ones do not count", 1,
       {Margins(nullptr, nullptr, 3), Margins(nullptr, nullptr, 2), Step{Step::kText}, Margins(nullptr, nullptr, 3)},
       "", "_align_center"},
      {"justified leaves it; left empties it", 1,
       {Margins(nullptr, nullptr, 3), Margins(nullptr, nullptr, 4), Step{Step::kPara}}, "", "_align_right"},
      {"left", 1, {Margins(nullptr, nullptr, 2), Margins(nullptr, nullptr, 1)}, "", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextPreParseOut out(nullptr, qvUnitSpan::UnitInch, cases[i].paragraphFormatting);
    for (const Step& s : cases[i].steps) {
      if (s.kind == Step::kAttr) out.Attr(s.attr);
      else if (s.kind == Step::kText) out.Text(u"x");
      else out.Para();
    }
    EXPECT_EQ(TextUtf8(out.Translation()), cases[i].summary) << "case " << i << ": " << cases[i].what;
    EXPECT_EQ(TextUtf8(out.FirstParaJustification()), cases[i].justification) << "case " << i << ": " << cases[i].what;
  }
}

TEST(PreParseOut, CopiesOwnTheirListAndResetEmptiesIt) {
  qvTextPreParseOut out(nullptr, qvUnitSpan::UnitInch, 1);
  qvTextAttr a;
  a.MarginL(In(1));
  out.Attr(a);
  // Copied before the reset: if both shared one list, the reset would empty the copy as well.
  qvTextPreParseOut copy(out);
  out.Reset();
  EXPECT_EQ(out.MarginList().Count(), 0u);
  ASSERT_EQ(copy.MarginList().Count(), 1u);
  // The key is the margin as a number, 72000 for one inch; the value is its text without the unit.
  EXPECT_EQ(copy.MarginList()[0]->key, 72000);
  EXPECT_EQ(TextUtf8(copy.Translation()), "1 in");
  qvTextMarginList list;
  copy.CopyMarginList(list);
  EXPECT_EQ(TextUtf8(list[0]->value), "1");
}

}  // namespace
