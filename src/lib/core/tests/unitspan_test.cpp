// qvUnitSpan: conversion between the unit families, arithmetic, snapping, texts, the
// default unit and the archive record.
#include "lib/core/qvunitspan.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/tests/record_bytes.h"
#include "lib/core/tests/text.h"
#include "lib/core/tests/unit_codes.h"

namespace {

using U_ = qvUnitSpan;

// The unit code a call's 17107 names (its message carries the code as its one number);
// -1 when nothing is raised, -2 for another error.
long UnitErrorCode(auto&& f) {
  try {
    f();
  } catch (qvExFull& e) {
    if (e.FirstResId() != U_::kUnitError) return -2;
    e.Resolve();
    const std::u16string text = U(e[0].Text());
    const size_t at = text.find(u"code ");
    if (at == std::u16string::npos) return -2;
    return std::stol(std::string(text.begin() + at + 5, text.end()));
  }
  return -1;
}

TEST(QvUnitSpan, Conversion) {
  struct Case {
    U_::UnitCode target, source;
    int32_t value;
    int32_t expected;
    long error;  // -1: converts
  } cases[] = {
      {kIn, kCm, 635000, 72000, -1},  // 2.54 cm is exactly one inch
      {kCm, kIn, 72000, 635000, -1},
      {kMicro, kIn, 72000, 1000000, -1},
      {kIn, kMicro, 1000000, 72000, -1},
      {kFine, kIn, 7, 70, -1},
      {kIn, kFine, 15, 2, -1},    // 1.5 rounds away from zero
      {kIn, kFine, -15, -2, -1},  // and so does -1.5
      {kIn, kFine, 14, 1, -1},
      {kMm, kCm, 12345, 12345, -1},  // one family: no arithmetic
      {kPt, kMp, 5, 5, -1},
      {kNone, kNone, 9, 9, -1},
      {kMicro, kIn, 2000000000, 0, kMicro},  // 27,777,777,778 does not fit
      {kIn, kNone, 1, 0, kNone},
      {kNone, kIn, 1, 0, kNone},
      {static_cast<U_::UnitCode>(4), kIn, 1, 0, 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    int32_t got = 0;
    EXPECT_EQ(UnitErrorCode([&] { got = U_::ConvertUnit(c.target, c.source, c.value); }), c.error) << "case " << i;
    if (c.error == -1) {
      EXPECT_EQ(got, c.expected) << "case " << i;
      EXPECT_EQ(U_(c.target, c.source, c.value), U_(c.target, c.expected)) << "case " << i;
    }
  }
  U_ cm(kCm, 635000);
  cm.ChangeUnits(kIn);
  EXPECT_EQ(cm.Value(), 72000);
  EXPECT_EQ(cm.Units(), kIn);
  EXPECT_EQ(U_::UnitsPerInch(kMm), 635000.0);
  EXPECT_EQ(UnitErrorCode([] { U_::UnitsPerInch(kNone); }), kNone);
  EXPECT_EQ(U_(2.5, kCm).Value(), 625000);
  EXPECT_EQ(UnitErrorCode([] { U_(1e300, kPt); }), kPt);
  EXPECT_EQ(UnitErrorCode([] { U_(std::nan(""), kPt); }), kPt);
}

TEST(QvUnitSpan, Arithmetic) {
  // Left operand's unit wins; the right one is converted first.
  EXPECT_EQ(U_(kIn, 72000) + U_(kCm, 635000), U_(kIn, 144000));
  EXPECT_EQ((U_(kIn, 72000) + U_(kCm, 635000)).Units(), kIn);
  EXPECT_EQ(U_(kPt, 5) + U_(kMp, 7), U_(kPt, 12));
  EXPECT_EQ(U_(kMicro, 1000000) - U_(kIn, 36000), U_(kMicro, 500000));
  EXPECT_LT(U_(kMicro, 999999), U_(kIn, 72000));
  EXPECT_GE(U_(kCm, 635000), U_(kIn, 72000));
  EXPECT_EQ(-U_(kMm, 3), U_(kMm, -3));
  EXPECT_EQ(U_(5) == U_(5), true);  // bare numbers compare as integers
  EXPECT_EQ(U_(4) < U_(5), true);
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(5) == U_(kIn, 5)); }), kNone);
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(kIn, 5) < U_(5)); }), kNone);

  struct Case {
    int32_t value;
    double factor;
    int32_t expected;
  } products[] = {{3, 0.5, 2}, {-3, 0.5, -2}, {10, 0.25, 3}, {7, 1.0, 7}};
  for (const Case& c : products) EXPECT_EQ((U_(kMp, c.value) * c.factor).Value(), c.expected) << c.value;
  EXPECT_EQ((U_(kMp, 7) / 2).Value(), 3);
  EXPECT_EQ((U_(kMp, -7) / 2).Value(), -3);
  EXPECT_EQ((U_(kMp, 7) / 0).Value(), 0);
  EXPECT_EQ((U_(kMp, 7) * 3).Value(), 21);
  EXPECT_EQ(U_(kIn, 36000) / U_(kCm, 635000), 0.5);
  EXPECT_EQ(U_(kIn, 36000) / U_(kCm, 0), 0.0);
  EXPECT_EQ(U_(kMp, -4).Abs().Value(), 4);
  // Counts that leave 32 bits are refused, never wrapped.
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(kMp, 2000000000) * 2); }), kMp);
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(kMp, 2000000000) * 2.0); }), kMp);
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(kMp, 2000000000) + U_(kMp, 2000000000)); }), kMp);
  EXPECT_EQ(UnitErrorCode([] { (void)(U_(kMp, INT32_MIN) / -1); }), kMp);
}

