// Geometry values: angles, rotation of points and rectangles, rectangle algebra, margins,
// the numeric helpers and the archive records.
#include "lib/core/qvgeometry.h"

#include <gtest/gtest.h>

#include "lib/core/tests/record_bytes.h"
#include "lib/core/tests/text.h"
#include "lib/core/tests/unit_codes.h"
#include "lib/platform/tests/raised_ids.h"

namespace {

using Ids = std::vector<int>;

// Checks geometry values by building them from whole numbers and comparing exact results. Three
// small helpers make spans, pairs and rectangles in the kIn unit, so the tables can hold bare
// numbers, and a case about another unit names it. Refusals are compared as lists of raised ids,
// where an empty list means that nothing was raised. The record tests compare the written bytes
// with a fixed layout and then load such bytes into a fresh object.
qvUnitSpan In(int32_t v) { return qvUnitSpan(kIn, v); }
qvCoordPair P(int32_t x, int32_t y) { return {In(x), In(y)}; }
qvRect R(int32_t l, int32_t t, int32_t r, int32_t b) { return {In(l), In(t), In(r), In(b)}; }

TEST(QvAngle, RangeAndArithmetic) {
  struct Case {
    double degrees;
    // Degrees are cut to thousandths, not rounded: 359.9999 becomes 359999, where rounding would
    // give 360000, which is out of range.
    int32_t thousandths;  // -1: refused with 17174
  } angles[] = {{0, 0}, {359.999, 359999}, {12.3456, 12345}, {359.9999, 359999}, {360, -1}, {-1, -1}, {-0.001, -1}};
  for (const Case& c : angles) {
    // A starting value other than zero shows that a refused call wrote nothing: 7000 must still be
    // there.
    qvAngle a(7.0);
    Ids raised = RaisedIds([&] { a.Angle(c.degrees); });
    EXPECT_EQ(raised, c.thousandths < 0 ? Ids{17174} : Ids{}) << c.degrees;
    EXPECT_EQ(a.ResValue(), c.thousandths < 0 ? 7000 : c.thousandths) << c.degrees;  // unchanged when refused
  }
  EXPECT_EQ(RaisedIds([] { qvAngle(int32_t{360}); }), Ids{17174});
  EXPECT_EQ(RaisedIds([] { qvAngle(int32_t{-1}); }), Ids{17174});
  EXPECT_EQ(RaisedIds([] { qvAngle().ResValue(360000); }), Ids{17174});
  // NaN compares false with both limits, so a check that only asks "below 0 or not below 360" in
  // the wrong form would let it through.
  EXPECT_EQ(RaisedIds([] { qvAngle().Angle(std::nan("")); }), Ids{17174});
  EXPECT_EQ(qvAngle(90.999).Degrees(), 90);
  // Sums and differences wrap instead of raising: 359 + 2 = 361 gives 1, and 1 - 2 = -1 gives 359.
  EXPECT_EQ((qvAngle(int32_t{359}) + qvAngle(int32_t{2})).Degrees(), 1);
  EXPECT_EQ((qvAngle(int32_t{1}) - qvAngle(int32_t{2})).Degrees(), 359);
  EXPECT_EQ((qvAngle(int32_t{180}) + qvAngle(int32_t{180})).ResValue(), 0);
  EXPECT_LT(qvAngle(1.5), qvAngle(int32_t{2}));
  EXPECT_DOUBLE_EQ(qvAngle(int32_t{45}).Angle(), 45.0);
}

// A positive angle turns +x towards -y. Taken from the centre, x' = x cos + y sin and y' = y cos -
// x sin: (3, 4) about (1, 1) is (2, 3), a quarter turn makes it (3, -2), and adding the centre
// back gives (4, -1).
TEST(QvCoordPair, Rotation) {
  struct Case {
    double degrees;
    qvCoordPair point, centre, expected;
  } cases[] = {
      {90, P(72000, 0), P(0, 0), P(0, -72000)},
      {180, P(72000, 0), P(0, 0), P(-72000, 0)},
      {270, P(72000, 0), P(0, 0), P(0, 72000)},
      {90.5, P(72000, 0), P(0, 0), P(0, -72000)},  // quarter turns go by whole degrees
      {0.5, P(72000, 0), P(0, 0), P(72000, 0)},    // and below one degree nothing turns
      {90, P(3, 4), P(1, 1), P(4, -1)},
      {180, P(3, 4), P(1, 1), P(-1, -2)},
      // 72,000 cos 30 = 62,353.829; 72,000 sin 30 = 36,000
      {30, P(72000, 0), P(0, 0), P(62354, -36000)},
      {330, P(0, 72000), P(0, 0), P(-36000, 62354)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvCoordPair got = c.point.RotatePoint(c.centre, qvAngle(c.degrees));
    EXPECT_EQ(got.X().Value(), c.expected.X().Value()) << "case " << i;
    EXPECT_EQ(got.Y().Value(), c.expected.Y().Value()) << "case " << i;
    EXPECT_EQ(got.X().Units(), kIn) << "case " << i;
  }
  // Any unit goes in; unit 3 comes out.
  const qvCoordPair cm = qvCoordPair(qvUnitSpan(kCm, 635000), qvUnitSpan(kCm, 0)).RotatePoint(P(0, 0), qvAngle(90.0));
  // 635,000 in kCm is the same length as 72,000 in kIn, so this is the first quarter turn of the
  // table again.
  EXPECT_EQ(cm.Y(), In(-72000));
  EXPECT_EQ(cm.Y().Units(), kIn);
  // An angle of zero returns the point as it came, so its unit is kept and not converted.
  const qvCoordPair cmKept = qvCoordPair(qvUnitSpan(kCm, 5), qvUnitSpan(kCm, 0)).RotatePoint(P(0, 0), qvAngle());
  EXPECT_EQ(cmKept.X().Units(), kCm);
  EXPECT_EQ(RaisedIds([] { qvCoordPair(qvUnitSpan(1), qvUnitSpan(2)).RotatePoint(P(0, 0), qvAngle(45.0)); }),
            Ids{17107});
  // The distance from the centre is 4,000,000,000, more than 32 bits with a sign can hold, so the
  // turn raises an error instead of wrapping.
  EXPECT_EQ(RaisedIds([] { P(2000000000, 0).RotatePoint(P(-2000000000, 0), qvAngle(180.0)); }), Ids{17107});
}

TEST(QvCoordPair, OrderAndSteps) {
  EXPECT_LT(P(5, 1), P(1, 2));  // y decides first
  EXPECT_GT(P(1, 2), P(5, 1));
  EXPECT_LT(P(1, 2), P(5, 2));
  EXPECT_EQ(qvCoordPair(qvUnitSpan(kCm, 635000), In(0)), P(72000, 0));
  EXPECT_EQ(P(1, 2) + P(10, 20), P(11, 22));
  EXPECT_EQ(P(1, 2) - P(10, 20), P(-9, -18));
  qvCoordPair g = P(17, 17);
  // Grid cuts down to a multiple of the step: 17 with step 10 gives 10, where rounding would give
  // 20.
  g.Grid(qvCoordPair(In(10), In(0)));  // a zero step leaves its coordinate alone
  EXPECT_EQ(g, P(10, 17));
  // Round goes to the nearest multiple: 17 with step 5 gives 15.
  g.Round(qvCoordPair(In(0), In(5)));
  EXPECT_EQ(g, P(10, 15));
  // 3 * 0.5 = 1.5, and the half rounds up to 2.
  EXPECT_EQ(P(3, 3).Scale(0.5, 1.0), P(2, 3));
  EXPECT_EQ(qvCoordPair::ZeroZero(), P(0, 0));
}

TEST(QvRect, Edges) {
  // The arguments are left, top, right, bottom. Edges given the wrong way round are put in order,
  // here on both axes.
  const qvRect swapped(In(10), In(20), In(0), In(5));
  EXPECT_EQ(swapped, R(0, 5, 10, 20));
  EXPECT_EQ(qvRect(P(10, 20), P(0, 5)), R(0, 5, 10, 20));
  qvRect r = R(0, 0, 10, 10);
  // The flag 1 moves the left edge instead of the right one: 10 - 4 = 6.
  r.Width(In(4), 1);  // the right edge stays
  EXPECT_EQ(r, R(6, 0, 10, 10));
  r.Height(In(3), 0);  // the top edge stays
  EXPECT_EQ(r, R(6, 0, 10, 3));
  // The new left 20 lies beyond right 10, and the new top 5 beyond bottom 3, so each axis is put
  // in order again: 10 to 20 and 3 to 5.
  r.TopLeft(P(20, 5));  // past the opposite corner: the edges swap
  EXPECT_EQ(r, R(10, 3, 20, 5));
  r.BottomRight(P(30, 40));
  EXPECT_EQ(r, R(10, 3, 30, 40));
  EXPECT_EQ(r.Width(), In(20));
  EXPECT_EQ(R(0, 0, 5, 7).Centre(), P(2, 3));
  // Halves go down, not towards zero: -2.5 gives -3 and -3.5 gives -4, just as 2.5 gave 2 above.
  EXPECT_EQ(R(-5, -7, 0, 0).Centre(), P(-3, -4));
  EXPECT_EQ(R(0, 0, 1, 1) + P(2, 3), R(2, 3, 3, 4));
}

TEST(QvRect, Relations) {
  struct Case {
    qvRect a, b;
    // These two are not opposites. Overlaps counts a shared edge and Disjoint ignores it, so
    // rectangles that only touch answer 1 to both.
    int overlaps, disjoint;
    qvRect unionOf, intersection;
  } cases[] = {
      {R(0, 0, 10, 10), R(5, 5, 15, 15), 1, 0, R(0, 0, 15, 15), R(5, 5, 10, 10)},
      {R(0, 0, 10, 10), R(10, 0, 20, 10), 1, 1, R(0, 0, 20, 10), R(10, 0, 10, 10)},  // one shared edge
      {R(0, 0, 10, 10), R(20, 20, 30, 30), 0, 1, R(0, 0, 30, 30), qvRect()},         // apart: the default
      {R(0, 0, 10, 10), R(2, 2, 3, 3), 1, 0, R(0, 0, 10, 10), R(2, 2, 3, 3)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps) << "case " << i;
    EXPECT_EQ(c.a.Disjoint(c.b), c.disjoint) << "case " << i;
    EXPECT_EQ(c.a | c.b, c.unionOf) << "case " << i;
    EXPECT_EQ(c.a & c.b, c.intersection) << "case " << i;
    // The assigning operators change their left side, so they work on copies and leave the table
    // row intact for its other checks.
    qvRect u = c.a, n = c.a;
    EXPECT_EQ(u |= c.b, c.unionOf) << "case " << i;
    EXPECT_EQ(n &= c.b, c.intersection) << "case " << i;
  }
  EXPECT_TRUE((R(0, 0, 10, 10) & R(10, 0, 20, 10)).IsDegenerate());
  // Both a shared edge and a gap give a degenerate intersection, so IsDegenerate alone does not
  // tell touching from apart.
  EXPECT_TRUE((R(0, 0, 10, 10) & R(20, 20, 30, 30)).IsDegenerate());
  EXPECT_FALSE(R(0, 0, 1, 1).IsDegenerate());
  EXPECT_TRUE(R(0, 0, 10, 10).Contains(P(10, 5)));  // the right edge belongs
  EXPECT_FALSE(R(0, 0, 10, 10).Contains(P(11, 5)));
  EXPECT_TRUE(R(0, 0, 10, 10).Contains(R(0, 0, 10, 10)));
  EXPECT_FALSE(R(0, 0, 10, 10).Contains(R(5, 5, 11, 6)));
  // Ties keep this rectangle's spans, units included.
  const qvRect cm(qvUnitSpan(kCm, 635000), In(0), In(144000), In(10));
  // The left edges are equal lengths in different units, 635,000 kCm and 72,000 kIn, which makes
  // this a tie.
  EXPECT_EQ((cm | R(72000, 0, 72000, 10)).Left().Units(), kCm);
}

TEST(QvRect, Rotate) {
  qvRect r = R(0, 0, 144000, 72000);
  // Corner (144000, 0) goes to (0, -144000) and corner (0, 72000) to (72000, 0), so width and
  // height change places.
  r.Rotate(P(0, 0), qvAngle(90.0));
  EXPECT_EQ(r, R(0, -144000, 72000, 0));
  qvRect half = R(-100, -100, 100, 100);
  half.Rotate(P(0, 0), qvAngle(45.0));
  // The corners reach 100 sqrt 2 = 141.42 along the axes.
  EXPECT_EQ(half, R(-141, -141, 141, 141));
  qvRect same(qvUnitSpan(kMicro, 1), In(0), In(1), In(1));
  // 0.9 is below one whole degree, so nothing turns and the kMicro edge is not converted.
  same.Rotate(P(5, 5), qvAngle(0.9));
  EXPECT_EQ(same.Left().Units(), kMicro);
}

TEST(QvMargins, ScaleAndRecords) {
  qvMargins m;
  EXPECT_EQ(m.MarginLeft(), qvUnitSpan::Zero());
  m.MarginLeft(In(3));
  m.MarginTop(In(-3));
  m.MarginRight(qvUnitSpan(kPt, 10));
  m.MarginBottom(In(10));
  // The second factor has no effect: the top margin goes from -3 to -2, not to -297. Halves round
  // away from zero, 1.5 to 2 and -1.5 to -2.
  m.Scale(0.5, 99);
  EXPECT_EQ(m.MarginLeft(), In(2));
  EXPECT_EQ(m.MarginTop(), In(-2));
  EXPECT_EQ(m.MarginRight(), qvUnitSpan(kPt, 5));
  RecordFile file;
  const std::string bytes = file.Written([&](qvStreamFile& s) { m.SaveFile(&s); });
  // Four span records back to back: 03 01 03 02 | 03 01 03 41 | 03 01 13 05 | 03 01 03 05
  EXPECT_EQ(bytes, std::string("\x03\x01\x03\x02\x03\x01\x03\x41\x03\x01\x13\x05\x03\x01\x03\x05", 16));
  qvMargins back;
  file.Read(bytes, [&](qvStreamFile& s) { back.LoadFile(&s); });
  EXPECT_EQ(back, m);
  EXPECT_EQ(back.MarginRight().Units(), kPt);
}

TEST(Geometry, Records) {
  RecordFile file;
  // 90 degrees = 90,000 = 0x00015F90, fixed width, low byte first.
  EXPECT_EQ(file.Written([](qvStreamFile& s) { qvAngle(90.0).Serialize(&s, 1); }),
            std::string("\x05\x01\x90\x5F\x01\x00", 6));
  qvAngle a;
  // The explicit length 6 is needed because the record ends in a zero byte, where a plain C string
  // would stop.
  file.Read(std::string("\x05\x01\x90\x5F\x01\x00", 6), [&](qvStreamFile& s) { a.Deserialize(&s); });
  EXPECT_EQ(a.Degrees(), 90);
  // 360,000 = 0x00057E40 is no angle.
  EXPECT_EQ(RaisedIds([&] {
              file.Read(std::string("\x05\x01\x40\x7E\x05\x00", 6), [&](qvStreamFile& s) { a.Deserialize(&s); });
            }),
            Ids{17174});
  // The refused record must leave the angle read before it in place.
  EXPECT_EQ(a.Degrees(), 90);

  const qvCoordPair p(qvUnitSpan(kPt, 64), qvUnitSpan(kPt, 1));
  // With flags 1 each span carries its type id (7C 40); the pair writes none of its own.
  EXPECT_EQ(file.Written([&](qvStreamFile& s) { p.Serialize(&s, 1); }),
            std::string("\x0E\x01\x06\x01\x7C\x40\x13\x81\x00\x05\x01\x7C\x40\x13\x01", 15));
  EXPECT_EQ(file.Written([&](qvStreamFile& s) { p.Serialize(&s, 0); }),
            std::string("\x0A\x01\x04\x01\x13\x81\x00\x03\x01\x13\x01", 11));
  qvCoordPair pBack;
  // The inner call finishes before Read begins, as arguments are evaluated first, so one
  // RecordFile can serve both.
  file.Read(file.Written([&](qvStreamFile& s) { p.Serialize(&s, 0); }), [&](qvStreamFile& s) { pBack.Deserialize(&s); });
  EXPECT_EQ(pBack, p);

  const qvRect r(In(1), qvUnitSpan(kCm, 2), In(3), In(4));
  EXPECT_EQ(file.Written([&](qvStreamFile& s) { r.Serialize(&s, 0); }),
            std::string("\x11\x01\x03\x01\x03\x01\x03\x01\x01\x02\x03\x01\x03\x03\x03\x01\x03\x04", 18));
  qvRect rBack;
  file.Read(file.Written([&](qvStreamFile& s) { r.Serialize(&s, 0); }), [&](qvStreamFile& s) { rBack.Deserialize(&s); });
  EXPECT_EQ(rBack, r);
  // Equality compares lengths across units and would not notice a converted span, so the unit is
  // checked separately.
  EXPECT_EQ(rBack.Top().Units(), kCm);
  // The library registers a prototype of each while it loads.
  for (uint16_t type : {uint16_t{16509}, uint16_t{16510}, uint16_t{16511}}) {
    const qvObj* prototype = qvObj::RegistryLookup(type);
    // A missing prototype has to end the test here, before the pointer is used.
    ASSERT_NE(prototype, nullptr) << type;
    EXPECT_EQ(prototype->Type(), type);
  }
}

TEST(Geometry, NumericHelpers) {
  struct Case {
    double x;
    int32_t rounded;
    unsigned digits;
    double truncated;
    const char16_t* cut;
    const char16_t* roundedText;
  } cases[] = {
      {2.5, 3, 0, 2, u"2", u"2"},  // the decimal conversion rounds an exact half to even
      {-2.7, -3, 0, -2, u"-2", u"-3"},
      {-1.239, -1, 2, -1.23, u"-1.23", u"-1.24"},
      {1.5, 2, 2, 1.5, u"1.5", u"1.5"},
      {0.26, 0, 1, 0.2, u"0.2", u"0.3"},
      {-2.5, -3, 1, -2.5, u"-2.5", u"-2.5"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // An exact half goes away from zero here, 2.5 to 3 and -2.5 to -3, while the text conversion
    // of 2.5 gives 2.
    EXPECT_EQ(QvRound(c.x), c.rounded) << "case " << i;
    // Values such as -1.23 have no exact binary form, hence the tolerance.
    EXPECT_NEAR(QvTruncate(c.x, c.digits), c.truncated, 1e-12) << "case " << i;
    // The last argument chooses cutting (0) or rounding (1): -1.239 to two digits is -1.23 or
    // -1.24. The digits are an upper limit, so 1.5 is not padded to 1.50.
    EXPECT_EQ(U(QvDoubleToString(c.x, c.digits, 0)), c.cut) << "case " << i;
    EXPECT_EQ(U(QvDoubleToString(c.x, c.digits, 1)), c.roundedText) << "case " << i;
  }
  // Values beyond the range stop at its limit, and NaN becomes 0.
  EXPECT_EQ(QvRound(1e20), INT32_MAX);
  EXPECT_EQ(QvRound(std::nan("")), 0);
}

}  // namespace
