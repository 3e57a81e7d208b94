// The attribute pool (counts, ids, the collapsing copy, its record) and the attribute's
// archive record (empty, complete, fonts by id, overline and transparency, longer records).
#include <gtest/gtest.h>

#include "lib/graphics/testing/record_stream.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

// Checks attributes by identity in the pool and by value through their archive record. The pool
// tests compare pointers, since equal attributes share one pooled object, and follow its reference
// count and its id, which is its place in the pool. The record tests write an attribute to memory,
// read it into another one and compare the two. Sized sets the size alone, so two attributes made
// with the same points are equal and those made with different points are not.
qvTextAttr Sized(double points) {
  qvTextAttr a;
  a.Size(Pt(points));
  return a;
}

// a as its record brings it back: encoding and strikeout are not archived.
qvTextAttr Archived(const qvTextAttr& a) {
  qvTextAttr out(a);
  out.EncodingEnable(0);
  out.StrikeoutEnable(0);
  return out;
}

TEST(TextAttrPool, EqualAttributesAreKeptOnceAndCounted) {
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  const qvTextAttr* first = pool.AddAttr(Sized(10));
  EXPECT_EQ(pool.AddAttr(Sized(10)), first);
  EXPECT_EQ(pool.Size(), 1u);
  EXPECT_EQ(first->RefCount(), 2u);
  // AddAttr on an attribute the pool already holds adds a reference instead of an entry, so the
  // count goes from 2 to 3.
  EXPECT_EQ(pool.AddAttr(*first), first) << "a pooled attribute comes back itself";
  EXPECT_EQ(first->RefCount(), 3u);
  EXPECT_TRUE(first->IsInTextAttrPool());
}

TEST(TextAttrPool, ReleasingTheLastReferenceRenumbers) {
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  pool.AddAttr(Sized(8));
  pool.AddAttr(Sized(9));
  const qvTextAttr* third = pool.AddAttr(Sized(10));
  // Size 8 has id 0 and a single reference, so this removes its entry. Those behind it move down:
  // size 9 from 1 to 0, size 10 from 2 to 1. The pointer in third stays valid while its id
  // changes, so an id must not be kept across a release.
  pool.RemoveRef(0);
  ASSERT_EQ(pool.Size(), 2u);
  EXPECT_EQ(pool[1], third);
  EXPECT_EQ(third->Id(), 1u);
  EXPECT_EQ(pool[0]->Id(), 0u);
}

TEST(TextAttrPool, RecordReadsBackInOrderAndACopyCollapsesDuplicates) {
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  pool.AddAttr(Sized(8));
  pool.AddAttr(qvTextAttr(1));
  pool.AddAttr(Sized(10));
  const std::string bytes = GfxRecord(pool, 0);
  qvTextAttrPool back(&gfx);
  GfxReadRecord(back, bytes);
  ASSERT_EQ(back.Size(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    // Archived is applied to both sides because the complete attribute at id 1 has fields that its
    // record leaves out.
    EXPECT_TRUE(Archived(*back[i]) == Archived(*pool[i])) << "id " << i;
    EXPECT_EQ(back[i]->Id(), i);
  }
  // Reading again appends: the pool then holds every attribute twice; a copy keeps one.
  GfxReadRecord(back, bytes);
  // Three and three: reading a pool does not look for equal entries as AddAttr does.
  EXPECT_EQ(back.Size(), 6u);
  const qvTextAttrPool copy(back);
  EXPECT_EQ(copy.Size(), 3u);
  EXPECT_EQ(copy.GfxAttrPool(), &gfx) << "the copy takes the other's graphic source";
}


TEST(TextAttrArchive, AnEmptyAttributeIsThreeZeroBytes) {
  const std::string bytes = GfxRecord(qvTextAttr(), 0);
  ASSERT_GE(bytes.size(), 3u);
  // Just the tail is compared, so whatever precedes the attribute's own bytes in the stream does
  // not matter here.
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string(3, '\0'));
  // Reading starts from a complete attribute, so a field that the record fails to clear shows up
  // in IsEmpty. The two fields that are not archived are switched off by hand, as reading cannot
  // do it.
  qvTextAttr back(1);
  back.EncodingEnable(0), back.StrikeoutEnable(0);
  GfxReadRecord(back, bytes);
  EXPECT_TRUE(back.IsEmpty()) << AttrText(back);
}

