// The pcx import filter over any bytes (fuzz_filter.h). Seeds: the print agent's pcx reader's
// seeds (made by ImageMagick, netpbm and tiffcp as its fuzz target says), and wide-picture,
// which it found: a picture wider than raster contexts draw.
#include "lib/graphics/filters/fuzz/fuzz_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzFilterImport("input.pcx", data, size);
}
