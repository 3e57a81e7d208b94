// The stream record as bytes, reading it back, the loaders, fields and embedded objects,
// and hostile records.
#include <gtest/gtest.h>

#include <functional>

#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

// Constructed during static initialization, so TestEmbed is registered before the first test runs.
// FieldsAndObjectsReadBack depends on this: the record names the object by its type id alone, and
// the reader needs a registered class to create one from.
const TestEmbed g_testEmbed(qvRegObj::Sample());

// Golden records (flags 0), written by this test's streams and checked by hand against the
// layout in stream_archive.cpp and stream_item_archive.cpp: the record length, version 1,
// reserved 0, the item count, maximum size 0, new lines allowed (1), then the items, each
// its type id low byte first (63 4A text, 64 4A attribute) and its body. An attribute is
// written whole the first time (00 00 flags, weight 700 as the signed number 8A 3C), and
// then only what differs from the attribute item before it.
TEST(TextStreamArchive, GoldenRecords) {
  struct Case {
    const char* what;
    std::function<void(qvTextStream&)> build;
    const char* hex;
  };
  const Case cases[] = {
      {"an empty stream", [](qvTextStream&) {}, "05 01 00 00 00 01"},
      {"one text item", [](qvTextStream& s) { s.Append(qvString(u"abc")); },
       "0E 01 00 01 00 01 63 4A 00 05 00 03 61 62 63"},
      {"an attribute and three characters: item count 2",
       [](qvTextStream& s) {
         // The length byte counts what follows it: 5 bytes of stream header, 10 of the attribute
         // item and 9 of the text item make 24, written 18. The last byte of a signed number holds
         // six value bits, so 700 = 10 * 64 + 60 gives 8A 3C, where the unsigned form would be 85
         // 3C.
         s.Append(qvString(u"abc"));
         qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Bold(), 0);
       },
       "18 01 00 02 00 01 64 4A 00 00 05 00 00 10 8A 3C 63 4A 00 05 00 03 61 62 63"},
      {"a second attribute as a delta: italic off (flags 20, value 0), then on again",
       [](qvTextStream& s) {
         s.Append(qvString(u"abcd"));
         qvTextAttr both = Bold();
         both.Italic(1);
         qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(both, 0);
         both.Italic(0);
         // The attribute item at index 0 takes up one position, so "a" is at 1 and the range 3 to
         // 4 covers just "c". The attribute in force before it has to resume at "d", which makes
         // three attribute items and three text items, the count of 6 in the record.
         qvTextRange(&s, 3, 4).Attribute(both, 0);
       },
       "38 01 00 06 00 01 64 4A 00 00 06 00 00 30 8A 3C 01 63 4A 00 04 00 02 61 62 64 4A 00 00 04 00 00 20 00 63 "
       "4A 00 03 00 01 63 64 4A 00 00 04 00 00 20 01 63 4A 00 03 00 01 64"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextStream s;
    cases[i].build(s);
    EXPECT_EQ(StreamHex(s), cases[i].hex) << i << " " << cases[i].what;
    qvTextStream back;
    ReadStream(back, StreamBytes(s));
    EXPECT_TRUE(back == s) << i << " " << cases[i].what;
    // Items shows the sequence of items as text, so a failure here tells which item was lost,
    // split or merged, where the equality above only says yes or no.
    EXPECT_EQ(Items(back), Items(s)) << i;
  }
  // With flags 1 the type id, 64 48 low byte first, comes ahead of the same five content bytes, so
  // the length grows from 5 to 7.
  EXPECT_EQ(StreamHex(qvTextStream(), 1), "07 64 48 01 00 00 00 01");
}

