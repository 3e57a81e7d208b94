// Baseline shifts: the text form, equality of neutral shifts, applying, the archive fields;
// the text option preference.
#include <gtest/gtest.h>

#include <clocale>

#include "lib/graphics/testing/record_stream.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/tests/comma_locale.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

TEST(BaselineShift, TextFormParsesAndPrints) {
  struct Case {
    const char16_t* text;
    qvBaselineShift::ModeCode mode;
    double factor;
    const char* printed;
  };
  const Case cases[] = {
      {u"baseline", qvBaselineShift::None, 0, "baseline"},
      {u"  baseline ", qvBaselineShift::None, 0, "baseline"},
      {u"50%", qvBaselineShift::Proportional, 0.5, "50%"},
      {u"12.5%", qvBaselineShift::Proportional, 0.125, "12.5%"},
      {u"-33.333%", qvBaselineShift::Proportional, -0.33333, "-33.33%"},
      {u"3pt", qvBaselineShift::Offset, 0, "3pt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvBaselineShift b{qvString(cases[i].text)};
    EXPECT_EQ(b.Mode(), cases[i].mode) << "case " << i;
    EXPECT_NEAR(b.Factor(), cases[i].factor, 1e-12) << "case " << i;
    EXPECT_EQ(TextUtf8(b.GetString()), cases[i].printed) << "case " << i;
  }
  // The table has no column for a length, and an offset reads as factor 0, so the 3 points are
  // checked here.
  EXPECT_EQ(qvBaselineShift(qvString(u"3pt")).OffsetSpan(), Pt(3));
}

TEST(BaselineShift, NumbersUseAFullStopWhateverTheLocale) {
  std::string printed;
  double factor = 0;
  {
    // With a decimal comma in force, a locale-bound parser would stop at the full stop and read
    // 12, giving 0.12. Results are carried out of the block and compared after it.
    const qvtest::CommaLocale comma;
    ASSERT_TRUE(comma.ready()) << "localedef could not compile de_DE";
    const qvBaselineShift b{qvString(u"12.5%")};
    printed = TextUtf8(b.GetString());
    factor = b.Factor();
  }
  EXPECT_DOUBLE_EQ(factor, 0.125);
  EXPECT_EQ(printed, "12.5%");
}

TEST(BaselineShift, NeutralShiftsAreEqualAndApplying) {
  EXPECT_TRUE(qvBaselineShift(0.0) == qvBaselineShift());
  EXPECT_TRUE(qvBaselineShift(Pt(0)) == qvBaselineShift(0.0));
  // Half the size equals 6 points only at 12 point, so the two must not compare equal.
  EXPECT_FALSE(qvBaselineShift(0.5) == qvBaselineShift(Pt(6)));
  // The proportional shift adds its share of the second argument to the first: 10 + 0.5 * 8 = 14.
  // The offset of -2 below ignores the size: 10 - 2 = 8.
  EXPECT_EQ(qvBaselineShift(0.5).ApplyShift(Pt(10), Pt(8)), Pt(14));
  EXPECT_EQ(qvBaselineShift().ApplyShift(Pt(10), Pt(8)), Pt(10));
  EXPECT_EQ(qvBaselineShift(Pt(-2)).ApplyShift(Pt(10), Pt(8)), Pt(8));
}

TEST(BaselineShift, ArchiveFieldsReadBack) {
  // 0.29 has no exact binary form: times 100 it falls just under 29, so cutting instead of
  // rounding would show as 28.
  for (const qvBaselineShift& b : {qvBaselineShift(0.5), qvBaselineShift(0.29), qvBaselineShift(Pt(-4))}) {
    GfxRecordStream out;
    b.Serialize(&out.s, 0);
    GfxRecordStream in(out.Bytes());
    qvBaselineShift back;
    back.Deserialize(&in.s);
    EXPECT_TRUE(back == b) << TextUtf8(b.GetString()) << " read back as " << TextUtf8(back.GetString());
  }
}

TEST(TextPrefOpt, ValueAndKind) {
  qvTextPrefOpt opt(7, 2);
  EXPECT_EQ(opt.Opt(), 2);
  EXPECT_TRUE(opt.IsDerivedFrom(qvPrefNum::kTypeId));
  EXPECT_TRUE(opt.IsDerivedFrom(qvTextType::kPrefOpt));
  // The clone is a separate object that the caller has to delete, hence the owning pointer.
  std::unique_ptr<qvTextPrefOpt> clone(static_cast<qvTextPrefOpt*>(opt.Clone()));
  EXPECT_EQ(clone->Opt(), 2);
}

}  // namespace
