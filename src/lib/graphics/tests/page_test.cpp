// Page descriptions and paper sizes: codes, dimensions, matching and records.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "lib/graphics/page.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

// The number is in whole inches, whatever the unit's name suggests: Inches(8.5) equals Letter's
// width in the test below.
qvUnitSpan Inches(double v) { return qvUnitSpan(v, qvUnitSpan::UnitInchMicro); }
qvUnitSpan Cm(double v) { return qvUnitSpan(v, qvUnitSpan::UnitCentimetre); }

// Each setting has two getters. The plain one, such as Size(), answers with a usable default,
// while the Get form returns the stored code and so shows that nothing was set.
TEST(PageDesc, DefaultsAreNotSetAndReadBack) {
  qvGfxPageDesc p;
  EXPECT_EQ(p.Size().Size(), qvGfxPgSize::SizeLetter);
  EXPECT_EQ(p.Size().GetSize(), qvGfxPgSize::SizeUnset);
  EXPECT_EQ(p.Orient().Orient(), qvGfxPgOrient::OrientPortrait);
  EXPECT_EQ(p.Orient().GetOrient(), qvGfxPgOrient::OrientUnset);
  EXPECT_EQ(p.Duplex().Duplex(), qvGfxPgDuplex::DuplexSimplex);
  EXPECT_EQ(p.Duplex().GetDuplex(), qvGfxPgDuplex::DuplexUnset);
  EXPECT_EQ(p.Input().Input(), 0);
  // Unset is -1 because 0 is an ordinary input number, the one the plain getter falls back to.
  EXPECT_EQ(p.Input().GetInput(), -1);
  EXPECT_EQ(p.Output().GetOutput(), -1);
  EXPECT_TRUE(p.Width() == Inches(8.5));
  EXPECT_TRUE(p.Height() == Inches(11));
  p.Orient(qvGfxPgOrient(qvGfxPgOrient::OrientLandscape));
  // Landscape swaps the sides, even though the size itself is still unset and only stands in as
  // Letter.
  EXPECT_TRUE(p.Width() == Inches(11));
  EXPECT_TRUE(p.Height() == Inches(8.5));
}