TEST(TextStreamArchive, DeltasReadBackComplete) {
  qvTextStream s(qvString(u"abcd"));
  qvTextAttr both = Bold();
  both.Italic(1);
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(both, 0);
  both.Italic(0);
  qvTextRange(&s, 3, 4).Attribute(both, 0);
  qvTextStream back;
  ReadStream(back, StreamBytes(s));
  const qvPtrArray<qvTextStrItem*>& items = back.Arrays().items;
  // Attribute and text items alternate, so the attributes are items 0, 2 and 4. The records of
  // items 2 and 4 carry only the italic field. The weight of 700 must therefore come from the
  // attribute before them, and italic 0 must still count as a field that is set.
  for (uint32_t i : {0u, 2u, 4u}) {
    const qvTextAttr* a = items[i]->AttrPtr(0);
    ASSERT_NE(a, nullptr) << i;
    EXPECT_EQ(a->Weight(), 700) << i;
    EXPECT_TRUE(a->ItalicEnable()) << i;
    EXPECT_EQ(a->Italic(), i == 2 ? 0 : 1) << i;
  }
}

TEST(TextStreamArchive, PooledAttributesAreWrittenAsIndices) {
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  qvTextStream s(qvString(u"abc"));
  // The pool is set before the attribute is applied, so that the attribute goes into it. It is
  // declared ahead of both streams and is therefore destroyed after them.
  s.TextAttrPool(&pool);
  qvTextRange(&s, 1, 2).Attribute(Bold(), 0);
  EXPECT_EQ(pool.Size(), 1u);
  // flags 04: the attribute is entry 0 of the pool.
  EXPECT_NE(StreamHex(s).find("64 4A 00 04 00"), std::string::npos) << StreamHex(s);
  qvTextStream back;
  // The record holds just the index, so the reading stream needs the same pool before it reads.
  // Both items then point at one and the same pool entry, which the pointer comparison at the end
  // checks.
  back.TextAttrPool(&pool);
  ReadStream(back, StreamBytes(s));
  EXPECT_TRUE(back == s);
  EXPECT_EQ(back.Arrays().items[1]->AttrPtr(0), s.Arrays().items[1]->AttrPtr(0));
}

TEST(TextStreamLoader, ACountOfZeroKeepsItsSettings) {
  qvTextStream s(qvString(u"old"));
  // The length is passed explicitly because the record contains zero bytes, at which a plain
  // literal would be cut off. After the length 5 come version 1, reserved 0, count 0, maximum size
  // 7 and new lines not allowed. The old text must go although no items replace it.
  ReadStream(s, std::string("\x05\x01\x00\x00\x07\x00", 6));
  EXPECT_EQ(s.Total(), 0u);
  EXPECT_EQ(s.MaxSize(), 7u);
  EXPECT_EQ(s.AllowNewLines(), 0);
}

TEST(TextStreamLoader, CopiesOfAStretchAndOfAWholeStream) {
  qvTextStream s(qvString(u"abcdef"));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Italic(), 0);
  // The attribute item is at index 0 and "a" at 1, so positions 2 to 4 enclose "bc". The stretch
  // contains no attribute item itself, yet the loader counts two items: it puts the attribute in
  // force at the start ahead of the text.
  const qvTextPosn start(&s, 2, qvTextPosnBase::PosnAdvance), end(&s, 4, qvTextPosnBase::PosnAdvance);
  qvTextLoadText part(start, end, qvTextGfxSource());
  EXPECT_EQ(part.Count(), 2u);
  qvTextStream copy;
  copy.LoadText(part);
  EXPECT_EQ(Items(copy), "A T\"bc\"");
  EXPECT_EQ(copy.Arrays().items[0]->AttrPtr(0)->Italic(), 1);

  qvTextPosnBase p(&s, 4, qvTextPosnBase::PosnAdvance);
  p.InsertPara();
  qvTextLoadText whole(s, qvTextGfxSource());
  // The stream's last item is its end item, which the loader does not count.
  EXPECT_EQ(whole.Count(), s.Arrays().items.Count() - 1);
  qvTextStream all;
  all.LoadText(whole);
  EXPECT_EQ(Items(all), Items(s));
  EXPECT_TRUE(all == s);
}

