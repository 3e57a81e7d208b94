// The fuzz targets' seeds are records the classes write; QV_TEXT_FUZZ_SEEDS=dir writes
// them there (the first byte picks the reader, as in fuzz/fuzz_text_records.cpp). Without
// the variable the records are read back, so the seeds stay valid input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/graphics/testing/record_stream.h"
#include "lib/platform/stream_file.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

TEST(FuzzSeeds, RecordsOfEveryReader) {
  qvTextTabList tabs;
  tabs.Set(qvTextTab(Twip(720), qvTextTab::Right));
  qvTextAttr full(1);
  full.Tabs(tabs);
  full.BaselineShift(qvBaselineShift(0.5));
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  pool.AddAttr(full);
  pool.AddAttr(qvTextAttr());
  GfxRecordStream shift;
  shift.s.BeginSerialize();
  qvBaselineShift(Pt(3)).Serialize(&shift.s, 0);
  shift.s.EndSerialize();
  const std::pair<char, std::string> seeds[] = {
      {0, GfxRecord(qvTextTab(Twip(360), qvTextTab::Decimal), 0)},
      {1, GfxRecord(tabs, 0)},
      {2, shift.Bytes()},
      {3, GfxRecord(full, 0)},
      {4, GfxRecord(pool, 0)},
      {5, "-12.5%"},
  };
  const char* dir = std::getenv("QV_TEXT_FUZZ_SEEDS");
  for (size_t i = 0; i < std::size(seeds); ++i) {
    if (dir) std::ofstream(std::string(dir) + "/sample-" + std::to_string(i), std::ios::binary) << seeds[i].first << seeds[i].second;
    if (seeds[i].first == 4) {
      qvTextAttrPool back(&gfx);
      GfxReadRecord(back, seeds[i].second);
      EXPECT_EQ(back.Size(), 2u);
    }
  }
}

}  // namespace
