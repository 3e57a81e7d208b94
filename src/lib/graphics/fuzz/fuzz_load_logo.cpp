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
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/load_logo.h"
#include "lib/graphics/logo.h"
#include "lib/platform/fileid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Kept for the process: the directory is removed at exit.
  static const std::string& dir = *[] {
    char pattern[] = "/tmp/qvfuzz-logo-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern));
    std::atexit([] { std::filesystem::remove_all(dir); });
    LoadLogoPixelLimit() = int64_t{1} << 16;
    return made;
  }();
  if (size < 1) return 0;
  const int form = data[0];
  const std::string path = dir + ((form & 1) ? "/input.clp" : "/input.bmp");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
  std::fclose(f);
  if (!written) return 0;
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
