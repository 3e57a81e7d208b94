// Device objects, device descriptions and device commands: what names, records and dot
// fitting give a user.
#include <gtest/gtest.h>

#include "lib/graphics/colour.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/recording_driver.h"

namespace {

TEST(DevObj, EmptyNamesAreAbsentAndCaseDoesNotCount) {
  qvGfxDevGeneric a, b;
  // Setting an empty name equals having no name, so the object still compares equal to one whose
  // name was never set.
  a.Name(qvString(u""));
  EXPECT_EQ(a.Name().Length(), 0u);
  EXPECT_TRUE(a == b);
  a.Name(qvString(u"Page"));
  b.Name(qvString(u"PAGE"));
  EXPECT_TRUE(a == b);
  // The driver string takes part in equality, as the name does.
  b.DriverString(qvString(u"x"));
  EXPECT_FALSE(a == b);
  // The identifier belongs to one object. It is neither copied nor compared, so the copy has 0,
  // the source has 7, and the two are still equal.
  a.Id(7);
  const qvGfxDevGeneric copy(a);
  EXPECT_EQ(copy.Id(), 0u) << "a copy starts with identifier 0";
  EXPECT_TRUE(copy == a);
}

TEST(DevObj, RecordKeepsIdentifierNamesAndDriverId) {
  qvGfxDevGeneric cmd(qvGfxDevGeneric::CmdEndDoc);
  cmd.Id(41);
  cmd.Name(qvString(u"last"));
  // This driver id ends up in the record too. It differs from the command's type id, so the search
  // for the type id in the plain record below cannot hit it by accident.
  cmd.DriverId(0x4416);
  // Flags 0: no type id; the record is the command's, holding the base records.
  const std::string plain = GfxRecord(cmd, 0);
  qvGfxDevGeneric back;
  GfxReadRecord(back, plain);
  EXPECT_EQ(back.Id(), 41u);
  EXPECT_EQ(std::string(static_cast<const char*>(back.Name())), "last");
  EXPECT_EQ(back.DriverString().Length(), 0u);
  EXPECT_EQ(back.DriverId(), 0x4416);
  EXPECT_EQ(back.Code(), qvGfxDevGeneric::CmdEndDoc);
  // Flags 1: the 16-bit id 0x4412 (least significant byte first) follows the length.
  const std::string typed = GfxRecord(cmd, 1);
  // The length check comes first because substr throws when its start lies past the end of the
  // string.
  ASSERT_GE(typed.size(), 3u);
  // The type id starts at offset 1, since the length of this record fits in one byte.
  EXPECT_EQ(typed.substr(1, 2), std::string("\x12\x44", 2));
  EXPECT_EQ(plain.find(std::string("\x12\x44", 2)), std::string::npos);
  auto made = GfxReadByType(typed);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->Type(), 0x4412);
  EXPECT_TRUE(*static_cast<qvGfxDevGeneric*>(made.get()) == cmd);
}

TEST(DevObj, EveryCommandReadsBackByType) {
  // The orientation is set so that the page description in the start page command carries more
  // than defaults through the record.
  qvGfxPageDesc page;
  page.Orient(qvGfxPgOrient(qvGfxPgOrient::OrientLandscape));
  qvGfxDevStartDoc doc(qvString(u"Invoices"), 3, qvGfxDevStartDoc::CollateOff);
  doc.Duplex(qvGfxPgDuplex(qvGfxPgDuplex::DuplexVertical));
  const qvGfxDevStartPage start(page);
  const qvGfxDevPaintStart paint(Rect3(1, 2, 300, 400));
  const qvGfxDevCaretPosn posn(Pt3(5, 6));
  const qvGfxDevCaretSize size(In3(7), In3(8));
  struct Case {
    const qvGfxDevObj* cmd;
    uint16_t type;
  } cases[] = {{&doc, 0x4415}, {&start, 0x4413}, {&paint, 0x4414}, {&posn, 0x4410}, {&size, 0x4411}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto made = GfxReadByType(GfxRecord(*cases[i].cmd, 1));
    ASSERT_TRUE(made) << i;
    EXPECT_EQ(made->Type(), cases[i].type) << i;
    // Comparing the rewritten bytes works for every command in the table without its class. It
    // cannot notice a field that is never written, which is why the duplex is looked at separately
    // below.
    EXPECT_EQ(GfxRecord(*made, 1), GfxRecord(*cases[i].cmd, 1)) << i;
  }
  // The duplex of a start of document is not part of its record: it comes back unset.
  auto made = GfxReadByType(GfxRecord(doc, 1));
  // The cast relies on the type of this same record having been checked in the first pass of the
  // loop.
  const auto& back = *static_cast<qvGfxDevStartDoc*>(made.get());
  EXPECT_EQ(back.Duplex().GetDuplex(), qvGfxPgDuplex::DuplexUnset);
  EXPECT_EQ(back.Copies(), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(back.DocName())), "Invoices");
  EXPECT_TRUE(back == doc) << "two commands that differ only in duplex are equal";
}

