// The bmp import filter over any bytes (fuzz_filter.h). Seeds: the print agent's bmp reader's
// seeds (made by ImageMagick, netpbm and tiffcp as its fuzz target says).
#include "lib/graphics/filters/fuzz/fuzz_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzFilterImport("input.bmp", data, size);
}
