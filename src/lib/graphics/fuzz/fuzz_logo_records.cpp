// Any bytes as a logo record: reading ends with a logo or a numbered message (nothing is
// allocated for sizes the record cannot hold); a logo read has every pixel its sizes
// promise, and writes a record that reads back equal. Seeds in fuzz_logo_records/ are
// the records of a 2-, a 16- and a 256-colour logo and of an empty one
// (QV_GRAPHICS_FUZZ_SEEDS=dir graphics_tests --gtest_filter=Logo.* writes them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/logo.h"
#include "lib/graphics/testing/record_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qvGfxLogo logo;
  try {
    GfxRecordStream in(std::string(reinterpret_cast<const char*>(data), size));
    logo.Deserialize(&in.s);
  } catch (const qvExFull&) {
    return 0;
  } catch (const qvExMemory&) {
    return 0;
  }
  if (logo.LogoSize() != 0 && logo.Height() != 0) {
    // The last pixel of the last row is inside the pixel data.
    static_cast<void>(logo.GetRow(logo.Height() - 1)[logo.RowSize() - 1]);
    if (logo.Width() != 0) static_cast<void>(logo.GetPixel(logo.Width() - 1, logo.Height() - 1));
  }
  qvGfxLogo back;
  try {
    GfxRecordStream again(GfxRecord(logo, 0));
    back.Deserialize(&again.s);
  } catch (const qvExFull& e) {
    std::fprintf(stderr, "message %u reading back a logo record that was written\n", unsigned{e.FirstResId()});
    std::abort();
  }
  if (back != logo) {
    std::fprintf(stderr, "a logo record read back differs\n");
    std::abort();
  }
  return 0;
}
