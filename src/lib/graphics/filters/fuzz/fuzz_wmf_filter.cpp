// The metafile import filter over any bytes (fuzz_filter.h). Seeds: a placeable metafile
// of a red rectangle on a window of 1000 x 500 units at 1440 an inch (frame.wmf) and the
// same without the placeable header (plain.wmf), written record by record.
#include "lib/graphics/filters/fuzz/fuzz_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzFilterImport("input.wmf", data, size);
}