TEST(QvUnitSpan, RoundAndGrid) {
  struct Case {
    int32_t value, step;
    int32_t round, grid;
  } cases[] = {
      {7, 10, 10, 0},   {-7, 10, -10, -10}, {15, 10, 20, 10}, {-15, 10, -20, -20}, {14, 10, 10, 10},
      {17, 10, 20, 10}, {-3, 10, 0, -10},   {20, 10, 20, 20}, {5, 0, 5, 5},        {14, -10, 10, 20},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(U_(kMp, c.value).Round(U_(kMp, c.step)).Value(), c.round) << "case " << i;
    EXPECT_EQ(U_(kMp, c.value).Grid(U_(kMp, c.step)).Value(), c.grid) << "case " << i;
  }
  // Snapping works in the step's unit and keeps the span's own: 1.3 cm to whole inches.
  U_ cm(1.3, kCm);
  cm.Round(U_(1.0, kIn));
  EXPECT_EQ(cm, U_(kCm, 635000));
  EXPECT_EQ(cm.Units(), kCm);
}

TEST(QvUnitSpan, Texts) {
  struct Out {
    U_ span;
    unsigned digits;
    int trim;
    const char16_t* text;
  } outs[] = {
      {U_(kIn, 72000), 8, 0, u"1.00000000in"}, {U_(kCm, 625000), 2, 1, u"2.5cm"}, {U_(kPt, -12500), 1, 0, u"-12.5pt"},
      {U_(kMm, 25000), 3, 1, u"1mm"},          {U_(kMp, 3), 0, 0, u"3mp"},        {U_(kFine, 10000), 1, 1, u"1pt"},
      {U_(42), 8, 0, u"42"},                   {U_(-7), 2, 1, u"-7"},
  };
  for (size_t i = 0; i < std::size(outs); ++i) {
    qvString s;
    outs[i].span.Text(s, outs[i].digits, outs[i].trim);
    EXPECT_EQ(U(s), outs[i].text) << "case " << i;
  }
  EXPECT_EQ(U(qvString(U_(kIn, 36000))), u"0.50000000in");
  EXPECT_EQ(UnitErrorCode([] { qvString s; U_(static_cast<U_::UnitCode>(7), 1).Text(s, 2, 0); }), 7);

  struct In {
    const char16_t* text;
    U_::UnitCode fallback;
    U_::UnitCode unit;
    int32_t value;
    long error;
  } ins[] = {
      {u"2.5cm", kNone, kCm, 625000, -1},
      {u"12 pt", kNone, kPt, 12000, -1},
      {u"1 Inch", kNone, kIn, 72000, -1},
      {u"1inches", kNone, kIn, 72000, -1},
      {u"3 millimeter", kNone, kMm, 75000, -1},
      {u"3 centimeter", kNone, kCm, 750000, -1},
      {u"4 points", kNone, kPt, 4000, -1},
      {u"9 mp", kNone, kMp, 9, -1},
      {u"9 millipoint", kNone, kMp, 9, -1},
      {u"size: -1.5 , in", kNone, kIn, -108000, -1},
      {u"cm", kNone, kCm, 0, -1},               // a name alone: zero of that unit
      {u"42", kMm, kMm, 1050000, -1},           // a number alone: the fallback
      {u"1", kNone, kIn, 72000, -1},            // or the default unit
      {u"2 furlongs", kPt, kPt, 2000, -1},      // an unknown name: the fallback
      {u"", kNone, kIn, 0, -1},
      {u"--", kNone, kIn, 0, -1},
      {u"1.2.3mm", kNone, kMm, 30000, -1},      // the number's valid prefix counts
      {u"99999999999 in", kNone, kIn, 0, kIn},  // too long a length for 32 bits
  };
  for (size_t i = 0; i < std::size(ins); ++i) {
    const In& c = ins[i];
    U_ s(kMp, 1);
    EXPECT_EQ(UnitErrorCode([&] { s.SetFromText(c.text, c.fallback); }), c.error) << "case " << i;
    if (c.error == -1) {
      EXPECT_EQ(s.Units(), c.unit) << "case " << i;
      EXPECT_EQ(s.Value(), c.value) << "case " << i;
    }
  }
  U_ parsed(qvString(u"2.5 cm"));
  EXPECT_EQ(parsed, U_(kCm, 625000));
  parsed = qvString(u"1 in");
  EXPECT_EQ(parsed.Units(), kIn);
  // Parsing yields the millipoint family for inches and points, never codes 0 or 2.
  EXPECT_EQ(U_::StringToUnit(u"INCH", kMm), kIn);
  EXPECT_EQ(U_::StringToUnit(u"point", kMm), kPt);
  EXPECT_EQ(U_::StringToUnit(u"", kMm), kMm);
}