TEST(DevObj, StartPageFlagIsSetInCopiesAndKeptByAssignment) {
  qvGfxDevStartPage a;
  // The flag is cleared first, because only a source with 0 shows the difference: the copy
  // constructor sets 1 whatever the source holds, while assignment takes the 0 over.
  a.PageAttrChange(0);
  const qvGfxDevStartPage copy(a);
  EXPECT_EQ(copy.PageAttrChange(), 1);
  qvGfxDevStartPage assigned;
  assigned = a;
  EXPECT_EQ(assigned.PageAttrChange(), 0);
}

TEST(DevInfo, DefaultsDotSizeAndBadCounts) {
  const qvGfxDevInfo d;
  EXPECT_EQ(d.DriverType(), 0x4416);
  EXPECT_EQ(d.DotsPerInch(), 1);
  EXPECT_EQ(d.DotSize().Value(), 72000);
  EXPECT_EQ(d.DotAction(), qvGfxDevInfo::DotRound);
  struct Case {
    long dots;
    long stored;
    int32_t dotSize;
  } cases[] = {{300, 300, 240}, {600, 600, 120}, {96, 96, 750}, {0, 1, 72000}, {-5, 1, 72000}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxDevInfo info;
    info.DotsPerInch(cases[i].dots);
    EXPECT_EQ(info.DotsPerInch(), cases[i].stored) << i;
    EXPECT_EQ(info.DotSize().Value(), cases[i].dotSize) << i;
  }
  // A record with 0 dots per inch reads as 1: no division by zero later.
  qvGfxDevInfo zero;
  // The length is passed because the record contains zero bytes.
  GfxReadRecord(zero, std::string("\x05\x00\x16\x44\x00\x01", 6));
  EXPECT_EQ(zero.DotsPerInch(), 1);
  EXPECT_EQ(zero.DotSize().Value(), 72000);
}

TEST(DevInfo, AdjustToDots) {
  struct Case {
    qvGfxDevInfo::DotCode action;
    int exempt;
    int32_t in, out;
  } cases[] = {
      {qvGfxDevInfo::DotRoundUnlessExempt, 0, 250, 240}, {qvGfxDevInfo::DotRoundUnlessExempt, 1, 250, 250},
      {qvGfxDevInfo::DotGrid, 0, 479, 240},              {qvGfxDevInfo::DotRound, 0, 360, 480},
      {qvGfxDevInfo::DotRound, 1, 100, 0},               {static_cast<qvGfxDevInfo::DotCode>(2), 0, 250, 250},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvGfxDevInfo info(0x4416, 300, cases[i].action);
    qvUnitSpan s = In3(cases[i].in);
    // The length is changed in place, so each row starts from a fresh one.
    info.AdjustToDots(s, cases[i].exempt);
    EXPECT_EQ(s.Value(), cases[i].out) << i;
  }
}

TEST(DevObj, AssigningACachedObjectDropsTheDriversEntries) {
  qvGfxRecordingDriver driver(100, 100, 100);
  qvGfxColour red(100, 0, 0, 100), other(0, 100, 0, 100);
  // The entry names the object by address, and what a driver caches for it depends on the value it
  // had at the time.
  driver.CacheAdd(new qvGfxCacheItem(&red), nullptr);
  driver.CacheAdd(new qvGfxCacheItem(&other), nullptr);
  ASSERT_EQ(red.Driver(), &driver);
  // Assignment keeps the address but changes the value, so an entry left behind would be found
  // again and stand for the old colour. The entry and the link go, and the entry of the other
  // colour stays.
  red = qvGfxColour(0, 0, 100, 100);
  EXPECT_EQ(red.Driver(), nullptr);
  ASSERT_EQ(driver.CacheCount(), 1u);
  EXPECT_EQ(driver.CacheKey(0)->DevObj(), &other);
  EXPECT_EQ(red.B(), 100) << "the new value is taken";
}

}  // namespace
