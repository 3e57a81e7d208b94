// Seeds of the barcode record fuzz target, written by the classes:
// QV_BARCODE_RECORD_SEEDS=dir writes them there (byte 0 the reader, as in
// fuzz/fuzz_barcode_records.cpp). Without the variable the records are read back, so the
// seeds stay valid input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/graphics/attr.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"

namespace {

using namespace barcode_base_test;

qvRegistryMgr g_seedRegistry;
const DigitCode g_seedDigitCode{qvRegObj::Sample()};

TEST(BarcodeRecordSeeds, BarcodesAndAnchor) {
  DigitCode digits(1, qvBarcode::TextBelowFull);
  AppendData(digits, u"90210");
  qvGfxFillAttr blue;
  blue.Colour(qvGfxColour(0, 0, 255, 255));
  digits.FillAttr(blue);
  PostalCode postal;
  postal.Text(qvBarcode::TextAbove);
  AppendData(postal, u"12345");
  const qvBcEmbed anchor(digits);
  const struct {
    const char* name;
    char kind;
    const qvArchObj* record;
  } seeds[] = {{"digits", 0, &digits}, {"postal", 1, &postal}, {"anchor", 2, &anchor}};
  for (const auto& seed : seeds) {
    const std::string bytes = GfxRecord(*seed.record, 0);
    if (const char* dir = std::getenv("QV_BARCODE_RECORD_SEEDS"))
      std::ofstream(std::string(dir) + "/" + seed.name, std::ios::binary) << seed.kind << bytes;
    std::unique_ptr<qvArchObj> back(static_cast<qvArchObj*>(seed.record->NewInstance()));
    GfxRecordStream in(bytes);
    back->Deserialize(&in.s);
    EXPECT_EQ(GfxRecord(*back, 0), bytes) << seed.name;
  }
}

}  // namespace
