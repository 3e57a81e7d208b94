// Barcode and embedded-barcode records over any bytes: byte 0 picks the reader (its value
// modulo 3: 0 a varying-width barcode, 1 a postal-style barcode, both the test
// symbologies over the library's bases; 2 an embedded barcode, whose record names its
// barcode's class by type id); the rest is the record. What reads is validated, measured,
// drawn on a recording driver, written and read again (it must come back equal). A
// numbered error is fine; a crash, hang, leak or unbounded allocation is not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/tests/barcode/base_fixture.h"

namespace {

using namespace barcode_base_test;

qvRegistryMgr g_fuzzRegistry;
const DigitCode g_fuzzDigitCode{qvRegObj::Sample()};
const PostalCode g_fuzzPostalCode{qvRegObj::Sample()};

std::unique_ptr<qvArchObj> Make(int kind) {
  switch (kind) {
    case 0: return std::make_unique<DigitCode>();
    case 1: return std::make_unique<PostalCode>();
    default: return std::unique_ptr<qvArchObj>(static_cast<qvArchObj*>(qvObj::RegistryLookup(qvBcType::kEmbed)->NewInstance()));
  }
}

qvBarcode* BarcodeOf(qvArchObj* o) {
  if (auto* e = dynamic_cast<qvBcEmbed*>(o)) return e->Barcode();
  return dynamic_cast<qvBarcode*>(o);
}

void Exercise(qvBarcode& b) {
  qvString valid;
  b.TextField()->Text(valid, 1);
  (void)b.Width();
  (void)b.Height();
  (void)b.MaxExtent(5);
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  b.GfxDraw(env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 3;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<qvArchObj> read = Make(kind);
  try {
    GfxRecordStream in(bytes);
    read->Deserialize(&in.s);
  } catch (const qvException&) {
    return 0;
  }
  qvBarcode* b = BarcodeOf(read.get());
  if (!b || !b->Field() || b->Field()->Barcode() != b) __builtin_trap();
  try {
    Exercise(*b);
    std::unique_ptr<qvArchObj> back = Make(kind);
    GfxRecordStream out;
    read->Serialize(&out.s, 0);
    GfxRecordStream again(out.Bytes());
    back->Deserialize(&again.s);
    qvBarcode* c = BarcodeOf(back.get());
    if (!c) __builtin_trap();
    qvString a, z;
    b->TextLabel()->Text(a, 1);
    c->TextLabel()->Text(z, 1);
    if (!a.Equals(z) || b->Checksum() != c->Checksum() || b->Text() != c->Text()) __builtin_trap();
    auto* d1 = dynamic_cast<DigitCode*>(b);
    auto* d2 = dynamic_cast<DigitCode*>(c);
    if (d1 && d2 && !(*d1 == *d2)) __builtin_trap();
  } catch (const qvException&) {
  }
  return 0;
}
