// qvLoadLogo's bitmap reader over any bytes: the first byte chooses the form (bit 0: a
// clipboard file, bit 1: two colours, bit 2: inverted), the rest is the file. A load ends
// with a logo or a numbered message, never a crash, a hang or an allocation the header
// alone asks for; pictures of up to 2^16 pixels keep each run short. Seeds in
// fuzz_load_logo/ are files made by ImageMagick (a form byte in front):
//   bmp1: convert -size 13x6 plasma:fractal -colorspace gray -threshold 50% -type bilevel
//         -compress none BMP3:f
//   bmp4: convert -size 12x8 gradient:red-blue -colors 12 -compress none BMP3:f
//   bmp8: convert -size 12x8 plasma:fractal -colors 40 -compress none BMP3:f
//   rle8: convert -size 12x8 plasma:fractal -colors 40 -compress RLE BMP3:f
// and a hand-made RLE4 file of 5 x 2 pixels (rle4).
#include <cstddef>
#include <cstdint>

#include "lib/core/qvexception.h"
#include "lib/graphics/fuzz/fuzz_input_file.h"
#include "lib/graphics/load_logo.h"
#include "lib/graphics/logo.h"
#include "lib/platform/fileid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool limited = (LoadLogoPixelLimit() = int64_t{1} << 16) > 0;
  static_cast<void>(limited);
  if (size < 1) return 0;
  const int form = data[0];
  const std::string path = FuzzInputFile((form & 1) ? "input.clp" : "input.bmp", data + 1, size - 1);
  if (path.empty()) return 0;
  qvGfxLogo logo;
  try {
    qvLoadLogo(logo, qvFileId(qvString(path.c_str())), form & 2, form & 4);
    // What was read is a whole logo: every pixel reads.
    if (logo.IsBuilt())
      for (unsigned y = 0; y < logo.Height(); ++y)
        for (unsigned x = 0; x < logo.Width(); ++x) static_cast<void>(logo.GetPixel(x, y));
  } catch (const qvExFull&) {
    return 0;  // refused with a numbered message
  }
  return 0;
}