TEST(TextField, ClonesEqualityPickingAndTheParentsAttribute) {
  qvTextStream s(qvString(u"ab"));
  qvTextRange(&s, 0, 0xFFFFFFFF).Attribute(Bold(), 0);
  qvTextField f(qvString(u"x"));
  qvTextPosnBase p(&s, 2, qvTextPosnBase::PosnAdvance);
  qvTextField* stored = p.Insert(&f);
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->Position(), nullptr);
  // Index 0 is the attribute item and 1 is "a", so the field at 2 stands between "a" and "b".
  EXPECT_EQ(stored->Position()->Index(), 2u);
  EXPECT_EQ(Plain(s, 1), "axb");
  EXPECT_EQ(Plain(s, 0), "ab");
  const std::unique_ptr<qvTextField> clone(stored->Clone());
  // A clone belongs to no stream and so has no position, yet it equals the stored field: the place
  // is no part of a field's equality.
  EXPECT_EQ(clone->Position(), nullptr);
  EXPECT_TRUE(*clone == *stored);
  // A field without attribute items has the attribute of its place in the parent.
  qvTextPosnBase inField(stored, 0, qvTextPosnBase::PosnAdvance);
  ASSERT_NE(inField.AttributePtr(), nullptr);
  EXPECT_EQ(inField.AttributePtr()->Weight(), 700);

  qvTextField wide(qvString(u"x"));
  wide.ReserveSpace(Pt(20));
  // Both fields hold "x" and differ in the reserved space alone. The streams a and b below differ
  // only in these fields, so comparing streams has to compare the fields inside them as well.
  EXPECT_FALSE(wide == f);
  qvTextStream a(qvString(u"ab")), b(qvString(u"ab"));
  qvTextPosnBase pa(&a, 1, qvTextPosnBase::PosnAdvance), pb(&b, 1, qvTextPosnBase::PosnAdvance);
  pa.Insert(&f);
  pb.Insert(&wide);
  EXPECT_FALSE(a == b);

  TestEmbed object(12);
  EXPECT_EQ(object.Picked(), 0);
  object.Pick(qvCoordPair(), nullptr);
  EXPECT_EQ(object.Picked(), 1);
  object.Picked(0);
  EXPECT_EQ(object.Picked(), 0);
  // The object has no connection here, so there is nothing to repaint and no extent to report.
  object.Update(0);
  EXPECT_EQ(object.DispExtent(), nullptr);
}

// A display line's connection that records what it is asked to repaint.
class RecordingConnect : public qvTextEmbedConnectBase {
 public:
  void InvalidateArea(const qvRect& area, int erase) override {
    // The sign carries the erase flag: a right edge of 12000 points is stored as -12000 when
    // erasing and as 12000 when not. An area of width 0 would not show the flag.
    areas.push_back(area.Right().ValueAsUnit(qvUnitSpan::UnitPoint) * (erase ? -1 : 1));
  }
  const qvRect* DispExtent() const override { return extent.get(); }
  std::vector<double> areas;
  std::unique_ptr<qvRect> extent;
};

TEST(TextEmbed, ConnectionsRepaintAndReportTheExtent) {
  TestEmbed object(12000);
  RecordingConnect a, b;
  object.AddConnect(&a);
  object.AddConnect(&b);
  object.Update(1);
  EXPECT_EQ(a.areas, std::vector<double>{-12000});
  EXPECT_EQ(object.DispExtent(), nullptr);
  b.extent = std::make_unique<qvRect>();
  // The first connection still has no extent, so the object must go on to the second instead of
  // returning the first null answer.
  EXPECT_EQ(object.DispExtent(), b.extent.get());
  object.RemoveConnect(&a);
  object.Update(0);
  EXPECT_EQ(a.areas.size(), 1u);
  EXPECT_EQ(b.areas, (std::vector<double>{-12000, 12000}));
}

