// The barcode records: round trips with an owned and a pooled fill, a fill index without
// pool or outside it, a label without data field, damaged records, the element tables,
// and the embedded barcode's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"

namespace {

using namespace barcode_base_test;

qvRegistryMgr g_archiveTestRegistry;
const DigitCode g_protoDigitCode{qvRegObj::Sample()};
const PostalCode g_protoPostalCode{qvRegObj::Sample()};

uint16_t Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// A var-width record of DigitCode's bar height and tables around a barcode part; writer
// replaces the barcode part, widths the bar-width table, when given.
using RecordWriter = std::function<void(qvStreamFile*)>;
std::string VarWidthRecord(const RecordWriter& barcode, const RecordWriter& widths) {
  const DigitCode d;
  GfxRecordStream out;
  out.s.BeginSerialize();
  if (barcode)
    barcode(&out.s);
  else
    d.qvBarcode::Serialize(&out.s, 0);
  out.s.WriteNum(uint32_t{0});
  d.BarHeight().Serialize(&out.s, 0);
  if (widths)
    widths(&out.s);
  else
    d.BarWidths().Serialize(&out.s, 0);
  d.BarSpaces().Serialize(&out.s, 0);
  out.s.EndSerialize();
  return out.Bytes();
}

qvGfxFillAttr Grey() {
  qvGfxFillAttr grey;
  grey.Colour(qvGfxColour(100, 100, 100, 255));
  return grey;
}

// Round trips keep data, checksum flag, text code and fill: an owned copy without pool,
// the same pool entry with the same pool; the valid text is built again from what was
// read. A record written with its type id reads back as the same class.
TEST(BarcodeArchive, RoundTripKeepsDataFlagsCodeAndFill) {
  qvGfxAttrPool pool;
  pool.AddAttr(qvGfxFillAttr());  // so that the grey fill is entry 1, not 0
  qvGfxAttrPool* const pools[] = {nullptr, &pool};
  for (std::size_t i = 0; i < std::size(pools); ++i) {
    DigitCode b(1, qvBarcode::TextBelowGap);
    b.AttrPool(pools[i]);
    b.FillAttr(Grey());
    AppendData(b, u"314");
    ASSERT_EQ(FieldText(b.TextField()), "3148") << "case " << i;

    DigitCode read;
    read.AttrPool(pools[i]);
    GfxReadRecord(read, GfxRecord(b, 0));
    EXPECT_TRUE(read == b) << "case " << i;
    EXPECT_EQ(read.Checksum(), 1) << "case " << i;
    EXPECT_EQ(read.Text(), qvBarcode::TextBelowGap) << "case " << i;
    EXPECT_EQ(FieldText(read.Field()), "314") << "case " << i;
    EXPECT_EQ(read.Field()->Barcode(), &read) << "case " << i;
    EXPECT_EQ(FieldText(read.TextField()), "3148") << "case " << i;
    ASSERT_NE(read.FillAttr(), nullptr) << "case " << i;
    if (pools[i]) {
      EXPECT_EQ(read.FillAttr(), b.FillAttr()) << "case " << i;
      EXPECT_EQ(pool.FillAttrs().Count(), 2u) << "case " << i;
      EXPECT_EQ(pool.FillAttrs().Users(1), 2u) << "case " << i;
    } else {
      EXPECT_NE(read.FillAttr(), b.FillAttr()) << "case " << i;
      EXPECT_TRUE(*read.FillAttr() == Grey()) << "case " << i;
    }

    std::unique_ptr<qvArchObj> made = GfxReadByType(GfxRecord(b, 1));
    auto* typed = dynamic_cast<DigitCode*>(made.get());
    ASSERT_NE(typed, nullptr) << "case " << i;
    EXPECT_EQ(FieldText(typed->TextField()), "3148") << "case " << i;
  }
}

// A fill written as a pool index is dropped by a reader without pool; an index the
// reader's pool does not hold raises 17729 and leaves no fill.
TEST(BarcodeArchive, PoolIndexWithoutPoolOrOutsideIt) {
  qvGfxAttrPool writerPool, smallPool;
  writerPool.AddAttr(qvGfxFillAttr());
  DigitCode b;
  b.AttrPool(&writerPool);
  b.FillAttr(Grey());  // entry 1
  const std::string bytes = GfxRecord(b, 0);

  DigitCode noPool;
  noPool.FillAttr(Grey());
  GfxReadRecord(noPool, bytes);
  EXPECT_EQ(noPool.FillAttr(), nullptr);

  smallPool.AddAttr(qvGfxFillAttr());  // entry 0 only
  DigitCode small;
  small.AttrPool(&smallPool);
  EXPECT_EQ(Raised([&] { GfxReadRecord(small, bytes); }), 17729);
  EXPECT_EQ(small.FillAttr(), nullptr);
  EXPECT_EQ(smallPool.FillAttrs().Users(0), 1u);
}

// A record whose label holds no data field (plain text only) reads as that text with an
// empty data field in front of it: shown, not encoded.
TEST(BarcodeArchive, LabelWithoutFieldGetsADataFieldAtItsStart) {
  const std::string bytes = VarWidthRecord(
      [](qvStreamFile* f) {
        f->BeginSerialize();
        f->WriteNum(uint32_t{0});
        qvTextLabel(qvString(u"12ab")).Serialize(f, 0);
        f->WriteNum(uint32_t{4});   // checksum set, no fill
        f->WriteNum(uint32_t{18});  // text below
        f->EndSerialize();
      },
      nullptr);
  DigitCode b;
  AppendData(b, u"99");
  GfxReadRecord(b, bytes);
  ASSERT_NE(b.Field(), nullptr);
  EXPECT_EQ(b.Field()->Barcode(), &b);
  EXPECT_EQ(FieldText(b.Field()), "");
  EXPECT_EQ(FieldText(b.TextLabel()), "12ab");
  EXPECT_EQ(b.Text(), qvBarcode::TextBelow);
  EXPECT_EQ(FieldText(b.TextField()), "0");  // the check digit of no data
  AppendData(b, u"7");
  EXPECT_EQ(FieldText(b.TextLabel()), "712ab");
}

// A record cut anywhere raises the stream's error and leaves data, label and tables as
// they were.
TEST(BarcodeArchive, DamagedRecordLeavesTheBarcodeAsItWas) {
  DigitCode written(0, qvBarcode::TextAbove);
  AppendData(written, u"8642");
  written.BarWidth(3, Inch(5000));
  const std::string bytes = GfxRecord(written, 0);
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    DigitCode b;
    AppendData(b, u"55");
    EXPECT_NE(Raised([&] { GfxReadRecord(b, bytes.substr(0, cut)); }), 0) << "cut " << cut;
    EXPECT_EQ(FieldText(b.Field()), "55") << "cut " << cut;
    EXPECT_EQ(b.Field()->Barcode(), &b) << "cut " << cut;
    EXPECT_EQ(b.BarWidths().Count(), 2u) << "cut " << cut;
    EXPECT_EQ(FieldText(b.TextField()), "55") << "cut " << cut;
  }
}