TEST(TextAttrArchive, ACompleteAttributeWrittenWholeReadsBack) {
  qvTextAttr full(1);
  qvTextTabList tabs;
  tabs.Set(qvTextTab(Twip(1440), qvTextTab::Right));
  full.Tabs(tabs);
  full.MarginL(Twip(720)), full.Special(Twip(-360)), full.BaselineShift(qvBaselineShift(0.25));
  full.Colour(qvGfxColour(10, 20, 30, 100));
  GfxRecordStream out;
  // Written without the pool, the font fields themselves go into the record, so back can read them
  // without a font mapper.
  full.SerializeNoPool(&out.s);
  qvTextAttr back;
  GfxReadRecord(back, out.Bytes());
  EXPECT_TRUE(back == Archived(full)) << AttrText(back);
}

TEST(TextAttrArchive, APooledFontIsWrittenAsItsId) {
  FontWorld w;
  qvTextAttr a(1);
  a.FontMapper(&w.mapper);
  // Without this check two null fonts would compare equal below and the test would prove nothing.
  ASSERT_NE(a.Font(), nullptr);
  const std::string bytes = GfxRecord(a, 0);
  qvTextAttr back;
  // The reading attribute gets the same mapper, because the record's id means something only to
  // the pool that gave it out. That is also why the fonts can be compared by pointer.
  back.FontMapper(&w.mapper);
  GfxReadRecord(back, bytes);
  EXPECT_EQ(back.Font(), a.Font());
  EXPECT_EQ(back.PooledGfxTextAttr(), a.PooledGfxTextAttr());
  EXPECT_TRUE(back == a);
  // The font group is one id: the record is shorter than the one written whole.
  GfxRecordStream whole;
  a.SerializeNoPool(&whole.s);
  EXPECT_LT(bytes.size(), whole.Bytes().size());
}

TEST(TextAttrArchive, OverlineAndTransparencyInAllFourCombinations) {
  for (int over = 0; over < 2; ++over) {
    for (int transparent = 0; transparent < 2; ++transparent) {
      qvTextAttr a;
      if (over) a.Overline(qvGfxTextAttr::OverSingle);
      if (transparent) a.Transparent(1);
      // A complete attribute has both fields enabled, so the combinations without them pass only
      // if reading switches them off again.
      qvTextAttr back(1);
      back.EncodingEnable(0), back.StrikeoutEnable(0);
      GfxReadRecord(back, GfxRecord(a, 0));
      EXPECT_EQ(back.OverlineEnable(), over) << over << transparent;
      EXPECT_EQ(back.TransparentEnable(), transparent) << over << transparent;
      EXPECT_TRUE(back == a) << over << transparent;
    }
  }
}

TEST(TextAttrArchive, ALongerRecordIsReadAndTheRestSkipped) {
  qvTextAttr a;
  a.Weight(700);
  GfxRecordStream out;
  // A record made by hand. The begin and end calls bracket it, which is how the reader can tell
  // where it stops even when it holds more than the reader takes.
  out.s.BeginSerialize();
  out.s.WriteNum(uint32_t{0});
  out.s.WriteNum(uint32_t{0});
  out.s.WriteNum(uint32_t{0x10});
  out.s.WriteNum(int32_t{700});
  out.s.WriteNum(uint32_t{12345});  // a field a later writer adds
  out.s.EndSerialize();
  qvTextTab tab(Twip(100), qvTextTab::Center);
  tab.Serialize(&out.s, 0);
  GfxRecordStream in(out.Bytes());
  qvTextAttr back;
  back.Deserialize(&in.s);
  EXPECT_TRUE(back == a);
  qvTextTab next;
  next.Deserialize(&in.s);
  EXPECT_TRUE(next == tab) << "the next record starts where the longer one ends";
}

TEST(TextAttrArchive, BadRecordsRaiseNumberedErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t id;
  };
  qvTextAttr bold;
  bold.Weight(700);
  // A record that is whole; the first case cuts off its last byte, so the missing byte alone
  // causes the error.
  const std::string good = GfxRecord(bold, 0);
  const Case cases[] = {
      {"cut off inside the record", good.substr(0, good.size() - 1), 16651},
      {"a font id the pool lacks", std::string("\x04\x00\x00\x02\x05", 5), 17729},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The pool is new and empty for each case, so no font id can be found in it.
    qvGfxAttrPool gfx;
    qvTextAttr a;
    a.AttrPool(&gfx);
    EXPECT_EQ(TextRaised([&] { GfxReadRecord(a, cases[i].bytes); }), cases[i].id) << "case " << i << ": " << cases[i].what;
  }
}

}  // namespace