TEST(TextField, FieldsAndObjectsReadBack) {
  qvTextStream s(qvString(u"abc"));
  qvTextField f(qvString(u"in the field"));
  f.ReserveSpace(Pt(30));
  TestEmbed object(12);
  qvTextPosnBase p(&s, 1, qvTextPosnBase::PosnAdvance);
  p.Insert(&f);
  // The field now takes index 1, which puts "b" at 2 and "c" at 3, so the object goes between "b"
  // and "c".
  p.Index(3);
  qvTextEmbed* stored = p.Insert(&object);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Position().Index(), 3u);
  EXPECT_EQ(s.CurrentSize(), 4u);  // the object counts, the field does not
  qvTextStream back;
  ReadStream(back, StreamBytes(s));
  EXPECT_TRUE(back == s);
  EXPECT_EQ(Items(back), "T\"a\" F T\"b\" E T\"c\"");
  qvPtrArray<qvTextField*> fields;
  back.EnumField(fields);
  ASSERT_EQ(fields.Count(), 1u);
  EXPECT_TRUE(fields[0]->ReserveSpace() == Pt(30));
  EXPECT_EQ(fields[0]->Position()->Index(), 1u);
  qvPtrArray<qvTextEmbed*> objects;
  back.EnumEmbed(objects);
  ASSERT_EQ(objects.Count(), 1u);
  EXPECT_EQ(objects[0]->Type(), TestEmbed::kTypeId);
  qvTextPosnBase del(&back, 3, qvTextPosnBase::PosnAdvance);
  // Deleting the one position at index 3 removes the object, and the text items on either side of
  // it are merged into "bc".
  del.DeleteAhead(1, 1);
  EXPECT_EQ(Items(back), "T\"a\" F T\"bc\"");
}

// An unsigned number as the stream file writes it: 7 bits a byte, the most significant
// first, 0x80 set on every byte but the last.
std::string Num(uint32_t v) {
  // The lowest seven bits are stored first and the higher groups are inserted ahead of them. For
  // 700 = 5 * 128 + 60 the string starts as 3C and becomes 85 3C. Zero skips the loop and still
  // yields one byte.
  std::string out(1, static_cast<char>(v & 0x7F));
  for (v >>= 7; v; v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}
std::string Record(const std::string& content) { return Num(static_cast<uint32_t>(content.size())) + content; }
std::string Id(uint16_t id) { return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)}; }
// A stream record holding the given item records.
std::string StreamOf(uint32_t count, const std::string& items) {
  // The count is passed separately from the item bytes, so a test can make the two disagree. The
  // two bytes after it are maximum size 0 and new lines allowed.
  return Record(std::string("\x01\x00", 2) + Num(count) + std::string("\x00\x01", 2) + items);
}

// A stream holding a field holding a stream ... depth deep, built outside in.
std::string NestedFields(int depth) {
  const std::string span = [] {
    GfxRecordStream out;
    qvUnitSpan().Serialize(&out.s, 0);
    return out.Bytes();
  }();
  // Sizes inside out: a stream's content, then the field record around it.
  std::vector<size_t> streamContent(static_cast<size_t>(depth) + 1);
  // Every length stands before its content and its own width depends on its value, so the sizes
  // are worked out from the innermost stream, an empty one of 5 bytes, outwards.
  streamContent[static_cast<size_t>(depth)] = 5;
  for (int k = depth - 1; k >= 0; --k) {
    const size_t inner = streamContent[static_cast<size_t>(k) + 1];
    // A field holds its 2-byte type id, the inner stream with its length, one zero byte and a
    // span. The stream around it adds 5 header bytes, 3 for the item's id and flags, and the
    // field's length. For depth 1 and a span of n bytes that gives 9 + n and, while the lengths
    // fit one byte, 18 + n.
    const size_t fieldContent = 2 + Num(static_cast<uint32_t>(inner)).size() + inner + 1 + span.size();
    streamContent[static_cast<size_t>(k)] = 5 + 3 + Num(static_cast<uint32_t>(fieldContent)).size() + fieldContent;
  }
  std::string out;
  std::vector<std::string> tails;
  for (int k = 0; k < depth; ++k) {
    const size_t inner = streamContent[static_cast<size_t>(k) + 1];
    // This must stay the same sum as in the loop above, or the lengths written no longer match the
    // bytes that follow.
    const size_t fieldContent = 2 + Num(static_cast<uint32_t>(inner)).size() + inner + 1 + span.size();
    out += Num(static_cast<uint32_t>(streamContent[static_cast<size_t>(k)]));
    out += std::string("\x01\x00\x01\x00\x01", 5) + Id(qvTextType::kItemField) + std::string(1, '\0');
    out += Num(static_cast<uint32_t>(fieldContent)) + Id(qvTextType::kField);
  }
  out += Record(std::string("\x01\x00\x00\x00\x01", 5));
  // The closing bytes are the same at every level, so they can be appended in a plain loop without
  // regard to which level they close.
  for (int k = 0; k < depth; ++k) out += std::string(1, '\0') + span;
  return out;
}