// The element tables go in full and come back entry by entry; a count the record cannot
// hold is refused (16670) before anything is allocated.
TEST(BarcodeArchive, TablesRoundTripAndHugeCountsAreRefused) {
  PostalCode p;
  p.BarHeight(5, Inch(12345));
  p.BarSpace(Inch(777));
  PostalCode q;
  GfxReadRecord(q, GfxRecord(p, 0));
  EXPECT_TRUE(q == p);
  EXPECT_EQ(q.BarHeights().Count(), 6u);
  EXPECT_EQ(q.BarHeight(5).Value(), 12345);
  EXPECT_EQ(q.BarSpace().Value(), 777);

  // The bar-width table of a var-width record with its count raised to 2^28.
  const std::string bytes = VarWidthRecord(nullptr, [](qvStreamFile* f) {
    f->BeginSerialize();
    f->WriteNum(uint32_t{0});
    f->WriteNum(uint32_t{1u << 28});
    f->WriteNum(uint32_t{4});
    f->EndSerialize();
  });
  DigitCode e;
  EXPECT_EQ(Raised([&] { GfxReadRecord(e, bytes); }), 16670);
  EXPECT_EQ(e.BarWidths().Count(), 2u);
}

TEST(BarcodeArchive, EmbeddedBarcodeRoundTrip) {
  qvGfxAttrPool pool;
  DigitCode b(1, qvBarcode::TextAbove);
  b.AttrPool(&pool);
  b.FillAttr(Grey());
  AppendData(b, u"2718");
  const qvBcEmbed anchor(b);
  const std::string bytes = GfxRecord(anchor, 1);

  std::unique_ptr<qvArchObj> made = GfxReadByType(bytes);
  auto* read = dynamic_cast<qvBcEmbed*>(made.get());
  ASSERT_NE(read, nullptr);
  auto* back = dynamic_cast<DigitCode*>(read->Barcode());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Embed(), read);
  EXPECT_EQ(FieldText(back->Field()), "2718");
  EXPECT_EQ(back->Checksum(), 1);
  EXPECT_EQ(back->Text(), qvBarcode::TextAbove);
  EXPECT_EQ(back->FillAttr(), nullptr);  // read without pool: the pooled fill is dropped

  // With the pool as graphic source the fill comes back as the same entry.
  qvBcEmbed withPool(DigitCode{});
  withPool.GfxSource(qvTextGfxSource(&pool));
  GfxReadRecord(withPool, GfxRecord(anchor, 0));
  ASSERT_NE(withPool.Barcode(), nullptr);
  EXPECT_EQ(withPool.Barcode()->FillAttr(), b.FillAttr());
  EXPECT_EQ(withPool.Barcode()->Embed(), &withPool);
}

// Bad anchor records: a type without prototype (16509), a class that is no barcode
// (19301); either leaves the anchor without barcode. A blank anchor is not written (19300).
TEST(BarcodeArchive, BadAnchorRecords) {
  const auto anchorRecord = [](uint16_t type) {
    GfxRecordStream out;
    out.s.BeginSerialize();
    out.s.WriteNum(uint32_t{0});
    out.s.BeginSerialize();
    out.s << type;
    out.s.WriteNum(uint32_t{0});
    out.s.EndSerialize();
    out.s.EndSerialize();
    return out.Bytes();
  };
  struct Case {
    uint16_t type;
    uint16_t message;
  };
  const Case cases[] = {{0x7E7F, 16509}, {qvTextLabel::kTypeId, 19301}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    DigitCode b;
    qvBcEmbed anchor(b);
    EXPECT_EQ(Raised([&] { GfxReadRecord(anchor, anchorRecord(cases[i].type)); }), cases[i].message) << "case " << i;
    EXPECT_EQ(anchor.Barcode(), nullptr) << "case " << i;
    EXPECT_EQ(Raised([&] { GfxRecord(anchor, 1); }), qvBcMsg::kEmbedWithoutBarcode) << "case " << i;
  }
}

}  // namespace
