// Seeds of the stream fuzz targets, written by the classes: QV_TEXT_STREAM_SEEDS=dir and
// QV_TEXT_UNDO_SEEDS=dir write them there (byte 0 the targets' switches, as in
// fuzz/fuzz_text_stream.cpp and fuzz/fuzz_text_undo.cpp). Without the variables the
// records are read back, so the seeds stay valid input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/graphics/pool.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/tests/stream_fixture.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/text_undo.h"

namespace {

// Without the variable nothing is written. The switches go out as one raw byte, even when 0, and
// the string is written by its length, so zero bytes inside a record are kept.
void Write(const char* variable, const std::string& name, char switches, const std::string& bytes) {
  if (const char* dir = std::getenv(variable))
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << switches << bytes;
}

TEST(StreamFuzzSeeds, StreamRecords) {
  qvTextStream runs(qvString(u"abcdef"));
  qvTextAttr both = Bold();
  both.Italic(1);
  qvTextRange(&runs, 0, 0xFFFFFFFF).Attribute(both, 0);
  // The attribute item the line above put in front takes index 0, so a is at 1 and the span 2 to 4
  // covers b and c.
  qvTextRange(&runs, 2, 4).Attribute(Italic(), 0);

  // Declared ahead of the stream that uses them, so both pools are destroyed after it.
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  pool.AddAttr(Bold());
  pool.AddAttr(qvTextAttr(1));
  qvTextStream pooled(qvString(u"pooled"));
  pooled.TextAttrPool(&pool);
  qvTextRange(&pooled, 1, 3).Attribute(Bold(), 0);

  qvTextTabList tabs;
  tabs.Set(qvTextTab(Twip(720), qvTextTab::Decimal));
  qvTextAttr full(1);
  full.Tabs(tabs);
  full.BaselineShift(qvBaselineShift(0.5));
  qvTextStream tabbed(qvString(u"tab\there"));
  qvTextRange(&tabbed, 0, 0xFFFFFFFF).Attribute(full, 1);

  qvTextField inner(qvString(u"inner"));
  qvTextField middle(qvString(u"mid"));
  // The inner field goes in before middle is itself inserted into nested, which gives a record
  // with a field inside a field.
  qvTextPosnBase(&middle, 1, qvTextPosnBase::PosnAdvance).Insert(&inner);
  qvTextStream nested(qvString(u"outer"));
  qvTextPosnBase at(&nested, 2, qvTextPosnBase::PosnAdvance);
  at.Insert(&middle);
  at.Index(1);
  at.Indent();
  at.Index(4);
  at.InsertPara();

  const qvTextStream empty;
  const struct {
    char switches;
    const qvTextStream* stream;
  } seeds[] = {{0, &empty}, {0, &runs}, {1, &pooled}, {0, &tabbed}, {0, &nested}};
  for (size_t i = 0; i < std::size(seeds); ++i) {
    const std::string bytes = StreamBytes(*seeds[i].stream);
    Write("QV_TEXT_STREAM_SEEDS", "sample-" + std::to_string(i), seeds[i].switches, bytes);
    qvTextStream back;
    // Bit 0 of the switches stands for the pool. It has to be attached before the read, as it was
    // when the record was written.
    if (seeds[i].switches & 1) back.TextAttrPool(&pool);
    ReadStream(back, bytes);
    EXPECT_EQ(Items(back), Items(*seeds[i].stream)) << i;
  }
}

// Journal records: code, index, then the item written whole.
std::string Record(uint8_t code, uint8_t index, qvTextStrItem* item) {
  GfxRecordStream out;
  out.s.WriteNum(uint32_t{code});
  out.s.WriteNum(uint32_t{index});
  item->Write(&out.s, 1, nullptr);
  // Gives up the reference from the caller's new, so an item passed in must not be used
  // afterwards.
  item->Release();
  return out.Bytes();
}

TEST(StreamFuzzSeeds, UndoJournals) {
  const qvTextField field(qvString(u"f"));
  // The explicit length 5 keeps the zero bytes of the literal, where a plain C string would end at
  // the first one.
  const std::string journals[] = {
      Record(1, 1, new qvTextStrText(qvString(u"xy"))) + std::string("\x03\x00\x00\x01\x00", 5),
      Record(2, 4, new qvTextStrPara()) + Record(1, 0, new qvTextStrAttr(qvTextAttr(1), qvTextGfxSource(), AttrStateNormal)) +
          std::string(1, '\0'),
      Record(1, 0, new qvTextStrField(field, qvTextGfxSource())) + Record(1, 2, new qvTextStrIndent(1)) +
          std::string(1, '\0'),
  };
  // Bit 0 replays as undo instead of redo, and bit 1 first adds a paragraph mark. So 3 is an undo
  // with the mark and 2 a redo with it.
  const char switches[] = {0, 3, 2};
  for (size_t i = 0; i < std::size(journals); ++i) {
    Write("QV_TEXT_UNDO_SEEDS", "sample-" + std::to_string(i), switches[i], journals[i]);
    qvTextStream s(qvString(u"abcdef"));
    if (switches[i] & 2) {
      // The mark lands at index 4, between d and e, the index that the first record of the second
      // journal names for its paragraph item.
      qvTextPosnBase p(&s, 4, qvTextPosnBase::PosnAdvance);
      p.InsertPara();
    }
    GfxRecordStream in(journals[i]);
    qvTextUndo undo(s, &in.s, s.GfxSource());
    // 0 means the replay raised no message; the text it leaves is not compared.
    EXPECT_EQ(TextRaised([&] {
                if (switches[i] & 1) undo.ReplayUndo();
                else undo.ReplayRedo();
              }),
              0)
        << i;
  }
}

}  // namespace
