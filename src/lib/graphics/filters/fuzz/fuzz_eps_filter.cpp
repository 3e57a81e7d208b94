// The EPS import filter over any bytes (fuzz_filter.h). Ghostscript is kept out of reach
// (an empty PATH): a PostScript program may run for the filter's whole time limit; what is
// fuzzed is the DOS EPS header and its previews. Seeds: a plain EPS file (plain.eps), DOS
// EPS files with a TIFF preview (the print agent's TIFF seed a.tif) and with a metafile
// preview (the wmf filter's seed frame.wmf).
#include <stdlib.h>

#include "lib/graphics/filters/fuzz/fuzz_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool noRenderer = setenv("PATH", "", 1) == 0;
  static_cast<void>(noRenderer);
  return FuzzFilterImport("input.eps", data, size);
}