TEST(QvUnitSpan, DefaultUnits) {
  EXPECT_EQ(U_::DefaultUnits(), kIn);
  EXPECT_EQ(U_().Units(), kIn);
  U_::DefaultUnits(kMm);
  EXPECT_EQ(U_().Units(), kMm);
  EXPECT_EQ(U_::Zero().Units(), kMm);
  EXPECT_EQ(U_::Zero().Value(), 0);
  U_ s(kMp, 1);
  s.SetFromText(u"2", kNone);
  EXPECT_EQ(s, U_(kMm, 50000));
  U_::DefaultUnits(kIn);
  EXPECT_EQ(U_::Zero().Units(), kIn);
}

TEST(QvUnitSpan, Records) {
  RecordFile file;
  struct Case {
    unsigned long flags;
    std::string bytes;
  } cases[] = {
      // length 4: version 01, unit 13 (19), value 81 00 (64, compact signed)
      {0, std::string("\x04\x01\x13\x81\x00", 5)},
      // flags exactly 1: the type id 16508 = 0x407C, low byte first, after the version
      {1, std::string("\x06\x01\x7C\x40\x13\x81\x00", 7)},
      {2, std::string("\x04\x01\x13\x81\x00", 5)},
      {3, std::string("\x04\x01\x13\x81\x00", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.Written([&](qvStreamFile& s) { UnitSpanFileSave(U_(kPt, 64), &s, c.flags); }), c.bytes) << c.flags;
    EXPECT_EQ(file.Written([&](qvStreamFile& s) { U_(kPt, 64).Serialize(&s, c.flags); }), c.bytes) << c.flags;
  }
  U_ back;
  file.Read(cases[0].bytes, [&](qvStreamFile& s) { UnitSpanFileRead(back, &s); });
  EXPECT_EQ(back.Units(), kPt);
  EXPECT_EQ(back.Value(), 64);
  file.Read(file.Written([](qvStreamFile& s) { U_(kMicro, -65).Serialize(&s, 0); }),
            [&](qvStreamFile& s) { back.Deserialize(&s); });
  EXPECT_EQ(back.Units(), kMicro);
  EXPECT_EQ(back.Value(), -65);
  // The library registers a span prototype under the span's type id while it loads.
  const qvObj* prototype = qvObj::RegistryLookup(U_::kTypeId);
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->Type(), U_::kTypeId);
  EXPECT_TRUE(prototype->IsDerivedFrom(qvArchObj::kTypeId));
}

}  // namespace