TEST(TextStreamArchive, NumbersAreWrittenAsTheStreamFileWritesThem) {
  // The values sit at the edges of the encoding: 127 is the last to fit one byte, 128 the first to
  // need two, and 0x0FFFFFFF the largest for four. The hand-built records below rely on Num
  // agreeing with WriteNum.
  for (uint32_t v : {0u, 127u, 128u, 700u, 0x0FFFFFFFu}) {
    GfxRecordStream out;
    out.s.WriteNum(v);
    EXPECT_EQ(out.Bytes(), Num(v)) << v;
  }
}

TEST(TextStreamArchive, HostileRecordsRaiseNumberedErrors) {
  struct Case {
    const char* what;
    std::string bytes;
    int withPool;
    uint16_t raised;
  };
  // The first zero is the item's flags and the 04 the attribute's, which says that a pool index
  // follows in place of the fields.
  const std::string attrIndex = Id(qvTextType::kItemAttr) + std::string("\x00\x04", 2);
  const Case cases[] = {
      {"an item count far beyond the bytes", StreamOf(0x0FFFFFFF, ""), 0, 16670},
      {"a pool index without a pool", StreamOf(1, attrIndex + Num(0)), 0, 18460},
      {"a pool index past the pool's end", StreamOf(1, attrIndex + Num(5)), 1, 18460},
      {"a tab's type id as an item", StreamOf(1, Id(qvTextType::kTab) + std::string(1, '\0')), 0, 18434},
      {"an attribute's type id as an item", StreamOf(1, Id(qvTextType::kAttr) + std::string(1, '\0')), 0, 18434},
      {"a position's type id as an item", StreamOf(1, Id(qvTextType::kPosn) + std::string(1, '\0')), 0, 18434},
      {"an unknown type id", StreamOf(1, Id(0x7E7E) + std::string(1, '\0')), 0, 18434},
      {"an end item (found by fuzz_text_stream)", StreamOf(1, Id(qvTextType::kItemEnd)), 0, 18434},
      {"a stream where a field belongs",
       StreamOf(1, Id(qvTextType::kItemField) + std::string(1, '\0') +
                       Record(Id(qvTextType::kStream) + std::string("\x01\x00\x00\x00\x01", 5))),
       0, 18434},
      {"a field where an object belongs",
       StreamOf(1, Id(qvTextType::kItemEmbed) + std::string(1, '\0') + Record(Id(qvTextType::kField))), 0, 18434},
      {"a record ending inside an item", StreamOf(1, Id(qvTextType::kItemPara)), 0, 16651},
      {"fields nested 100,000 deep", NestedFields(100000), 0, 18461},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvGfxAttrPool gfx;
    qvTextAttrPool pool(&gfx);
    pool.AddAttr(Bold())->RemoveRef();
    // Two calls can leave no more than two entries, so index 5 is past the end however the pool
    // treats equal attributes.
    pool.AddAttr(Bold());
    qvTextStream s(qvString(u"kept"));
    if (cases[i].withPool) s.TextAttrPool(&pool);
    EXPECT_EQ(TextRaised([&] { ReadStream(s, cases[i].bytes); }), cases[i].raised) << i << " " << cases[i].what;
    // What was read before the error stays, merged: its own record reads back the same.
    qvTextStream again;
    if (cases[i].withPool) again.TextAttrPool(&pool);
    ReadStream(again, StreamBytes(s));
    EXPECT_EQ(Items(again), Items(s)) << i;
    // An error must leave the stream in a state that can still be edited, not just one that can be
    // read.
    s.Append(qvString(u"!"));  // the stream stays usable
    EXPECT_EQ(Plain(s).back(), '!') << i;
  }
  qvTextStream fine;
  // Ten levels from the same builder read without an error, which shows that the 100,000-level
  // case is refused for its depth and not for malformed bytes.
  ReadStream(fine, NestedFields(10));
  qvPtrArray<qvTextField*> fields;
  fine.EnumField(fields);
  // EnumField reports the outermost field alone and does not descend into the nine nested in it.
  EXPECT_EQ(fields.Count(), 1u);
}

}  // namespace