TEST(PgSize, FindSize) {
  // A match allows small rounding: 8.27 by 11.69 inches is still A4 (389) and 11.02 inches still
  // Letter's height (382). Sides are not swapped to find a match, so A4 on its side is custom
  // (417), while 11 by 17 and 17 by 11 have codes of their own.
  struct Case {
    qvUnitSpan w, h;
    uint32_t code;
  } cases[] = {
      {Cm(21), Cm(29.7), 389},        {Inches(8.27), Inches(11.69), 389}, {Cm(29.7), Cm(21), 417},
      {Inches(11), Inches(17), 386},  {Inches(17), Inches(11), 387},      {Cm(16.2), Cm(22.9), 417},
      {Inches(7.5), Inches(10.5), 381}, {Inches(7.25), Inches(10.5), 417}, {Inches(4.5), Inches(11), 400},
      {Cm(11.4), Cm(17.5), 408},      {Inches(8.5), Inches(11.02), 382},  {Inches(8.5), Inches(12), 415},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(qvGfxPgSize::FindSize(cases[i].w, cases[i].h), cases[i].code) << i;
}

TEST(PgSize, CodesEqualityAndErrors) {
  qvGfxPgSize a4(qvGfxPgSize::SizeA4);
  EXPECT_TRUE(a4 == qvGfxPgSize(Cm(21), Cm(29.7)));
  qvGfxPgSize size(qvGfxPgSize::SizeLegal);
  EXPECT_EQ(GfxRaised([&] { size.Size(qvGfxPgSize::SizeCustom); }), 17708);
  // The refused code must leave the old size in place, its height of 14 inches included.
  EXPECT_EQ(size.GetSize(), qvGfxPgSize::SizeLegal);
  EXPECT_TRUE(size.Height() == Inches(14));
  EXPECT_EQ(GfxRaised([] { qvGfxPgSize bad(static_cast<qvGfxPgSize::PageSize>(425)); }), 17708);
  const qvGfxPgSize unset, letter(qvGfxPgSize::SizeLetter), near(Inches(8.5), Inches(11.02));
  // Equality works on the effective size: an unset size acts as Letter and so equals it.
  EXPECT_TRUE(unset == letter);
  EXPECT_EQ(near.GetSize(), qvGfxPgSize::SizeLetter);
  // near has Letter's code but keeps its own height of 11.02 inches, and equality sees that
  // difference.
  EXPECT_FALSE(near == letter);
  qvGfxPgDuplex named(qvGfxPgDuplex::DuplexHorizontal), plain;
  named.Name(qvString(u"tumble"));
  plain = named;
  EXPECT_EQ(plain.Duplex(), qvGfxPgDuplex::DuplexHorizontal);
  EXPECT_FALSE(plain == named) << "assignment copies the mode, not the name";
}

TEST(PageDesc, RecordKeepsNotSetCodes) {
  const qvGfxPageDesc unset;
  // The object is made from the type stored in the record, so its type is checked before the cast
  // below.
  auto made = GfxReadByType(GfxRecord(unset, 1));
  ASSERT_TRUE(made);
  ASSERT_EQ(made->Type(), 0x440F);
  const auto& back = *static_cast<qvGfxPageDesc*>(made.get());
  // The stored codes are compared because the plain getters would hide a loss: Size() answers
  // Letter for an unset size and for a stored Letter alike.
  EXPECT_EQ(back.Size().GetSize(), qvGfxPgSize::SizeUnset);
  EXPECT_EQ(back.Orient().GetOrient(), qvGfxPgOrient::OrientUnset);
  EXPECT_EQ(back.Duplex().GetDuplex(), qvGfxPgDuplex::DuplexUnset);
  EXPECT_EQ(back.Input().GetInput(), -1);
  EXPECT_EQ(back.Output().GetOutput(), -1);
  const qvGfxPageDesc set(qvGfxPgDuplex(qvGfxPgDuplex::DuplexVertical), qvGfxPgInput(2), qvGfxPgOrient(qvGfxPgOrient::OrientLandscape),
                          qvGfxPgOutput(3), qvGfxPgSize(qvGfxPgSize::SizeA5));
  qvGfxPageDesc setBack;
  // The other way to read: into an existing object, here one with every field unset, so that each
  // value compared must have come from the record.
  GfxReadRecord(setBack, GfxRecord(set, 0));
  EXPECT_TRUE(setBack == set);
  EXPECT_EQ(setBack.Input().Input(), 2);
  EXPECT_EQ(setBack.Size().GetSize(), qvGfxPgSize::SizeA5);
}

// Every paper the system's paper table lists, in points, finds the code of the table here
// (paperconf from libpaper-utils).
TEST(PgSize, PapersOfPaperconf) {
  FILE* p = ::popen("paperconf -a -n -s 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // The error output is discarded above, so the exit status is what tells that the command is
  // absent or failed.
  ASSERT_EQ(::pclose(p), 0) << "paperconf (libpaper-utils) must be installed";
  // The code each paper gets. Executive (7.25 in wide) finds nothing: the table's is 7.5 in;
  // ISO B5 (17.6 x 25 cm) is the table's B5 envelope, its B5 being JIS's 18.2 x 25.7 cm;
  // ISO C5 and C6 miss the table's 17.5 cm sides; papers the table lacks are custom (417).
  const std::map<std::string, uint32_t> expected = {
      {"a4", 389}, {"letter", 382}, {"note", 382}, {"legal", 384}, {"executive", 417}, {"halfletter", 380},
      {"halfexecutive", 417}, {"11x17", 386}, {"statement", 380}, {"folio", 383}, {"quarto", 393}, {"10x14", 385},
      {"ledger", 387}, {"tabloid", 386}, {"a0", 417}, {"a1", 417}, {"a2", 417}, {"a3", 388}, {"a5", 390},
      {"a6", 417}, {"a7", 417}, {"a8", 417}, {"a9", 417}, {"a10", 417}, {"b0", 417}, {"b1", 417}, {"b2", 417},
      {"b3", 417}, {"b4", 391}, {"b5", 403}, {"b6", 417}, {"b7", 417}, {"b8", 417}, {"b9", 417}, {"b10", 417},
      {"c2", 417}, {"c3", 405}, {"c4", 406}, {"c5", 417}, {"c6", 417}, {"c7", 417}, {"c8", 417}, {"DL", 410},
      {"Comm10", 398}, {"Monarch", 412}, {"archE", 417}, {"archD", 417}, {"archC", 417}, {"archB", 417},
      {"archA", 417}, {"flsa", 383}, {"flse", 383}, {"csheet", 394}, {"dsheet", 395}, {"esheet", 396},
  };
  std::istringstream lines(out);
  std::string name;
  double w = 0, h = 0;
  int checked = 0;
  // Each line gives a name, a width and a height in points, such as 612 and 792 for letter. The
  // loop stops at the first text that does not fit this pattern.
  while (lines >> name >> w >> h) {
    const auto it = expected.find(name);
    // An ASSERT, because the iterator is dereferenced below and must not be the end.
    ASSERT_NE(it, expected.end()) << "paperconf lists a paper this test does not know: " << name;
    const uint32_t code = qvGfxPgSize::FindSize(qvUnitSpan(w, qvUnitSpan::UnitPoint), qvUnitSpan(h, qvUnitSpan::UnitPoint));
    EXPECT_EQ(code, it->second) << name << " " << w << " x " << h << " pt";
    ++checked;
  }
  // Catches papers in the table that the command did not list, and a loop that stopped early;
  // without it, empty output would pass.
  EXPECT_EQ(checked, static_cast<int>(expected.size())) << out;
}

}  // namespace
