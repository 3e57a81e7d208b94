// The jpg import filter over any bytes (fuzz_filter.h). Seeds: the print agent's jpeg reader's
// seeds (made by ImageMagick, netpbm and tiffcp as its fuzz target says).
#include "lib/graphics/filters/fuzz/fuzz_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzFilterImport("input.jpg", data, size);
}
