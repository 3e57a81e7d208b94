// Seeds of the display stream record fuzz target, written by the classes:
// QV_DISP_RECORD_SEEDS=dir writes them there (byte 0 the kind, as in
// fuzz/fuzz_disp_records.cpp). Without the variable the records are read back into their
// kind, so the seeds stay valid input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_range.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/tests/layout_fixture.h"

namespace {

TEST(DispRecordSeeds, BlockGrowLabel) {
  qvTextBlock block(qvString(u"a block$with two paragraphs"));
  block.Width(In(2)), block.Height(In(1)), block.EnforceSize(1), block.EnforceDisplayExtent(1);
  block.CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  qvTextGrow grow(qvString(u"grow\tand tab"));
  qvTextAttr bold;
  bold.Weight(700);
  qvTextRange(&grow, 2, 6).Attribute(bold, 0);
  grow.Width(In(3));
  qvTextLabel label(qvString(u"label"));
  label.CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  const struct {
    const char* name;
    char kind;
    const qvTextDispStr* s;
  } seeds[] = {{"block", 0, &block}, {"grow", 1, &grow}, {"label", 2, &label}};
  for (const auto& seed : seeds) {
    GfxRecordStream out;
    seed.s->Serialize(&out.s, 0);
    const std::string bytes = out.Bytes();
    if (const char* dir = std::getenv("QV_DISP_RECORD_SEEDS")) {
      std::ofstream(std::string(dir) + "/" + seed.name, std::ios::binary) << seed.kind << bytes;
    }
    std::unique_ptr<qvTextDispStr> back(static_cast<qvTextDispStr*>(seed.s->NewInstance()));
    GfxRecordStream in(bytes);
    back->Deserialize(&in.s);
    qvString a, b;
    seed.s->Text(a, 1);
    back->Text(b, 1);
    EXPECT_TRUE(a.Equals(b)) << seed.name;
    EXPECT_EQ(back->Extent(), seed.s->Extent()) << seed.name;
    EXPECT_EQ(back->ExtentSet(), seed.s->ExtentSet()) << seed.name;
  }
}

}  // namespace
